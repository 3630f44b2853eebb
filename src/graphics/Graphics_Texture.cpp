/*
 * Keeps a table of textures addressed by integer id, a set of texture-page entries that scripts
 * may name by handle, and a list of images embedded in the game data. Every way of making a
 * texture takes a slot, creates or receives a device texture, and has the slot filled in, which
 * marks it live. Lookups go through one check that treats a bad id and a freed slot alike. Freeing
 * a texture keeps its slot for reuse, and a full teardown releases surfaces first, then textures,
 * the table, the handles and the embedded list.
 */
#include "graphics/Graphics_Texture.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "base/Console.h"
#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "code/LoadedImage.h"
#include "graphics/GR_Surface.h"
#include "graphics/Graphics_Image.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_Bitmap32.h"

namespace {

// Indexed by texture id. Slots stay in place until the whole table is freed, so an id kept after
// its texture was freed may later name a different texture.
TextureEntry** s_entries = nullptr;
int32_t s_count = 0;

// The set is built on first use, so it does not depend on the order in which static objects are
// initialised.
std::unordered_set<const TexturePageEntry*>& PageEntries() {
    static std::unordered_set<const TexturePageEntry*> entries;
    return entries;
}

EmbeddedImage* s_embedded = nullptr;
uint32_t s_embeddedCount = 0;

// Size of one texel in texture coordinates, e.g. 1/256 for 256 texels. Zero gives 1.0 instead of a
// division by zero.
float Texel(uint32_t size) { return size ? 1.0f / float(size) : 1.0f; }

// Fills a freshly taken entry: live even when no device texture was made.
int32_t Fill(int32_t id, GR_DeviceTexture* texture, uint32_t width, uint32_t height, uint32_t texelWidthOf,
             uint32_t texelHeightOf) {
    TextureEntry* entry = s_entries[id];
    entry->texture = texture;
    entry->width = uint16_t(width);
    entry->height = uint16_t(height);
    // The texel size comes from the device texture's dimensions, which may differ from the width
    // and height stored above.
    entry->texelWidth = texture ? Texel(texelWidthOf) : 1.0f;
    entry->texelHeight = texture ? Texel(texelHeightOf) : 1.0f;
    entry->live = 1;
    // A reused slot still holds the previous texture's values, so these are reset here. Callers
    // that want other values must set them after this call.
    entry->optionFlag = false;
    entry->marks = 0;
    entry->word = 0;
    return id;
}

int32_t FromImageData(uint8_t* data, uint32_t size) {
    int32_t id = GR_Texture_AllocEntry();
    GR_ImageInfo info;
    GR_DeviceTexture* texture = GR_D3D_CreateTextureFromData(data, size, &info, TEXTURE_FORMAT_ARGB);
    return Fill(id, texture, info.width, info.height, info.width, info.height);
}

// The range test must come first, as it guards the array access in the live test.
TextureEntry* LiveEntry(int32_t id) {
    if (id < 0 || id >= s_count || !s_entries[id]->live) return nullptr;
    return s_entries[id];
}

}  // namespace

// The slot is not reserved: it stays dead until Fill marks it live, so a second call before that
// returns the same id.
int32_t GR_Texture_AllocEntry() {
    for (int32_t id = 0; id < s_count; ++id)
        if (!s_entries[id]->live) return id;
    // Entries are allocated one by one and the table holds only pointers, so growing it does not
    // move existing entries. The cleared memory makes the new one start dead.
    s_entries = static_cast<TextureEntry**>(MEM_REALLOC(s_entries, sizeof(TextureEntry*) * size_t(s_count + 1)));
    s_entries[s_count] = static_cast<TextureEntry*>(MEM_ALLOC_CLEAR(sizeof(TextureEntry)));
    return s_count++;
}

int32_t GR_Texture_Create(int32_t width, int32_t height, const void* data, uint32_t size) {
    // Exactly four bytes per pixel means raw pixels: 64 by 64 with 16384 bytes is uploaded
    // directly, while any other size is decoded as an image file. The 64-bit product keeps large
    // dimensions from wrapping into a match.
    if (width > 0 && height > 0 && uint64_t(width) * uint64_t(height) * 4 == size) {
        int32_t id = GR_Texture_AllocEntry();
        GR_ImageInfo info;
        GR_DeviceTexture* texture =
            GR_D3D_CreateTextureFromPixels(static_cast<const uint32_t*>(data), width, height, &info);
        return Fill(id, texture, uint32_t(width), uint32_t(height), info.width, info.height);
    }
    // An encoded image: the decoder may convert a "RAW " block in place, so
    // it works on its own copy that the texture keeps.
    auto* copy = static_cast<uint8_t*>(MEM_ALLOC(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    int32_t id = FromImageData(copy, size);
    GR_DeviceTexture* texture = s_entries[id]->texture;
    // The copy has one owner: the texture if it still refers to it, otherwise this function, which
    // frees it at once. That covers a failed creation too.
    if (texture && texture->sourceData == copy) texture->ownsSource = true;
    else MEM_FREE(copy);
    return id;
}

int32_t GR_Texture_LoadFromData(const uint8_t* data, uint32_t size, int32_t, bool flag) {
    // Unlike GR_Texture_Create this makes no copy and takes no ownership, so the decoder works
    // directly on the caller's buffer.
    int32_t id = FromImageData(const_cast<uint8_t*>(data), size);
    s_entries[id]->optionFlag = flag;
    return id;
}

int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    uint32_t bytes = 0;
    const uint32_t* pixels = bitmap->GetPixelData(&bytes);
    return GR_Texture_Create(bitmap->GetWidth(), bitmap->GetHeight(), pixels, bytes);
}

int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const uint8_t* coverage) {
    if (width <= 0 || height <= 0 || !coverage) return -1;
    int32_t id = GR_Texture_AllocEntry();
    size_t count = size_t(width) * height;
    auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(count * 4));
    // Coverage becomes the alpha of a white pixel, e.g. 0x80 gives 0x80FFFFFF, so a vertex colour
    // can tint it.
    for (size_t i = 0; i < count; ++i) pixels[i] = uint32_t(coverage[i]) << 24 | 0x00FFFFFFu;
    GR_DeviceTexture* texture = GR_D3D_CreateTexture(width, height, 0, TEXTURE_FORMAT_ARGB);
    bool uploaded = texture && DeviceTexture_Upload(texture, 0, width, height, pixels);
    MEM_FREE(pixels);
    if (!uploaded) {
        GR_D3D_FreeTexture(texture);
        // Failure here gives -1 and leaves the slot dead for reuse, whereas the creators that go
        // straight to Fill return a live id even without a device texture.
        s_entries[id]->live = 0;
        return -1;
    }
    return Fill(id, texture, uint32_t(width), uint32_t(height), uint32_t(texture->width),
                uint32_t(texture->height));
}

int32_t GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool renderTarget, bool special,
                                      int32_t kind) {
    int32_t id = GR_Texture_AllocEntry();
    // The special flag counts only together with renderTarget.
    uint32_t flags = renderTarget ? (special ? CREATE_TEXTURE_RENDER_TARGET | CREATE_TEXTURE_SPECIAL
                                             : CREATE_TEXTURE_RENDER_TARGET)
                                  : 0;
    int32_t format = kind == 1 ? 12 : kind == 2 ? 13 : TEXTURE_FORMAT_ARGB;
    GR_DeviceTexture* texture = GR_D3D_CreateTexture(width, height, flags, format);
    uint32_t w = texture ? uint32_t(texture->width) : 0, h = texture ? uint32_t(texture->height) : 0;
    return Fill(id, texture, uint32_t(width), uint32_t(height), w, h);
}

int32_t GR_Texture_Register(GR_DeviceTexture* texture, int32_t width, int32_t height) {
    int32_t id = GR_Texture_AllocEntry();
    Fill(id, texture, uint32_t(width), uint32_t(height), uint32_t(width), uint32_t(height));
    // Fill uses 1.0 when the texture is null; setting these again records the real texel size in
    // that case too.
    s_entries[id]->texelWidth = Texel(uint32_t(width));
    s_entries[id]->texelHeight = Texel(uint32_t(height));
    return id;
}

bool GR_Texture_SetMarkWord(int32_t id, uint32_t mark, uint32_t word) {
    TextureEntry* entry = LiveEntry(id);
    if (!entry) return false;
    // Marks accumulate over calls, while the word is replaced. Both return to zero when the slot
    // is filled again.
    entry->marks |= mark;
    entry->word = word;
    return true;
}

bool GR_Texture_Exists(int32_t id) { return LiveEntry(id) != nullptr; }
const TextureEntry* GR_Texture_Entry(int32_t id) { return LiveEntry(id); }
int32_t GR_Texture_Count() { return s_count; }

GR_DeviceTexture* GR_Texture_Get(int32_t id) {
    TextureEntry* entry = LiveEntry(id);
    return entry ? entry->texture : nullptr;
}

float GR_Texture_GetWidth(int32_t id) {
    TextureEntry* entry = LiveEntry(id);
    // Gives the share of the device texture that the picture covers, not pixels: 100 wide on a
    // 128-wide texture gives 100/128 = 0.78125. An id that is not live gives 1.0.
    return entry ? float(entry->width) * entry->texelWidth : 1.0f;
}

float GR_Texture_GetHeight(int32_t id) {
    TextureEntry* entry = LiveEntry(id);
    return entry ? float(entry->height) * entry->texelHeight : 1.0f;
}

void GR_Texture_Preload(int32_t id) {
    if (GR_DeviceTexture* texture = GR_Texture_Get(id)) DeviceTexture_Preload(texture);
}

void GR_Texture_SetPriority(int32_t id, uint32_t priority) {
    if (GR_DeviceTexture* texture = GR_Texture_Get(id)) DeviceTexture_SetPriority(texture, priority);
}

void GR_Texture_Free(int32_t id) {
    TextureEntry* entry = LiveEntry(id);
    if (!entry) return;
    GR_D3D_FreeTexture(entry->texture);
    entry->texture = nullptr;
    entry->live = 0;
}

void GR_Texture_FreeTable() {
    // Releases only the records, not the device textures they point to, so those must be freed
    // beforehand.
    for (int32_t id = 0; id < s_count; ++id) MEM_FREE(s_entries[id]);
    MEM_FREE(s_entries);
    s_entries = nullptr;
    s_count = 0;
}

void GR_Texture_FreeAll() {
    // Surfaces name texture ids: they go first, so none names a freed id.
    GR_Surface_FreeAll();
    for (int32_t id = 0; id < s_count; ++id) GR_Texture_Free(id);
    GR_Texture_FreeTable();
    GR_Texture_ForgetPageEntries();
    EmbeddedImage_Free();
}

void GR_Texture_Shutdown() { GR_Texture_FreeAll(); }

// ---- script handles ----

void GR_Texture_RegisterPageEntry(const TexturePageEntry* entry) {
    if (entry) PageEntries().insert(entry);
}

void GR_Texture_UnregisterPageEntry(const TexturePageEntry* entry) { PageEntries().erase(entry); }

void GR_Texture_ForgetPageEntries() { PageEntries().clear(); }

const TexturePageEntry* GR_Texture_PageEntryFromHandle(int64_t handle) {
    auto* entry = reinterpret_cast<const TexturePageEntry*>(static_cast<uintptr_t>(handle));
    // The handle is only compared with registered addresses and not dereferenced, so a stale or
    // invented number yields null.
    return PageEntries().count(entry) ? entry : nullptr;
}

int64_t GR_Texture_HandleOf(const TexturePageEntry* entry) {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(entry));
}

bool GR_Texture_HandleIsId(int64_t handle) { return handle >= -1 && handle <= s_count; }

// ---- embedded images ----

bool EmbeddedImage_Load(const uint8_t* payload, uint32_t length) {
    // The old list goes first, so a failed load leaves the list empty.
    EmbeddedImage_Free();
    if (length < 8 || LoadU32(payload) != 1) return Chunk_Fail("EMBI", "version is not 1");
    uint32_t count = LoadU32(payload + 4);
    // After an 8-byte header each image takes 8 bytes, a name offset and an entry offset: a
    // 24-byte chunk holds at most (24 - 8) / 8 = 2. Dividing avoids the overflow that count * 8
    // could cause.
    if (count > (length - 8) / 8) return Chunk_Fail("EMBI", "%u images do not fit the chunk", count);
    std::vector<EmbeddedImage> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameAt = LoadU32(payload + 8 + 8 * i), entryAt = LoadU32(payload + 12 + 8 * i);
        // A zero offset means that the image has no name, or below no page entry, and is not an
        // error.
        if (nameAt && !GameImage_ReadString(nameAt, &images[i].name))
            return Chunk_Fail("EMBI", "the name of image %u lies outside the image", i);
        if (entryAt) {
            images[i].entry = reinterpret_cast<const TexturePageEntry*>(GameImage_Record(entryAt, 22));
            if (!images[i].entry) return Chunk_Fail("EMBI", "the page entry of image %u lies outside the image", i);
        }
    }
    if (count) {
        // The list is published only after every record has passed, so the error returns above
        // have nothing to undo.
        s_embedded = static_cast<EmbeddedImage*>(MEM_ALLOC(sizeof(EmbeddedImage) * count));
        std::memcpy(s_embedded, images.data(), sizeof(EmbeddedImage) * count);
    }
    s_embeddedCount = count;
    return true;
}

const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial) {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < s_embeddedCount; ++i) {
        const char* candidate = s_embedded[i].name;
        if (!candidate) continue;
        // A partial search looks for the given name inside the stored one, and the first match in
        // chunk order wins.
        if (partial ? std::strstr(candidate, name) != nullptr : std::strcmp(candidate, name) == 0)
            return &s_embedded[i];
    }
    return nullptr;
}

void EmbeddedImage_Free() {
    MEM_FREE(s_embedded);
    s_embedded = nullptr;
    s_embeddedCount = 0;
}
