// The object and asset built-ins, and the refresh of the instances that show
// an edited sprite.
#pragma once
#include <cstdint>

#include "world/room/Function_RoomResource.h"

// Every instance of the current room (active, then deactivated) that shows
// the sprite gets its bounding box recomputed.
void Sprite_RefreshInstances(int32_t sprite);
