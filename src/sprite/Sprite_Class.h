// A sprite resource: the fields the runtime reads of it.
#pragma once
#include <cstdint>

// Speed type 1: frames per game frame; any other: frames per second.
constexpr int32_t SPRITE_SPEED_PER_GAME_FRAME = 1;

class CSprite {
public:
    int32_t width = 0, height = 0;
    int32_t xorigin = 0, yorigin = 0;
    int32_t frameCount = 0;
    float playbackSpeed = 1;
    int32_t playbackSpeedType = SPRITE_SPEED_PER_GAME_FRAME;
};
