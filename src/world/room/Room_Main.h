// Rooms: the table of template rooms, their names and the room order.
#pragma once
#include <cstdint>

class CRoom;

// The live copy of the running room; null between games.
extern CRoom* g_pCurrentRoom;
// The current room's speed (for g_BaseHooks.currentRoomSpeed, through which
// base/GameSpeed.h reads it); false without a current room.
bool Room_CurrentSpeed(int32_t* speed);
// Index of the room g_pCurrentRoom was built from (the variable `room`).
extern int32_t g_CurrentRoomIndex;
// Every new instance id is the counter plus one; the counter takes it.
extern uint32_t g_LastInstanceID;
extern uint32_t g_LastTileID;
// Steps run so far.
extern int32_t g_StepCounter;

void SetLastInstanceID(uint32_t id);
void SetLastTileID(uint32_t id);
// The next instance id (the counter takes it).
int32_t Room_NextInstanceID();
// The next tile id (the counter takes it).
int32_t Room_NextTileID();

// Empties the room table and the names.
void Room_Init();
// Builds the template rooms from the ROOM chunk payload; false when an
// entry does not lie in the image.
bool Room_Load(const uint8_t* payload, uint32_t length, uint8_t* imageStart);
bool Room_Prepare();

int32_t Room_Count();
bool Room_Exists(int32_t index);
// Null when out of range; the slot itself may be empty too.
CRoom* Room_Data(int32_t index);
// The room's name, or "<undefined>" when the room does not exist.
const char* Room_Name(int32_t index);
// Index of the room of that exact name, -1 when none.
int32_t Room_Find(const char* name);

// First and last rooms of the room order (read with the game header), -1
// for an empty order.
int32_t Room_First();
int32_t Room_Last();
// Neighbours in the room order, -1 when there is none.
int32_t Room_Previous(int32_t index);
int32_t Room_Next(int32_t index);

// Appends a blank room; returns its index.
int32_t Room_Add();
// Appends a copy of the room; -1 when it does not exist.
int32_t Room_Duplicate(int32_t index);
// Replaces room a by a copy of room b; false when either does not exist.
bool Room_Assign(int32_t a, int32_t b);

// The window size the room asks for: its own size, or with views enabled the
// extent of the visible views' ports (at least 8 by 8); held to the screen.
void Room_WindowSize(const CRoom& room, int* width, int* height);
// Sets the screen size for the current room when it differs from the render size.
void SetWindowSizeForRoom();

// Frees the room table and the names.
void Room_Free();
