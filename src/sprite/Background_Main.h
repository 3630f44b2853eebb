// Background resources: the table of backgrounds of the game image.
#pragma once
#include <cstdint>

struct TexturePageEntry;

class CBackground {
public:
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }

    int32_t width = 0;
    int32_t height = 0;
    // The image on its texture page (game-image backgrounds).
    TexturePageEntry* pageEntry = nullptr;
    // Tile-set fields (version-2 game images): the cell size, the output
    // borders around each cell, cells per row, animation frames per tile,
    // the number of tiles, the time of one frame in microseconds and the
    // tile table (tile index x frames per tile + frame -> stored tile).
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t tileColumns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    uint64_t frameTime = 0;
    const uint32_t* tileIds = nullptr;
};

// Index of the background of that exact name, -1 when none.
int Background_Find(const char* name);
// True when the index is in range and its slot holds a background.
bool Background_Exists(int32_t index);
// The background, or null when out of range.
CBackground* Background_Data(int32_t index);
// Frees every background.
void Background_Free();
// A new empty background in a new last slot; its index.
int32_t Background_CreateEmpty();
// Makes the device textures of the loaded backgrounds (none are loaded yet).
void Background_InitTextures();
