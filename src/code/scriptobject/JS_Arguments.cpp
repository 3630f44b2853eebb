/*
 * Builds the object through which a script call sees its arguments, keeping the elements in a
 * store apart from the named properties. Creation sizes that store from the call and the callee's
 * "length", hangs it in slot 1 and installs the read hook. Later reads and writes by name try the
 * store through one shared index test, then fall back to ordinary properties.
 */
#include "code/scriptobject/JS_Arguments.h"

#include <cmath>

#include "base/RValue.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_Object.h"

namespace {

// The element of an index name below the store's size, or null.
RValue* IndexedElement(ZZObjectBase* object, const char* name) {
    if (!JS_IsIndexName(name)) return nullptr;
    ZZObjectBase* store = JS_ElementStore(object);
    const uint32_t index = JS_IndexOfName(name);
    return store && index < (uint32_t)store->slot_count ? &store->slots[index] : nullptr;
}

// How many cells the store gets: the callee's declared parameter count when
// that is more than were passed.
uint32_t StoreSize(ZZObjectBase* callee, int32_t argc) {
    const uint32_t count = argc > 0 ? (uint32_t)argc : 0;
    if (!callee) return count;
    RValue formal;
    JS_GetProperty(callee, formal, "length");
    double declared = 0;
    if (formal.Kind() == VALUE_REAL) declared = formal.val;
    else if (formal.Kind() == VALUE_INT32) declared = formal.v32;
    else if (formal.Kind() == VALUE_INT64) declared = (double)formal.v64;
    // Written as a negation so that a NaN length also yields count. With 2 arguments passed, a
    // length of 3.7 gives 3 cells and a length of 1 gives 2.
    if (!(declared > (double)count) || declared > (double)JS_MAX_ELEMENTS) return count;
    return (uint32_t)std::trunc(declared);
}

}  // namespace

void JS_CreateArgumentsObject(RValue& result, ZZObjectBase* callee, int32_t argc, const RValue* args, bool strict) {
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* object = result.obj;
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->own_property_hook = JS_Arguments_GetOwnProperty;
    object->class_name = JS_CLASS_ARGUMENTS;
    const uint32_t count = argc > 0 ? (uint32_t)argc : 0;
    object->AddPropertyReal("length", (double)count, JS_ATTR_HIDDEN);
    ZZObjectBase* store = JS_NewElementStore(StoreSize(callee, argc), VALUE_UNDEFINED);
    RValue* slot = object->GetVarRef(1);
    FreeRValue(*slot);
    *slot = RValue::Object(store);
    // The test compares before it decrements, so the body sees count - 1 down to 0 and is skipped
    // when count is 0.
    for (uint32_t i = count; i-- > 0;) {
        // Arguments beyond the store's cells are dropped, though "length" still reports them.
        if (i >= (uint32_t)store->slot_count) continue;
        store->slots[i] = args[i];
        store->slots[i].flags = JS_ATTR_ASSIGNED;
    }
    if (strict || !callee) return;
    RValue descriptor = RValue::Object(callee);
    descriptor.flags = JS_ATTR_HIDDEN;
    JS_DefineOwnProperty(object, "callee", descriptor, false);
}

void JS_Arguments_GetOwnProperty(ZZObjectBase* object, RValue& result, const char* name) {
    if (RValue* element = IndexedElement(object, name)) {
        result = *element;
        return;
    }
    JS_DefaultGetOwnProperty(object, result, name);
}

void JS_Arguments_Put(ZZObjectBase* object, const RValue& value, const char* name) {
    // Writing never grows the store: with 2 cells, "5" becomes a named property.
    if (RValue* element = IndexedElement(object, name)) {
        *element = value;
        return;
    }
    JS_DefineOwnProperty(object, name, value, false);
}
