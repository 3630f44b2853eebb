// oGameControl: starts a round (the player and the three setting buttons)
// and leaves the game room once the round is lost or won.
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "world/object/Function_Game.h"

namespace {
RValue s_callResult;

void GoToRoom(CInstance* self, CInstance* other, int32_t room) {
    RValue target = kvl::Real(room);
    kvl::CallIgnoringResult(self, other, s_callResult, game::fn::room_goto, {&target});
}
}  // namespace

using namespace game;

KVL_EVENT(oGameControl_Create_0) {
    StackTraceRecord trace("kvl_Object_oGameControl_Create_0", 0);
    trace.line = 1;
    kvl::SetString(kvl::Slot(self, state), "playing");
    trace.line = 2;
    Instance_CreateDirect(480, 540, oPlayer);
    trace.line = 3;
    Instance_CreateDirect(34, 490, oMusicButton);
    trace.line = 4;
    Instance_CreateDirect(85, 490, oSFXButton);
    trace.line = 5;
    Instance_CreateDirect(136, 490, oFullScreenButton);
}

KVL_EVENT(oGameControl_Step_0) {
    StackTraceRecord trace("kvl_Object_oGameControl_Step_0", 0);
    trace.line = 1;
    // "lost" is tested first: a round that ends both ways at once is lost.
    if (kvl::EqualsText(kvl::Slot(self, state), "lost")) {
        trace.line = 2;
        GoToRoom(self, other, lostRoom);
        return;
    }
    trace.line = 3;
    if (kvl::EqualsText(kvl::Slot(self, state), "win")) {
        trace.line = 4;
        GoToRoom(self, other, winRoom);
    }
}
