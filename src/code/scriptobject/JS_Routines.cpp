/*
 * Answers the instance test by following prototype links upward from the value, comparing each
 * with the object in the function's slot 0.
 */
#include "code/scriptobject/JS_Routines.h"

#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Object.h"

namespace {

// Whether target is on the prototype chain that starts above object.
bool OnPrototypeChain(const ZZObjectBase* object, const ZZObjectBase* target) {
    for (const ZZObjectBase* o = object ? object->prototype : nullptr; o; o = o->prototype)
        if (o == target) return true;
    return false;
}

}  // namespace

int32_t JS_HasInstance(ZZObjectBase* function, const RValue& value) {
    if (value.Kind() != VALUE_OBJECT) return 0;
    const RValue* prototype = function ? JS_PeekSlot(function, 0) : nullptr;
    // Checked after the value's kind, so a number tested against a function without a prototype
    // object gives 0, not 2.
    if (!prototype || prototype->Kind() != VALUE_OBJECT) return 2;
    return OnPrototypeChain(value.obj, prototype->obj) ? 1 : 0;
}
