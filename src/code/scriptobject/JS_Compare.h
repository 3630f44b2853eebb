// Comparisons of the script object runtime.
#pragma once
#include <cstdint>

#include "base/RValue.h"

// ===: numbers of any kind (real, int32, int64) by value; other values of
// different kinds are never equal (a bool is not a number); NaN equals
// nothing; +0 equals -0; strings by text, objects by identity; arrays,
// pointers and the rest are never equal.
bool JS_StrictEqualityComparison(const RValue& x, const RValue& y);

// ==: writes 1.0 (equal) or 0.0 into the result's payload only; answers the
// status of the conversions it needed (a failed one raises a TypeError).
int32_t JS_AbstractEqualityComparison(RValue& result, const RValue& x, const RValue& y);
// x < y: the result a number 1.0 or 0.0, or undefined when a side is NaN.
// Strings compare by code point; leftFirst orders the conversions.
int32_t JS_AbstractRelationalComparison(RValue& result, const RValue& x, const RValue& y, bool leftFirst);
