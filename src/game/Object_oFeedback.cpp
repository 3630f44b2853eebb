// oYum and oYuk: the pictures the player shows after swallowing a creature.
// A yum rises, a yuck shakes; both fade over 20 steps and are drawn three
// times their size in the GUI pass only.
#include "base/Random.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "sprite/Function_SpriteDraw.h"
#include "world/object/Function_Game.h"

using namespace game;

namespace {

// Each picture lives by one variable, opacity. Create sets it to 1, the step events move the
// picture and then lower opacity until the instance destroys itself, and the draw event uses it as
// the alpha. The two objects share these helpers and differ only in how they move, so Create has
// to run before the other events.
constexpr double FADE_STEP = 0.05;

void Create(const char* name, CInstance* self) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    kvl::SetReal(kvl::Slot(self, opacity), 1);
}

void Move(CInstance* self, const VariableLink& axis, double by) {
    kvl::SetBuiltin(self, axis, kvl::Real(kvl::BuiltinNumber(self, axis) + by));
}

void FadeAndEnd(CInstance* self, CInstance* other) {
    // The reference points into the instance, so the subtraction changes the stored opacity and
    // the test sees the new value: 1 becomes 0.95 after the first step.
    RValue& alpha = kvl::Slot(self, opacity);
    kvl::SetReal(alpha, kvl::Number(alpha) - FADE_STEP);
    // Both step events call this last, so they do nothing more with an instance that has just
    // destroyed itself.
    if (kvl::AtMost(alpha, 0)) Instance_DestroyDirect(self, other, 0, nullptr);
}

void DrawLarge(const char* name, CInstance* self) {
    StackTraceRecord trace(name, 0);
    trace.line = 1;
    DrawSpriteExt(self, (int32_t)kvl::BuiltinNumber(self, var::sprite_index), -1,
                  (float)kvl::BuiltinNumber(self, var::x), (float)kvl::BuiltinNumber(self, var::y), 3, 3, 0, 0xFFFFFF,
                  (float)kvl::Number(kvl::Slot(self, opacity)));
}

}  // namespace

KVL_EVENT(oYum_Create_0) { Create("kvl_Object_oYum_Create_0", self); }
KVL_EVENT(oYum_Step_0) {
    StackTraceRecord trace("kvl_Object_oYum_Step_0", 0);
    trace.line = 1;
    // Y grows downwards, so -2 moves the picture up.
    Move(self, var::y, -2);
    trace.line = 2;
    FadeAndEnd(self, other);
}
KVL_EVENT(oYum_Draw_64) { DrawLarge("kvl_Object_oYum_Draw_64", self); }

KVL_EVENT(oYuk_Create_0) { Create("kvl_Object_oYuk_Create_0", self); }
KVL_EVENT(oYuk_Step_0) {
    StackTraceRecord trace("kvl_Object_oYuk_Step_0", 0);
    trace.line = 1;
    // Each draw is added to the current position, so the shake wanders instead of returning to its
    // starting point.
    Move(self, var::x, IRandomRange(-6, 6));
    trace.line = 2;
    Move(self, var::y, IRandomRange(-6, 6));
    trace.line = 3;
    FadeAndEnd(self, other);
}
KVL_EVENT(oYuk_Draw_64) { DrawLarge("kvl_Object_oYuk_Draw_64", self); }
