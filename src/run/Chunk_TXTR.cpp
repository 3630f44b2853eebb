// Textures ("TXTR"): one texture per entry {u32 flags; (version-2 data) u32
// word; u32 image data offset}, then the page fix-up of the kept "TPAG" list.
#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "graphics/Graphics_Texture.h"
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "run/LoadGame.h"

namespace {

constexpr uint32_t kPageFieldOffset = 20;

// The bytes an image may use: up to the chunk's end when its data lies in
// the chunk, else up to the image's end.
uint32_t AvailableBytes(uint64_t dataAt, const uint8_t* payload, uint32_t length, uint8_t* image) {
    uint64_t chunkStart = (uint64_t)(payload - image);
    uint64_t end = (dataAt >= chunkStart && dataAt < chunkStart + length) ? chunkStart + length : g_LoadedImage.size;
    return (uint32_t)(end - dataAt);
}

// Pages of the kept "TPAG" entries from texture indices to texture ids.
void FixTexturePages() {
    if (!g_LoadedImage.texturePageChunk) return;  // no page list came before the textures
    PayloadReader reader(g_LoadedImage.texturePageChunk, g_LoadedImage.texturePageChunkLength);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = GameImage_Record(LoadU32(list + 4 * i), 22);
        if (!entry) continue;
        int16_t page;
        memcpy(&page, entry + kPageFieldOffset, 2);
        if (page < 0 || page >= g_LoadedImage.textureCount) {
            g_ReleaseConsole->Output("what!!!!\n");
            continue;
        }
        uint16_t id = (uint16_t)g_LoadedImage.textureIds[page];
        memcpy(entry + kPageFieldOffset, &id, 2);
        GR_Texture_RegisterPageEntry(reinterpret_cast<const TexturePageEntry*>(entry));
    }
}

}  // namespace

bool TexturePage_Load(uint8_t* payload, uint32_t length, uint8_t* image) {
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("TXTR", "the offset list runs past the chunk");
    const uint32_t entrySize = g_IsVersion2 ? 12 : 8;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = GameImage_Record(LoadU32(list + 4 * i), entrySize);
        if (!entry) return Chunk_Fail("TXTR", "a texture entry lies outside the image");
        uint32_t dataAt = LoadU32(entry + entrySize - 4);
        if (!GameImage_Record(dataAt, 1)) return Chunk_Fail("TXTR", "texture data lies outside the image");
    }

    MEM_FREE(g_LoadedImage.textureIds);
    g_LoadedImage.textureIds = count ? (int32_t*)MEM_ALLOC(sizeof(int32_t) * count) : nullptr;
    g_LoadedImage.textureCount = (int32_t)count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = image + LoadU32(list + 4 * i);
        uint32_t flags = LoadU32(entry);
        uint32_t dataAt = LoadU32(entry + entrySize - 4);
        uint32_t available = AvailableBytes(dataAt, payload, length, image);
        g_LoadedImage.textureIds[i] = GR_Texture_LoadFromData(image + dataAt, available, 0, (flags & 1) != 0);
        if (g_IsVersion2) {
            uint32_t word = LoadU32(entry + 4);
            if (word != 0) GR_Texture_SetMarkWord(g_LoadedImage.textureIds[i], TEXTURE_MARK_WORD, word);
        }
    }
    FixTexturePages();
    return true;
}
