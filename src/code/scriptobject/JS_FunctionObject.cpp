/*
 * Sets up Function.prototype and the Function constructor, and supplies the helpers with which
 * other set-ups attach native methods, instance prototypes and global names. JS_InitFunctionObject
 * stores the prototype in g_JSRealm before it makes any method, because native functions inherit
 * from it. At run time apply and call share one path: check that self is callable, choose `this`,
 * gather the arguments and hand over to JS_Call.
 */
#include "code/scriptobject/JS_FunctionObject.h"
#include "code/scriptobject/JS_Call.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/VM_Exec.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_ObjectRoutines.h"
#include "code/scriptobject/JS_Realm.h"

namespace {

ZZObjectBase* AsObject(CInstance* self) { return reinterpret_cast<ZZObjectBase*>(self); }

// The callable test of apply and call: only the object's own list counts.
bool OwnCallable(ZZObjectBase* object) { return object && JS_Object_IsCallable(object); }

// `this` of apply and call from their first argument: an object itself, a
// primitive boxed (undefined and null, which box to nothing, and every
// other kind the global object).
ZZObjectBase* ChooseThis(int argc, RValue* args) {
    // A missing argument is treated as undefined, so f.call() runs with the global object as
    // `this`.
    const RValue first = argc >= 1 ? args[0] : RValue();
    if (first.Kind() == VALUE_OBJECT && first.obj) return first.obj;
    if (JS_IsPrimitive(first)) {
        RValue boxed;
        if (F_JS_ToObject(boxed, first) == JS_STATUS_DONE && boxed.Kind() == VALUE_OBJECT) return boxed.obj;
    }
    return g_pGlobalObject;
}

// n of apply: the "length" truncated toward zero, 0 unless positive.
double ApplyCount(ZZObjectBase* list) {
    // Only numeric kinds count, so a "length" holding the string "3" gives 0. 2.9 gives 2, while
    // -1 and NaN both fail the final test and give 0. Infinity passes through, and the caller's
    // limit has to catch it.
    RValue length;
    JS_GetProperty(list, length, "length");
    double n = 0;
    switch (length.Kind()) {
    case VALUE_REAL: n = std::trunc(length.val); break;
    case VALUE_INT32: n = length.v32; break;
    case VALUE_INT64: n = (double)length.v64; break;
    default: break;
    }
    return n > 0 ? n : 0;
}

}  // namespace

ZZObjectBase* JS_DefineNativeMethod(ZZObjectBase* target, const char* name, TRoutine routine, int32_t length,
                                    uint32_t attributes) {
    ZZObjectBase* function = JS_NewNativeFunction(routine, length);
    JS_StoreProperty(target, name, RValue::Object(function), attributes);
    return function;
}

void JS_SetInstancePrototype(ZZObjectBase* constructor, ZZObjectBase* prototype, uint32_t attributes) {
    RValue* cell = constructor->GetVarRef(0);
    *cell = RValue::Object(prototype);
    // The attributes go in after the value, since assigning the whole cell replaces its flags as
    // well.
    cell->flags = attributes;
}

void JS_DefineGlobal(const char* name, ZZObjectBase* value, uint32_t attributes) {
    // Without a global object the definition is silently dropped.
    if (g_pGlobalObject) JS_StoreProperty(g_pGlobalObject, name, RValue::Object(value), attributes);
}

void JS_Function_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!JS_HasClass(AsObject(self), JS_CLASS_FUNCTION)) return JS_ThrowTypeError("NoMessage");
    // The text is the same for each function; neither its name nor its source appears.
    result = RValue::String("function () {}");
}

void JS_Function_Apply(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* function = AsObject(self);
    if (!OwnCallable(function)) return JS_ThrowTypeError("Using Function.prototype.apply on a non-callable object");
    ZZObjectBase* thisObject = ChooseThis(argc, args);
    const RValue list = argc >= 2 ? args[1] : RValue();
    // A missing, undefined or null list means a call without arguments, not an error.
    if (list.Kind() == VALUE_UNDEFINED || list.Kind() == VALUE_NULL) {
        JS_Call(thisObject, result, function, 0, nullptr);
        return;
    }
    if (list.Kind() != VALUE_OBJECT || !list.obj)
        return JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
    const double n = ApplyCount(list.obj);
    // This test must come before the vector is sized, as n comes from the script and may be huge
    // or infinite. Exactly 1048576 arguments are still accepted.
    if (n > JS_MAX_APPLY_ARGUMENTS) return JS_ThrowRangeError("Too many arguments in function call");
    // A missing element stays unset and is passed on as it is.
    std::vector<RValue> block((size_t)n);
    char name[16];
    for (size_t i = 0; i < block.size(); ++i) {
        // Elements are fetched by their decimal names, "0", "1" and so on, so any object with a
        // "length" will do, not just an array. The limit above keeps an index to seven digits,
        // well within the buffer.
        snprintf(name, sizeof name, "%d", (int)i);
        JS_GetProperty(list.obj, block[i], name);
    }
    JS_Call(thisObject, result, function, (int32_t)block.size(), block.data());
}

void JS_Function_Call(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* function = AsObject(self);
    if (!OwnCallable(function)) return JS_ThrowTypeError("Using Function.prototype.call on a non-callable object");
    ZZObjectBase* thisObject = ChooseThis(argc, args);
    // The first argument was used up as `this`: f.call(o, 1, 2) arrives with argc 3 and passes on
    // two arguments, starting at args + 1.
    JS_Call(thisObject, result, function, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

void JS_InitFunctionObject() {
    RValue value;
    ZZObjectBase* prototype = CreateObjectValue(value);
    JS_InitOrdinaryObject(prototype);
    // Object.prototype of this start does not exist yet; its set-up links it.
    prototype->prototype = nullptr;
    prototype->class_name = "[[Function]]";
    // Must be stored before the methods below are made, since they are native functions and
    // inherit from this object.
    g_JSRealm.functionPrototype = prototype;

    const JS_MethodRow methods[] = {{"toString", JS_Function_ToString, 0},
                                    {"apply", JS_Function_Apply, 1},
                                    {"call", JS_Function_Call, 1},
                                    {"bind", JS_Unimplemented, 0}};
    JS_DefineNativeMethods(prototype, methods, JS_ATTR_HIDDEN);
    // Makes the prototype callable itself; calling it gives undefined.
    prototype->AddPropertyPtr(JS_PROP_CALL_CPP, reinterpret_cast<void*>(&JS_ReturnUndefined), 0);
    JS_TrustRoutine(JS_ReturnUndefined);
    prototype->AddPropertyReal("length", 0, 0);

    ZZObjectBase* constructor = JS_NewNativeFunction(JS_DoNothing, 0);
    constructor->AddPropertyPtr(JS_PROP_CONSTRUCT, reinterpret_cast<void*>(&JS_DoNothing), 0);
    // Constructor and prototype refer to each other: the prototype by its "constructor" property,
    // the constructor by its slot 0.
    JS_StoreProperty(prototype, "constructor", RValue::Object(constructor), 0);
    JS_SetInstancePrototype(constructor, prototype, JS_ATTR_HIDDEN);
    JS_DefineGlobal("Function", constructor, 0);
}
