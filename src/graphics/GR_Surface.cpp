// Until the graphics device exists there are no surfaces.
#include "graphics/GR_Surface.h"

int32_t g_ApplicationSurface = -1;

bool GR_Surface_Exists(int) { return false; }
int GR_Surface_GetWidth(int) { return -1; }
int GR_Surface_GetHeight(int) { return -1; }
int GR_Surface_GetTexture(int) { return -1; }
void GR_Surface_FreeAll() {}
