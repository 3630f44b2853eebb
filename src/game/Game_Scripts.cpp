// The scripts the menu buttons run: next room, play again, quit.
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "world/object/Function_Game.h"

namespace {
RValue s_callResult;  // the module's call-result value

// A script's result is the real 0 unless it returns something.
void ResetResult(RValue& result) {
    FreeRValue(result);
    result = RValue::Real(0);
}
}  // namespace

KVL_SCRIPT(room_go_to_next) {
    StackTraceRecord trace("kvl_Script_room_go_to_next", 0);
    ResetResult(result);
    trace.line = 2;
    room_goto_next();
    return result;
}

KVL_SCRIPT(retry) {
    StackTraceRecord trace("kvl_Script_retry", 0);
    ResetResult(result);
    trace.line = 2;
    RValue room = kvl::Real(game::gameRoom);
    kvl::CallIgnoringResult(self, other, s_callResult, game::fn::room_goto, {&room});
    return result;
}

KVL_SCRIPT(quit_game) {
    StackTraceRecord trace("kvl_Script_quit_game", 0);
    ResetResult(result);
    trace.line = 2;
    game_end();
    return result;
}
