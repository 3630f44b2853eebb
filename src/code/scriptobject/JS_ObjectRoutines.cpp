/*
 * Bodies for small native routines that share one call signature; those that need the object take
 * self, declared as a CInstance, and view it as the script object it is.
 */
#include "code/scriptobject/JS_ObjectRoutines.h"

#include <string>

#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Error.h"

namespace {

ZZObjectBase* AsObject(CInstance* self) { return reinterpret_cast<ZZObjectBase*>(self); }

}  // namespace

void JS_DoNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void JS_ReturnUndefined(RValue& result, CInstance*, CInstance*, int, RValue*) { FreeAndClearRValue(result); }

void JS_Object_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    const ZZObjectBase* object = AsObject(self);
    // A null self or a null class name leaves the name empty, giving "[object ]".
    const std::string text = std::string("[object ") + (object && object->class_name ? object->class_name : "") + "]";
    result = RValue::String(text.c_str());
}

void JS_Object_ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    result = RValue::Object(AsObject(self));
}

void JS_Object_IsPrototypeOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    bool found = false;
    if (argc >= 1 && args[0].Kind() == VALUE_OBJECT && args[0].obj) {
        // Starting at the argument's prototype keeps an object from counting as its own; a missing
        // or non-object argument skips the walk and answers false.
        for (ZZObjectBase* o = args[0].obj->prototype; o && !found; o = o->prototype) found = o == AsObject(self);
    }
    result = RValue::Bool(found);
}
