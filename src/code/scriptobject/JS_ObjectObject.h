// The Object object: Object.prototype's methods, the Object constructor with
// its static methods, and [[Put]], the assignment of a named property.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Builtin.h"

class ZZObjectBase;

// The Object constructor as a value (global "Object" is a copy).
extern RValue g_JSObjectConstructor;

// Makes Object.prototype and the constructor; links Function.prototype to it.
void JS_InitObjectObject();

// [[Put]]: an accessor found along the chain runs its setter; an own data
// property keeps its attribute bits; a new one gets bits 7. Arrays and
// Arguments objects store index names as elements.
void JS_Put(ZZObjectBase* object, const RValue& value, const char* name, bool throwFlag);

// The object's own property names in the order they are listed: declared
// variables, elements of an element store, then the named properties; never an internal
// "[[...]]" name. With mask 1 only enumerable properties.
std::vector<std::string> JS_OwnPropertyNames(ZZObjectBase* object, uint32_t mask);

void JS_Object_ToLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_HasOwnProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_PropertyIsEnumerable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_CallAsFunction(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_GetPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_GetOwnPropertyDescriptor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_GetOwnPropertyNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_DefineProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_DefineProperties(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Seal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Freeze(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_PreventExtensions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsSealed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsFrozen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsExtensible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Keys(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
