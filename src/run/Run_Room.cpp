#include "run/Run_Room.h"

#include "run/Korvane_StartUp.h"

// Without rooms the game runs until it is asked to end.
void StartRunning() { g_RunState = true; }

// No rooms or instances exist yet, so there is nothing to end or delete.
void EndRoom(bool gameEnd) {}
void Room_DeleteSavedCopies() {}
void PersistentInstances_Free() {}
