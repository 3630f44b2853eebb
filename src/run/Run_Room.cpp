#include "run/Run_Room.h"

#include "base/RunFlags.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_StartUp.h"

// Without rooms the game runs until it is asked to end; a headless run ends
// where its first room would have been made.
void StartRunning() {
    g_RunState = true;
    if (g_ExitAfterFirstRoomCreation) RequestGameEnd();
}

// No rooms or instances exist yet, so there is nothing to end or delete.
void EndRoom(bool gameEnd) {}
void Room_DeleteSavedCopies() {}
void PersistentInstances_Free() {}
