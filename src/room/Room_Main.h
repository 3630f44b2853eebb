// Rooms: the table of rooms of the game image.
#pragma once

// Index of the room of that exact name, -1 when none.
int Room_Find(const char* name);

// Frees the room table, the room order and the names.
void Room_Free();
// Prepares the rooms' creation code; false when one cannot be prepared.
bool Room_Prepare();
class CRoom;
// The live copy of the running room; null between games.
extern CRoom* g_pCurrentRoom;
