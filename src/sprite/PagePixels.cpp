/*
 * Rebuilds an image frame with its trimmed borders from a texture page: the stored rectangle is
 * read back, then copied into a transparent bitmap of the full frame size. Target and bounding
 * sizes are divided by the ratio, so all the work happens at page resolution.
 */
#include "sprite/PagePixels.h"

#include <algorithm>
#include <cstring>

#include "base/MemoryManager.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/GR_DeviceTextures.h"

CBitmap32 PageEntry_ReadFrame(const TexturePageEntry& entry, int32_t* ratio) {
    *ratio = 1;
    if (entry.sourceWidth <= 0 || entry.sourceHeight <= 0) return CBitmap32();
    GR_DeviceTexture* page = GR_Texture_Get(entry.textureId);
    auto* pixels = reinterpret_cast<uint32_t*>(
        page ? GR_D3D_GetTexturePixels(page, entry.sourceX, entry.sourceY, entry.sourceWidth, entry.sourceHeight)
             : nullptr);
    if (!pixels) return CBitmap32();
    // A ratio below 1 counts as 1 rather than dividing by it.
    *ratio = std::max(1, entry.targetWidth / entry.sourceWidth);
    // A source 50 wide with a target 100 wide gives ratio 2, so a 128 wide frame becomes 64.
    int32_t w = std::max(1, entry.boundingWidth / *ratio), h = std::max(1, entry.boundingHeight / *ratio);
    CBitmap32 made = CBitmap32::Solid(w, h, 0);
    std::fill_n(made.Pixels(), size_t(w) * h, 0u);
    int32_t left = entry.targetX / *ratio, top = entry.targetY / *ratio;
    // Clipped on the right, so a row never spills into the next one.
    int32_t columns = std::min<int32_t>(entry.sourceWidth, w - left);
    for (int32_t row = 0; row < entry.sourceHeight && top + row < h && columns > 0; ++row) {
        if (top + row < 0 || left < 0) continue;
        std::memcpy(made.Pixels() + size_t(top + row) * w + left, pixels + size_t(row) * entry.sourceWidth,
                    size_t(columns) * 4);
    }
    // The buffer read back belongs to this function.
    MEM_FREE(pixels);
    return made;
}
