/*
 * Lets the interpreter test, read and delete properties of script objects and make Arguments
 * objects, by way of the object runtime's own routines. JS_GetKeyed and JS_DeleteMember return
 * whether they handled the object; the outcome itself goes to the reference parameter.
 */
#include "code/scriptobject/JS_Operators.h"

#include <cmath>
#include <string>

#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Arguments.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Compare.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Object.h"

bool JS_HasProperty(ZZObjectBase* object, const char* name) {
    // Starts as unset, so a lookup that finds nothing reads as absent, while a property holding
    // undefined still counts.
    RValue found = RValue::Unset();
    JS_GetStoredProperty(object, found, name);
    return found.kind != VALUE_UNSET;
}

namespace {

// A number key that names an array index.
bool IsIndexKey(const RValue& key) {
    // NaN fails the range test below and so becomes a property name, as 4294967295 does; -0.5
    // passes as index 0.
    double n;
    switch (key.Kind()) {
        case VALUE_REAL: n = key.val; break;
        case VALUE_INT32: n = key.v32; break;
        case VALUE_INT64: n = (double)key.v64; break;
        default: return false;
    }
    // A real key is truncated toward zero (2.9 reads element 2).
    return n > -1 && n < 4294967295.0;
}

}  // namespace

bool JS_GetKeyed(ZZObjectBase* object, const RValue& key, RValue& result) {
    if (!object->class_name) return false;
    const RValue objectValue = RValue::Object(object);
    // An element that comes back unset does not end the read: the key is then looked up as a
    // property name.
    if (JS_HasClass(object, JS_CLASS_ARRAY) && IsIndexKey(key) && JS_Array_GetElement(objectValue, key, result) &&
        result.kind != VALUE_UNSET)
        return true;
    RValue name;
    const int32_t status = F_JS_ToString(name, key);
    if (status != JS_STATUS_DONE || name.Kind() != VALUE_STRING) {
        // Only a failed conversion raises this error; either way the read counts as handled and
        // gives a cleared result.
        if (status == JS_STATUS_FAILED) JS_ThrowTypeError("could not convert array-style access key to a string");
        FreeAndClearRValue(result);
        return true;
    }
    FreeRValue(result);
    result = RValue::Unset();
    JS_Get(object, result, name.str && name.str->text ? name.str->text : "");
    // The unset marker must not reach the script, so a missing property reads as undefined.
    if (result.kind == VALUE_UNSET) result = RValue();
    return true;
}

bool JS_DeleteMember(ZZObjectBase* object, const char* name, bool& answer) {
    if (!JS_IsRuntimeObject(object)) return false;
    RValue result = RValue::Bool(true);
    JS_Delete(object, result, name, false);
    answer = JS_ToBoolean(result);
    return true;
}

void JS_CreateCallArguments(RValue& result, ZZObjectBase* callee, int32_t argc, const RValue* args) {
    JS_CreateArgumentsObject(result, callee, argc, args, false);
}
