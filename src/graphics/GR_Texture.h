// Device textures and their pixel transfers (32-bit pixels, rows packed).
#pragma once
#include <cstdint>

struct GR_DeviceTexture;

// The device texture of a texture id; null when invalid or freed.
GR_DeviceTexture* GR_Texture_Get(int textureId);
// A new allocator block (released with MemFree) of width x height pixels.
uint8_t* GR_D3D_GetSurfacePixels(GR_DeviceTexture* texture, int x, int y, int width, int height);
void GR_D3D_SetSurfacePixels(const uint8_t* pixels, GR_DeviceTexture* texture, int x, int y, int width,
                             int height);
