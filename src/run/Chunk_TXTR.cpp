// Textures ("TXTR"): one texture per entry {u32 flags; (version-2 data) u32
// word; u32 image data offset}, then the page fix-up of the kept "TPAG" list.
#include <cstring>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "graphics/Graphics_Texture.h"
#include "host/gpu/image/DecodeAhead.h"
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

struct TextureData {
    uint32_t flags;
    uint8_t* data;
    uint32_t available;
};

// The image data of texture entry i of a checked offset list.
TextureData EntryData(const uint8_t* list, uint32_t i, uint32_t entrySize, uint8_t* payload, uint32_t length,
                      uint8_t* image) {
    const uint8_t* entry = image + LoadU32(list + 4 * i);
    uint32_t dataAt = LoadU32(entry + entrySize - 4);
    return {LoadU32(entry), image + dataAt, AvailableBytes(dataAt, payload, length, image)};
}

// Reads the chunk's offset list; null when it and every entry and its data
// lie inside the image, else what does not.
const char* EntriesFault(uint8_t* payload, uint32_t length, uint32_t entrySize, uint32_t* count,
                         const uint8_t** list) {
    PayloadReader reader(payload, length);
    if (!reader.OffsetList(count, list)) return "the offset list runs past the chunk";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint8_t* entry = GameImage_Record(LoadU32(*list + 4 * i), entrySize);
        if (!entry) return "a texture entry lies outside the image";
        uint32_t dataAt = LoadU32(entry + entrySize - 4);
        if (!GameImage_Record(dataAt, 1)) return "texture data lies outside the image";
    }
    return nullptr;
}

uint32_t EntrySize() { return g_IsVersion2 ? 12 : 8; }

}  // namespace

void TexturePage_DecodeAhead(uint8_t* payload, uint32_t length, uint8_t* image) {
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    // A damaged chunk is reported by the walk that loads it.
    if (EntriesFault(payload, length, EntrySize(), &count, &list)) return;
    std::vector<gpu::FileBytes> files;
    for (uint32_t i = 0; i < count; ++i) {
        TextureData texture = EntryData(list, i, EntrySize(), payload, length, image);
        if (texture.available >= 4 && std::memcmp(texture.data, "\x89PNG", 4) == 0)
            files.push_back({texture.data, texture.available});
    }
    gpu::DecodeAhead_Start(files);
}

void TexturePage_DropDecodedAhead() { gpu::DecodeAhead_Drop(); }

bool TexturePage_Load(uint8_t* payload, uint32_t length, uint8_t* image) {
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    const uint32_t entrySize = EntrySize();
    if (const char* fault = EntriesFault(payload, length, entrySize, &count, &list))
        return Chunk_Fail("TXTR", "%s", fault);

    MEM_FREE(g_LoadedImage.textureIds);
    g_LoadedImage.textureIds = count ? (int32_t*)MEM_ALLOC(sizeof(int32_t) * count) : nullptr;
    g_LoadedImage.textureCount = (int32_t)count;
    for (uint32_t i = 0; i < count; ++i) {
        TextureData texture = EntryData(list, i, entrySize, payload, length, image);
        g_LoadedImage.textureIds[i] = GR_Texture_LoadFromData(texture.data, texture.available, 0, (texture.flags & 1) != 0);
        if (g_IsVersion2) {
            uint32_t word = LoadU32(image + LoadU32(list + 4 * i) + 4);
            if (word != 0) GR_Texture_SetMarkWord(g_LoadedImage.textureIds[i], TEXTURE_MARK_WORD, word);
        }
    }
    // Pages made on first use decode then; what was decoded ahead goes.
    TexturePage_DropDecodedAhead();
    FixTexturePages();
    return true;
}
