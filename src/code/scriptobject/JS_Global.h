// The global object's standard properties, the built-in scope object "kv"
// that lists every registered function, constant and global built-in
// variable, the global functions, and the RegExp placeholders.
#pragma once
#include <cstdint>

#include "base/RValue.h"
#include "code/Variable_BuiltIn.h"

class CInstance;
class ZZObjectBase;

// The built-in scope object, made by JS_InitGlobalObject; null before.
extern ZZObjectBase* g_JSBuiltinScope;

// Gives the global object its standard values, functions and "kv", and
// makes "kv" the next object of global lookups.
void JS_InitGlobalObject();
// RegExp: a constructor and prototype whose every routine is the placeholder.
void JS_InitRegExpObject();

// A function object standing for a built-in variable's getter (length 0)
// or setter (length 1); constructing with it gives an ordinary object.
ZZObjectBase* JS_CreateBuiltinFunction(const void* routine, int32_t length);
// An accessor pair over a built-in variable's getter and setter (either may
// be null, leaving its half unset).
ZZObjectBase* JS_CreateBuiltinAccessor(TGetVarRoutine getter, TSetVarRoutine setter);
// Gives a new instance one enumerable accessor property per built-in
// variable that is not a global one, in table order.
void JS_AddBuiltinAccessors(ZZObjectBase* instance);

void JS_ParseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ParseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_IsNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_IsFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
