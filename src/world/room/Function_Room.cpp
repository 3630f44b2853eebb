/*
 * Turns script calls for room changes, game end and restart, saved games and pauses into calls on
 * the command functions, the application's hooks and the timer. The functions hold no state of
 * their own; what they share is the hook table, which has null entries until the application
 * installs its routines. RoomBuiltinRows hands out the table that ties script names to the
 * functions.
 */
#include "world/room/Function_Room.h"

#include <algorithm>

#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Timing.h"
#include "code/Code_Function.h"
#include "world/room/BuiltinTables.h"
#include "world/room/Room_Main.h"
#include "world/room/Room_Command.h"
#include "window/GameWindow.h"

// The null defaults are what the four saved-game built-ins test for, so a call made before the
// hooks are installed passes quietly.
SavedGameHooks g_SavedGameHooks;

namespace {

constexpr int64_t LONGEST_SLEEP_MICROSECONDS = 3000000;

void F_RoomGoto(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Command_GotoRoom(ZZGetInt32(args, 0));
}

void F_RoomGotoPrevious(RValue& result, CInstance*, CInstance*, int, RValue*) { Command_GotoPreviousRoom(); }

void F_RoomGotoNext(RValue& result, CInstance*, CInstance*, int, RValue*) { Command_GotoNextRoom(); }

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t room = ZZGetInt32(args, 0);
    // Existence is tested first, so Room_Previous is asked about existing rooms only; an unknown
    // id gives -1.
    result = RValue::Real(Room_Exists(room) ? Room_Previous(room) : -1);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t room = ZZGetInt32(args, 0);
    result = RValue::Real(Room_Exists(room) ? Room_Next(room) : -1);
}

void F_RoomRestart(RValue& result, CInstance*, CInstance*, int, RValue*) { Command_RestartRoom(); }

void F_GameEnd(RValue& result, CInstance*, CInstance*, int, RValue*) { Command_EndGame(); }

void F_GameRestart(RValue& result, CInstance*, CInstance*, int, RValue*) { Command_RestartGame(); }

// Saved games live with the application; each leaves the result alone.
void F_GameSave(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (g_SavedGameHooks.save) g_SavedGameHooks.save(ArgString(argc, args, 0));
}
void F_GameLoad(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (g_SavedGameHooks.load) g_SavedGameHooks.load(ArgString(argc, args, 0));
}
void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The bool the hook returns is dropped, so a script learns nothing of success here.
    if (g_SavedGameHooks.saveToBuffer) g_SavedGameHooks.saveToBuffer(ArgInt32(argc, args, 0));
}
void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (g_SavedGameHooks.queueLoad) g_SavedGameHooks.queueLoad(ArgInt32(argc, args, 0));
}

// Transitions are not drawn by this runtime.
void F_TransitionDefine(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(-1); }
void F_TransitionExists(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(-1); }

void F_Sleep(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Widened before multiplying: 3000000 milliseconds is 3000000000 microseconds, more than an
    // int32_t holds.
    int64_t microseconds = (int64_t)ZZGetInt32(args, 0) * 1000;
    if (microseconds <= 0) return;
    // A request of 10000 milliseconds is cut to 3000000 microseconds, three seconds.
    Timing_Sleep(std::min(microseconds, LONGEST_SLEEP_MICROSECONDS));
    PumpMessages();
}

}  // namespace

std::span<const BuiltinRow> RoomBuiltinRows() {
    // Static, because the returned span points into this array after the function has ended.
    static const BuiltinRow rows[] = {
        {"room_goto", F_RoomGoto, 1, 1},
        {"room_goto_previous", F_RoomGotoPrevious, 0, 1},
        {"room_goto_next", F_RoomGotoNext, 0, 1},
        {"room_previous", F_RoomPrevious, 1, 1},
        {"room_next", F_RoomNext, 1, 1},
        {"room_restart", F_RoomRestart, 0, 1},
        {"game_end", F_GameEnd, 0, 1},
        {"game_restart", F_GameRestart, 0, 1},
        {"game_save", F_GameSave, 1, 1},
        {"game_load", F_GameLoad, 1, 1},
        {"game_save_buffer", F_GameSaveBuffer, 1, 1},
        {"game_load_buffer", F_GameLoadBuffer, 1, 1},
        {"transition_define", F_TransitionDefine, 2, 1},
        {"transition_exists", F_TransitionExists, 1, 1},
        {"sleep", F_Sleep, 1, 1},
    };
    return rows;
}
