// oEdible, the parent of oWasp and oBug: every step it decides whether the
// creature is out of sight, seen or focused by both eyes, fades it, advances
// its frames while focused and, once the focus has lasted, hands it to the
// player as the tongue's target. It lives twenty seconds unless focused.
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "sprite/Function_SpriteDraw.h"
#include "world/object/Function_Game.h"

namespace {

using namespace game;

RValue s_callResult;
constexpr double FADE_STEP = 0.05;
constexpr double FOCUS_START = 30;
constexpr double LIFE_SECONDS = 20, FOCUSED_EXTRA_SECONDS = 3;

// Whether an eye's focus rests on this creature (an eye without instances
// reads undefined, which equals no number).
bool EyeRestsOn(int32_t eye, double creature) {
    kvl::Local focus;
    return kvl::EqualsNumber(kvl::GetSlotOnTarget(eye, focusedOn, focus), creature);
}

bool InSightTriangle(CInstance* self, CInstance* other, int32_t eye) {
    kvl::Local eyeX, eyeY, minusX, minusY, plusX, plusY;
    kvl::GetBuiltinOnTarget(eye, var::x, eyeX);
    kvl::GetBuiltinOnTarget(eye, var::y, eyeY);
    kvl::GetSlotOnTarget(eye, minusLoSX, minusX);
    kvl::GetSlotOnTarget(eye, minusLoSY, minusY);
    kvl::GetSlotOnTarget(eye, plusLoSX, plusX);
    kvl::GetSlotOnTarget(eye, plusLoSY, plusY);
    RValue x, y;
    kvl::GetBuiltin(self, var::x, x);
    kvl::GetBuiltin(self, var::y, y);
    const bool inside = kvl::Truth(kvl::Call(self, other, s_callResult, fn::point_in_triangle,
                                             {&x, &y, &eyeX, &eyeY, &minusX, &minusY, &plusX, &plusY}));
    FreeAndClearRValue(s_callResult);
    return inside;
}

const char* Classify(CInstance* self, CInstance* other) {
    const double creature = kvl::BuiltinNumber(self, var::id);
    if (EyeRestsOn(oLeftEye, creature) && EyeRestsOn(oRightEye, creature)) return "focused";
    if (InSightTriangle(self, other, oLeftEye) || InSightTriangle(self, other, oRightEye)) return "visible";
    return "out of sight";
}

void Unfocused(CInstance* self, double frame) {
    kvl::SetBuiltin(self, var::image_speed, kvl::Real(0));
    kvl::SetBuiltin(self, var::image_index, kvl::Real(frame));
    kvl::SetReal(kvl::Slot(self, focusTimer), FOCUS_START);
}

void Fade(CInstance* self, double change) {
    RValue& opacity = kvl::Slot(self, edibleOpacity);
    kvl::SetReal(opacity, kvl::Number(opacity) + change);
}

void Focused(CInstance* self) {
    RValue& timer = kvl::Slot(self, focusTimer);
    kvl::SetReal(timer, kvl::Number(timer) - 1);
    // Each test in turn: the last that holds gives the frame.
    constexpr struct {
        double below;
        double frame;
    } FRAMES[] = {{25, 2}, {20, 3}, {15, 4}, {10, 5}, {5, 6}};
    for (const auto& step : FRAMES) {
        if (kvl::Less(kvl::Number(timer), step.below)) kvl::SetBuiltin(self, var::image_index, kvl::Real(step.frame));
    }
    if (!kvl::AtMost(timer, -15)) return;
    kvl::Local mayLaunch;
    if (!kvl::EqualsNumber(kvl::GetSlotOnTarget(oPlayer, canTongue, mayLaunch), 1)) return;
    kvl::SetSlotOnTarget(oPlayer, canTongue, kvl::Real(0));
    RValue me;
    kvl::SetSlotOnTarget(oPlayer, targetToEat, kvl::GetBuiltin(self, var::id, me));
    kvl::SetSlotOnTarget(oPlayer, state, RValue::String("launch tongue"));
}

void SetFoodValue(CInstance* self, double value) { kvl::SetReal(kvl::Slot(self, playerHungerMod), value); }

void CreateChild(const char* name, CInstance* self, CInstance* other, double foodValue) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    kvl::CallIgnoringResult(self, other, s_callResult, fn::event_inherited, {});
    trace.line = 2;
    SetFoodValue(self, foodValue);
}

}  // namespace

KVL_EVENT(oEdible_Create_0) {
    StackTraceRecord trace("kvl_Object_oEdible_Create_0", 0);
    trace.line = 1;
    kvl::SetReal(kvl::Slot(self, edibleOpacity), 1.2);
    trace.line = 2;
    kvl::SetBuiltin(self, var::alarm, kvl::Real(LIFE_SECONDS * kvl::BuiltinNumber(self, var::room_speed)), 0);
    trace.line = 3;
    SetFoodValue(self, 10);
    // A creature that both eyes hold from its very first step counts down
    // from the same start as any other, rather than reading a timer that no
    // step has set yet.
    kvl::SetReal(kvl::Slot(self, focusTimer), FOCUS_START);
}

KVL_EVENT(oEdible_Step_0) {
    StackTraceRecord trace("kvl_Object_oEdible_Step_0", 0);
    trace.line = 1;
    kvl::SetString(kvl::Slot(self, state), Classify(self, other));
    trace.line = 12;
    kvl::Local current = kvl::Slot(self, state);
    if (kvl::EqualsText(current, "out of sight")) {
        Unfocused(self, 0);
        if (kvl::Greater(kvl::Number(kvl::Slot(self, edibleOpacity)), 0)) Fade(self, -FADE_STEP);
    } else if (kvl::EqualsText(current, "visible")) {
        Unfocused(self, 1);
        if (kvl::Less(kvl::Number(kvl::Slot(self, edibleOpacity)), 1)) Fade(self, FADE_STEP);
    } else if (kvl::EqualsText(current, "focused")) {
        trace.line = 25;
        Focused(self);
    }
}

KVL_EVENT(oEdible_Alarm_0) {
    StackTraceRecord trace("kvl_Object_oEdible_Alarm_0", 0);
    trace.line = 1;
    if (!kvl::EqualsText(kvl::Slot(self, state), "focused")) {
        Instance_DestroyDirect(self, other, 0, nullptr);
        return;
    }
    trace.line = 3;
    kvl::SetBuiltin(self, var::alarm,
                    kvl::Real(FOCUSED_EXTRA_SECONDS * kvl::BuiltinNumber(self, var::room_speed)), 0);
}

KVL_EVENT(oEdible_Draw_0) {
    StackTraceRecord trace("kvl_Object_oEdible_Draw_0", 0);
    trace.line = 1;
    DrawSpriteExt(self, (int32_t)kvl::BuiltinNumber(self, var::sprite_index), -1,
                  (float)kvl::BuiltinNumber(self, var::x), (float)kvl::BuiltinNumber(self, var::y), 1, 1, 0, 0xFFFFFF,
                  (float)kvl::Number(kvl::Slot(self, edibleOpacity)));
}

KVL_EVENT(oWasp_Create_0) { CreateChild("kvl_Object_oWasp_Create_0", self, other, -20); }
KVL_EVENT(oBug_Create_0) { CreateChild("kvl_Object_oBug_Create_0", self, other, 10); }
