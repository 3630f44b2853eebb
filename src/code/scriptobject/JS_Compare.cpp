/*
 * Decides ===, == and < for script values. Strict equality converts nothing and can't fail. Loose
 * equality converts one side at a time and calls itself until the kinds match or no rule applies,
 * while the relational comparison converts both sides to primitives first. Conversions may run
 * script code, so these two return a status, and the answer in result counts only when that is
 * JS_STATUS_DONE.
 */
#include "code/scriptobject/JS_Compare.h"

#include <cmath>
#include <cstring>

#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Text.h"

bool JS_StrictEqualityComparison(const RValue& x, const RValue& y) {
    if (x.Kind() == VALUE_REAL && y.Kind() == VALUE_REAL) return x.val == y.val;
    // Reals, int32s and int64s are all of the language's Number type.
    if (JS_IsNumberKind(x.Kind()) && JS_IsNumberKind(y.Kind())) {
        // Two int64s are compared as integers because a double is exact only up to 2^53:
        // 9007199254740993 and 9007199254740992 differ here but would be equal as doubles.
        if (x.Kind() == VALUE_INT64 && y.Kind() == VALUE_INT64) return x.v64 == y.v64;
        return JS_NumberOf(x) == JS_NumberOf(y);
    }
    if (x.Kind() != y.Kind()) return false;
    switch (x.Kind()) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_BOOL: return x.val == y.val;
    case VALUE_STRING: {
        const char* a = ValueStringText(x);
        const char* b = ValueStringText(y);
        // A string without text counts as the empty string.
        return strcmp(a ? a : "", b ? b : "") == 0;
    }
    case VALUE_OBJECT: return x.obj == y.obj;
    default: return false;
    }
}

namespace {

bool IsNumber(uint32_t kind) { return kind == VALUE_REAL; }
bool IsNumberOrString(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_STRING; }

// A side converted for ==: status 1 raises the TypeError with the message.
int32_t Converted(RValue& out, const RValue& v, bool toPrimitive, const char* failure) {
    const int32_t status = toPrimitive ? F_JS_ToPrimitive(out, v, JS_HINT_NUMBER) : F_JS_ToNumber(out, v);
    // Only a plain failure raises the TypeError here; if the conversion left an exception pending,
    // its status is passed on without a second throw.
    if (status == JS_STATUS_FAILED) JS_ThrowTypeError(failure);
    return status;
}

}  // namespace

int32_t JS_AbstractEqualityComparison(RValue& result, const RValue& x, const RValue& y) {
    const uint32_t kx = x.Kind(), ky = y.Kind();
    auto verdict = [&result](bool equal) {
        result.val = equal ? 1.0 : 0.0;
        return JS_STATUS_DONE;
    };
    if (kx == ky) return verdict(JS_StrictEqualityComparison(x, y));
    if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) return verdict(true);
    static const char* const kRightNumber = "Failed to convert right-hand-side of == to a number.";
    static const char* const kLeftNumber = "Failed to convert left-hand-side of == to a number.";
    // At most one of these four flags is true, so a single converted value is enough. A bool on
    // the left goes before the right side is considered.
    const bool convertLeft = (kx == VALUE_STRING && IsNumber(ky)) || kx == VALUE_BOOL;
    const bool convertRight = (IsNumber(kx) && ky == VALUE_STRING) || (!convertLeft && ky == VALUE_BOOL);
    const bool primitiveRight = !convertLeft && !convertRight && IsNumberOrString(kx) && ky == VALUE_OBJECT;
    const bool primitiveLeft = !convertLeft && !convertRight && kx == VALUE_OBJECT && IsNumberOrString(ky);
    if (!convertLeft && !convertRight && !primitiveLeft && !primitiveRight) return verdict(false);
    RValue converted;
    const bool left = convertLeft || primitiveLeft;
    const char* failure = convertLeft    ? kLeftNumber
                          : convertRight ? kRightNumber
                          : primitiveRight ? "Failed to convert right-hand-side of == to a primitive."
                                           : "Failed to convert left-hand-side of == to a primitive.";
    const int32_t status = Converted(converted, left ? x : y, primitiveLeft || primitiveRight, failure);
    if (status != JS_STATUS_DONE) return status;
    // The converted value keeps its side, so later messages still name the correct operand. The
    // recursion ends because objects turn into primitives, and bools and strings into numbers.
    return left ? JS_AbstractEqualityComparison(result, converted, y)
                : JS_AbstractEqualityComparison(result, x, converted);
}

int32_t JS_AbstractRelationalComparison(RValue& result, const RValue& x, const RValue& y, bool leftFirst) {
    FreeRValue(result);
    result.kind = VALUE_REAL;
    result.flags = 0;
    RValue px, py;
    // leftFirst changes only the order in which the sides are converted, which shows when
    // conversions run script code. px still belongs to x: with leftFirst false, y is converted
    // into py first, then x into px.
    const RValue* sides[2] = {leftFirst ? &x : &y, leftFirst ? &y : &x};
    RValue* into[2] = {leftFirst ? &px : &py, leftFirst ? &py : &px};
    for (int i = 0; i < 2; ++i) {
        const int32_t status = F_JS_ToPrimitive(*into[i], *sides[i], JS_HINT_NUMBER);
        if (status == JS_STATUS_FAILED) JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
        // Returning here leaves the second side unconverted when the first one fails.
        if (status != JS_STATUS_DONE) return status;
    }
    // Two strings are never compared as numbers: "10" < "9" is 1.0 because "1" sorts before "9",
    // while "10" < 9 compares 10 with 9 and gives 0.0.
    if (px.Kind() == VALUE_STRING && py.Kind() == VALUE_STRING) {
        const char* a = ValueStringText(px);
        const char* b = ValueStringText(py);
        a = a ? a : "";
        b = b ? b : "";
        if (strncmp(a, b, strlen(b)) == 0) result.val = 0.0;  // b is a prefix of a (or equal)
        else if (strncmp(a, b, strlen(a)) == 0) result.val = 1.0;
        else {
            // Neither string is a prefix of the other here, so the loop stops at the first code
            // points that differ.
            UTF8Reader ra, rb;
            UTF8Reader_Init(&ra, a);
            UTF8Reader_Init(&rb, b);
            uint32_t ca, cb;
            do {
                ca = UTF8Reader_Next(&ra);
                cb = UTF8Reader_Next(&rb);
            } while (ca == cb && ca != 0);
            result.val = ca < cb ? 1.0 : 0.0;
        }
        return JS_STATUS_DONE;
    }
    RValue nx = RValue::Real(0), ny = RValue::Real(0);
    F_JS_ToNumber(nx, px);
    F_JS_ToNumber(ny, py);
    const double a = nx.val, b = ny.val;
    if (std::isnan(a) || std::isnan(b)) {
        // Undefined lets a caller tell "not comparable" from "not less": 1 >= NaN must be false
        // even though 1 < NaN is not true.
        result.kind = VALUE_UNDEFINED;
        return JS_STATUS_DONE;
    }
    // Equality is tested first, so two equal infinities, or +0 and -0, give 0.0 and the lines
    // below see only different values.
    if (a == b || a == INFINITY) result.val = 0.0;
    else if (b == INFINITY) result.val = 1.0;
    else if (b == -INFINITY) result.val = 0.0;
    else if (a == -INFINITY) result.val = 1.0;
    else result.val = a < b ? 1.0 : 0.0;
    return JS_STATUS_DONE;
}
