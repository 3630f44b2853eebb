// Room start, switch and end, and the room requests that lead to them.
#pragma once
#include "world/room/Room_Command.h"
#include <cstdint>
#include <vector>

class CInstance;
class CRoom;

// Enters the first room and starts the main loop.
void StartRunning();
// Logs the start of the main loop.
void EnterMainLoop();
// Enters the first room of the room order; false when an extension fails to start.
bool StartFirstRoom();
// The first room of the room order, entered as the game's start.
void EnterFirstRoom();
// Makes the room of that index current: its kept copy or a fresh one, the
// carried persistent instances, the creation events, game start (with
// gameStart), the room's creation code and room start.
void StartRoom(int32_t roomIndex, bool gameStart);
// Ends the current room and starts the room of that index.
void SwitchRoom(int32_t roomIndex);
// Runs the room-end events and, with gameEnd, the game-end events; carries
// persistent instances and keeps a persistent room.
void EndRoom(bool gameEnd);
// Deletes every kept copy of a persistent room.
void Room_DeleteSavedCopies();
// Deletes the instances kept for the next room and frees their list.
void PersistentInstances_Free();

// The live room of an index while it is current or kept; null otherwise.
CRoom* SavedRoom(int32_t roomIndex);
// The table of live rooms by index, which a loaded game replaces whole.
std::vector<CRoom*>& SavedRoomTable();
// Number of instances carried towards the next room.
int32_t PersistentInstances_Count();
// Visits the instances of every kept room other than the current one, then
// those carried towards the next room: the collector's roots beside the room's.
void Room_VisitKeptInstances(void (*visit)(CInstance* instance, void* context), void* context);

