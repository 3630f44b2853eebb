// oLeftEye and oRightEye: each looks along a ray of 1000 pixels, reports an
// edible the ray crosses, and keeps a cone of plus and minus 15 degrees
// around it. The left eye turns with A and D, the right one with the arrows.
#include "code/Function_Math.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"

namespace {

using namespace game;

RValue s_callResult;
constexpr double RAY_LENGTH = 1000;
constexpr int32_t KEY_A = 65, KEY_D = 68, KEY_LEFT = 37, KEY_RIGHT = 39;

void Create(const char* name, CInstance* self) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    kvl::SetReal(kvl::Slot(self, eyeAngle), 90);
    kvl::SetReal(kvl::Slot(self, focusedOn), -4);
    kvl::SetReal(kvl::Slot(self, loSCone), 15);
}

// The end of a ray from the eye in a direction, the offsets in single
// precision as lengthdir gives them.
void RayEnd(CInstance* self, double direction, int32_t slotX, int32_t slotY) {
    const double x = kvl::BuiltinNumber(self, var::x), y = kvl::BuiltinNumber(self, var::y);
    kvl::SetReal(kvl::Slot(self, slotX), x + LengthDirX((float)RAY_LENGTH, (float)direction));
    kvl::SetReal(kvl::Slot(self, slotY), y + LengthDirY((float)RAY_LENGTH, (float)direction));
}

void BeginStep(const char* name, CInstance* self, CInstance* other) {
    StackTraceRecord trace(name, 0);
    const double angle = kvl::Number(kvl::Slot(self, eyeAngle));
    const double cone = kvl::Number(kvl::Slot(self, loSCone));
    trace.line = 1;
    RayEnd(self, angle + cone, plusLoSX, plusLoSY);
    trace.line = 3;
    RayEnd(self, angle - cone, minusLoSX, minusLoSY);
    trace.line = 5;
    RayEnd(self, angle, targetX, targetY);
    trace.line = 7;
    RValue x, y;
    kvl::GetBuiltin(self, var::x, x);
    kvl::GetBuiltin(self, var::y, y);
    RValue edible = kvl::Real(oEdible), precise = kvl::Real(0), notMe = kvl::Real(0);
    kvl::Call(self, other, s_callResult, fn::collision_line,
              {&x, &y, &kvl::Slot(self, targetX), &kvl::Slot(self, targetY), &edible, &precise, &notMe});
    kvl::Slot(self, focusedOn) = s_callResult;
    FreeAndClearRValue(s_callResult);
}

void Step(const char* name, CInstance* self, int32_t turnLeftKey, int32_t turnRightKey) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    RValue& angle = kvl::Slot(self, eyeAngle);
    kvl::SetBuiltin(self, var::image_angle, angle);
    trace.line = 2;
    if (kvl::KeyHeld(turnLeftKey)) kvl::SetReal(angle, kvl::Number(angle) + 1);
    trace.line = 3;
    if (kvl::KeyHeld(turnRightKey)) kvl::SetReal(angle, kvl::Number(angle) - 1);
}

}  // namespace

KVL_EVENT(oLeftEye_Create_0) { Create("kvl_Object_oLeftEye_Create_0", self); }
KVL_EVENT(oLeftEye_Step_1) { BeginStep("kvl_Object_oLeftEye_Step_1", self, other); }
KVL_EVENT(oLeftEye_Step_0) { Step("kvl_Object_oLeftEye_Step_0", self, KEY_A, KEY_D); }
KVL_EVENT(oRightEye_Create_0) { Create("kvl_Object_oRightEye_Create_0", self); }
KVL_EVENT(oRightEye_Step_1) { BeginStep("kvl_Object_oRightEye_Step_1", self, other); }
KVL_EVENT(oRightEye_Step_0) { Step("kvl_Object_oRightEye_Step_0", self, KEY_LEFT, KEY_RIGHT); }
