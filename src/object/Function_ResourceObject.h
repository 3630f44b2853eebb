// The resource group's registrar, with the object, room and asset blocks
// and the refresh of the instances that show an edited sprite.
#pragma once
#include <cstdint>

// Enters the group's built-ins into the registry in order; which rows and
// argument counts depends on the game data's format marker and major version.
void InitResourceFunctions();
void RegisterObjectResourceRows();
void RegisterRoomResourceRows();
void RegisterAssetResourceRows();
// The colour room_tile_add_ext gives a tile: alpha (held to 0..1) times 255,
// truncated, as the top byte over white.
uint32_t Room_TileColour(double alpha);
// Every instance of the current room (active, then deactivated) that shows
// the sprite gets its bounding box recomputed.
void Sprite_RefreshInstances(int32_t sprite);
