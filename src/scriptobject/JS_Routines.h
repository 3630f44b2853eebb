// Small native routines that the set-ups of the Function, Boolean and Math
// objects install (the Object and Function ones are in JS_ObjectRoutines).
#pragma once
#include <cstdint>

#include "base/RValue.h"

class CInstance;
class ZZObjectBase;

// "[[HasInstance]]" of every function object: 1 when the function's
// prototype object (its slot 0) is on the value's prototype chain, 0 when
// not or the value is no object, 2 when slot 0 holds no object.
int32_t JS_HasInstance(ZZObjectBase* function, const RValue& value);
// Boolean called as a function: ToBoolean of the argument (false without one).
void JS_Boolean_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Math.random: rand() / 32767, so 0 to 1 inclusive.
void JS_Math_Random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Whether the 64-bit integer of the two words is not negative.
bool JS_Int64IsNonNegative(uint32_t low, uint32_t high);
