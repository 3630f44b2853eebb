// Conversions of a value to numbers, pointers, truth and text.
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/NumberText.h"
#include "base/RValue.h"
#include "base/InstanceBase.h"

int32_t TruncToInt32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return (int32_t)d;
}

int64_t TruncToInt64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return (int64_t)d;
}

namespace {

// Arrays convert through their element [0, 0], created as 0 when missing.
RValue& Scalar(RValue& v) {
    RValue* cur = &v;
    while (cur->Kind() == VALUE_ARRAY) {
        RValue* e = ArrayElementForWrite(*cur, 0);
        if (!e) break;
        cur = e;
    }
    return *cur;
}

const char* TextOf(const RValue& v) { return v.str ? v.str->text : nullptr; }

const char* SkipSpace(const char* s) {
    while (isspace((unsigned char)*s)) ++s;
    return s;
}

double TextToReal(const char* s) {
    if (!s) return 0.0;
    s = SkipSpace(s);
    size_t n = DecimalNumberLength(s, true);
    return n ? ReadNumberText(s, n) : 0.0;
}

// strtoll skips white space, takes a sign (and "0x" in base 16), stops at
// the first other character and saturates at the 64-bit limits.
int64_t TextToInt64(const char* s, int base) { return s ? (int64_t)strtoll(s, nullptr, base) : 0; }

}  // namespace

double RValueToReal(RValue& in) {
    RValue& v = Scalar(in);
    switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return v.val;
    case VALUE_STRING: return TextToReal(TextOf(v));
    case VALUE_UNDEFINED: return 0.0;
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return (double)v.v64;
    case VALUE_UNSET: ZZError("REAL argument is unset"); return 0.0;
    default: ZZError("REAL argument incorrect type %d", (int)v.Kind()); return 0.0;
    }
}

int64_t RValueToInt64(RValue& in) {
    RValue& v = Scalar(in);
    switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return TruncToInt64(v.val);
    case VALUE_STRING: return TextToInt64(TextOf(v), 10);
    case VALUE_PTR: return (int64_t)(intptr_t)v.ptr;  // pointers are 64-bit here
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return v.v64;
    case VALUE_UNSET: ZZError("I64 argument is unset"); return 0;
    default: ZZError("I64 argument incorrect type %d", (int)v.Kind()); return 0;
    }
}

int32_t RValueToInt32(RValue& in) {
    RValue& v = Scalar(in);
    switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return TruncToInt32(v.val);
    case VALUE_STRING: {
        int64_t r = TextToInt64(TextOf(v), 10);
        return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : (int32_t)r;
    }
    case VALUE_PTR: return v.v32;
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return (int32_t)v.v64;
    case VALUE_UNSET: ZZError("I32 argument is unset"); return 0;
    default: ZZError("I32 argument incorrect type %d", (int)v.Kind()); return 0;
    }
}

intptr_t RValueToPtr(RValue& in) {
    RValue& v = Scalar(in);
    switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return (intptr_t)TruncToInt64(v.val);
    case VALUE_STRING: return (intptr_t)TextToInt64(TextOf(v), 16);
    case VALUE_PTR:
    case VALUE_OBJECT: return (intptr_t)v.ptr;
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return (intptr_t)v.v64;
    case VALUE_UNSET: ZZError("PTR argument is unset"); return 0;
    default: ZZError("PTR argument incorrect type %d", (int)v.Kind()); return 0;
    }
}

bool RValueToBool(RValue& v) { return RValueToInt32(v) > 0; }

// ---- Text form ----

void AppendTextGrow(char*& writePos, char*& bufferStart, int& capacity, const char* text) {
    if (!text) return;
    int length = (int)strlen(text);
    int used = bufferStart ? (int)(writePos - bufferStart) + 1 : 1;
    if (!bufferStart || capacity < used + length) {
        int grown = capacity * 2;
        if (grown <= used + length) grown = used + length + 1;
        char* moved = (char*)MemRealloc(bufferStart, (size_t)grown, __FILE__, __LINE__);
        writePos = moved + (used - 1);
        bufferStart = moved;
        capacity = grown;
    }
    memcpy(writePos, text, (size_t)length + 1);
    writePos += length;
}

namespace {

// Generations stop the text form from printing a container twice within one
// pass; the chain of containers being printed stops self-reference.
uint32_t g_textGeneration = 0;
uint32_t g_textPassStart = 0;
int g_textDepth = 0;

// The arrays being printed further up: one met again inside itself prints
// empty instead of recursing. Never destroyed, so printing stays safe while
// other objects are destroyed at exit.
std::unordered_set<const void*>& Printing() {
    static auto* printing = new std::unordered_set<const void*>();
    return *printing;
}

bool IsBeingPrinted(const void* record) { return Printing().count(record) != 0; }

// True when the record (with its mark) must print in full; marks it then.
bool BeginVisit(const void* record, uint32_t& mark) {
    if (mark >= g_textPassStart || IsBeingPrinted(record)) return false;
    mark = g_textGeneration;
    return true;
}

struct Appender {
    char*& pos;
    char*& start;
    int& capacity;
    void operator()(const char* text) { AppendTextGrow(pos, start, capacity, text); }
};

void NumberText(Appender& out, double d) {
    char text[512];
    if (std::isnan(d)) {
        out("NaN");
        return;
    }
    int64_t whole = TruncToInt64(d);
    // Out of range truncates to INT64_MIN, which then differs from d.
    if ((double)whole == d)
        snprintf(text, sizeof text, "%lld", (long long)whole);
    else
        snprintf(text, sizeof text, "%.2f", d);
    out(text);
}

void ValueText(Appender& out, const RValue& v);

// "{ { a,b }, { c }, }" row by row. Nested arrays are followed with a stack
// of their own, so arrays nested to any depth print without recursion.
void ArrayText(Appender& out, const RValue& v) {
    struct Frame {
        RefDynamicArray* array;
        int32_t row;
        int32_t column;  // -1 before the row is opened
    };
    std::vector<Frame> frames;
    auto open = [&](const RValue& value) {
        out("{ ");
        RefDynamicArray* a = value.arr;
        if (!a || !BeginVisit(a, a->visitMark)) {
            out(" }");
            return;
        }
        Printing().insert(a);
        frames.push_back({a, 0, -1});
    };
    open(v);
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.row >= f.array->rowCount) {
            Printing().erase(f.array);
            frames.pop_back();
            out(" }");
            continue;
        }
        const RefArrayRow& row = f.array->rows[f.row];
        if (f.column < 0) {
            out("{ ");
            f.column = 0;
        }
        if (f.column >= row.length) {
            out(" }, ");
            ++f.row;
            f.column = -1;
            continue;
        }
        const int32_t c = f.column++;
        if (c > 0) {
            out(",");
            g_textPassStart = g_textGeneration;
        }
        // What RValueToString does for an element inside the outermost call.
        const RValue& element = row.items[c];
        ++g_textGeneration;
        out("");
        if (element.Kind() == VALUE_ARRAY) open(element);
        else ValueText(out, element);
    }
}

void ObjectText(Appender& out, const RValue& v) {
    if (!v.obj) {
        out("null");
        return;
    }
    // Objects print through their "toString" once script objects carry
    // properties; until then a visit prints nothing.
    CInstanceBase* object = InstanceBaseOf(v.obj);
    BeginVisit(object, object->visitMark);
}

void ValueText(Appender& out, const RValue& v) {
    char text[64];
    switch (v.Kind()) {
    case VALUE_REAL: NumberText(out, v.val); break;
    case VALUE_STRING: if (TextOf(v)) out(TextOf(v)); break;
    case VALUE_ARRAY: ArrayText(out, v); break;
    case VALUE_PTR: snprintf(text, sizeof text, "%p", v.ptr); out(text); break;
    case VALUE_UNDEFINED: out("undefined"); break;
    case VALUE_OBJECT: ObjectText(out, v); break;
    case VALUE_INT32: snprintf(text, sizeof text, "%d", v.v32); out(text); break;
    case VALUE_INT64: snprintf(text, sizeof text, "%lld", (long long)v.v64); out(text); break;
    case VALUE_BOOL: out(v.val != 0.0 ? "1" : "0"); break;
    case VALUE_UNSET: ZZError("STRING argument is unset"); break;
    default: break;
    }
}

}  // namespace

void RValueToString(char*& writePos, char*& bufferStart, int& capacity, const RValue& v) {
    ++g_textGeneration;
    if (g_textDepth == 0) g_textPassStart = g_textGeneration;
    ++g_textDepth;
    Appender out{writePos, bufferStart, capacity};
    // Keep the buffer NUL-terminated even when nothing is appended.
    out("");
    ValueText(out, v);
    --g_textDepth;
}
