/*
 * Gives scripts their Boolean: a plain call returns the converted argument as a primitive, while
 * construction wraps it in an object. The wrapper keeps the value in its own
 * JS_PROP_PRIMITIVE_VALUE property, which toString and valueOf read back after a class check.
 * JS_InitBooleanObject must run before any construction, since wrappers take their prototype from
 * g_JSRealm.
 */
#include "code/scriptobject/JS_Boolean.h"

#include <cstring>

#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_StandardObject.h"

void JS_Boolean_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_SetBool(result, argc >= 1 && JS_ToBoolean(args[0]));
}

void JS_Boolean_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZZObjectBase* boolean = JS_NewStandardObject(JS_CLASS_BOOLEAN);
    boolean->prototype = g_JSRealm.booleanPrototype;
    // The argc test comes first, so args[0] is not read when there is no argument and the wrapper
    // holds false.
    boolean->AddPropertyBool(JS_PROP_PRIMITIVE_VALUE, argc >= 1 && JS_ToBoolean(args[0]), 0);
    // Slot 0 holds an object whose "constructor" is the new Boolean, as
    // arrays have.
    ZZObjectBase* holder = JS_NewStandardObject(JS_CLASS_OBJECT);
    holder->AddPropertyObject("constructor", boolean, JS_ATTR_HIDDEN);
    JS_SetSlotZero(boolean, RValue::Object(holder), JS_ATTR_HIDDEN);
    FreeRValue(result);
    result = RValue::Object(boolean);
}

void JS_Boolean_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!JS_HasClass(JS_SelfObject(self), JS_CLASS_BOOLEAN))
        return JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
    const RValue* stored = JS_OwnPrimitiveValue(self);
    // Reached when the class matches but the object has no own stored value; it yields this text,
    // not an error.
    if (!stored) return JS_SetString(result, "unknown-bool");
    JS_SetString(result, stored->val == 0.0 ? "false" : "true");
}

void JS_Boolean_ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!JS_HasClass(JS_SelfObject(self), JS_CLASS_BOOLEAN))
        return JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
    if (const RValue* stored = JS_OwnPrimitiveValue(self)) JS_SetBool(result, stored->v64 != 0);
}

void JS_InitBooleanObject(ZZObjectBase* global) {
    ZZObjectBase* prototype = JS_NewStandardObject(JS_CLASS_BOOLEAN);
    g_JSRealm.booleanPrototype = prototype;
    // The prototype passes the methods' class check itself, so toString called directly on it
    // finds this value and gives "false".
    prototype->AddPropertyBool(JS_PROP_PRIMITIVE_VALUE, false, 0);
    JS_DefineMethod(prototype, "toString", JS_Boolean_ToString, 0, 0);
    JS_DefineMethod(prototype, "valueOf", JS_Boolean_ValueOf, 0, 0);
    ZZObjectBase* constructor = JS_NewConstructor(JS_Boolean_Call, JS_Boolean_Construct, 0, prototype);
    g_JSBoxing.boolean = JS_Boolean_Construct;
    global->AddPropertyObject("Boolean", constructor, 0);
}
