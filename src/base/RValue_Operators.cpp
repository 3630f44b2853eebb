// Arithmetic on values for compiled code. Cases are chosen by kind (the low
// 24 bits), so numbers marked as nested container handles stay numbers.
#include <climits>
#include <cstdint>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"

namespace {

// Conversions take a writable value because an array converts through an
// element it may create; convert a copy so the operand itself stays as it is.
double NumberOf(const RValue& v) {
    if (v.Kind() == VALUE_REAL) return v.val;
    RValue copy(v);
    return RValueToReal(copy);
}

int32_t Int32Of(const RValue& v) {
    RValue copy(v);
    return RValueToInt32(copy);
}

int64_t Int64Of(const RValue& v) {
    RValue copy(v);
    return RValueToInt64(copy);
}

int32_t WrapAdd32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
int32_t WrapSub32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
int32_t WrapMul32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
int64_t WrapAdd64(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
int64_t WrapSub64(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
int64_t WrapMul64(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

// The text form of a value in a fresh allocator buffer (256 bytes to start).
char* TextFormOf(const RValue& v) {
    int capacity = 256;
    char* start = (char*)MemAlloc((size_t)capacity, __FILE__, __LINE__, true);
    char* pos = start;
    // The unset kind has no text form; skip its own report so the operand
    // error is the one that is shown.
    if (v.Kind() != VALUE_UNSET) RValueToString(pos, start, capacity, v);
    return start;
}

// Integer division that reports a zero divisor or an overflowing quotient
// instead of trapping; the dividend then stays as it was.
template <typename Int>
void DivideInPlace(Int& dividend, Int divisor, Int most_negative) {
    if (divisor == 0) {
        ZZError("DoDiv :: Divide by zero");
        return;
    }
    if (divisor == -1 && dividend == most_negative) {
        ZZError("DoDiv :: Integer overflow");
        return;
    }
    dividend /= divisor;
}

}  // namespace

void ReportOperandTypeError(const char* op, const RValue& lhs, const RValue& rhs) {
    char* left = TextFormOf(lhs);
    char* right = TextFormOf(rhs);
    ZZError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, left, (int)lhs.Kind(), right,
            (int)rhs.Kind());
    MemFree(left);
    MemFree(right);
}

RValue& RValue::operator+=(const RValue& rhs) {
    switch (Kind()) {
    case VALUE_INT32: v32 = WrapAdd32(v32, Int32Of(rhs)); break;
    case VALUE_INT64: v64 = WrapAdd64(v64, Int64Of(rhs)); break;
    case VALUE_REAL:
    case VALUE_BOOL: val += NumberOf(rhs); break;
    case VALUE_STRING: {
        // A right operand of another kind joins with its text form.
        char* rightForm = rhs.Kind() == VALUE_STRING ? nullptr : TextFormOf(rhs);
        const char* right = rightForm ? rightForm : ValueStringText(rhs);
        char* joined = ConcatenateStrings(ValueStringText(*this), right);
        ZZCreateString(*this, joined);
        MemFree(joined);
        MemFree(rightForm);
        break;
    }
    default: ReportOperandTypeError("+=", *this, rhs); break;
    }
    return *this;
}

RValue RValue::operator+(const RValue& rhs) const {
    RValue result(*this);
    result += rhs;
    return result;
}

RValue RValue::operator-(const RValue& rhs) const {
    RValue result(*this);
    switch (Kind()) {
    case VALUE_INT32: result.v32 = WrapSub32(v32, Int32Of(rhs)); break;
    case VALUE_INT64: result.v64 = WrapSub64(v64, Int64Of(rhs)); break;
    case VALUE_REAL:
    case VALUE_BOOL: result.val -= NumberOf(rhs); break;
    default: ReportOperandTypeError("-=", *this, rhs); break;
    }
    return result;
}

RValue& RValue::operator*=(const RValue& rhs) {
    switch (Kind()) {
    case VALUE_INT32:
        v32 = rhs.Kind() == VALUE_INT32 ? WrapMul32(v32, rhs.v32) : TruncToInt32((double)v32 * NumberOf(rhs));
        break;
    case VALUE_INT64:
        v64 = rhs.Kind() == VALUE_INT64 ? WrapMul64(v64, rhs.v64) : TruncToInt64((double)v64 * NumberOf(rhs));
        break;
    case VALUE_REAL:
    case VALUE_BOOL: val *= NumberOf(rhs); break;
    default: ReportOperandTypeError("*=", *this, rhs); break;
    }
    return *this;
}

RValue RValue::operator*(int rhs) const {
    RValue result(*this);
    result *= RValue::Real(rhs);
    return result;
}

RValue operator*(int lhs, const RValue& rhs) { return RValue::Real((double)lhs * NumberOf(rhs)); }

RValue RValue::operator/(double rhs) const {
    RValue result(*this);
    switch (Kind()) {
    case VALUE_INT32: DivideInPlace<int32_t>(result.v32, TruncToInt32(rhs), INT32_MIN); break;
    case VALUE_INT64: DivideInPlace<int64_t>(result.v64, TruncToInt64(rhs), INT64_MIN); break;
    case VALUE_REAL:
    case VALUE_BOOL: result.val /= rhs; break;
    default: ReportOperandTypeError("/=", *this, RValue::Real(rhs)); break;
    }
    return result;
}

RValue RValue::operator+(int rhs) const {
    RValue result(*this);
    switch (Kind()) {
    case VALUE_INT32: result.v32 = WrapAdd32(v32, rhs); break;
    case VALUE_INT64: result.v64 = WrapAdd64(v64, rhs); break;
    case VALUE_REAL:
    case VALUE_BOOL: result.val += rhs; break;
    case VALUE_STRING: ZZError("unable to add a number to string"); break;
    default: ReportOperandTypeError("+", *this, RValue::Real(rhs)); break;
    }
    return result;
}

RValue RValue::operator+(float rhs) const {
    RValue result(*this);
    switch (Kind()) {
    case VALUE_INT32: result.v32 = WrapAdd32(v32, TruncToInt32(rhs)); break;
    case VALUE_INT64: result.v64 = WrapAdd64(v64, TruncToInt64(rhs)); break;
    case VALUE_REAL:
    case VALUE_BOOL: result.val += (double)rhs; break;
    case VALUE_STRING: ZZError("unable to add a number to string"); break;
    default: ReportOperandTypeError("+", *this, RValue::Real(rhs)); break;
    }
    return result;
}

RValue RValue::operator-(int rhs) const {
    RValue result(*this);
    switch (Kind()) {
    case VALUE_INT32: result.v32 = WrapSub32(v32, rhs); break;
    case VALUE_INT64: result.v64 = WrapSub64(v64, rhs); break;
    case VALUE_REAL:
    case VALUE_BOOL: result.val -= rhs; break;
    default: ReportOperandTypeError("-=", *this, RValue::Real(rhs)); break;
    }
    return result;
}

namespace {

// Postfix step of +1 or -1; reports with the value as both operands.
RValue Step(RValue& v, int delta, const char* op) {
    RValue old(v);
    switch (v.Kind()) {
    case VALUE_INT32: v.v32 = WrapAdd32(v.v32, delta); break;
    case VALUE_INT64: v.v64 = WrapAdd64(v.v64, delta); break;
    case VALUE_REAL:
    case VALUE_BOOL: v.val += delta; break;
    default: ReportOperandTypeError(op, v, v); break;
    }
    return old;
}

}  // namespace

RValue RValue::operator++(int) { return Step(*this, 1, "++"); }
RValue RValue::operator--(int) { return Step(*this, -1, "--"); }
