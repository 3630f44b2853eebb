// Small native routines the set-ups of the Function and Object objects
// install: the trivial call routines and three Object.prototype methods.
#pragma once

#include "base/Builtin.h"

// Leaves the result as the caller prepared it (the Function constructor).
void JS_DoNothing(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result becomes undefined (calling Function.prototype).
void JS_ReturnUndefined(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "[object " + self's class name + "]".
void JS_Object_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Self as an object value.
void JS_Object_ValueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Whether self is on the prototype chain of argument 0 (not counting it).
void JS_Object_IsPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
