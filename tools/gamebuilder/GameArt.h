// The game's pictures, drawn in code: every sprite frame at its sprite's
// size and both room backgrounds. Each sprite's drawing stays inside its
// bounding box, so what is seen is what collides.
#pragma once
#include <cstdint>

#include "Canvas.h"

Canvas DrawSpriteFrame(int32_t sprite, int32_t frame);
Canvas DrawBackground(int32_t index);
