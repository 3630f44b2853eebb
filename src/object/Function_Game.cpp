#include "object/Function_Game.h"

#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "room/Room_Main.h"

namespace {
void F_GameEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { game_end(); }
}  // namespace

void InitGameFunctions() { Function_Add("game_end", F_GameEnd, 0, 1); }

void game_end() { RequestGameEnd(); }

void room_goto_next() {
    const int32_t next = Room_Next(g_CurrentRoomIndex);
    if (next >= 0) g_PendingRoomRequest = next;
}
