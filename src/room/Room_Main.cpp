#include "room/Room_Main.h"

CRoom* g_pCurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;

// No rooms are loaded until the room table exists.
int Room_Find(const char* name) { return -1; }
