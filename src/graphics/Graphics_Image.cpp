/*
 * Turns image bytes in memory into texture records or plain pixels. GR_D3D_CreateTextureFromData
 * is the entry for textures and tells "RAW " blocks from image files by the first four bytes; with
 * g_CreateTexturesOnDemand set, the record points at the source bytes and the device texture is
 * left for later. The built-in table feeds the same entry and may be made ahead on a thread, which
 * is joined before the builder pointer or the table is touched. The pixel decoders read the header
 * and check the declared size before expanding anything. PNG pixels stay in one shared reader,
 * while JPEG and GIF pixels go to a block the caller frees.
 */
#include "graphics/Graphics_Image.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_DeviceTextures.h"
#include "host/HostThread.h"
#include "host/gpu/ImageFile.h"
#include "host/gpu/image/ImageDecoders.h"

namespace {

// Little-endian and byte by byte, so p needs no alignment: bytes 10 01 00 00 (hex) give 0x110, or
// 272. The top byte is widened before its shift because a set high bit would not fit a signed int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The "RAW " tag, width, height and pixel format, four bytes each; the pixels follow directly.
constexpr uint32_t kRawHeader = 16;

// ---- "RAW " blocks ----

GR_DeviceTexture* FromRaw(uint8_t* data, uint32_t size, GR_ImageInfo* info) {
    // The caller has checked that all 16 header bytes are there. The pixels are rearranged in the
    // block itself, and both rearrangements undo themselves when repeated, so a given block must
    // pass through here once.
    uint32_t width = U32(data + 4), height = U32(data + 8), pixelFormat = U32(data + 12);
    if (pixelFormat > 1 || width == 0 || height == 0 || width > gpu::kMaxImageSide || height > gpu::kMaxImageSide)
        return nullptr;
    uint32_t bytesPerPixel = pixelFormat == 0 ? 4 : 2;
    // The product is taken in 64 bits so that large sides cannot wrap round, and the subtraction
    // cannot go below zero because size is at least 16. A 64 x 64 block of format 0 needs 16384
    // bytes of pixels, so size must be 16400 or more.
    if (uint64_t(width) * height * bytesPerPixel > size - kRawHeader) return nullptr;
    int32_t code = pixelFormat == 0 ? TEXTURE_FORMAT_ARGB : TEXTURE_FORMAT_ARGB4444;
    *info = GR_ImageInfo{width, height, pixelFormat == 0 ? 32u : 16u, 0, code, -1, code};

    uint8_t* pixels = data + kRawHeader;
    size_t count = size_t(width) * height;
    if (pixelFormat == 0) {
        // Bytes 0 and 2 of each pixel change places; bytes 1 and 3 stay.
        for (size_t i = 0; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint16_t v = uint16_t(pixels[i * 2] | pixels[i * 2 + 1] << 8);
            // The four 4-bit channels are put in reverse order: 0x1234 becomes 0x4321.
            v = uint16_t((v & 0xF) << 12 | (v & 0xF0) << 4 | (v & 0xF00) >> 4 | (v & 0xF000) >> 12);
            pixels[i * 2] = uint8_t(v);
            pixels[i * 2 + 1] = uint8_t(v >> 8);
        }
    }
    // The conversion above comes first, so the kept block already holds converted pixels. The
    // record takes the pointer and not a copy: the block must live as long as the record may need
    // it.
    if (g_CreateTexturesOnDemand) {
        GR_DeviceTexture* record = DeviceTexture_NewRecord(int32_t(width), int32_t(height), 1, code);
        record->sourceData = data;
        record->sourceSize = size;
        record->flags |= g_TexturePool == gpu::Pool::Default ? DEVICE_TEXTURE_DEFAULT_POOL
                                                              : DEVICE_TEXTURE_MANAGED_POOL;
        return record;
    }
    GR_DeviceTexture* record = GR_D3D_CreateTexture(int32_t(width), int32_t(height), 0, code);
    if (!record) return nullptr;
    // The device texture may be larger than the block (sizes are rounded
    // up): texture coordinates must come from the device's size.
    info->width = uint32_t(record->width);
    info->height = uint32_t(record->height);
    // Without a device the record is returned with nothing uploaded. A failed upload frees the
    // record here, since the caller sees just the null.
    if (g_pD3DDevice && !DeviceTexture_Upload(record, 0, int32_t(width), int32_t(height), pixels)) {
        GR_D3D_FreeTexture(record);
        return nullptr;
    }
    return record;
}

// The format is the engine code the caller asked for, not the one found in the file; the rest
// describes the file.
GR_ImageInfo InfoOf(const gpu::ImageInfo& file, int32_t format) {
    return GR_ImageInfo{file.width, file.height, file.depth, file.mipLevels, format, int32_t(file.resourceType),
                        int32_t(file.imageFileFormat)};
}

uint32_t PoolFlag() {
    return g_TexturePool == gpu::Pool::Default ? DEVICE_TEXTURE_DEFAULT_POOL : DEVICE_TEXTURE_MANAGED_POOL;
}

// An image file kept for creation on first use.
GR_DeviceTexture* KeepForDemand(uint8_t* data, uint32_t size, GR_ImageInfo* info, int32_t format) {
    // Just the header is read here, for the size. A PNG takes its own way because its size is
    // divided by g_TextureGlobalScale, and its format becomes ARGB whatever the caller wanted.
    int32_t width = 0, height = 0;
    if (size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') {
        if (!GetPNGSize(data, size, &width, &height, true)) return nullptr;
        format = TEXTURE_FORMAT_ARGB;
        *info = GR_ImageInfo{uint32_t(width), uint32_t(height), 32, 0, format, int32_t(gpu::ResourceType::Texture),
                             int32_t(gpu::ImageFileFormat::Png)};
    } else {
        gpu::ImageInfo file;
        if (gpu::Failed(gpu::GetImageInfoFromFileInMemory(data, size, &file))) return nullptr;
        width = int32_t(file.width);
        height = int32_t(file.height);
        *info = InfoOf(file, format);
    }
    // The record has a size and a source but no device texture yet. The bytes still belong to the
    // caller and must outlast the record's need of them.
    GR_DeviceTexture* record = DeviceTexture_NewRecord(width, height, 1, format);
    record->sourceData = data;
    record->sourceSize = size;
    record->flags |= PoolFlag();
    return record;
}

GR_DeviceTexture* FromFile(uint8_t* data, uint32_t size, GR_ImageInfo* info, int32_t format) {
    gpu::ImageInfo file;
    gpu::Texture* texture = nullptr;
    if (g_pD3DDevice) {
        // Compression overrides the requested format: everything becomes DXT5, with linear
        // filtering in place of the default.
        gpu::Format wanted = g_CompressTextures ? gpu::Format::DXT5 : GR_D3D_DeviceFormat(format);
        uint32_t filter = g_CompressTextures ? gpu::kFilterLinear : gpu::kDefault;
        // One level: the mip filter is never written to the device, so the
        // levels below the first would never be sampled, and making them
        // cost start-up a third more pixels in memory and on the GPU.
        gpu::CreateTextureFromFileInMemoryEx(*g_pD3DDevice, data, size, gpu::kDefault, gpu::kDefault, 1, 0,
                                             wanted, g_TexturePool, filter, gpu::kDefault, 0, &file, &texture);
    } else {
        gpu::GetImageInfoFromFileInMemory(data, size, &file);  // no device: the size alone
    }
    *info = InfoOf(file, format);
    // The level count comes from the texture if one was made, otherwise from the file's header.
    GR_DeviceTexture* record =
        DeviceTexture_NewRecord(int32_t(file.width), int32_t(file.height),
                                texture ? int32_t(texture->LevelCount()) : int32_t(file.mipLevels), format);
    record->texture = texture;
    if (texture) {
        texture->GetSurfaceLevel(0, &record->surface);
        record->flags |= PoolFlag();
    }
    return record;
}

// ---- the PNG reader state ----

struct PngReader {
    int32_t width = -1, height = -1;
    std::vector<uint8_t> pixels;
};
// Owned here. LoadPNGFromMemory replaces it and its callers hold pointers into its pixels, so
// freeing it ends their use of them.
PngReader* s_png = nullptr;

// ---- built-in images ----

const uint8_t* s_builtinTable = nullptr;
uint32_t s_builtinCount = 0;
uint32_t s_builtinBytes = 0;  // header and images
const uint8_t* (*s_buildBuiltinTable)() = nullptr;  // a table still to be made
// The thread making that table ahead of its first use (a font's first text),
// so that the first frame does not wait for it.
HostThread* s_buildingAhead = nullptr;

// The table returned is dropped. GR_D3D_CreateBuiltinTexture calls the same builder again after
// the join, so time is saved only if the builder keeps what it made and hands it back.
uint32_t BuildTableAhead(void*) {
    s_buildBuiltinTable();
    return 0;
}

// Clearing the handle makes a second call do nothing instead of joining the same thread twice.
void FinishBuildingAhead() {
    if (s_buildingAhead) Host_ThreadJoin(s_buildingAhead);
    s_buildingAhead = nullptr;
}

}  // namespace

GR_DeviceTexture* GR_D3D_CreateTextureFromData(uint8_t* data, uint32_t size, GR_ImageInfo* info,
                                               int32_t format) {
    GR_ImageInfo ignored;
    // A local record stands in, so the helpers can fill info without testing for null.
    if (!info) info = &ignored;
    *info = GR_ImageInfo{};
    if (!data || size < 4) return nullptr;
    // The header length is tested before FromRaw, which subtracts 16 from size. "RAW " blocks also
    // come before the on-demand test because FromRaw makes that choice itself, after converting.
    if (std::memcmp(data, "RAW ", 4) == 0) return size >= kRawHeader ? FromRaw(data, size, info) : nullptr;
    if (g_CreateTexturesOnDemand) return KeepForDemand(data, size, info, format);
    return FromFile(data, size, info, format);
}

void GR_RegisterBuiltinImages(const uint8_t* table) {
    // The thread calls through s_buildBuiltinTable, so it must have ended before that pointer is
    // cleared. A null table leaves the count and byte total at 0, and no image can then be asked
    // for.
    FinishBuildingAhead();
    s_buildBuiltinTable = nullptr;
    s_builtinTable = table;
    s_builtinCount = table ? U32(table) : 0;
    s_builtinBytes = 0;
    for (uint32_t i = 0; i < s_builtinCount; ++i) {
        // Entry i has its size at 4 + 8i and its offset at 8 + 8i. A size of 100 at offset 140
        // ends at 240; the furthest end gives the range that GR_IsBuiltinImageData tests.
        uint32_t end = U32(table + 8 + 8 * i) + U32(table + 4 + 8 * i);
        if (end > s_builtinBytes) s_builtinBytes = end;
    }
}

void GR_RegisterBuiltinImagesOnDemand(const uint8_t* (*build)()) {
    // This joins an earlier thread and drops the earlier table. The new builder is stored before
    // the new thread starts, because the thread reads it. If no thread comes back, the first
    // GR_D3D_CreateBuiltinTexture makes the table itself.
    GR_RegisterBuiltinImages(nullptr);
    s_buildBuiltinTable = build;
    uint32_t error = 0;
    if (build) s_buildingAhead = Host_ThreadCreate(BuildTableAhead, nullptr, &error);
}

void GR_WaitForBuiltinImages() { FinishBuildingAhead(); }

GR_DeviceTexture* GR_D3D_CreateBuiltinTexture(int32_t index) {
    // Registering the finished table clears the builder, so this branch runs once for each builder
    // registered. The join comes first so that the builder does not run on two threads at once.
    if (s_buildBuiltinTable) {
        FinishBuildingAhead();
        GR_RegisterBuiltinImages(s_buildBuiltinTable());
    }
    if (!s_builtinTable || index < 0 || uint32_t(index) >= s_builtinCount) return nullptr;
    uint32_t size = U32(s_builtinTable + 4 + 8 * index), offset = U32(s_builtinTable + 8 + 8 * index);
    // The table's images are read-only data of the program: a "RAW " block
    // is converted in a copy that the record then owns.
    const uint8_t* image = s_builtinTable + offset;
    if (size >= 4 && std::memcmp(image, "RAW ", 4) == 0) {
        auto* copy = static_cast<uint8_t*>(MEM_ALLOC(size));
        std::memcpy(copy, image, size);
        GR_DeviceTexture* record = GR_D3D_CreateTextureFromData(copy, size, nullptr, 0);
        // On demand the record points at the copy and takes it over. Otherwise the pixels have
        // been uploaded or the creation failed, and the copy is freed here.
        if (record && record->sourceData == copy) record->ownsSource = true;
        else MEM_FREE(copy);
        return record;
    }
    // Image files are not converted in place, so no copy is made. An on-demand record then points
    // into the table, which has to stay where it is.
    return GR_D3D_CreateTextureFromData(const_cast<uint8_t*>(image), size, nullptr, 0);
}

bool GR_IsBuiltinImageData(const void* address) {
    auto* at = static_cast<const uint8_t*>(address);
    // The end is exclusive. The copies made of "RAW " blocks lie outside the table and give false,
    // as does any address before a table has been registered.
    return s_builtinTable && at >= s_builtinTable && at < s_builtinTable + s_builtinBytes;
}

bool Image_SizeAllowed(uint32_t width, uint32_t height) {
    const uint32_t side = uint32_t(GR_D3D_MaxTextureSize());
    // The 64-bit product matters: 65536 x 65536 would wrap to 0 in 32 bits. Where the device takes
    // the side, 16384 x 4096 is exactly the limit and passes, and 16384 x 8192 does not.
    return width <= side && height <= side && uint64_t(width) * height <= kMaxImagePixels;
}

uint32_t* LoadPNGFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
    // The earlier pixels go first, so pointers from the last call are invalid even if this decode
    // fails.
    FreePNGReader();
    *width = *height = -1;
    if (!data || size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0) {
        g_ReleaseConsole->Output("Not a PNG");
        return nullptr;
    }
    gpu::DecodedImage image;
    std::string error;
    // The header first: a few bytes may declare an image that would swamp
    // the game once expanded.
    if (!gpu::DecodePng(data, size, true, &image, &error) || !Image_SizeAllowed(image.width, image.height) ||
        !gpu::DecodePng(data, size, false, &image, &error)) {
        g_ReleaseConsole->Output("ReadPNG :: a PNG error occured");
        return nullptr;
    }
    s_png = new PngReader{int32_t(image.width), int32_t(image.height), std::move(image.levels[0])};
    *width = s_png->width;
    *height = s_png->height;
    // The pointer leads into the reader's own vector: the caller must not free it.
    return reinterpret_cast<uint32_t*>(s_png->pixels.data());
}

// Reads the header and leaves s_png alone, so pixels from LoadPNGFromMemory stay valid across this
// call.
bool GetPNGSize(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool scaled) {
    *width = *height = -1;
    if (!data || size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0) {
        g_ReleaseConsole->Output("Not a PNG");
        return false;
    }
    gpu::DecodedImage image;
    std::string error;
    if (!gpu::DecodePng(data, size, true, &image, &error)) {
        g_ReleaseConsole->Output("ReadPNG :: a PNG error occured");
        return false;
    }
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    // A scale of 0 or less is ignored, which also keeps the division defined. The result is
    // truncated: 1001 at scale 2 gives 500.
    if (scaled && g_TextureGlobalScale > 0 && g_TextureGlobalScale != 1.0f) {
        *width = int32_t(float(*width) / g_TextureGlobalScale);
        *height = int32_t(float(*height) / g_TextureGlobalScale);
    }
    return true;
}

void FreePNGReader() {
    delete s_png;
    s_png = nullptr;
}

namespace {

// Runs decode twice, first for the header and then, once the size is accepted, for the pixels. On
// failure width and height are left as they were, unlike in LoadPNGFromMemory.
uint32_t* DecodeToBlock(bool (*decode)(const uint8_t*, size_t, bool, gpu::DecodedImage*, std::string*),
                        const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
    gpu::DecodedImage image;
    std::string error;
    if (!data || !decode(data, size, true, &image, &error)) return nullptr;
    if (!Image_SizeAllowed(image.width, image.height)) {
        g_ReleaseConsole->Output("Image of %u x %u pixels refused: larger than an image may be\n", image.width,
                                 image.height);
        return nullptr;
    }
    if (!decode(data, size, false, &image, &error)) return nullptr;
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    // The decoded vector is freed on return, so its pixels are copied to an allocator block that
    // the caller can own.
    auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(image.levels[0].size()));
    std::memcpy(pixels, image.levels[0].data(), image.levels[0].size());
    return pixels;
}

}  // namespace

uint32_t* LoadJPEGFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
    return DecodeToBlock(gpu::DecodeJpeg, data, size, width, height);
}

uint32_t* LoadGIFFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
    return DecodeToBlock(gpu::DecodeGif, data, size, width, height);
}
