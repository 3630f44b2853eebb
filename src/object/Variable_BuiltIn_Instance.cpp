#include "code/Variable_BuiltIn.h"

#include "object/Instance.h"

namespace {

bool GetAlarm(CInstance* self, int32_t arrayIndex, RValue& out) {
    return Variable_NumberOut(out, self->alarm[Variable_AlarmIndex(arrayIndex)]);
}
bool SetAlarm(CInstance* self, int32_t arrayIndex, RValue& value) {
    self->alarm[Variable_AlarmIndex(arrayIndex)] = Variable_Round(Variable_NumberIn(value));
    return true;
}

}  // namespace

// Instance variables, entered in their fixed order from x to layer. Only the
// alarms exist yet.
void Variable_BuiltIn_RegisterInstanceGroup() { Variable_BuiltIn_Add("alarm", GetAlarm, SetAlarm); }
