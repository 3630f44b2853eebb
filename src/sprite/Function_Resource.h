// Resource built-ins: scripts query and edit the sprites, backgrounds,
// sounds, fonts, scripts, paths, timelines, objects and rooms of the game,
// look assets up by name and run scripts by index.
#pragma once
#include <cstdint>

// Enters the group's built-ins into the registry; which rows and argument
// counts depends on the game data's format marker and major version.
void InitResourceFunctions();
// The colour room_tile_add_ext gives a tile: alpha (held to 0..1) times 255,
// truncated, as the top byte over white.
uint32_t Room_TileColour(double alpha);
// Every instance of the current room (active, then deactivated) that shows
// the sprite gets its bounding box recomputed.
void Sprite_RefreshInstances(int32_t sprite);
