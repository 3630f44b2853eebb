#include "run/Run_Room.h"

#include "base/RunFlags.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Frame.h"

// Without rooms the game runs until it is asked to end.
void StartRunning() {
    g_RunState = true;
    EnterMainLoop();
}

void EnterMainLoop() { FrameLoop_ResetTiming(); }

// No rooms or instances exist yet, so there is nothing to end or delete.
void EndRoom(bool gameEnd) {}
void Room_DeleteSavedCopies() {}
void PersistentInstances_Free() {}

// Without a room table there is no room to enter; the request is taken.
bool StartFirstRoom() {
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    return true;
}

void SwitchRoom(int32_t roomIndex) { g_PendingRoomRequest = ROOM_REQUEST_NONE; }
