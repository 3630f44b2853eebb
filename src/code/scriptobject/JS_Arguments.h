// The Arguments object of a script call: class "Arguments", "length" the
// argument count, its elements copies of the arguments (not linked to the
// parameters) in the element store of slot 1, and "callee" outside strict
// mode.
#pragma once
#include <cstdint>

struct RValue;
class ZZObjectBase;

// result becomes the object; the store has room for the callee's formal
// parameters when it declares more than were passed (the extra cells
// undefined), up to the element bound.
void JS_CreateArgumentsObject(RValue& result, ZZObjectBase* callee, int32_t argc, const RValue* args, bool strict);
// The hook of Arguments objects: index names below the store's size read
// elements, other names the generic way.
void JS_Arguments_GetOwnProperty(ZZObjectBase* object, RValue& result, const char* name);
// [[Put]]: an index below the store's size replaces the element, any other
// name is defined as a property.
void JS_Arguments_Put(ZZObjectBase* object, const RValue& value, const char* name);
