// The title screen: oTitleControl builds it and draws the logo and the key
// demonstration; a click on a button runs fire_logo_tongue, whose mouth
// shoots a tongue at the button, and the button's action runs when the
// tongue reaches it.
#include "code/Function_Math.h"
#include "code/Script_Main.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "world/object/Instance_Draw.h"
#include "sprite/Function_SpriteDraw.h"
#include "world/object/Function_Game.h"

namespace {

using namespace game;

// Builds the title menu and carries a click through two short-lived objects. A text button holds
// two scripts: clickFunction fires the tongue and clickFunction2 is the real action. The first
// makes a mouth that knows the button's id, the mouth opens and hands the id to a tongue, and the
// tongue flies to the button, runs the action there and removes the mouth and itself. Mouth and
// tongue track their progress in the state text. Their Create events reset tongueTarget, so it has
// to be filled in after creation.
RValue s_callResult;
constexpr int32_t KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_A = 65, KEY_D = 68;
constexpr uint32_t WHITE = 0xFFFFFF;

void SetState(CInstance* self, const char* text) { kvl::SetString(kvl::Slot(self, state), text); }
double Get(CInstance* self, const VariableLink& link) { return kvl::BuiltinNumber(self, link); }
void Set(CInstance* self, const VariableLink& link, double value) { kvl::SetBuiltin(self, link, kvl::Real(value)); }

// Creation takes only a place and an object, so the scripts and the text are written in a with
// block afterwards. The script in then is stored here and not run; the tongue runs it on arrival.
void MakeTextButton(CInstance* self, CInstance* other, float x, float y, int32_t then, const char* text) {
    const int32_t button = Instance_CreateDirect(x, y, oButton);
    for (kvl::WithStatement with(self, other, button); with.Step();) {
        kvl::SetReal(kvl::Slot(self, clickFunction), fire_logo_tongue);
        kvl::SetReal(kvl::Slot(self, clickFunction2), then);
        kvl::SetString(kvl::Slot(self, buttonText), text);
    }
}

// Shows the four keys as released. The step event calls this before it tests the keys, so a
// pressed picture lasts only while its key is held.
void ResetKeySprites(CInstance* self) {
    kvl::SetReal(kvl::Slot(self, aButtonSprite), sAButton);
    kvl::SetReal(kvl::Slot(self, dButtonSprite), sDButton);
    kvl::SetReal(kvl::Slot(self, leftButtonSprite), sLeftButton);
    kvl::SetReal(kvl::Slot(self, rightButtonSprite), sRightButton);
}

// A held key turns its demonstration eye a degree and shows its key pressed.
void DemonstrateKey(CInstance* self, int32_t key, int32_t angleSlot, double turn, int32_t spriteSlot,
                    int32_t pressed) {
    if (!kvl::KeyHeld(key)) return;
    RValue& angle = kvl::Slot(self, angleSlot);
    // Two keys share one angle, one adding a degree and the other taking one away, so holding both
    // leaves the eye still.
    kvl::SetReal(angle, kvl::Number(angle) + turn);
    kvl::SetReal(kvl::Slot(self, spriteSlot), pressed);
}

// The angle comes from a slot, so one helper serves both the logo eyes that follow the mouse and
// the eyes that show the keys.
void DrawEye(CInstance* self, float x, float y, float scale, int32_t angleSlot) {
    DrawSpriteExt(self, sEye, -1, x, y, scale, scale, (float)kvl::Number(kvl::Slot(self, angleSlot)), WHITE, 1);
}

void DrawKey(CInstance* self, int32_t spriteSlot, float x, float y) {
    DrawSprite(self, kvl::Integer(kvl::Slot(self, spriteSlot)), -1, x, y);
}

// The tongue's body: a strip from its root to its tip.
void DrawTongueBody(CInstance* self, CInstance* other, double rootX, double rootY) {
    RValue fromX = kvl::Real(rootX), fromY = kvl::Real(rootY);
    RValue toX, toY;
    kvl::GetBuiltin(self, var::x, toX);
    kvl::GetBuiltin(self, var::y, toY);
    // The length is taken out as a plain number before the shared result is emptied.
    const double length = kvl::Number(kvl::Call(self, other, s_callResult, fn::point_distance, {&fromX, &fromY, &toX, &toY}));
    FreeAndClearRValue(s_callResult);
    // The strip is stretched by half the distance: 300 pixels give a scale of 150, which spans the
    // gap for a sprite 2 pixels wide. It is turned to the tongue's flight direction.
    DrawSpriteExt(self, sTongueLength, -1, (float)rootX, (float)rootY, (float)(length / 2), 1,
                  (float)Get(self, var::direction), WHITE, 1);
}

}  // namespace

KVL_EVENT(oTitleControl_Create_0) {
    StackTraceRecord trace("kvl_Object_oTitleControl_Create_0", 0);
    trace.line = 1;
    MakeTextButton(self, other, 110, 460, room_go_to_next, "Start");
    trace.line = 7;
    MakeTextButton(self, other, 294, 460, quit_game, "Quit");
    trace.line = 13;
    Set(self, var::image_speed, 0.25);
    kvl::SetReal(kvl::Slot(self, leftEyeAngle), 0);
    kvl::SetReal(kvl::Slot(self, rightEyeAngle), 0);
    // The demonstration eyes start at 90, the same angle the eyes in the game room start with.
    kvl::SetReal(kvl::Slot(self, leftAndRight), 90);
    kvl::SetReal(kvl::Slot(self, aAndD), 90);
    ResetKeySprites(self);
    trace.line = 23;
    Instance_CreateDirect(20, 30, oLogoBack);
    Instance_CreateDirect(34, 382, oMusicButton);
    Instance_CreateDirect(85, 382, oSFXButton);
    Instance_CreateDirect(136, 382, oFullScreenButton);
}

KVL_EVENT(oTitleControl_Step_0) {
    StackTraceRecord trace("kvl_Object_oTitleControl_Step_0", 0);
    trace.line = 1;
    const float mouseX = (float)Get(self, var::mouse_x), mouseY = (float)Get(self, var::mouse_y);
    // Directions are in degrees, anticlockwise from the right: for the left eye a mouse at (231,
    // 78) gives 0 and one straight above at (131, 0) gives 90.
    kvl::SetReal(kvl::Slot(self, leftEyeAngle), PointDirection(131, 78, mouseX, mouseY));
    kvl::SetReal(kvl::Slot(self, rightEyeAngle), PointDirection(131, 178, mouseX, mouseY));
    trace.line = 4;
    ResetKeySprites(self);
    trace.line = 9;
    // Left and A add a degree, right and D take one away, just as in the game room.
    DemonstrateKey(self, KEY_LEFT, leftAndRight, 1, leftButtonSprite, sLeftButtonPressed);
    DemonstrateKey(self, KEY_RIGHT, leftAndRight, -1, rightButtonSprite, sRightButtonPressed);
    DemonstrateKey(self, KEY_A, aAndD, 1, aButtonSprite, sAButtonPressed);
    DemonstrateKey(self, KEY_D, aAndD, -1, dButtonSprite, sDButtonPressed);
}

KVL_EVENT(oTitleControl_Draw_0) {
    StackTraceRecord trace("kvl_Object_oTitleControl_Draw_0", 0);
    trace.line = 1;
    DrawSprite(self, sHowToPlay, -1, 400, 40);
    DrawSprite(self, sLogo, -1, 20, 30);
    // Later drawing covers earlier drawing, so the eyes must come after the logo.
    DrawEye(self, 133, 68, 0.8f, leftEyeAngle);
    DrawEye(self, 133, 146, 0.8f, rightEyeAngle);
    DrawSprite(self, sCredit, -1, 38, 270);
    DrawEye(self, 688, 227, 1, aAndD);
    DrawEye(self, 803, 227, 1, leftAndRight);
    DrawKey(self, aButtonSprite, 627, 141);
    DrawKey(self, dButtonSprite, 700, 142);
    DrawKey(self, leftButtonSprite, 747, 142);
    DrawKey(self, rightButtonSprite, 820, 141);
}

// Run by a button's click in the button's context.
KVL_SCRIPT(fire_logo_tongue) {
    StackTraceRecord trace("kvl_Script_fire_logo_tongue", 0);
    // Releases whatever the result held before it is overwritten; the script then returns 0.
    FreeRValue(result);
    result = RValue::Real(0);
    trace.line = 1;
    const int32_t mouth = Instance_CreateDirect(60, 110, oTitleMouth);
    RValue button;
    // The id is read before the with block, because inside it self is the mouth and no longer the
    // button.
    kvl::GetBuiltin(self, var::id, button);
    for (kvl::WithStatement with(self, other, mouth); with.Step();) kvl::Slot(self, tongueTarget) = button;
    return result;
}

KVL_EVENT(oTitleMouth_Create_0) {
    StackTraceRecord trace("kvl_Object_oTitleMouth_Create_0", 0);
    trace.line = 1;
    Set(self, var::image_speed, 0);
    // The value -4 is GameMaker's noone: there is no target until the creator writes one.
    kvl::SetReal(kvl::Slot(self, tongueTarget), -4);
    Set(self, var::image_index, 0);
    SetState(self, "opening");
}

// Opening only plays the frames; the animation end event moves the mouth on. The launch state
// makes the tongue in a single step and passes to open, which holds frame 3.
KVL_EVENT(oTitleMouth_Step_0) {
    StackTraceRecord trace("kvl_Object_oTitleMouth_Step_0", 0);
    trace.line = 1;
    kvl::Local current = kvl::Slot(self, state);
    if (kvl::EqualsText(current, "opening")) {
        Set(self, var::image_speed, 0.2);
    } else if (kvl::EqualsText(current, "launch tongue")) {
        trace.line = 5;
        Set(self, var::image_speed, 0);
        Set(self, var::image_index, 3);
        // The mouth is drawn turned by -90 degrees, so its tongue starts to the right, not above
        // as in the game room: a mouth at (60, 110) gives a tongue at (120, 110).
        const int32_t tongue = Instance_CreateDirect((float)(Get(self, var::x) + 60), (float)Get(self, var::y), oTitleTongue);
        for (kvl::WithStatement with(self, other, tongue); with.Step();)
            kvl::Slot(self, tongueTarget) = kvl::Slot(other, tongueTarget);
        // Without this change each later step would make another tongue.
        SetState(self, "open");
    } else if (kvl::EqualsText(current, "open")) {
        trace.line = 14;
        Set(self, var::image_speed, 0);
        Set(self, var::image_index, 3);
    }
    trace.line = 18;
    RValue up = kvl::Real(KEY_UP);
    const bool bumped = kvl::Truth(kvl::Call(self, other, s_callResult, fn::keyboard_check_pressed, {&up}));
    FreeAndClearRValue(s_callResult);
    // The open state has already set frame 3 in this step, so a press of the up key shows frame 4
    // until the next step sets it back.
    if (bumped) Set(self, var::image_index, Get(self, var::image_index) + 1);
}

// Other_7 is the animation end event. It starts the launch once the opening frames have run
// through; the states after that set image_speed to 0, so the animation does not run on to a
// second end by itself.
KVL_EVENT(oTitleMouth_Other_7) {
    StackTraceRecord trace("kvl_Object_oTitleMouth_Other_7", 0);
    trace.line = 1;
    SetState(self, "launch tongue");
}

KVL_EVENT(oTitleMouth_Draw_0) {
    StackTraceRecord trace("kvl_Object_oTitleMouth_Draw_0", 0);
    trace.line = 1;
    DrawSpriteExt(self, (int32_t)Get(self, var::sprite_index), (int32_t)Get(self, var::image_index),
                  (float)Get(self, var::x), (float)Get(self, var::y), 0.8f, 0.8f, -90, WHITE, 1);
}

KVL_EVENT(oTitleTongue_Create_0) {
    StackTraceRecord trace("kvl_Object_oTitleTongue_Create_0", 0);
    trace.line = 1;
    kvl::SetReal(kvl::Slot(self, tongueTarget), -4);
    // The instance moves away in flight, so its starting point is kept as the fixed root for
    // drawing the body.
    kvl::SetReal(kvl::Slot(self, originX), Get(self, var::x));
    kvl::SetReal(kvl::Slot(self, originY), Get(self, var::y));
    SetState(self, "start");
}

// Works in two states: start aims and sets the speed once, then out checks each step whether the
// button has been reached.
KVL_EVENT(oTitleTongue_Step_0) {
    StackTraceRecord trace("kvl_Object_oTitleTongue_Step_0", 0);
    trace.line = 1;
    const int32_t target = kvl::Integer(kvl::Slot(self, tongueTarget));
    kvl::Local targetX, targetY;
    kvl::Local current = kvl::Slot(self, state);
    if (kvl::EqualsText(current, "start")) {
        trace.line = 3;
        kvl::GetBuiltinOnTarget(target, var::x, targetX);
        kvl::GetBuiltinOnTarget(target, var::y, targetY);
        // The aim is taken once and not corrected in flight. From (120, 110) to the Start button
        // at (110, 460) it is about 268 degrees, nearly straight down.
        const float direction = PointDirection((float)Get(self, var::x), (float)Get(self, var::y),
                                               (float)kvl::Number(targetX), (float)kvl::Number(targetY));
        Set(self, var::direction, direction);
        Set(self, var::image_angle, direction);
        Set(self, var::speed, 40);
        kvl::Local enabled;
        if (kvl::EqualsNumber(kvl::GetSlotOnTarget(oMasterControl, playSFX, enabled), 1)) {
            RValue sound = kvl::Real(sndSpitOut), priority = kvl::Real(0.5), loop = kvl::Real(0);
            kvl::CallIgnoringResult(self, other, s_callResult, fn::audio_play_sound, {&sound, &priority, &loop});
        }
        SetState(self, "out");
    } else if (kvl::EqualsText(current, "out")) {
        trace.line = 12;
        kvl::GetBuiltinOnTarget(target, var::y, targetY);
        const double y = Get(self, var::y), buttonY = kvl::Number(targetY);
        // Arrival is judged by height alone. For a button at 460 the range is 445 to 560, and its
        // 115 pixels are wider than a move of 40, so the tongue cannot jump over it. Outside the
        // range it simply flies on.
        if (!(kvl::Greater(y, buttonY - 15) && kvl::Less(y, buttonY + 100))) return;
        trace.line = 14;
        for (kvl::WithStatement with(self, other, target); with.Step();) {
            RValue ignored;
            // The script is read and run with the button as self, because clickFunction2 belongs
            // to the button.
            kvl::CallScript(self, other, ignored, kvl::Integer(kvl::Slot(self, clickFunction2)), {});
        }
        trace.line = 17;
        // This goes through the object, so every title mouth is removed, including those made by
        // further clicks.
        for (kvl::WithStatement with(self, other, oTitleMouth); with.Step();) Instance_DestroyDirect(self, other, 0, nullptr);
        trace.line = 18;
        // After the blocks self is the tongue again, and it goes last because the steps above run
        // in its context.
        Instance_DestroyDirect(self, other, 0, nullptr);
    }
}

KVL_EVENT(oTitleTongue_Draw_0) {
    StackTraceRecord trace("kvl_Object_oTitleTongue_Draw_0", 0);
    trace.line = 1;
    // The body is drawn first so that the tongue's own sprite covers the end of the strip.
    DrawTongueBody(self, other, kvl::Number(kvl::Slot(self, originX)), kvl::Number(kvl::Slot(self, originY)));
    trace.line = 2;
    DrawSelf(self);
}
