// Comparisons of the script object runtime.
#pragma once
#include "base/RValue.h"

// ===: values of different kinds are never equal (a number is not an int32,
// nor a bool a number); NaN equals nothing; +0 equals -0; strings by text,
// objects by identity; arrays, pointers and the rest are never equal.
bool JS_StrictEqualityComparison(const RValue& x, const RValue& y);
