// The texture table: textures made from images in memory, addressed by
// texture id. Device textures are made once the graphics device exists; until
// then the table records what each id was made from.
#pragma once
#include <cstdint>

constexpr uint32_t TEXTURE_MARK_WORD = 16;

struct TextureRecord {
    const uint8_t* data;  // PNG, "DDS " or "RAW " image, in place
    uint32_t length;      // bytes available at data
    bool flag;            // bit 0 of the texture entry's flags
    uint32_t marks;       // TEXTURE_MARK_WORD once a word is recorded
    uint32_t word;
};

// A new texture id for an image in memory.
int32_t GR_Texture_LoadFromData(const uint8_t* data, uint32_t length, int32_t unused, bool flag);
// Records one word in a texture with the mark value; false for an unknown id.
bool GR_Texture_SetMarkWord(int32_t id, uint32_t mark, uint32_t word);
// Null for an id that names no texture.
const TextureRecord* GR_Texture_Record(int32_t id);
bool GR_Texture_Exists(int32_t id);
// Frees every texture.
void GR_Texture_Shutdown();
