// Resource built-ins.
#pragma once
#include <cstdint>

// Enters the group's built-ins into the registry.
void InitResourceFunctions();
// The room rows of the group, in their place in the order.
void InitRoomResourceFunctions();
// The colour room_tile_add_ext gives a tile: alpha (held to 0..1) times 255,
// truncated, as the top byte over white.
uint32_t Room_TileColour(double alpha);
