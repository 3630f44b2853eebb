// The resource group's registrar, with the object and asset blocks
// and the refresh of the instances that show an edited sprite.
#pragma once
#include <cstdint>

#include "room/Function_RoomResource.h"

// Enters the group's built-ins into the registry in order; which rows and
// argument counts depends on the game data's format marker and major version.
void InitResourceFunctions();
void RegisterObjectResourceRows();
void RegisterAssetResourceRows();
// Every instance of the current room (active, then deactivated) that shows
// the sprite gets its bounding box recomputed.
void Sprite_RefreshInstances(int32_t sprite);
