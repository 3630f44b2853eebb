// Until the graphics device exists there are no textures to read or write.
#include "graphics/GR_Texture.h"

GR_DeviceTexture* GR_Texture_Get(int) { return nullptr; }
uint8_t* GR_D3D_GetSurfacePixels(GR_DeviceTexture*, int, int, int, int) { return nullptr; }
void GR_D3D_SetSurfacePixels(const uint8_t*, GR_DeviceTexture*, int, int, int, int) {}
