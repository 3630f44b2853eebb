/*
 * Turns room and game commands into one pending value, g_PendingRoomRequest, instead of changing
 * rooms on the spot. There is a single slot, so a later command replaces an earlier one.
 */
#include "room/Room_Command.h"

#include "base/Error.h"
#include "base/RunFlags.h"
#include "room/Room_Main.h"

int32_t g_TransitionKind = 0;

namespace {

// The error was reported; the frame loop ends the game.
void RequestQuitAfterError() { g_PendingRoomRequest = ROOM_REQUEST_QUIT; }

}  // namespace

void Command_GotoRoom(int32_t roomIndex) {
    // Reset before the check, so a failed request drops the transition kind as well.
    g_TransitionKind = 0;
    if (!Room_Exists(roomIndex)) {
        ZZError("Unexisting room number: %d", roomIndex);
        RequestQuitAfterError();
        return;
    }
    g_PendingRoomRequest = roomIndex;
}

void Command_GotoPreviousRoom() {
    // Tested before Room_Previous is asked, so leaving the first room gets its own message rather
    // than the unexisting room error.
    if (g_CurrentRoomIndex == Room_First()) {
        ZZError("Moving to previous room before the first room.");
        RequestQuitAfterError();
        return;
    }
    Command_GotoRoom(Room_Previous(g_CurrentRoomIndex));
}

void Command_GotoNextRoom() {
    if (g_CurrentRoomIndex == Room_Last()) {
        ZZError("Moving to next room after the last room.");
        RequestQuitAfterError();
        return;
    }
    Command_GotoRoom(Room_Next(g_CurrentRoomIndex));
}

void Command_RestartRoom() { Command_GotoRoom(g_CurrentRoomIndex); }

void Command_EndGame() { g_PendingRoomRequest = ROOM_REQUEST_END_GAME; }

void Command_RestartGame() { g_PendingRoomRequest = ROOM_REQUEST_RESTART_GAME; }
