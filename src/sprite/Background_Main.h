// Background resources: the table of backgrounds of the game image.
#pragma once
#include <cstdint>

class CBackground {
public:
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // A texture id or the address of a texture-page entry; -1 for none.
    int64_t GetTexture() const { return texture; }

    int32_t width = 0;
    int32_t height = 0;
    int64_t texture = -1;
};

// Index of the background of that exact name, -1 when none.
int Background_Find(const char* name);
// True when the index is in range and its slot holds a background.
bool Background_Exists(int32_t index);
// The background, or null when out of range.
CBackground* Background_Data(int32_t index);
// Frees every background.
void Background_Free();
// Makes the device textures of the loaded backgrounds (none are loaded yet).
void Background_InitTextures();
