#include "object/Object_Class.h"

#include "object/ObjectBase.h"

void MarkRValue(RValue& value, uint8_t* marks, int32_t markCount) {
    const uint32_t kind = value.Kind();
    if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || !value.obj) return;
    // Objects have no mark pass of their own yet: nothing is collected, so
    // nothing needs to be kept alive.
}
