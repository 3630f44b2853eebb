/*
 * Strict equality for two script values: their kinds must match before any content is compared, so
 * nothing is ever converted.
 */
#include "scriptobject/JS_Compare.h"

#include <cstring>

bool JS_StrictEqualityComparison(const RValue& x, const RValue& y) {
    if (x.Kind() != y.Kind()) return false;
    switch (x.Kind()) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_REAL:
    case VALUE_BOOL: return x.val == y.val;
    case VALUE_INT32: return x.v32 == y.v32;
    case VALUE_INT64: return x.v64 == y.v64;
    case VALUE_STRING: {
        const char* a = ValueStringText(x);
        const char* b = ValueStringText(y);
        // Null text counts as empty, so two such strings are equal.
        return strcmp(a ? a : "", b ? b : "") == 0;
    }
    case VALUE_OBJECT: return x.obj == y.obj;
    default: return false;
    }
}
