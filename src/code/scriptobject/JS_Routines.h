// The instance test every function object carries (the other small
// routines of the standard objects live with those objects).
#pragma once
#include <cstdint>

#include "base/RValue.h"

class ZZObjectBase;

// "[[HasInstance]]" of every function object: 1 when the function's
// prototype object (its slot 0) is on the value's prototype chain, 0 when
// not or the value is no object, 2 when slot 0 holds no object.
int32_t JS_HasInstance(ZZObjectBase* function, const RValue& value);
