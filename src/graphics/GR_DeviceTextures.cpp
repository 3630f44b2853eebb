/*
 * Makes, fills, binds and frees the textures behind the drawing code. A record keeps the size and
 * format, and may also hold source bytes, an aligned pixel copy in memory and the device objects.
 * With g_CreateTexturesOnDemand off, GR_D3D_CreateTexture makes the device texture at once; with
 * it on, DeviceTexture_Ensure makes it through SetupD3DTexture when first needed, and
 * GR_D3D_FlushTexture can drop it again. Uploads update the memory copy first and then the device.
 * Records sit in one linked list from creation until GR_D3D_FreeTexture.
 */
#include "graphics/GR_DeviceTextures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "code/LoadedImage.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/Graphics_Image.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/ImageFile.h"

gpu::Pool g_TexturePool = gpu::Pool::Managed;
bool g_CompressTextures = false;
float g_TextureGlobalScale = 1.0f;
uint32_t g_TextureSwitches = 0;

namespace {

GR_DeviceTexture* s_list = nullptr;
// Compared, not owned: it serves only to count texture switches, and ReleaseDeviceObjects clears
// it when that texture goes.
gpu::Texture* s_lastBound = nullptr;

int32_t BytesPerPixel(int32_t format) { return format == TEXTURE_FORMAT_ARGB4444 ? 2 : 4; }

void Link(GR_DeviceTexture* record) {
    record->next = s_list;
    s_list = record;
}

void Unlink(GR_DeviceTexture* record) {
    // Walking the address of each link, rather than the record, lets the head and a later record
    // be removed by the same assignment. A record that is not in the list changes nothing.
    for (GR_DeviceTexture** slot = &s_list; *slot; slot = &(*slot)->next)
        if (*slot == record) {
            *slot = record->next;
            return;
        }
}

void AllocatePixelCopy(GR_DeviceTexture* record) {
    record->pixelsOnFirstWrite = false;
    // Four bytes a pixel are reserved whatever the format, plus 16 so that the start can move up
    // to a multiple of 16: a block at 0x1008 gives pixels at 0x1010. pixelBlock keeps the real
    // start, which is the address to free. Pixels not yet written are zero.
    size_t bytes = size_t(record->width) * record->height * 4 + 16;
    record->pixelBlock = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(bytes));
    uintptr_t at = (reinterpret_cast<uintptr_t>(record->pixelBlock) + 15) & ~uintptr_t(15);
    record->pixels = reinterpret_cast<uint8_t*>(at);
}

uint32_t PoolFlag() {
    return g_TexturePool == gpu::Pool::Default ? DEVICE_TEXTURE_DEFAULT_POOL : DEVICE_TEXTURE_MANAGED_POOL;
}

// The render target's texture, colour surface and depth-stencil surface.
// A multisampled device draws into a surface of its own that resolving
// copies into the texture; without multisampling the texture's level 0 is
// drawn to directly (taken as the surface by the callers), so there is
// nothing to copy.
gpu::DeviceResult MakeRenderTarget(GR_DeviceTexture* record) {
    gpu::Device& device = *g_pD3DDevice;
    gpu::Format format = GR_D3D_DeviceFormat(record->format);
    uint32_t multisample = uint32_t(g_DeviceState.multisample);
    gpu::DeviceResult result = device.CreateTexture(record->width, record->height, 1, gpu::kUsageRenderTarget,
                                                    format, gpu::Pool::Default, &record->texture);
    if (!gpu::Failed(result) && multisample > 0)
        result = device.CreateRenderTarget(record->width, record->height, format, multisample, false,
                                           &record->surface);
    if (!gpu::Failed(result))
        result = device.CreateDepthStencilSurface(record->width, record->height, gpu::Format::D24S8, multisample,
                                                  true, &record->depthStencil);
    return result;
}

// Rows of pixels into level 0 of the record's texture: locked in place in
// the managed pool, through a system-memory staging texture otherwise.
bool WriteLevel(GR_DeviceTexture* record, uint32_t level, const uint8_t* source, int32_t sourcePitch) {
    gpu::Texture* texture = record->texture;
    // Each level halves the size but never goes below 1: a 64x16 texture at level 5 is 2x1, since
    // 16 >> 5 is 0.
    int32_t width = std::max(record->width >> level, 1), height = std::max(record->height >> level, 1);
    size_t rowBytes = size_t(width) * BytesPerPixel(record->format);
    auto copyRows = [&](gpu::Texture* target) {
        gpu::LockedRect locked;
        if (gpu::Failed(target->LockRect(level, &locked, nullptr, 0))) return false;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch,
                        source + size_t(y) * sourcePitch, rowBytes);
        target->UnlockRect(level);
        return true;
    };
    if (g_TexturePool != gpu::Pool::Default) return copyRows(texture);
    gpu::Texture* staging = nullptr;
    if (gpu::Failed(g_pD3DDevice->CreateTexture(record->width, record->height, texture->LevelCount(), 0,
                                                GR_D3D_DeviceFormat(record->format), gpu::Pool::SystemMem,
                                                &staging))) {
        g_ReleaseConsole->Output("Failed CreateTexture on SystemMem");
        return false;
    }
    bool written = copyRows(staging);
    if (written) {
        texture->AddDirtyRect(nullptr);
        written = !gpu::Failed(g_pD3DDevice->UpdateTexture(staging, texture));
    }
    staging->Release();
    return written;
}

void TakeLevelZeroAsSurface(GR_DeviceTexture* record) {
    // A surface that MakeRenderTarget made for multisampling is kept. Otherwise GetSurfaceLevel
    // adds a reference to level 0, which ReleaseDeviceObjects gives up.
    if (record->texture && !record->surface) record->texture->GetSurfaceLevel(0, &record->surface);
}

// The batch, the stages and the target stack stop naming the record before
// its device objects go.
void Forget(const GR_DeviceTexture* record) {
    if (g_BatchState.texture == record) GraphicsFlush();
    GR_D3D_ForgetTarget(record);
}

void ReleaseDeviceObjects(GR_DeviceTexture* record) {
    // A later texture could get the same address, and its first bind would then not count as a
    // switch.
    if (s_lastBound && s_lastBound == record->texture) s_lastBound = nullptr;
    gpu::ReplaceReference(record->surface, static_cast<gpu::Surface*>(nullptr));
    gpu::ReplaceReference(record->depthStencil, static_cast<gpu::Surface*>(nullptr));
    gpu::ReplaceReference(record->texture, static_cast<gpu::Texture*>(nullptr));
}

bool InsideGameImage(const uint8_t* data) {
    const uint8_t* start = g_LoadedImage.data;
    return start && data >= start && data < start + g_LoadedImage.size;
}

}  // namespace

// Gives the smallest power of two that holds the value, or the limit itself: 300 gives 512, and
// 5000 with a limit of 4096 gives 4096. A limit of 3000 is returned for 2500 although it is no
// power of two. Values of 1 or less give 1. Comparing with half the limit before the shift keeps
// size from passing the limit or overflowing.
int32_t GR_D3D_RoundTextureSize(int32_t value, int32_t largest) {
    int32_t size = 1;
    while (size < value) {
        if (size > largest / 2) return largest;
        size <<= 1;
    }
    return size;
}

gpu::Format GR_D3D_DeviceFormat(int32_t format) {
    switch (format) {
        case 0: return gpu::kFormatFromFile;
        case 1: return gpu::Format::DXT1;
        case 2: return gpu::Format::DXT2;
        case 3: return gpu::Format::DXT3;
        case 4: return gpu::Format::DXT4;
        case 5: return gpu::Format::DXT5;
        case 6: return gpu::Format::A8R8G8B8;
        case 7: return gpu::Format::D32;
        case 8: return gpu::Format::D24S8;
        case 9: return gpu::Format::R16F;
        case 10: return gpu::Format::R32F;
        case 11: return gpu::Format::A4R4G4B4;
        default: return gpu::Format(uint32_t(format));
    }
}

// Falls back to 8192 when there is no device or its limits cannot be read or are 0. Otherwise the
// smaller limit is used, so one number serves both dimensions.
int32_t GR_D3D_MaxTextureSize() {
    gpu::DeviceCaps caps;
    if (!g_pD3DDevice || gpu::Failed(g_pD3DDevice->GetDeviceCaps(&caps))) return 8192;
    if (caps.maxTextureWidth == 0 || caps.maxTextureHeight == 0) return 8192;
    return int32_t(std::min(caps.maxTextureWidth, caps.maxTextureHeight));
}

GR_DeviceTexture* DeviceTexture_NewRecord(int32_t width, int32_t height, int32_t mipLevels, int32_t format) {
    auto* record = static_cast<GR_DeviceTexture*>(MEM_ALLOC_CLEAR(sizeof(GR_DeviceTexture)));
    record->width = width;
    record->height = height;
    record->mipLevels = mipLevels;
    record->format = format;
    static uint64_t s_lastGeneration = 0;
    // Numbers start at 1 and go up with each record, which tells a new record from a freed one
    // that had the same address.
    record->generation = ++s_lastGeneration;
    Link(record);
    return record;
}

// With textures on demand only the record is made and, unless it is a render target, its pixel
// copy. Otherwise the device objects are made too; without a device the record comes back with no
// texture. Null means a size below 1 or a refusal by the device.
GR_DeviceTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, uint32_t flags, int32_t format) {
    if (width <= 0 || height <= 0) return nullptr;
    bool renderTarget = (flags & CREATE_TEXTURE_RENDER_TARGET) != 0;
    // Render targets and on-demand textures keep the exact size. Others are rounded, so
    // record->width can differ from the width asked for.
    if (!renderTarget && !g_CreateTexturesOnDemand) {
        int32_t largest = GR_D3D_MaxTextureSize();
        width = GR_D3D_RoundTextureSize(width, largest);
        height = GR_D3D_RoundTextureSize(height, largest);
    }
    GR_DeviceTexture* record = DeviceTexture_NewRecord(width, height, 1, format);
    // A render target is drawn to, seldom written from memory: its copy (as
    // large as the target, the application surface's too) waits for a write.
    if (renderTarget) record->pixelsOnFirstWrite = !g_CreateTexturesOnDemand;
    else AllocatePixelCopy(record);
    if (!g_CreateTexturesOnDemand && g_pD3DDevice) {
        gpu::DeviceResult result =
            renderTarget ? MakeRenderTarget(record)
                         : g_pD3DDevice->CreateTexture(width, height, 1, 0, GR_D3D_DeviceFormat(format),
                                                       g_TexturePool, &record->texture);
        if (gpu::Failed(result)) {
            g_ReleaseConsole->Output("CreateTexture failed - %08x\n", uint32_t(result));
            // Freeing the record also releases any part of a render target that was already made,
            // and takes it out of the list.
            GR_D3D_FreeTexture(record);
            return nullptr;
        }
        TakeLevelZeroAsSurface(record);
        record->flags |= renderTarget ? DEVICE_TEXTURE_DEFAULT_POOL : PoolFlag();
    }
    return record;
}

// The image goes in the top left corner of a texture that may be larger: 100x50 pixels land in a
// 128x64 texture, and the rest stays zero from the cleared pixel copy.
GR_DeviceTexture* GR_D3D_CreateTextureFromPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                                 GR_ImageInfo* info) {
    int32_t deviceWidth = width, deviceHeight = height;
    if (!g_CreateTexturesOnDemand) {
        int32_t largest = GR_D3D_MaxTextureSize();
        deviceWidth = GR_D3D_RoundTextureSize(width, largest);
        deviceHeight = GR_D3D_RoundTextureSize(height, largest);
    }
    if (info) *info = GR_ImageInfo{uint32_t(deviceWidth), uint32_t(deviceHeight), 32, 0, TEXTURE_FORMAT_ARGB, -1, 0};
    GR_DeviceTexture* record = GR_D3D_CreateTexture(deviceWidth, deviceHeight, 0, TEXTURE_FORMAT_ARGB);
    if (record) DeviceTexture_Upload(record, 0, width, height, pixels);
    return record;
}

// Chooses among three origins: an encoded image in sourceData goes to the image decoder, plain
// pixels from sourceData or the pixel copy are written to level 0, and a record with neither
// becomes a render target.
void SetupD3DTexture(GR_DeviceTexture* record) {
    if (!record || !g_pD3DDevice) return;
    gpu::Device& device = *g_pD3DDevice;
    const uint8_t* pixels = nullptr;
    // Raw data has a 16-byte header that begins with these four characters, and the pixels follow
    // it. The size test keeps the comparison inside the data.
    if (record->sourceData && record->sourceSize >= 16 && std::memcmp(record->sourceData, "RAW ", 4) == 0)
        pixels = record->sourceData + 16;
    else if (!record->sourceData)
        pixels = record->pixels;

    if (record->sourceData && !pixels) {
        uint32_t width = record->width, height = record->height;
        gpu::Format format = GR_D3D_DeviceFormat(record->format);
        uint32_t filter = gpu::kDefault;
        if (g_CompressTextures) {
            width = height = gpu::kDefault;
            format = gpu::Format::DXT5;
            filter = gpu::kFilterLinear;
        } else if (g_TextureGlobalScale > 0 && g_TextureGlobalScale != 1.0f) {
            // A scale of 2 makes a 1024 wide texture 512 wide. Only the device texture shrinks;
            // record->width stays as it was, so the two can differ.
            width = uint32_t(float(width) / g_TextureGlobalScale);
            height = uint32_t(float(height) / g_TextureGlobalScale);
        }
        gpu::CreateTextureFromFileInMemoryEx(device, record->sourceData, record->sourceSize, width, height,
                                             record->mipLevels, 0, format, g_TexturePool, filter, gpu::kDefault,
                                             0, nullptr, &record->texture);
    } else if (pixels) {
        gpu::DeviceResult result = device.CreateTexture(record->width, record->height, record->mipLevels, 0,
                                                        GR_D3D_DeviceFormat(record->format), g_TexturePool,
                                                        &record->texture);
        if (gpu::Failed(result)) {
            g_ReleaseConsole->Output("SetupD3DTexture failed - %08x\n", uint32_t(result));
            return;
        }
        WriteLevel(record, 0, pixels, record->width * BytesPerPixel(record->format));
    } else {
        // An on-demand render target from GR_D3D_CreateTexture has neither source data nor a pixel
        // copy, which is how it ends up here.
        gpu::DeviceResult result = MakeRenderTarget(record);
        if (gpu::Failed(result)) g_ReleaseConsole->Output("SetupD3DTexture failed - %08x\n", uint32_t(result));
    }
    if (record->texture) record->flags |= PoolFlag();
    TakeLevelZeroAsSurface(record);
}

void DeviceTexture_Ensure(GR_DeviceTexture* record) {
    if (record && !record->texture) SetupD3DTexture(record);
}

GR_DeviceTexture* GR_D3D_PrefetchTexture(GR_DeviceTexture* record) {
    if (g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
    return record;
}

// Both upload functions call this before the pixels change, so that an outdated summary is not
// returned; the next query builds a new one.
static void DropOpacityCells(GR_DeviceTexture* record) {
    if (record->opacityCells) MEM_FREE(record->opacityCells);
    record->opacityCells = nullptr;
}

// The summary is built on the first request and kept in the record. Null means there is none to
// use, and the next call tries again.
const uint8_t* DeviceTexture_OpacityCells(GR_DeviceTexture* record) {
    if (!record || record->opacityCells) return record ? record->opacityCells : nullptr;
    if (record->pixelsOnFirstWrite || record->format != TEXTURE_FORMAT_ARGB || record->width <= 0 ||
        record->height <= 0)
        return nullptr;
    std::vector<uint8_t> cells;
    if (record->pixels && !record->surface) {
        gpu::SummariseOpacity(record->pixels, uint32_t(record->width), uint32_t(record->height),
                              uint32_t(record->width) * 4, OPACITY_CELL, cells);
    } else {
        // A page decoded straight into the device texture: the device looks.
        DeviceTexture_Ensure(record);
        // The cells are laid out over the record's own size, so a level of another size, such as
        // one made with a global scale, is refused.
        gpu::SurfaceDesc level;
        if (!record->texture || gpu::Failed(record->texture->GetLevelDesc(0, &level)) ||
            level.width != uint32_t(record->width) || level.height != uint32_t(record->height) ||
            !record->texture->SummariseLevelOpacity(OPACITY_CELL, cells))
            return nullptr;
    }
    if (cells.empty()) return nullptr;
    record->opacityCells = static_cast<uint8_t*>(MEM_ALLOC(cells.size()));
    std::memcpy(record->opacityCells, cells.data(), cells.size());
    return record->opacityCells;
}

// Writes the part that fits into the memory copy, then sends the copy to the device. After a false
// result the memory copy may still have changed, for example when there is no device texture.
bool DeviceTexture_Upload(GR_DeviceTexture* record, int32_t level, int32_t width, int32_t height,
                          const void* pixels) {
    if (!record || !pixels || width <= 0 || height <= 0) return false;
    DropOpacityCells(record);
    if (record->pixelsOnFirstWrite) AllocatePixelCopy(record);
    if (record->pixels) {
        const auto* in = static_cast<const uint8_t*>(pixels);
        if (record->format == TEXTURE_FORMAT_ARGB4444) {
            size_t bytes = size_t(std::min(width, record->width)) * std::min(height, record->height) * 2;
            std::memcpy(record->pixels, in, bytes);
        } else {
            // Each side steps by its own row length: 100x50 pixels going into a 128 wide record
            // advance 400 bytes a row in the source and 512 in the copy.
            int32_t columns = std::min(width, record->width), rows = std::min(height, record->height);
            for (int32_t y = 0; y < rows; ++y)
                std::memcpy(record->pixels + size_t(y) * record->width * 4, in + size_t(y) * width * 4,
                            size_t(columns) * 4);
        }
    }
    // Comes after the memory copy is filled, since SetupD3DTexture may take its pixels from there.
    if (g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
    if (!record->texture || !record->pixels || level < 0 || uint32_t(level) >= record->texture->LevelCount())
        return false;
    return WriteLevel(record, uint32_t(level), record->pixels,
                      record->width * BytesPerPixel(record->format));
}

// The source is addressed with the same x and y as the record, so it must point at the top left
// pixel of the whole image, not of the rectangle.
bool DeviceTexture_UploadRect(GR_DeviceTexture* record, int32_t x, int32_t y, int32_t width, int32_t height,
                              const void* source, int32_t sourcePitch) {
    if (!record || !source || record->format != TEXTURE_FORMAT_ARGB) return false;
    x = std::max(x, 0), y = std::max(y, 0);
    // Cuts at the right and bottom edges: x = 100 and a width of 50 in a 128 wide record leave 28.
    // A rectangle starting past an edge ends up with no size and is refused.
    width = std::min(width, record->width - x), height = std::min(height, record->height - y);
    if (width <= 0 || height <= 0) return false;
    DropOpacityCells(record);
    if (record->pixelsOnFirstWrite) AllocatePixelCopy(record);
    const auto* in = static_cast<const uint8_t*>(source);
    auto copyRows = [&](uint8_t* out, size_t pitch) {
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(out + size_t(row) * pitch, in + size_t(y + row) * sourcePitch + size_t(x) * 4,
                        size_t(width) * 4);
    };
    if (record->pixels) copyRows(record->pixels + (size_t(y) * record->width + x) * 4, size_t(record->width) * 4);
    if (g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
    if (!record->texture) return false;
    if (g_TexturePool == gpu::Pool::Default || !record->pixels) {
        // A default-pool texture takes its level whole, from the pixel copy.
        return record->pixels && WriteLevel(record, 0, record->pixels, record->width * 4);
    }
    // Right and bottom are exclusive. The locked bits begin at the rectangle's corner, so the
    // output side needs no offset.
    gpu::Rect rect{x, y, x + width, y + height};
    gpu::LockedRect locked;
    if (gpu::Failed(record->texture->LockRect(0, &locked, &rect, 0))) return false;
    copyRows(static_cast<uint8_t*>(locked.bits), size_t(locked.pitch));
    record->texture->UnlockRect(0);
    return true;
}

void DeviceTexture_Resolve(GR_DeviceTexture* record) {
    if (!record || !g_pD3DDevice || !record->texture) return;
    record->flags &= ~DEVICE_TEXTURE_NEEDS_RESOLVE;
    gpu::Surface* level0 = nullptr;
    if (gpu::Failed(record->texture->GetSurfaceLevel(0, &level0))) return;
    if (record->surface && record->surface != level0)
        g_pD3DDevice->StretchRect(record->surface, nullptr, level0, nullptr, gpu::TextureFilter::Linear);
    level0->Release();
}

void GR_D3D_SetTexture(int stage, const GR_DeviceTexture* bound) {
    if (stage < 0 || stage >= 9 || !g_pD3DDevice) return;
    // Binding keeps the record's bookkeeping (made on demand, resolved).
    auto* record = const_cast<GR_DeviceTexture*>(bound);
    if (!record) {
        // Unbinding leaves s_lastBound alone, so binding the same texture again afterwards is not
        // counted as a switch.
        g_pD3DDevice->SetTexture(stage, nullptr);
        return;
    }
    if (g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
    // Drawing held in a multisampled surface must reach the texture before it is sampled, or the
    // latest drawing would be absent.
    if (record->flags & DEVICE_TEXTURE_NEEDS_RESOLVE) DeviceTexture_Resolve(record);
    g_pD3DDevice->SetTexture(stage, record->texture);
    // One value covers all stages: binding A to stage 0 and B to stage 1, twice over, counts three
    // or four switches, while binding A twice in a row counts at most one.
    if (record->texture != s_lastBound) {
        ++g_TextureSwitches;
        s_lastBound = record->texture;
    }
}

void GR_D3D_SetTextureStageOps(bool textured) {
    if (!g_pD3DDevice) return;
    using gpu::TextureStageState;
    // With a texture the result is texture times diffuse, for colour and alpha alike. Without one
    // the diffuse value passes through, and the second argument plays no part.
    uint32_t op = uint32_t(textured ? gpu::TextureOp::Modulate : gpu::TextureOp::SelectArg1);
    uint32_t first = uint32_t(textured ? gpu::TextureArg::Texture : gpu::TextureArg::Diffuse);
    g_pD3DDevice->SetTextureStageState(0, TextureStageState::ColorOp, op);
    g_pD3DDevice->SetTextureStageState(0, TextureStageState::ColorArg1, first);
    g_pD3DDevice->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(gpu::TextureArg::Diffuse));
    g_pD3DDevice->SetTextureStageState(0, TextureStageState::AlphaOp, op);
    g_pD3DDevice->SetTextureStageState(0, TextureStageState::AlphaArg1, first);
    g_pD3DDevice->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(gpu::TextureArg::Diffuse));
}

void GR_D3D_FlushTexture(GR_DeviceTexture* record) {
    // Only on-demand textures are dropped, because DeviceTexture_Ensure can make them again from
    // the source data or the pixel copy. A render target with neither comes back without its old
    // contents.
    if (!record || !g_CreateTexturesOnDemand) return;
    Forget(record);
    ReleaseDeviceObjects(record);
}

void GR_D3D_FreeTexture(GR_DeviceTexture* record) {
    if (!record) return;
    // A surface still in use as a target is left whole: an error is shown, and the record stays
    // valid and in the list.
    if (GR_D3D_TargetStackHolds(record)) {
        ShowRuntimeError("Cannot free this surface - call surface_reset_target before calling surface_free\n", false);
        return;
    }
    Forget(record);
    ReleaseDeviceObjects(record);
    // Only data handed over to the record is freed: the game image, the
    // built-in images and a caller's bytes stay.
    if (record->ownsSource && record->sourceData && !InsideGameImage(record->sourceData) &&
        !GR_IsBuiltinImageData(record->sourceData))
        MEM_FREE(record->sourceData);
    if (record->pixelBlock) MEM_FREE(record->pixelBlock);
    DropOpacityCells(record);
    Unlink(record);
    MEM_FREE(record);
}

// The device has no preload or residency priority to set.
void DeviceTexture_Preload(GR_DeviceTexture*) {}
void DeviceTexture_SetPriority(GR_DeviceTexture*, uint32_t) {}

// The newest record comes first and next leads to older ones; null when there are none.
GR_DeviceTexture* GR_D3D_TextureList() { return s_list; }
