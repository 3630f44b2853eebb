// Device textures and their pixel transfers (32-bit pixels, rows packed).
#pragma once
#include <cstdint>

namespace gpu {
class Texture;
}

// The device side of one texture.
struct GR_DeviceTexture {
    gpu::Texture* texture = nullptr;
};

// The device texture of a texture id; null when invalid or freed.
GR_DeviceTexture* GR_Texture_Get(int textureId);
// A new allocator block (released with MemFree) of width x height pixels.
uint8_t* GR_D3D_GetSurfacePixels(GR_DeviceTexture* texture, int x, int y, int width, int height);
void GR_D3D_SetSurfacePixels(const uint8_t* pixels, GR_DeviceTexture* texture, int x, int y, int width,
                             int height);
// Binds a texture (none: null) to a sampler stage.
void GR_D3D_SetTexture(int stage, const GR_DeviceTexture* texture);
// Stage 0 modulates texture by vertex colour when textured, else passes the
// vertex colour on.
void GR_D3D_SetTextureStageOps(bool textured);
