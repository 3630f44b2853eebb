// Surfaces: render targets addressed by surface id.
#pragma once
#include <cstdint>

// The surface id of the application surface; -1 while it has none.
extern int32_t g_ApplicationSurface;

bool GR_Surface_Exists(int surfaceId);
// Width and height in pixels; -1 when there is no such surface.
int GR_Surface_GetWidth(int surfaceId);
int GR_Surface_GetHeight(int surfaceId);
// The texture id of the surface's render target; -1 when there is none.
int GR_Surface_GetTexture(int surfaceId);
// Frees every surface (they are made again on their next use).
void GR_Surface_FreeAll();
