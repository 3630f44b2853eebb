// Accessor pairs of the script object runtime: a property whose value is an
// object of kind OBJECT_KIND_ACCESSOR (slot 0 the getter, slot 1 the setter)
// is read and written through those functions. A function runs when it
// carries "[[Call_Script]]" (a loaded script, with "[[Scope]]" as its
// enclosing scope), "[[Call_Cpp]]" (a native routine) or
// "[[Call_Cpp_Builtin]]" (a built-in variable's getter or setter).
#pragma once
#include <cstdint>

struct RValue;
class ZZObjectBase;

// Calls the pair's getter with scope as this; its result goes to result
// (undefined when the pair has no getter). Nothing happens for a value that
// is not a pair.
void JS_CallGetter(ZZObjectBase* scope, RValue& result, RValue& accessor);
// Calls the pair's setter with scope as this and the value; its own result
// is dropped.
void JS_CallSetter(ZZObjectBase* scope, const RValue& value, RValue& accessor);
