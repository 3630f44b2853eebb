// Buffer operations on surface pixels.
#include <cstring>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_ReadBack.h"

namespace {

// True when `rows` rows of `rowBytes` bytes, the first at `offset` and each
// next one `stride` bytes further, lie inside the buffer.
bool SurfaceRangeFits(int64_t bufferSize, int64_t offset, int64_t rows, int64_t rowBytes, int64_t stride) {
    if (offset < 0 || rows <= 0 || rowBytes <= 0) return false;
    // Even when a negative stride makes rows overlap or run backwards, the packed size of all rows
    // must fit behind the offset.
    if (offset + rows * rowBytes > bufferSize) return false;
    // No gap is needed after the last row: 2 rows of 16 bytes with stride 24 from offset 0 end at
    // 24 + 16 = 40, so 40 bytes are enough.
    int64_t lastRow = offset + (rows - 1) * stride;
    return lastRow >= 0 && lastRow + rowBytes <= bufferSize;
}

}  // namespace

void IBuffer::GetSurface(int surfaceId, int mode, int offset, int rowGap) {
    if (!GR_Surface_Exists(surfaceId)) return;
    int64_t width = GR_Surface_GetWidth(surfaceId), height = GR_Surface_GetHeight(surfaceId);
    int64_t rowBytes = width * 4, stride = rowBytes + rowGap;
    // Checked before the read back, so a range that does not fit leaves the buffer untouched and
    // no pixel block to free.
    if (!SurfaceRangeFits(size, offset, height, rowBytes, stride)) return;
    GR_DeviceTexture* texture = GR_Texture_Get(GR_Surface_GetTexture(surfaceId));
    uint8_t* pixels = GR_D3D_GetSurfacePixels(texture, 0, 0, (int)width, (int)height);
    if (!pixels) return;
    for (int64_t row = 0; row < height; ++row)
        memcpy(data + offset + row * stride, pixels + row * rowBytes, (size_t)rowBytes);
    // The read back hands over a block of tightly packed rows, which this method has to release.
    MEM_FREE(pixels);
}

void IBuffer::SetSurface(int surfaceId, int offset, int rowGap) {
    if (!GR_Surface_Exists(surfaceId)) return;
    int64_t width = GR_Surface_GetWidth(surfaceId), height = GR_Surface_GetHeight(surfaceId);
    int64_t rowBytes = width * 4;
    if (!SurfaceRangeFits(size, offset, height, rowBytes, rowBytes)) return;
    GR_DeviceTexture* texture = GR_Texture_Get(GR_Surface_GetTexture(surfaceId));
    if (!texture) return;
    GR_D3D_SetSurfacePixels(data + offset, texture, 0, 0, (int)width, (int)height);
}
