// Room built-ins: the room block of the resource group.
#pragma once
#include <cstdint>

// The colour room_tile_add_ext gives a tile: alpha (held to 0..1) times 255,
// truncated, as the top byte over white.
uint32_t Room_TileColour(double alpha);
