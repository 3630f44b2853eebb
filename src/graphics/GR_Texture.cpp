// Read-back of surfaces is not made yet: no pixels come back.
#include "graphics/GR_Texture.h"

uint8_t* GR_D3D_GetSurfacePixels(GR_DeviceTexture*, int, int, int, int) { return nullptr; }
void GR_D3D_SetSurfacePixels(const uint8_t*, GR_DeviceTexture*, int, int, int, int) {}
