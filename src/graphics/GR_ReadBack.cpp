#include "graphics/GR_ReadBack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Bitmap32.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/Transform2D.h"
#include "graphics/TBitmap.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/image/PngEncoder.h"
#include "io/LoadSave.h"

namespace {

// A lockable 32-bit render target the device copies into for reading.
gpu::Surface* MakeReadTarget(int width, int height) {
    gpu::Surface* target = nullptr;
    if (gpu::Failed(g_pD3DDevice->CreateRenderTarget(uint32_t(width), uint32_t(height), gpu::Format::A8R8G8B8, 0,
                                                     true, &target)))
        return nullptr;
    return target;
}

// Copies rows x columns pixels of a locked area into a buffer whose rows
// are bufferWidth pixels long.
void CopyRowsOut(const gpu::LockedRect& locked, uint8_t* buffer, int bufferWidth, int columns, int rows) {
    for (int row = 0; row < rows; ++row)
        std::memcpy(buffer + size_t(row) * bufferWidth * 4,
                    static_cast<const uint8_t*>(locked.bits) + size_t(row) * locked.pitch, size_t(columns) * 4);
}

// Stretch-copies (x, y, width, height) of a surface into the top-left
// corner of a new read target of targetWidth x targetHeight and locks it;
// null (nothing held) on failure.
gpu::Surface* ReadThroughTarget(gpu::Surface* source, int x, int y, int width, int height, int targetWidth,
                                int targetHeight, gpu::LockedRect* locked) {
    gpu::Surface* target = MakeReadTarget(targetWidth, targetHeight);
    if (!target) return nullptr;
    gpu::Rect from{x, y, x + width, y + height}, to{0, 0, width, height};
    if (gpu::Failed(g_pD3DDevice->StretchRect(source, &from, target, &to, gpu::TextureFilter::Linear)) ||
        gpu::Failed(target->LockRect(locked, nullptr, gpu::kLockReadOnly))) {
        target->Release();
        return nullptr;
    }
    return target;
}

int RoundUpTo8(int value) { return (value + 7) & ~7; }

// A whole 32-bit render target is read by the device straight into the
// buffer, with no copy in between.
bool ReadWholeTarget(GR_DeviceTexture* record, int x, int y, int width, int height, uint8_t* pixels) {
    if (x != 0 || y != 0 || width != record->width || height != record->height || !record->surface ||
        record->format != TEXTURE_FORMAT_ARGB)
        return false;
    gpu::Surface* memory = nullptr;
    if (gpu::Failed(g_pD3DDevice->CreateOffscreenPlainSurfaceOver(uint32_t(width), uint32_t(height),
                                                                  gpu::Format::A8R8G8B8, pixels, &memory)))
        return false;
    bool read = !gpu::Failed(g_pD3DDevice->GetRenderTargetData(record->surface, memory));
    memory->Release();
    return read;
}

}  // namespace

uint8_t* GR_D3D_GetBackBufferPixels(int limitWidth, int limitHeight, int x, int y, int* width, int* height) {
    GraphicsFlush();
    if (!g_pD3DDevice || !width || !height) return nullptr;
    x = std::max(x, 0), y = std::max(y, 0);
    int w = *width, h = *height;
    if (int64_t(x) + w > limitWidth) w = limitWidth - x;
    if (int64_t(y) + h > limitHeight) h = limitHeight - y;
    if (w <= 0 || h <= 0) return nullptr;

    gpu::Surface* source = nullptr;
    bool ownReference = false;
    if (GR_Surface_StageSurface(0) < 0) {
        if (gpu::Failed(g_pD3DDevice->GetBackBuffer(0, &source))) return nullptr;
        ownReference = true;
    } else {
        GR_DeviceTexture* record = GR_D3D_CurrentTarget(0);
        if (!record) return nullptr;
        if (g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
        source = record->surface;
        if (!source) return nullptr;
    }
    gpu::SurfaceDesc desc = source->Desc();
    w = std::min(w, int(desc.width) - x);
    h = std::min(h, int(desc.height) - y);
    uint8_t* pixels = nullptr;
    if (w > 0 && h > 0) {
        *width = w;
        *height = h;
        gpu::LockedRect locked;
        if (gpu::Surface* target = ReadThroughTarget(source, x, y, w, h, RoundUpTo8(w), RoundUpTo8(h), &locked)) {
            pixels = static_cast<uint8_t*>(MEM_ALLOC(size_t(w) * h * 4));
            CopyRowsOut(locked, pixels, w, w, h);
            target->UnlockRect();
            target->Release();
        }
    }
    if (ownReference) source->Release();
    return pixels;
}

uint8_t* GR_D3D_GetSurfacePixels(GR_DeviceTexture* record, int x, int y, int width, int height) {
    GraphicsFlush();
    if (!record || !g_pD3DDevice) return nullptr;
    x = std::max(x, 0), y = std::max(y, 0);
    const size_t bytes = size_t(Bitmap32_ByteSize(width, height));
    if (bytes == 0) return nullptr;
    if (g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
    int columns = int64_t(x) + width > record->width ? record->width - x : width;
    int rows = int64_t(y) + height > record->height ? record->height - y : height;
    if (columns <= 0 || rows <= 0 || !record->texture) return nullptr;

    // Only a rectangle reaching past the texture has pixels left to zero.
    auto* pixels = static_cast<uint8_t*>(columns < width || rows < height ? MEM_ALLOC_CLEAR(bytes) : MEM_ALLOC(bytes));
    if (!pixels) return nullptr;
    gpu::LockedRect locked;
    if (record->flags & DEVICE_TEXTURE_MANAGED_POOL) {
        gpu::Rect area{x, y, x + columns, y + rows};
        if (gpu::Failed(record->texture->LockRect(0, &locked, &area, gpu::kLockReadOnly))) {
            MEM_FREE(pixels);
            return nullptr;
        }
        CopyRowsOut(locked, pixels, width, columns, rows);
        record->texture->UnlockRect(0);
        return pixels;
    }
    if (ReadWholeTarget(record, x, y, width, height, pixels)) return pixels;
    // A render target is read through a copy; only what lies inside the
    // surface is taken, so the rest reads as zero here too.
    gpu::Surface* target = record->surface
                               ? ReadThroughTarget(record->surface, x, y, columns, rows, width, height, &locked)
                               : nullptr;
    if (!target) {
        MEM_FREE(pixels);
        return nullptr;
    }
    CopyRowsOut(locked, pixels, width, columns, rows);
    target->UnlockRect();
    target->Release();
    return pixels;
}

uint8_t* GR_D3D_GetTexturePixels(GR_DeviceTexture* record, int x, int y, int width, int height) {
    return GR_D3D_GetSurfacePixels(record, x, y, width, height);
}

void GR_D3D_SetSurfacePixels(const uint8_t* pixels, GR_DeviceTexture* record, int x, int y, int width,
                             int height) {
    GraphicsFlush();
    if (!pixels || !record || !g_pD3DDevice) return;
    x = std::max(x, 0), y = std::max(y, 0);
    if (width <= 0 || height <= 0) return;
    if (g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
    int columns = int64_t(x) + width > record->width ? record->width - x : width;
    int rows = int64_t(y) + height > record->height ? record->height - y : height;
    if (columns <= 0 || rows <= 0 || !record->texture) return;
    auto copyIn = [&](const gpu::LockedRect& locked) {
        for (int row = 0; row < rows; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(row) * locked.pitch,
                        pixels + size_t(row) * width * 4, size_t(columns) * 4);
    };
    gpu::LockedRect locked;
    if (record->flags & DEVICE_TEXTURE_MANAGED_POOL) {
        gpu::Rect area{x, y, x + columns, y + rows};
        if (gpu::Failed(record->texture->LockRect(0, &locked, &area, 0))) return;
        copyIn(locked);
        record->texture->UnlockRect(0);
        return;
    }
    gpu::Surface* staging = record->surface ? MakeReadTarget(columns, rows) : nullptr;
    if (!staging) return;
    if (!gpu::Failed(staging->LockRect(&locked, nullptr, 0))) {
        copyIn(locked);
        staging->UnlockRect();
        gpu::Rect to{x, y, x + columns, y + rows};
        g_pD3DDevice->StretchRect(staging, nullptr, record->surface, &to, gpu::TextureFilter::Linear);
        record->flags |= DEVICE_TEXTURE_NEEDS_RESOLVE;
    }
    staging->Release();
}

namespace {

// A copy whose source and destination are one surface reads and writes one
// texture in one blit, and overlapping rectangles smear; it goes through a
// temporary, so the result is what copying the source rectangle first gives.
void CopyWithinSurface(gpu::Surface* surface, const gpu::Rect& from, const gpu::Rect& to) {
    const int width = from.right - from.left, height = from.bottom - from.top;
    gpu::Surface* temporary = MakeReadTarget(width, height);
    if (!temporary) return;
    gpu::Rect whole{0, 0, width, height};
    if (!gpu::Failed(g_pD3DDevice->StretchRect(surface, &from, temporary, &whole, gpu::TextureFilter::Linear)))
        g_pD3DDevice->StretchRect(temporary, &whole, surface, &to, gpu::TextureFilter::Linear);
    temporary->Release();
}

}  // namespace

void GR_D3D_CopySurfaceRect(GR_DeviceTexture* destination, int x, int y, GR_DeviceTexture* source, int sourceX,
                            int sourceY, int width, int height) {
    if (!destination || !source || !g_pD3DDevice) return;
    if (g_CreateTexturesOnDemand) {
        DeviceTexture_Ensure(destination);
        DeviceTexture_Ensure(source);
    }
    GraphicsFlush();
    // Each edge that sticks out of either surface moves both rectangles in.
    // In 64 bits: scripts may give any int; what is left fits an int again.
    auto clip = [](int& to, int& from, int& size, int toSize, int fromSize) {
        int64_t t = to, f = from, n = size;
        if (f < 0) t -= f, n += f, f = 0;
        if (t < 0) f -= t, n += t, t = 0;
        n = std::min({n, toSize - t, fromSize - f});
        to = int(std::max<int64_t>(std::min<int64_t>(t, toSize), 0));
        from = int(std::max<int64_t>(std::min<int64_t>(f, fromSize), 0));
        size = int(std::max<int64_t>(n, 0));
    };
    clip(x, sourceX, width, destination->width, source->width);
    clip(y, sourceY, height, destination->height, source->height);
    if (width < 1 || height < 1 || !source->surface || !destination->surface) return;
    gpu::Rect from{sourceX, sourceY, sourceX + width, sourceY + height}, to{x, y, x + width, y + height};
    if (source->surface == destination->surface) {
        CopyWithinSurface(destination->surface, from, to);
    } else {
        g_pD3DDevice->StretchRect(source->surface, &from, destination->surface, &to, gpu::TextureFilter::Linear);
    }
    destination->flags |= DEVICE_TEXTURE_NEEDS_RESOLVE;
}

namespace {

// A new 32-bit bitmap holding width x height pixels whose rows lie width x 4
// bytes apart.
TBitmap* BitmapOfPixels(const uint8_t* pixels, int width, int height) {
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    uint8_t* row0 = nullptr;
    int32_t stride = 0;
    bitmap->Lock(0, &row0, &stride);
    for (int row = 0; row < height; ++row)
        std::memcpy(row0 + ptrdiff_t(stride) * row, pixels + size_t(row) * width * 4, size_t(width) * 4);
    bitmap->Unlock();
    return bitmap;
}

// A rectangle reaching outside the surface: zeros, with the part inside
// copied in. Positions are taken in 64 bits: scripts may give any int.
uint8_t* GrabClipped(GR_DeviceTexture* record, int x, int y, int width, int height, uint64_t bytes) {
    auto* pixels = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size_t(bytes)));
    if (!pixels) return nullptr;
    const int64_t fromX = std::max<int64_t>(x, 0), fromY = std::max<int64_t>(y, 0);
    const int64_t toX = fromX - x, toY = fromY - y;
    const int64_t w = std::min<int64_t>(int64_t(x) + width, record->width) - fromX;
    const int64_t h = std::min<int64_t>(int64_t(y) + height, record->height) - fromY;
    if (w <= 0 || h <= 0) return pixels;
    if (uint8_t* part = GR_D3D_GetSurfacePixels(record, int(fromX), int(fromY), int(w), int(h))) {
        for (int64_t row = 0; row < h; ++row)
            std::memcpy(pixels + (size_t(toY + row) * width + size_t(toX)) * 4, part + size_t(row) * w * 4,
                        size_t(w) * 4);
        MEM_FREE(part);
    }
    return pixels;
}

}  // namespace

TBitmap* GR_Surface_GrabBitmap(int32_t surfaceId, int x, int y, int width, int height) {
    if (!g_pD3DDevice) return nullptr;
    GraphicsFlush();
    GR_DeviceTexture* record = GR_Texture_Get(GR_Surface_GetTexture(surfaceId));
    if (!record || width <= 0 || height <= 0) return nullptr;
    const uint64_t bytes = Bitmap32_ByteSize(width, height);
    if (bytes == 0) {
        g_ReleaseConsole->Output("Trying to grab %d x %d pixels from a surface: too large to make\n", width, height);
        return nullptr;
    }
    uint8_t* pixels;
    if (x < 0 || y < 0 || int64_t(x) + width > record->width || int64_t(y) + height > record->height) {
        g_ReleaseConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n",
                                 x, y, width, height);
        pixels = GrabClipped(record, x, y, width, height, bytes);
    } else {
        pixels = GR_D3D_GetSurfacePixels(record, x, y, width, height);
    }
    if (!pixels) return nullptr;
    TBitmap* bitmap = BitmapOfPixels(pixels, width, height);
    MEM_FREE(pixels);
    return bitmap;
}

TBitmap* GR_GrabScreenBitmap(int x, int y, int width, int height) {
    const int areaWidth = g_Transform2D.visibleRight - g_Transform2D.visibleLeft;
    const int areaHeight = g_Transform2D.visibleBottom - g_Transform2D.visibleTop;
    x = std::max(x, 0), y = std::max(y, 0);
    if (int64_t(x) + width > areaWidth) width = areaWidth - x;
    if (int64_t(y) + height > areaHeight) height = areaHeight - y;
    if (width <= 0 || height <= 0 || Bitmap32_ByteSize(width, height) == 0) return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    int readWidth = width, readHeight = height;
    uint8_t* pixels = GR_D3D_GetBackBufferPixels(areaWidth, areaHeight, x, y, &readWidth, &readHeight);
    if (pixels) {
        uint8_t* row0 = nullptr;
        int32_t stride = 0;
        bitmap->Lock(0, &row0, &stride);
        // The read may come back smaller than asked; the rest stays as made.
        for (int row = 0; row < std::min(readHeight, height); ++row)
            std::memcpy(row0 + ptrdiff_t(stride) * row, pixels + size_t(row) * readWidth * 4,
                        size_t(std::min(readWidth, width)) * 4);
        bitmap->Unlock();
        MEM_FREE(pixels);
    }
    return bitmap;
}

void Image_SwapRedBlue(uint8_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    for (size_t i = 0, count = size_t(width) * height; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

void Image_SetOpaque(uint8_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    for (size_t i = 0, count = size_t(width) * height; i < count; ++i) pixels[i * 4 + 3] = 0xFF;
}

bool write_png_file(const char* fileName, const uint8_t* pixels, int width, int height) {
    if (!fileName || !pixels || width <= 0 || height <= 0) return false;
    std::vector<const uint8_t*> rows(static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) rows[size_t(row)] = pixels + size_t(row) * width * 4;
    // The file is made whole in memory and written only once encoding
    // succeeded: a failed encoding leaves no truncated file behind.
    std::vector<uint8_t> file;
    auto append = [](void* context, const uint8_t* bytes, size_t size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), bytes, bytes + size);
        return true;
    };
    gpu::PngWriteStage stage = gpu::EncodePng(rows.data(), uint32_t(width), uint32_t(height), append, &file);
    const char* failure = nullptr;
    switch (stage) {
        case gpu::PngWriteStage::Done: break;
        case gpu::PngWriteStage::CreateWrite: failure = "[write_png_file] png_create_write_struct failed\n"; break;
        case gpu::PngWriteStage::CreateInfo: failure = "[write_png_file] png_create_info_struct failed\n"; break;
        case gpu::PngWriteStage::InitIo: failure = "[write_png_file] Error during init_io\n"; break;
        case gpu::PngWriteStage::Header: failure = "[write_png_file] Error during writing header\n"; break;
        case gpu::PngWriteStage::Bytes: failure = "[write_png_file] Error during writing bytes"; break;
        case gpu::PngWriteStage::End: failure = "[write_png_file] Error during end of write"; break;
    }
    if (failure) {
        g_ReleaseConsole->Output("%s", failure);
        return false;
    }
    return LoadSave_WriteSaveFile(fileName, file.data(), int(file.size()));
}

bool Image_SavePixelsPng(const char* fileName, const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
    std::memcpy(bytes.data(), pixels, bytes.size());
    Image_SwapRedBlue(bytes.data(), width, height);
    return write_png_file(fileName, bytes.data(), width, height);
}
