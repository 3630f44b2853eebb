// Builds the built-in game's image from its tables, art and sounds: the same
// bytes on every run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"

struct BuiltGame {
    std::vector<uint8_t> image;  // the game image
    std::vector<uint8_t> music;  // the Ogg file streamed from beside the game
    Canvas page;                 // the texture page as drawn
    // Every sprite frame and both backgrounds, named, for people to look at.
    std::vector<std::pair<std::string, Canvas>> pictures;
    std::string failure;  // empty when built
};

BuiltGame BuildGame();

// All pictures on one sheet, each under its name.
Canvas ContactSheet(const BuiltGame& game);
