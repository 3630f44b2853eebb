// oTongue: shot by the player at the edible its eyes chose. It flies out 40
// pixels a step, takes the creature once level with it (by y alone), hands
// its food value to the player and flies back the same way; home, it
// destroys itself and the player starts eating.
#include "code/Function_Math.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "world/object/Instance_Draw.h"
#include "sprite/Function_SpriteDraw.h"
#include "world/object/Function_Game.h"

namespace {

using namespace game;

// Holds the result of built-in calls made here. The draw event reads its number out before
// clearing it, and that order matters.
RValue s_callResult;
constexpr double TONGUE_SPEED = 40;
// Y grows downward, so the offset is subtracted: a player at y 500 has the mouth at 430.
constexpr double MOUTH_ABOVE_PLAYER = 70;

void SetState(CInstance* self, const char* text) { kvl::SetString(kvl::Slot(self, state), text); }

int32_t Target(CInstance* self) { return kvl::Integer(kvl::Slot(self, tongueTarget)); }

// Runs once, in the first step, so the target must already be set. The direction is fixed from
// here on: the tongue flies straight and does not follow a creature that moves afterwards.
void Aim(CInstance* self) {
    kvl::Local targetX, targetY;
    kvl::GetBuiltinOnTarget(Target(self), var::x, targetX);
    kvl::GetBuiltinOnTarget(Target(self), var::y, targetY);
    const float direction =
        PointDirection((float)kvl::BuiltinNumber(self, var::x), (float)kvl::BuiltinNumber(self, var::y),
                       (float)kvl::Number(targetX), (float)kvl::Number(targetY));
    kvl::SetBuiltin(self, var::direction, kvl::Real(direction));
    kvl::SetBuiltin(self, var::image_angle, kvl::Real(direction));
    kvl::SetBuiltin(self, var::speed, kvl::Real(TONGUE_SPEED));
    SetState(self, "out");
}

// The catch: in the band from 100 pixels above the target to 10 below it.
// A target that has gone meanwhile (it expired at its alarm) leaves nothing
// to take: the tongue turns back empty and the player's change stays as it
// was, instead of computing with an undefined position.
void TryToCatch(CInstance* self, CInstance* other) {
    kvl::Local targetY, tongueY;
    if (!Variable_GetValueOnTarget(Target(self), var::y.id, ARRAY_INDEX_WHOLE, targetY)) {
        SetState(self, "in");
        return;
    }
    kvl::GetBuiltin(self, var::y, tongueY);
    // Both edges are excluded. For a target at y 300 the tongue catches between 200 and 310, but
    // not at either value. The band is 110 high, so a tongue moving 40 a step cannot jump over it.
    RValue above = targetY - 100;
    if (kvl::Compare(tongueY, above) <= 0) return;
    RValue below = targetY + 10;
    if (kvl::Compare(tongueY, below) >= 0) return;
    // The sprite is copied before the creature is destroyed below, because the draw event goes on
    // showing it at the tip.
    kvl::GetBuiltinOnTarget(Target(self), var::sprite_index, kvl::Slot(self, bugSprite));
    // Inside the loop self is the creature, so its own food value is read and it is the one
    // destroyed. Afterwards self is the tongue again, which the state change relies on.
    for (kvl::WithStatement with(self, other, Target(self)); with.Step();) {
        kvl::SetSlotOnTarget(oPlayer, playerHungerMod, kvl::Slot(self, playerHungerMod));
        Instance_DestroyDirect(self, other, 0, nullptr);
    }
    // The speed stays outward until the "in" state first runs, so the tongue still makes two moves
    // away from the player after the catch.
    SetState(self, "play in sound");
}

// The state moves on whether or not sound is enabled; otherwise a muted game would leave the
// tongue flying outward.
void PlayCatchSound(CInstance* self, CInstance* other) {
    kvl::Local enabled;
    if (kvl::EqualsNumber(kvl::GetSlotOnTarget(oMasterControl, playSFX, enabled), 1)) {
        RValue sound = kvl::Real(sndSpitIn), priority = kvl::Real(0.5), loop = kvl::Real(0);
        kvl::CallIgnoringResult(self, other, s_callResult, fn::audio_play_sound, {&sound, &priority, &loop});
    }
    SetState(self, "in");
}

// Both ends are excluded: 100 is not within 10 of 90, but 99 is.
bool Within(double value, double centre, double reach) {
    return kvl::Greater(value, centre - reach) && kvl::Less(value, centre + reach);
}

void FlyHome(CInstance* self, CInstance* other) {
    // A negative speed with the direction unchanged runs back along the same line and keeps the
    // sprite pointing outward.
    kvl::SetBuiltin(self, var::speed, kvl::Real(-TONGUE_SPEED));
    kvl::Local playerX, playerY;
    kvl::GetBuiltinOnTarget(oPlayer, var::x, playerX);
    kvl::GetBuiltinOnTarget(oPlayer, var::y, playerY);
    const double mouthY = kvl::Number(playerY) - MOUTH_ABOVE_PLAYER;
    // The player's position is read anew each step, and both coordinates must match. Destroying
    // the tongue triggers its destroy event, which changes the player's state.
    if (Within(kvl::BuiltinNumber(self, var::x), kvl::Number(playerX), 10) &&
        Within(kvl::BuiltinNumber(self, var::y), mouthY, 10)) {
        Instance_DestroyDirect(self, other, 0, nullptr);
    }
}

}  // namespace

KVL_EVENT(oTongue_Create_0) {
    StackTraceRecord trace("kvl_Object_oTongue_Create_0", 0);
    trace.line = 1;
    // Here -4 stands for none. The draw event tests bugSprite against it, so nothing is drawn at
    // the tip before a catch.
    kvl::SetReal(kvl::Slot(self, tongueTarget), -4);
    SetState(self, "start");
    kvl::SetReal(kvl::Slot(self, bugSprite), -4);
}

// One state is handled per step: a state set by a handler is acted on in the next step, not in
// this one.
KVL_EVENT(oTongue_Step_0) {
    StackTraceRecord trace("kvl_Object_oTongue_Step_0", 0);
    trace.line = 1;
    kvl::Local current = kvl::Slot(self, state);
    if (kvl::EqualsText(current, "start")) {
        trace.line = 3;
        Aim(self);
    } else if (kvl::EqualsText(current, "out")) {
        trace.line = 9;
        TryToCatch(self, other);
    } else if (kvl::EqualsText(current, "play in sound")) {
        trace.line = 18;
        PlayCatchSound(self, other);
    } else if (kvl::EqualsText(current, "in")) {
        trace.line = 23;
        FlyHome(self, other);
    }
}

KVL_EVENT(oTongue_Destroy_0) {
    StackTraceRecord trace("kvl_Object_oTongue_Destroy_0", 0);
    trace.line = 1;
    kvl::SetSlotOnTarget(oPlayer, state, RValue::String("eating"));
}

KVL_EVENT(oTongue_Draw_0) {
    StackTraceRecord trace("kvl_Object_oTongue_Draw_0", 0);
    const float x = (float)kvl::BuiltinNumber(self, var::x), y = (float)kvl::BuiltinNumber(self, var::y);
    trace.line = 1;
    RValue& caught = kvl::Slot(self, bugSprite);
    // Drawn before the tongue's own sprite, so the creature appears beneath the tip.
    if (!kvl::EqualsNumber(caught, -4)) DrawSprite(self, kvl::Integer(caught), 0, x, y);
    trace.line = 4;
    kvl::Local playerX, playerY;
    kvl::GetBuiltinOnTarget(oPlayer, var::x, playerX);
    kvl::GetBuiltinOnTarget(oPlayer, var::y, playerY);
    RValue mouthX = playerX, mouthY = kvl::Real(kvl::Number(playerY) - MOUTH_ABOVE_PLAYER);
    RValue tipX = kvl::Real(x), tipY = kvl::Real(y);
    const double distance =
        kvl::Number(kvl::Call(self, other, s_callResult, fn::point_distance, {&mouthX, &mouthY, &tipX, &tipY}));
    FreeAndClearRValue(s_callResult);
    // The tongue's body is one sprite stretched from the mouth towards the tip. Its horizontal
    // scale is half the distance less 5, so a distance of 210 gives 100.
    DrawSpriteExt(self, sTongueLength, -1, (float)kvl::Number(mouthX), (float)kvl::Number(mouthY),
                  (float)(distance / 2 - 5), 1, (float)kvl::BuiltinNumber(self, var::direction), 0xFFFFFF, 1);
    trace.line = 6;
    DrawSelf(self);
}
