/*
 * Building blocks for setting up the standard objects: making prototypes and constructors,
 * attaching methods, reading the primitive value an object wraps, and writing native results.
 * JS_NewConstructor needs a finished prototype object, because it links the two both ways.
 */
#include "code/scriptobject/JS_StandardObject.h"

#include <cstring>

#include "code/ObjectBase.h"
#include "code/Variable_List.h"

ZZObjectBase* JS_NewStandardObject(const char* className) {
    RValue value;
    JS_NewOrdinaryObject(value, nullptr, nullptr, 0, nullptr);
    // The pointer itself is stored, so the name must outlive the object; a string literal does.
    value.obj->class_name = className;
    return value.obj;
}

void JS_DefineMethod(ZZObjectBase* object, const char* name, TRoutine routine, int32_t length, uint32_t attributes) {
    object->AddPropertyObject(name, JS_NewNativeFunction(routine, length), attributes);
}

void JS_SetSlotZero(ZZObjectBase* object, const RValue& value, uint32_t attributes) {
    RValue* cell = object->GetVarRef(0);
    *cell = value;
    // Set after the assignment, which could otherwise replace the flags with those of the value.
    cell->flags = attributes;
}

ZZObjectBase* JS_NewConstructor(TRoutine call, TRoutine construct, int32_t length, ZZObjectBase* prototype) {
    ZZObjectBase* constructor = JS_NewNativeFunction(call, length);
    constructor->AddPropertyPtr(JS_PROP_CONSTRUCT, reinterpret_cast<void*>(construct), 0);
    // The construct routine is called through the same trust test as calls.
    if (construct != call) JS_NewNativeFunction(construct, 0);
    // Slot 0 is where JS_HasInstance looks for the prototype object.
    JS_SetSlotZero(constructor, RValue::Object(prototype), JS_ATTR_HIDDEN);
    prototype->AddPropertyObject("constructor", constructor, 0);
    return constructor;
}

RValue* JS_OwnPrimitiveValue(CInstance* self) {
    ZZObjectBase* object = JS_SelfObject(self);
    if (!object || !object->variable_list) return nullptr;
    CVariableList::Node* node = object->variable_list->FindByName(JS_PROP_PRIMITIVE_VALUE);
    // Points into the object's own property, so it is good only while that property exists.
    return node ? &node->value : nullptr;
}

RValue* JS_ClassPrimitiveValue(CInstance* self, const char* className) {
    return JS_HasClass(JS_SelfObject(self), className) ? JS_OwnPrimitiveValue(self) : nullptr;
}

void JS_SetString(RValue& result, const char* text) {
    // The old value goes first, so text must not point into the string that result holds.
    FreeRValue(result);
    ZZCreateString(result, text);
}

void JS_SetNumber(RValue& result, double value) {
    FreeRValue(result);
    result = RValue::Real(value);
}

void JS_SetBool(RValue& result, bool value) {
    FreeRValue(result);
    result = RValue::Bool(value);
}

double JS_NaN() {
    // All exponent bits set with a nonzero fraction make a NaN, here with the sign bit clear;
    // memcpy carries the exact bits over.
    constexpr uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double nan;
    memcpy(&nan, &bits, sizeof nan);
    return nan;
}
