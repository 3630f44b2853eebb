// The game image a program carries, linked in as data by the build (see
// korvane_add_game in CMakeLists.txt). Read-only: the loader works on a copy.
#pragma once
#include <cstdint>

extern "C" const uint8_t korvane_game_image_start[];
extern "C" const uint8_t korvane_game_image_end[];

inline uint32_t GameImageData_Size() { return (uint32_t)(korvane_game_image_end - korvane_game_image_start); }
