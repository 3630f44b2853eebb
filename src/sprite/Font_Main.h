// Font resources: the table of fonts of the game image and of fonts added at
// run time. A slot, once made, is never removed; deleting empties it.
#pragma once
#include <cstdint>

class CFontKV;

// The page size of fonts made at run time (font_texture_page_size); 1024 at start.
int32_t Font_TexturePageSize();
void Font_SetTexturePageSize(int32_t size);

// Starts FreeType (once) and empties the table.
void Font_Init();
// Reads the FONT chunk; false (reported) when a record lies outside the image.
bool Font_Load(uint8_t* chunk, uint32_t length, uint8_t* image);
int32_t Font_Count();
bool Font_Exists(int32_t index);
// The slot's font (null for an empty slot or an index out of range).
CFontKV* Font_Data(int32_t index);
// The resource name, "<undefined>" when the font does not exist.
const char* Font_Name(int32_t index);
// Index of the first font of that exact name, -1 when none.
int32_t Font_Find(const char* name);
// Appends a TrueType font read from a file; gives its index.
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
// Appends a font that is already made (the table owns it) under a name.
int32_t Font_Append(CFontKV* font, const char* name);
bool Font_Delete(int32_t index);
// Appends a font "__newfont<index>" made of the sprite's frames: frame i is
// the character at place first + i of the image's character table (first + i
// itself past the table or without one); gives its index.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
// The same with the characters given as UTF-8 text.
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// Makes the slot's font a sprite font of characters first, first + 1, ...
// (the slot keeps its name); false for an index out of range.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
// Makes / frees the device textures of the fonts.
void Font_InitTextures();
void Font_FreeTextures();
// The run's end: frees every font and puts the settings back to fresh.
void Font_Shutdown();
// The FreeType library (an FT_Library), null when it could not start.
void* Font_FreeTypeLibrary();
