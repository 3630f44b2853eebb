// oWinControl and oLostControl: the two ending screens. They run the same
// code and differ in the first button's text and in two sprites: buttons to
// play again or quit, the logo's eyes following the mouse, and the figure
// swaying back and forth.
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "code/Function_Math.h"
#include "sprite/Function_SpriteDraw.h"
#include "world/object/Function_Game.h"

namespace {

// Runs both ending screens from one set of functions, with the differing text and sprites passed
// in as a constant record. Create places the buttons and sets the angles and the first alarm; from
// then on Step turns the eyes and moves the sway, the alarm reverses the sway, and Draw shows the
// result. These meet only in the control's own slots, so Create must run before the others.
struct EndingScreen {
    const char* againText;
    int32_t titleSprite;
    int32_t figureSprite;
};

constexpr EndingScreen WIN_SCREEN{"Again", game::sYouWinText, game::sWinLizzard};
constexpr EndingScreen LOST_SCREEN{"Retry", game::sYouLostText, game::sLostLizzard};
// Steps between two reversals. At a twelfth of a degree per step the figure swings by about 10/12,
// or 0.83 degrees, between roughly -5 and -4.17.
constexpr int32_t SWAY_FLIP_STEPS = 10;
constexpr uint32_t WHITE = 0xFFFFFF;

// A button running script first when clicked, holding script second.
void MakeButton(CInstance* self, CInstance* other, float x, float y, int32_t first, int32_t second,
                const char* text) {
    const int32_t button = Instance_CreateDirect(x, y, game::oButton);
    // Inside the loop self stands for the new button, so the slots written are the button's and
    // not the control's. They replace the defaults from its Create event. The caller's self is
    // untouched, being passed by value.
    for (kvl::WithStatement with(self, other, button); with.Step();) {
        kvl::SetReal(kvl::Slot(self, game::clickFunction), first);
        kvl::SetReal(kvl::Slot(self, game::clickFunction2), second);
        kvl::SetString(kvl::Slot(self, game::buttonText), text);
    }
}

// The name is that of the event being run, so a stack trace tells the win screen from the lost one
// although they share this code.
void Create(const EndingScreen& screen, const char* name, CInstance* self, CInstance* other) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    MakeButton(self, other, 118, 480, game::fire_logo_tongue, game::retry, screen.againText);
    trace.line = 7;
    MakeButton(self, other, 842, 480, game::fire_logo_tongue, game::quit_game, "Quit");
    trace.line = 13;
    // Gives Draw and Step valid numbers to start from, as Step adds to sway rather than setting
    // it.
    kvl::SetReal(kvl::Slot(self, game::leftEyeAngle), 0);
    kvl::SetReal(kvl::Slot(self, game::rightEyeAngle), 0);
    kvl::SetReal(kvl::Slot(self, game::sway), -5);
    kvl::SetReal(kvl::Slot(self, game::swayDir), 1);
    // Starts the chain of alarms that FlipSway keeps going.
    kvl::SetBuiltin(self, game::var::alarm, kvl::Real(SWAY_FLIP_STEPS), 0);
    trace.line = 18;
    // Same position as the logo that Draw paints, so the two must be moved together.
    Instance_CreateDirect(20, 30, game::oLogoBack);
}

void FlipSway(const char* name, CInstance* self) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    RValue& direction = kvl::Slot(self, game::swayDir);
    // The reference points into the slot, so this stores the new direction: 1 becomes -1, then 1
    // again.
    direction = direction * -1;
    trace.line = 2;
    // An alarm fires once. Without setting it again the figure would keep turning the same way.
    kvl::SetBuiltin(self, game::var::alarm, kvl::Real(SWAY_FLIP_STEPS), 0);
}

void Step(const char* name, CInstance* self) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    const float mouseX = (float)kvl::BuiltinNumber(self, game::var::mouse_x);
    const float mouseY = (float)kvl::BuiltinNumber(self, game::var::mouse_y);
    // The angle from a fixed point to the mouse, in degrees: a mouse at (231, 78), level and to
    // the right, gives 0.
    kvl::SetReal(kvl::Slot(self, game::leftEyeAngle), PointDirection(131, 78, mouseX, mouseY));
    trace.line = 2;
    kvl::SetReal(kvl::Slot(self, game::rightEyeAngle), PointDirection(131, 178, mouseX, mouseY));
    trace.line = 3;
    RValue& sway = kvl::Slot(self, game::sway);
    // Adds a twelfth of the direction: from -5 the first step gives about -4.92, and after a flip
    // the same amount is taken off.
    kvl::SetReal(sway, kvl::Number(sway) + kvl::Number(kvl::Slot(self, game::swayDir)) / 12);
}

void Draw(const EndingScreen& screen, const char* name, CInstance* self) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    // The logo goes first because later sprites cover earlier ones; the eyes have to land on top
    // of it.
    DrawSprite(self, game::sLogo, -1, 20, 30);
    trace.line = 2;
    DrawSpriteExt(self, game::sEye, -1, 133, 68, 0.8f, 0.8f, (float)kvl::Number(kvl::Slot(self, game::leftEyeAngle)),
                  WHITE, 1);
    trace.line = 3;
    DrawSpriteExt(self, game::sEye, -1, 133, 146, 0.8f, 0.8f,
                  (float)kvl::Number(kvl::Slot(self, game::rightEyeAngle)), WHITE, 1);
    trace.line = 4;
    DrawSpriteExt(self, screen.titleSprite, -1, 576, 16, 1, 1, 0, WHITE, 1);
    trace.line = 5;
    // The sway is used as the rotation angle, so the figure tilts about its sprite's origin and
    // its position stays fixed.
    DrawSpriteExt(self, screen.figureSprite, -1, 960, 290, 1, 1, (float)kvl::Number(kvl::Slot(self, game::sway)),
                  WHITE, 1);
}

}  // namespace

// Only Create and Draw take the screen record; the alarm and step code is identical for both
// endings and needs just the event's name.
KVL_EVENT(oWinControl_Create_0) { Create(WIN_SCREEN, "kvl_Object_oWinControl_Create_0", self, other); }
KVL_EVENT(oWinControl_Alarm_0) { FlipSway("kvl_Object_oWinControl_Alarm_0", self); }
KVL_EVENT(oWinControl_Step_0) { Step("kvl_Object_oWinControl_Step_0", self); }
KVL_EVENT(oWinControl_Draw_0) { Draw(WIN_SCREEN, "kvl_Object_oWinControl_Draw_0", self); }

KVL_EVENT(oLostControl_Create_0) { Create(LOST_SCREEN, "kvl_Object_oLostControl_Create_0", self, other); }
KVL_EVENT(oLostControl_Alarm_0) { FlipSway("kvl_Object_oLostControl_Alarm_0", self); }
KVL_EVENT(oLostControl_Step_0) { Step("kvl_Object_oLostControl_Step_0", self); }
KVL_EVENT(oLostControl_Draw_0) { Draw(LOST_SCREEN, "kvl_Object_oLostControl_Draw_0", self); }
