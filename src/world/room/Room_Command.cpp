#include "world/room/Room_Command.h"

#include <cstdio>

#include "base/Error.h"
#include "base/RunFlags.h"
#include "world/room/Room_Main.h"

int32_t g_TransitionKind = 0;

namespace {

// A fatal runtime error: reported, and the frame loop ends the game through
// room end, game end and the shut-down (the process is not cut short).
void FailRoomChange(const char* message) {
    ShowRuntimeError(message, true);
    g_PendingRoomRequest = ROOM_REQUEST_QUIT;
}

}  // namespace

void Command_GotoRoom(int32_t roomIndex) {
    g_TransitionKind = 0;
    if (!Room_Exists(roomIndex)) {
        char message[64];
        snprintf(message, sizeof message, "Unexisting room number: %d", roomIndex);
        FailRoomChange(message);
        return;
    }
    g_PendingRoomRequest = roomIndex;
}

void Command_GotoPreviousRoom() {
    if (g_CurrentRoomIndex == Room_First()) {
        FailRoomChange("Moving to previous room before the first room.");
        return;
    }
    Command_GotoRoom(Room_Previous(g_CurrentRoomIndex));
}

void Command_GotoNextRoom() {
    if (g_CurrentRoomIndex == Room_Last()) {
        FailRoomChange("Moving to next room after the last room.");
        return;
    }
    Command_GotoRoom(Room_Next(g_CurrentRoomIndex));
}

void Command_RestartRoom() { Command_GotoRoom(g_CurrentRoomIndex); }

void Command_EndGame() { g_PendingRoomRequest = ROOM_REQUEST_END_GAME; }

void Command_RestartGame() { g_PendingRoomRequest = ROOM_REQUEST_RESTART_GAME; }
