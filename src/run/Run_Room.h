// Room start, switch and end.
#pragma once
#include <cstdint>

// Enters the first room and starts the main loop.
void StartRunning();
// Runs the room-end events and, with gameEnd, the game-end events.
void EndRoom(bool gameEnd);
// Deletes every kept copy of a persistent room.
void Room_DeleteSavedCopies();
// Deletes the instances kept for the next room and frees their list.
void PersistentInstances_Free();
// Resets the frame and step timing as the main loop begins.
void EnterMainLoop();
// Enters the first room of the room order; false when an extension fails to start.
bool StartFirstRoom();
// Ends the current room and starts the room of that index.
void SwitchRoom(int32_t roomIndex);
