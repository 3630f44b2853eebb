// Rooms: the table of rooms of the game image, the current room and its list
// of active instances.
#pragma once
#include <cstdint>

class CInstance;

class CRoom {
public:
    // Active instances, linked through CInstance::next.
    CInstance* m_pFirstActive = nullptr;
    int32_t m_ActiveCount = 0;
};

extern CRoom* g_pCurrentRoom;
extern int32_t g_CurrentRoomIndex;

// Index of the room of that exact name, -1 when none.
int Room_Find(const char* name);
