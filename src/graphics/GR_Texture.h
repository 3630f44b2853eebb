// Pixel transfers of device textures (32-bit pixels, rows packed), with the
// texture table and the device texture layer they work on.
#pragma once
#include <cstdint>

#include "graphics/Graphics_Texture.h"
#include "graphics/TexturesM.h"

// A new allocator block (released with MemFree) of width x height pixels.
uint8_t* GR_D3D_GetSurfacePixels(GR_DeviceTexture* texture, int x, int y, int width, int height);
void GR_D3D_SetSurfacePixels(const uint8_t* pixels, GR_DeviceTexture* texture, int x, int y, int width,
                             int height);
