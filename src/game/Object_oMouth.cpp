// oMouth: made by the player to shoot the tongue. It opens, holds open,
// chews (counting its strokes) and closes, then destroys itself.
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "world/object/Instance_Draw.h"
#include "sprite/Function_SpriteDraw.h"
#include "world/object/Function_Game.h"

namespace {

using namespace game;

// Animates a mouth as a state machine held in the state text. Create leaves it idle, and the
// player writes opening, chewing and closing; the step event itself turns opening into open and
// closing into closed, and closed ends the instance. Opening and closing let image_speed run the
// frames, while chewing moves them by hand. The player reads chewTimer to learn when the chewing
// is done.
constexpr double FRAME_STEP = 0.2;
constexpr double WIDE_OPEN = 3;

void SetSpeed(CInstance* self, double speed) { kvl::SetBuiltin(self, var::image_speed, kvl::Real(speed)); }
void SetFrame(CInstance* self, double frame) { kvl::SetBuiltin(self, var::image_index, kvl::Real(frame)); }
double Frame(CInstance* self) { return kvl::BuiltinNumber(self, var::image_index); }
void SetState(CInstance* self, const char* text) { kvl::SetString(kvl::Slot(self, state), text); }

// Swings the frame up and down by imgSpd. Each end of the swing counts one stroke and reverses the
// direction: on reaching 2.8 the step becomes -0.2, so the next frame is 2.6.
void Chew(CInstance* self) {
    // Automatic animation must stand still here, or it would add to the frame moved by hand.
    SetSpeed(self, 0);
    SetFrame(self, Frame(self) + kvl::Number(kvl::Slot(self, imgSpd)));
    RValue& strokes = kvl::Slot(self, chewTimer);
    if (kvl::AtMost(Frame(self), 0.2)) {
        kvl::SetReal(strokes, kvl::Number(strokes) + 1);
        kvl::SetReal(kvl::Slot(self, imgSpd), FRAME_STEP);
    }
    if (kvl::AtLeast(Frame(self), 2.8)) {
        kvl::SetReal(strokes, kvl::Number(strokes) + 1);
        kvl::SetReal(kvl::Slot(self, imgSpd), -FRAME_STEP);
    }
}

}  // namespace

KVL_EVENT(oMouth_Create_0) {
    StackTraceRecord trace("kvl_Object_oMouth_Create_0", 0);
    trace.line = 1;
    SetSpeed(self, 0);
    kvl::SetReal(kvl::Slot(self, chewTimer), 0);
    SetState(self, "idle");
    kvl::SetReal(kvl::Slot(self, imgSpd), FRAME_STEP);
}

KVL_EVENT(oMouth_Step_0) {
    StackTraceRecord trace("kvl_Object_oMouth_Step_0", 0);
    trace.line = 1;
    kvl::Local current = kvl::Slot(self, state);
    // One branch runs per step, so a state set inside a branch is acted on in the next step.
    if (kvl::EqualsText(current, "opening")) {
        trace.line = 3;
        if (kvl::AtLeast(Frame(self), WIDE_OPEN)) {
            SetSpeed(self, 0);
            // The animation may have run past 3, so the frame is pinned to it for the open state.
            SetFrame(self, WIDE_OPEN);
            SetState(self, "open");
        } else {
            SetSpeed(self, FRAME_STEP);
        }
    } else if (kvl::EqualsText(current, "open")) {
        trace.line = 12;
        SetSpeed(self, 0);
        SetFrame(self, WIDE_OPEN);
    } else if (kvl::EqualsText(current, "closing")) {
        trace.line = 16;
        // Closing stops at frame 1 and jumps to 0, which keeps the backward animation from running
        // below the first frame and wrapping round.
        if (kvl::AtMost(Frame(self), 1)) {
            SetSpeed(self, 0);
            SetFrame(self, 0);
            SetState(self, "closed");
        } else {
            SetSpeed(self, -FRAME_STEP);
        }
    } else if (kvl::EqualsText(current, "closed")) {
        trace.line = 25;
        // Until this runs, the player still finds a mouth and makes no new one.
        Instance_DestroyDirect(self, other, 0, nullptr);
    } else if (kvl::EqualsText(current, "chewing")) {
        trace.line = 28;
        Chew(self);
    } else if (kvl::EqualsText(current, "idle")) {
        trace.line = 40;
        SetSpeed(self, 0);
    }
}

KVL_EVENT(oMouth_Draw_0) {
    StackTraceRecord trace("kvl_Object_oMouth_Draw_0", 0);
    trace.line = 1;
    DrawSelf(self);
}
