// Saved games: the whole running state written as one stream of typed
// values (to a file of the save area or a script's buffer), and loads
// queued for the start of the next step.
#pragma once
#include <cstdint>

// Writes the state to the file in the save area.
void Game_Save(const char* fileName);
// Writes the state at the buffer's position; false when no buffer has the id.
bool Game_SaveToBuffer(int32_t bufferId);
// Reads the file (save area first, then the game's own files) and queues it.
void Game_Load(const char* fileName);
// Queues the stream at the buffer's position, read when the next step
// begins; false, with a warning, when a file load waits or no buffer has the id.
bool Game_QueueLoad(int32_t bufferId);
// Applies the queued stream: false when none was queued or it was refused.
// The whole stream is read and checked before anything live changes, so a
// damaged one leaves the game exactly as it was.
bool Game_ApplyPendingLoad();
// Forgets a queued load (game end).
void Game_ClearPendingLoad();
