/*
 * Turns script values into numbers and truth values, each by a switch on the value's kind.
 */
#include "scriptobject/JS_Convert.h"

#include <cmath>
#include "base/Error.h"
#include "base/NumberText.h"

int F_JS_ToNumber(RValue& out, const RValue& value) {
    double d;
    switch (value.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: d = value.val; break;
    case VALUE_INT32: d = value.v32; break;
    // Above 2^53 a double cannot hold every integer: 9007199254740993 becomes 9007199254740992.
    case VALUE_INT64: d = (double)value.v64; break;
    case VALUE_NULL: d = 0.0; break;
    case VALUE_UNDEFINED: d = NAN; break;
    case VALUE_STRING: d = JS_StringToNumber(value.str ? value.str->text : nullptr); break;
    case VALUE_OBJECT: d = NAN; break;
    // Returns before the assignment below, which is what leaves out untouched on failure.
    default: return 1;
    }
    out = RValue::Real(d);
    return 0;
}

bool JS_ToBoolean(const RValue& value) {
    switch (value.Kind()) {
    // NaN needs its own test because NaN != 0.0 is true.
    case VALUE_REAL: return value.val != 0.0 && !std::isnan(value.val);
    case VALUE_INT32: return value.v32 != 0;
    case VALUE_INT64: return value.v64 != 0;
    case VALUE_STRING: {
        const char* text = ValueStringText(value);
        return text && text[0] != '\0';
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: return false;
    case VALUE_OBJECT: return true;
    case VALUE_BOOL: return value.val != 0.0;
    default: ZZError("unhandled type (%d) for JS_ToBoolean", (int)value.Kind()); return false;
    }
}
