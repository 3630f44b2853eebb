// Conversions of the script object runtime between values of any kind.
// Each returns 0 on success, 1 when the value cannot be converted.
#pragma once
#include "base/NumberText.h"
#include "base/RValue.h"

// `out` becomes a number by the script language's ToNumber rules: numbers and
// bools by value, int32 and int64 converted, null 0, undefined NaN, strings
// parsed ("Infinity" and "0x" hexadecimal included, anything else NaN).
// Objects give NaN until objects carry a default value. Any other kind leaves
// `out` as it was and gives 1.
int F_JS_ToNumber(RValue& out, const RValue& value);

// ToBoolean: numbers false for zero and NaN, strings for the empty text,
// undefined and null false, objects true, bools by value. Any other kind is
// reported as a runtime error and gives false.
bool JS_ToBoolean(const RValue& value);
