// oPlayer: the lizard at the bottom of the game room. It keeps the hunger
// meter that decides the round, opens its mouth and shoots its tongue at the
// edible its eyes focused on, chews, and reacts to what it ate.
#include "base/Random.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "sprite/Function_SpriteDraw.h"
#include "world/object/Collision_Query.h"
#include "world/object/Function_Game.h"

namespace {

// Drives the player in a fixed order each step: act on the state, judge the hunger meter, drain
// it, then move the body for the current reaction. A launch returns to idle once the tongue is
// out; eating ends in yum or yuck, which apply the catch and return to idle. The reaction in fxs
// runs beside the state and is ended by alarms, so it goes on after the state is idle again. The
// mouth, the eyes and the game control are reached through their object indexes.
RValue s_callResult;

using namespace game;

// SHAKE follows a yuck and lasts until alarm 0. DIP follows a yum, alarm 1 turns it into RETURN,
// and alarm 0 ends that.
enum Reaction { NO_REACTION = 0, SHAKE = 1, DIP = 2, RETURN = 3 };
// Without a catch, the starting meter of 30 lasts about 3000 steps.
constexpr double HUNGER_PER_STEP = 0.01;

double X(CInstance* self) { return kvl::BuiltinNumber(self, var::x); }
double Y(CInstance* self) { return kvl::BuiltinNumber(self, var::y); }

// Effect sounds play only while the master control's playSFX equals 1.
void PlayEffect(CInstance* self, CInstance* other, int32_t sound) {
    kvl::Local enabled;
    if (!kvl::EqualsNumber(kvl::GetSlotOnTarget(oMasterControl, playSFX, enabled), 1)) return;
    RValue which = kvl::Real(sound), priority = kvl::Real(0.4), loop = kvl::Real(0);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::audio_play_sound, {&which, &priority, &loop});
}

// Needs a living mouth to read from, which is why LaunchTongue makes one first when there is none.
bool FirstMouthIs(const char* mouthState) {
    kvl::Local value;
    return kvl::EqualsText(kvl::GetSlotOnTarget(oMouth, state, value), mouthState);
}

// Runs each step until the mouth is open. The first pass makes the mouth, later passes wait for
// its own step event to open it, and the pass that finds it open sends the tongue.
void LaunchTongue(CInstance* self, CInstance* other, StackTraceRecord& trace) {
    trace.line = 12;
    if (!Instance_ExistsDirect(self, other, oMouth)) {
        const int32_t mouth = Instance_CreateDirect((float)X(self), (float)Y(self), oMouth);
        // A new mouth starts idle and would stay shut, so it is told to open here.
        for (kvl::WithStatement with(self, other, mouth); with.Step();) kvl::SetString(kvl::Slot(self, state), "opening");
    }
    trace.line = 17;
    if (!FirstMouthIs("open")) return;
    const int32_t tongue = Instance_CreateDirect((float)X(self), (float)(Y(self) - 70), oTongue);
    for (kvl::WithStatement with(self, other, tongue); with.Step();) {
        // Inside the block self is the tongue and other is the player, so the target passes from
        // the player to the tongue.
        kvl::Slot(self, tongueTarget) = kvl::Slot(other, targetToEat);
    }
    trace.line = 22;
    PlayEffect(self, other, sndSpitOut);
    // Leaving the launch state keeps the next step from sending a second tongue.
    kvl::SetString(kvl::Slot(self, state), "idle");
}

// Runs each step while eating. The first call that finds the mouth open starts the chewing; later
// calls wait for three strokes counted by the mouth, then close it and choose the outcome.
void Eat(CInstance* self, StackTraceRecord& trace) {
    trace.line = 27;
    if (FirstMouthIs("open")) {
        kvl::SetSlotOnTarget(oMouth, state, RValue::String("chewing"));
        // The mouth moves its frames by hand while chewing, so the automatic animation is stopped
        // and the swing begins at frame 0.
        kvl::SetBuiltinOnTarget(oMouth, var::image_speed, kvl::Real(0));
        kvl::SetBuiltinOnTarget(oMouth, var::image_index, kvl::Real(0));
    }
    trace.line = 33;
    kvl::Local strokes;
    if (!kvl::AtLeast(kvl::GetSlotOnTarget(oMouth, chewTimer, strokes), 3)) return;
    kvl::SetSlotOnTarget(oMouth, state, RValue::String("closing"));
    // A modifier of exactly 0 counts as good and leads to yum.
    const bool good = kvl::AtLeast(kvl::Slot(self, playerHungerMod), 0);
    kvl::SetString(kvl::Slot(self, state), good ? "yum" : "yuck");
}

// The catch's change to the meter, the floating word and the next target.
void TakeTheCatch(CInstance* self, int32_t word) {
    RValue& hunger = kvl::Slot(self, playerHunger);
    // The modifier carries its own sign: a meter of 42 with a modifier of -10 becomes 32.
    kvl::SetReal(hunger, kvl::Number(hunger) + kvl::Number(kvl::Slot(self, playerHungerMod)));
    // Eat has already used the sign to choose the outcome, so the modifier can be cleared and will
    // not count twice.
    kvl::SetReal(kvl::Slot(self, playerHungerMod), 0);
    Instance_CreateDirect((float)X(self), (float)(Y(self) - 280), word);
    kvl::SetReal(kvl::Slot(self, canTongue), 1);
}

void Yuck(CInstance* self, CInstance* other, StackTraceRecord& trace) {
    trace.line = 40;
    TakeTheCatch(self, oYuk);
    PlayEffect(self, other, sndUhh);
    kvl::SetString(kvl::Slot(self, state), "idle");
    kvl::SetReal(kvl::Slot(self, fxs), SHAKE);
    // Alarm 0 ends the shake after 15 steps.
    kvl::SetBuiltin(self, var::alarm, kvl::Real(15), 0);
}

void Yum(CInstance* self, CInstance* other, StackTraceRecord& trace) {
    trace.line = 50;
    TakeTheCatch(self, oYum);
    PlayEffect(self, other, sndMmm);
    kvl::SetReal(kvl::Slot(self, fxs), DIP);
    // Alarm 1 comes at half the time of alarm 0, so the body sinks a pixel a step for six steps
    // and rises for the next six, back to where it began.
    kvl::SetBuiltin(self, var::alarm, kvl::Real(12), 0);
    kvl::SetBuiltin(self, var::alarm, kvl::Real(6), 1);
    kvl::SetString(kvl::Slot(self, state), "idle");
}

// Adds a turn to the first eye of an object and writes it to every one.
void RollEyes(int32_t eye, double turn) {
    kvl::Local angle;
    kvl::GetSlotOnTarget(eye, eyeAngle, angle);
    kvl::SetSlotOnTarget(eye, eyeAngle, kvl::Real(kvl::Number(angle) + turn));
}

void React(CInstance* self) {
    RValue& effect = kvl::Slot(self, fxs);
    if (kvl::EqualsNumber(effect, SHAKE)) {
        // The shake offsets are drawn afresh and not added up, so the body cannot drift away. The
        // vertical one is never negative, so the shake goes downwards only.
        kvl::SetReal(kvl::Slot(self, offsetX), IRandomRange(-15, 15));
        kvl::SetReal(kvl::Slot(self, offsetY), IRandomRange(0, 20));
        RollEyes(oLeftEye, IRandomRange(0, 12));
        // The right eye turns the opposite way to the left. Alarm 0 clears the offsets but leaves
        // the eyes at the angles they reached.
        RollEyes(oRightEye, -IRandomRange(0, 12));
    } else if (kvl::EqualsNumber(effect, DIP)) {
        RValue& dy = kvl::Slot(self, offsetY);
        kvl::SetReal(dy, kvl::Number(dy) + 1);
    } else if (kvl::EqualsNumber(effect, RETURN)) {
        RValue& dy = kvl::Slot(self, offsetY);
        kvl::SetReal(dy, kvl::Number(dy) - 1);
    }
}

}  // namespace

KVL_EVENT(oPlayer_Create_0) {
    StackTraceRecord trace("kvl_Object_oPlayer_Create_0", 0);
    trace.line = 1;
    kvl::SetString(kvl::Slot(self, state), "idle");
    kvl::SetReal(kvl::Slot(self, playerHunger), 30);
    kvl::SetReal(kvl::Slot(self, playerHungerMod), 0);
    kvl::SetReal(kvl::Slot(self, canTongue), 1);
    kvl::SetReal(kvl::Slot(self, fxs), NO_REACTION);
    kvl::SetReal(kvl::Slot(self, offsetX), 0);
    kvl::SetReal(kvl::Slot(self, offsetY), 0);
    trace.line = 9;
    const float x = (float)X(self), y = (float)Y(self);
    // The eyes sit 60 pixels to either side and 75 above the player. The overlay reads their
    // positions and angles when it draws, so it depends on both.
    Instance_CreateDirect(x - 60, y - 75, oLeftEye);
    Instance_CreateDirect(x + 60, y - 75, oRightEye);
    Instance_CreateDirect(x, y, oLoSOverlay);
    Instance_CreateDirect(x, y, oHealthBars);
}

KVL_EVENT(oPlayer_Step_0) {
    StackTraceRecord trace("kvl_Object_oPlayer_Step_0", 0);
    trace.line = 1;
    // A state set by a branch waits for the next step: the yum chosen by Eat is handled one step
    // later.
    kvl::Local current = kvl::Slot(self, state);
    if (kvl::EqualsText(current, "launch tongue")) {
        LaunchTongue(self, other, trace);
    } else if (kvl::EqualsText(current, "eating")) {
        Eat(self, trace);
    } else if (kvl::EqualsText(current, "yuck")) {
        Yuck(self, other, trace);
    } else if (kvl::EqualsText(current, "yum")) {
        Yum(self, other, trace);
    }
    trace.line = 60;
    RValue& hunger = kvl::Slot(self, playerHunger);
    // The meter is judged after the state branches, so a catch counts at once: 95 plus 10 wins in
    // the same step.
    if (kvl::AtMost(hunger, 0)) kvl::SetSlotOnTarget(oGameControl, state, RValue::String("lost"));
    trace.line = 63;
    if (kvl::AtLeast(hunger, 100)) kvl::SetSlotOnTarget(oGameControl, state, RValue::String("win"));
    trace.line = 66;
    // The drain comes after both tests, so a meter that it brings to 0 loses the round in the next
    // step, and a catch handled in that step can still save it.
    kvl::SetReal(hunger, kvl::Number(hunger) - HUNGER_PER_STEP);
    trace.line = 68;
    React(self);
}

KVL_EVENT(oPlayer_Alarm_1) {
    StackTraceRecord trace("kvl_Object_oPlayer_Alarm_1", 0);
    trace.line = 1;
    kvl::SetReal(kvl::Slot(self, fxs), RETURN);
}

KVL_EVENT(oPlayer_Alarm_0) {
    StackTraceRecord trace("kvl_Object_oPlayer_Alarm_0", 0);
    trace.line = 1;
    kvl::SetReal(kvl::Slot(self, fxs), NO_REACTION);
    // A shake leaves its last random offset behind, so both are cleared to draw the body at its
    // true place again.
    kvl::SetReal(kvl::Slot(self, offsetX), 0);
    kvl::SetReal(kvl::Slot(self, offsetY), 0);
}

KVL_EVENT(oPlayer_Draw_0) {
    StackTraceRecord trace("kvl_Object_oPlayer_Draw_0", 0);
    trace.line = 1;
    const int32_t sprite = (int32_t)kvl::BuiltinNumber(self, var::sprite_index);
    // Offsets affect only the picture. The instance's x and y stay put, so mouth, tongue and word
    // start from the same place during a reaction.
    DrawSprite(self, sprite, -1, (float)(X(self) + kvl::Number(kvl::Slot(self, offsetX))),
               (float)(Y(self) + kvl::Number(kvl::Slot(self, offsetY))));
}
