// What the interpreter's script-object forms (operators, keyed reads,
// delete, value calls) take from the runtime beside its conversions and
// comparisons; the application hands them over (InstallLayerHooks).
#pragma once
#include <cstdint>

struct RValue;
class ZZObjectBase;

// Whether the object has (or inherits) the property.
bool JS_HasProperty(ZZObjectBase* object, const char* name);
// A keyed read of an object the runtime made: an Array's element by the key,
// any other object's property by the key's text (accessors run). False when
// the object is not one of the runtime's.
bool JS_GetKeyed(ZZObjectBase* object, const RValue& key, RValue& result);
// The object's [[Delete]] of the name, its answer in answer; false when the
// object is not one of the runtime's.
bool JS_DeleteMember(ZZObjectBase* object, const char* name, bool& answer);
// The Arguments object of a call of the function value.
void JS_CreateCallArguments(RValue& result, ZZObjectBase* callee, int32_t argc, const RValue* args);
