// oMasterControl: the persistent controller made once on the title screen.
// It holds the music, sound and full-screen settings, starts the music and
// routes every left click to the clickable object under the mouse.
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "world/object/Collision_Query.h"

namespace {
// Keeps the game-wide settings and turns a left click into user event 0 of one instance. Create
// writes the settings, Other_2 starts the looping music, and the step event tests the button, then
// the place, and looks the instance up only when both tests pass. s_callResult is a shared scratch
// value for library results, so the step event empties it once the answer is read.
RValue s_callResult;
constexpr double LEFT_BUTTON = 1;
}  // namespace

using namespace game;

KVL_EVENT(oMasterControl_Create_0) {
    StackTraceRecord trace("kvl_Object_oMasterControl_Create_0", 0);
    trace.line = 1;
    // The settings are written through the object index, the same route by which the player and
    // the title tongue read playSFX.
    kvl::SetSlotOnTarget(oMasterControl, playMusic, kvl::Real(1));
    trace.line = 2;
    kvl::SetSlotOnTarget(oMasterControl, playSFX, kvl::Real(1));
    trace.line = 3;
    kvl::SetSlotOnTarget(oMasterControl, isFullScreen, kvl::Real(0));
}

KVL_EVENT(oMasterControl_Other_2) {
    StackTraceRecord trace("kvl_Object_oMasterControl_Other_2", 0);
    trace.line = 1;
    RValue sound = kvl::Real(sndBGMusic), priority = kvl::Real(0.1), loop = kvl::Real(1);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::audio_play_sound, {&sound, &priority, &loop});
}

KVL_EVENT(oMasterControl_Step_0) {
    StackTraceRecord trace("kvl_Object_oMasterControl_Step_0", 0);
    kvl::Local found;
    trace.line = 1;
    RValue button = kvl::Real(LEFT_BUTTON);
    const bool pressed = kvl::Truth(kvl::Call(self, other, s_callResult, fn::mouse_check_button_pressed, {&button}));
    FreeAndClearRValue(s_callResult);
    // The check is true only in the step where the button goes down, so holding it does not repeat
    // the click.
    if (!pressed) return;
    const float mouseX = (float)kvl::BuiltinNumber(self, var::mouse_x);
    const float mouseY = (float)kvl::BuiltinNumber(self, var::mouse_y);
    if (!Position_MeetingDirect(self, other, mouseX, mouseY, oClickable)) return;
    trace.line = 3;
    RValue x, y, clickable = kvl::Real(oClickable);
    kvl::GetBuiltin(self, var::mouse_x, x);
    kvl::GetBuiltin(self, var::mouse_y, y);
    kvl::Call(self, other, found, fn::instance_position, {&x, &y, &clickable});
    trace.line = 4;
    // Inside the block self is the found instance, so user event 0 runs as that object's own and
    // not as the controller's.
    for (kvl::WithStatement with(self, other, kvl::Integer(found)); with.Step();) {
        trace.line = 5;
        RValue userEvent = kvl::Real(0);
        kvl::CallIgnoringResult(self, other, s_callResult, fn::event_user, {&userEvent});
    }
}
