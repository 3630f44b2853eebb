#include "room/Room_Main.h"

// No rooms are loaded until the room table exists.
int Room_Find(const char* name) { return -1; }

// Nothing of these kinds exists yet either, so there is nothing to do.
void Room_Free() {}
CRoom* g_pCurrentRoom = nullptr;

// No room is loaded yet, so every room is ready.
bool Room_Prepare() { return true; }
