// The texture table: every texture the runtime draws is a texture id, an
// index into this table. Ids of freed textures are handed out again, lowest
// first. Sprites, backgrounds and fonts reach their textures through
// texture-page entries, rectangles of a page kept in place in the game image.
#pragma once

#include <cstdint>

struct GR_DeviceTexture;
class CBitmap32;

// A rectangle of a texture page, 22 bytes in the game image (any alignment).
#pragma pack(push, 1)
struct TexturePageEntry {
    int16_t sourceX, sourceY, sourceWidth, sourceHeight;
    int16_t targetX, targetY, targetWidth, targetHeight;
    int16_t boundingWidth, boundingHeight;
    int16_t textureId;  // the page index in the file; the texture id once loaded
};
#pragma pack(pop)
static_assert(sizeof(TexturePageEntry) == 22);

struct TextureEntry {
    GR_DeviceTexture* texture;  // null when none could be made
    uint16_t width, height;     // the image's size
    float texelWidth, texelHeight;
    uint8_t live;
    bool optionFlag;            // bit 0 of a page's flags in the game image
    uint32_t marks;             // TEXTURE_MARK_WORD once a word is recorded
    uint32_t word;
};

constexpr uint32_t TEXTURE_MARK_WORD = 16;

// Creation; each returns the new texture id.
int32_t GR_Texture_AllocEntry();
// size == width x height x 4: 32-bit pixels; any other size: an image file.
int32_t GR_Texture_Create(int32_t width, int32_t height, const void* data, uint32_t size);
// A texture page of the game image (flag: bit 0 of the page's flags).
int32_t GR_Texture_LoadFromData(const uint8_t* data, uint32_t size, int32_t unused, bool flag);
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// Coverage bytes (width x height, rows top first) as white with that alpha;
// -1 when the upload fails.
int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const uint8_t* coverage);
int32_t GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool renderTarget, bool special,
                                      int32_t kind);
int32_t GR_Texture_Register(GR_DeviceTexture* texture, int32_t width, int32_t height);

// Records one word in a texture with the mark value; false for an unknown id.
bool GR_Texture_SetMarkWord(int32_t id, uint32_t mark, uint32_t word);

bool GR_Texture_Exists(int32_t id);
// The entry of a live id, else null.
const TextureEntry* GR_Texture_Entry(int32_t id);
int32_t GR_Texture_Count();
GR_DeviceTexture* GR_Texture_Get(int32_t id);
float GR_Texture_GetWidth(int32_t id);
float GR_Texture_GetHeight(int32_t id);
void GR_Texture_Preload(int32_t id);
void GR_Texture_SetPriority(int32_t id, uint32_t priority);
void GR_Texture_Free(int32_t id);
void GR_Texture_FreeAll();
void GR_Texture_Shutdown();
void GR_Texture_FreeTable();

// Script texture handles. A texture-page entry reaches a script as its
// address; only entries handed out (the game image's pages, entries of
// resources made at run time) are taken back.
void GR_Texture_RegisterPageEntry(const TexturePageEntry* entry);
void GR_Texture_UnregisterPageEntry(const TexturePageEntry* entry);
void GR_Texture_ForgetPageEntries();
const TexturePageEntry* GR_Texture_PageEntryFromHandle(int64_t handle);
int64_t GR_Texture_HandleOf(const TexturePageEntry* entry);
// How the texture built-ins read a handle: -1 and 0 .. count are texture
// ids, anything else an entry address.
bool GR_Texture_HandleIsId(int64_t handle);

// Embedded images (the EMBI chunk).
struct EmbeddedImage {
    const char* name;
    const TexturePageEntry* entry;
};
bool EmbeddedImage_Load(const uint8_t* payload, uint32_t length);
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial);
void EmbeddedImage_Free();
