// Accessor pairs of the script object runtime: a property whose value is an
// object of kind OBJECT_KIND_ACCESSOR is read and written through its getter
// and setter functions.
#pragma once

struct RValue;
class ZZObjectBase;

// Calls the pair's getter with scope as this; its result goes to result.
void JS_CallGetter(ZZObjectBase* scope, RValue& result, RValue& accessor);
// Calls the pair's setter with scope as this and the value.
void JS_CallSetter(ZZObjectBase* scope, const RValue& value, RValue& accessor);
