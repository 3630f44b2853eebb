/*
 * Filters by value kind and null pointer, then hands the marks straight to the held object.
 */
#include "world/object/Object_Class.h"

#include "code/ObjectBase.h"

void MarkRValue(const RValue& value, uint8_t* marks, int32_t markCount) {
    const uint32_t kind = value.Kind();
    if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || !value.obj) return;
    value.obj->Mark(marks, markCount);
}
