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
    for (const ZZObjectBase* o = object ? object->prototype : nullptr; o; o = o->prototype)
        if (o == target) return true;
    return false;
}

}  // namespace

int32_t JS_HasInstance(ZZObjectBase* function, const RValue& value) {
    if (value.Kind() != VALUE_OBJECT) return 0;
    const RValue* prototype = function ? JS_PeekSlot(function, 0) : nullptr;
    if (!prototype || prototype->Kind() != VALUE_OBJECT) return 2;
    return OnPrototypeChain(value.obj, prototype->obj) ? 1 : 0;
}

void JS_DoNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void JS_ReturnUndefined(RValue& result, CInstance*, CInstance*, int, RValue*) { FreeAndClearRValue(result); }

void JS_Object_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    const ZZObjectBase* object = AsObject(self);
    const char* className = object && object->class_name ? object->class_name : "";
    char text[256];
    snprintf(text, sizeof text, "%s%s%s", "[object ", className, "]");
    FreeRValue(result);
    ZZCreateString(result, text);
}

void JS_Object_ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    result = RValue::Object(AsObject(self));
}

void JS_Object_IsPrototypeOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    const bool answer = argc > 0 && args[0].Kind() == VALUE_OBJECT && OnPrototypeChain(args[0].obj, AsObject(self));
    result = RValue::Bool(answer);
}

void JS_Boolean_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool answer = argc > 0 && JS_ToBoolean(args[0]);
    result = RValue::Bool(answer);
}

void JS_Math_Random(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The library's generator, not the game's: seeding the game's leaves it alone.
    const int drawn = rand() % 32768;
    result = RValue::Real((double)drawn / 32767.0);
}

bool JS_Int64IsNonNegative(uint32_t, uint32_t high) { return (int32_t)high >= 0; }
