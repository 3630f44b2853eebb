// Room start, switch and end.
#pragma once

// Enters the first room and starts the main loop.
void StartRunning();
// Runs the room-end events and, with gameEnd, the game-end events.
void EndRoom(bool gameEnd);
// Deletes every kept copy of a persistent room.
void Room_DeleteSavedCopies();
// Deletes the instances kept for the next room and frees their list.
void PersistentInstances_Free();
