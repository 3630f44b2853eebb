// Building blocks of the standard objects' set-ups: prototypes, methods,
// constructors, and the "[[PrimitiveValue]]" that Boolean, Number and Date
// objects carry.
#pragma once
#include <cstdint>

#include "base/Builtin.h"
#include "code/scriptobject/JS_Object.h"

// An ordinary object of the given class (prototype Object.prototype).
ZZObjectBase* JS_NewStandardObject(const char* className);
// Defines name on object as a new native function around routine.
void JS_DefineMethod(ZZObjectBase* object, const char* name, TRoutine routine, int32_t length, uint32_t attributes);
// A native function calling `call`, built with `construct`, whose variable
// slot 0 holds prototype (bits 6) and whose prototype's "constructor" is it.
ZZObjectBase* JS_NewConstructor(TRoutine call, TRoutine construct, int32_t length, ZZObjectBase* prototype);
// Puts value into variable slot 0 of object with the given attribute bits.
void JS_SetSlotZero(ZZObjectBase* object, const RValue& value, uint32_t attributes);

// The object a built-in was called on, or null.
inline ZZObjectBase* JS_SelfObject(CInstance* self) { return reinterpret_cast<ZZObjectBase*>(self); }
// The own "[[PrimitiveValue]]" of self, or null.
RValue* JS_OwnPrimitiveValue(CInstance* self);
// The own "[[PrimitiveValue]]" of self when self has the class, else null.
RValue* JS_ClassPrimitiveValue(CInstance* self, const char* className);

// Sets result to a new string of text (the old content released).
void JS_SetString(RValue& result, const char* text);
// Sets result to a number, a bool, or undefined (the old content released).
void JS_SetNumber(RValue& result, double value);
void JS_SetBool(RValue& result, bool value);

// The NaN every standard object hands out: all bits but the sign set.
double JS_NaN();
