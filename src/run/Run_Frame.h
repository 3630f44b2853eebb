// One frame of the main loop.
#pragma once
#include <cstdint>

// Runs one frame; returns the game speed in use.
int64_t RoomSpeedSync();
