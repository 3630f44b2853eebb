#include "room/Room_Main.h"

// No rooms are loaded until the room table exists.
int Room_Find(const char* name) { return -1; }
