/*
 * Native routines behind a few script operations: the instance test, Boolean calls, random numbers
 * and a sign test for int64 values.
 */
#include "scriptobject/JS_Routines.h"

#include <cstdio>
#include <cstdlib>

#include "code/ObjectBase.h"
#include "scriptobject/JS_Convert.h"
#include "scriptobject/JS_Object.h"

namespace {

ZZObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<ZZObjectBase*>(instance); }

// Whether target is on the prototype chain that starts above object.
bool OnPrototypeChain(const ZZObjectBase* object, const ZZObjectBase* target) {
    // Starts at the object's prototype, so an object is not an instance merely by being the target
    // itself.
    for (const ZZObjectBase* o = object ? object->prototype : nullptr; o; o = o->prototype)
        if (o == target) return true;
    return false;
}

}  // namespace

// Gives 1 for an instance, 0 for none and 2 when the function has no object in slot 0. A value
// that is not an object gives 0 before the function is looked at.
int32_t JS_HasInstance(ZZObjectBase* function, const RValue& value) {
    if (value.Kind() != VALUE_OBJECT) return 0;
    const RValue* prototype = function ? JS_PeekSlot(function, 0) : nullptr;
    if (!prototype || prototype->Kind() != VALUE_OBJECT) return 2;
    return OnPrototypeChain(value.obj, prototype->obj) ? 1 : 0;
}

void JS_Boolean_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool answer = argc > 0 && JS_ToBoolean(args[0]);
    result = RValue::Bool(answer);
}

void JS_Math_Random(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The library's generator, not the game's: seeding the game's leaves it alone.
    const int drawn = rand() % 32768;
    // Draws run from 0 to 32767, so the result spans 0.0 to 1.0, both ends included.
    result = RValue::Real((double)drawn / 32767.0);
}

// The sign bit lies in the high word, so the low word is not needed: a high word of 0x80000000
// means negative.
bool JS_Int64IsNonNegative(uint32_t, uint32_t high) { return (int32_t)high >= 0; }
