// Font resources: the table of fonts of the game image.
#pragma once
#include <cstdint>

// The page size of fonts made at run time (font_texture_page_size); 1024 at start.
extern int32_t g_FontTexturePageSize;

// Index of the font of that exact name, -1 when none.
int Font_Find(const char* name);

void Font_Shutdown();
void TextState_Reset();
void TextState_Free();
// Makes the device textures of the loaded fonts (none are loaded yet).
void Font_InitTextures();
