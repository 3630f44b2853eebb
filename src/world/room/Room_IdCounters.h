// Keeping the instance and tile id counters (g_LastInstanceID, g_LastTileID)
// ahead of every id a game's rooms hold.
#pragma once
#include <cstdint>

// Raises the counter to the id of an instance placed in a room, so that no
// id handed out later is a placed one (an image's header may count fewer).
void Room_CoverInstanceID(int32_t id);
// Both counters as a game starts, before its header sets them.
void Room_ResetIdCounters();
