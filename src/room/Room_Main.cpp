#include "room/Room_Main.h"

CRoom* g_pCurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;
