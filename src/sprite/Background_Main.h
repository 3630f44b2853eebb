// Background resources: the table of backgrounds of the game image.
#pragma once
#include <cstdint>

struct TexturePageEntry;

class CBackground {
public:
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }

    // The image drawn at (x, y), repeated across the area along each tiled axis.
    bool DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) const;
    // A part of the image drawn at (x, y).
    bool DrawPart(float left, float top, float partWidth, float partHeight, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;

    int32_t width = 0;
    int32_t height = 0;
    int32_t texture = -1;                    // texture id when it has no page entry
    TexturePageEntry* pageEntry = nullptr;  // its rectangle of a texture page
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
// A new slot holding an empty background; its index.
int32_t Background_NewSlot();
// Frees every background.
void Background_Free();
// Makes the device textures of the loaded backgrounds (none are loaded yet).
void Background_InitTextures();
