// Saved games.
#pragma once

// Applies a saved state queued by game_load; false when none was queued or
// a block failed.
bool Game_ApplyPendingLoad();
