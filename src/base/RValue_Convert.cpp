// Conversions of a value to numbers, pointers and truth.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/Error.h"
#include "base/RValue.h"

namespace {

int32_t TruncToInt32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return (int32_t)d;
}

int64_t TruncToInt64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return (int64_t)d;
}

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

int64_t TextToInt64(const char* s, int base) {
    if (!s) return 0;
    errno = 0;
    long long r = strtoll(s, nullptr, base);
    return (int64_t)r;
}

}  // namespace

double RValueToReal(RValue& in) {
    RValue& v = Scalar(in);
    switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return v.val;
    case VALUE_STRING: return TextOf(v) ? strtod(TextOf(v), nullptr) : 0.0;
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
    case VALUE_PTR: return (int64_t)(int32_t)v.v32;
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

const char* ValueStringText(const RValue& v) {
    return v.Kind() == VALUE_STRING && v.str ? v.str->text : nullptr;
}
