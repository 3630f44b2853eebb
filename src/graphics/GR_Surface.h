// Surfaces: render targets addressed by surface id.
#pragma once
#include <cstdint>

// The surface id of the application surface; APPLICATION_SURFACE_NONE while
// it has none.
constexpr int32_t APPLICATION_SURFACE_NONE = int32_t(0xFEEEDEAD);
extern int32_t g_ApplicationSurface;
// The application surface's own size record (-1 while there is none, 1 x 1
// while it is re-created) and the resize a script asked for.
struct ApplicationSurfaceRecord {
    int32_t width = -1, height = -1;
    int32_t pendingWidth = 0, pendingHeight = 0;
    bool pendingResize = false;
};
extern ApplicationSurfaceRecord g_ApplicationSurfaceSize;

struct SurfaceEntry {
    int32_t id = -1;
    int32_t texture = -1;  // -1 while it has none
    int32_t width = 0, height = 0;
};

// A new surface (id < 0) or the surface of that id made again; the surface
// id, -1 when id names no surface.
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id);
bool GR_Surface_Exists(int surfaceId);
SurfaceEntry* GR_Surface_Find(int32_t surfaceId);
// Width and height in pixels; -1 when there is no such surface.
int GR_Surface_GetWidth(int surfaceId);
int GR_Surface_GetHeight(int surfaceId);
// The texture id of the surface's render target; -1 when there is none.
int GR_Surface_GetTexture(int surfaceId);
// The application surface stays unless forced.
void GR_Surface_Free(int32_t surfaceId, bool force);
// Makes the surface's texture again at the new size under the same id.
bool GR_Surface_Resize(int32_t surfaceId, int32_t width, int32_t height);
// Redirects drawing into the surface (stage 0 saves viewport, view and
// targets on the surface stack); ResetTarget restores the level below.
bool GR_Surface_SetTarget(int32_t stage, int32_t surfaceId);
bool GR_Surface_ResetTarget();
// Levels on the surface stack (0: balanced).
int32_t GR_Surface_StackDepth();
// Draws the surface's texture stretched over (x, y, width, height).
bool GR_Surface_DrawStretched(int32_t surfaceId, float x, float y, float width, float height, uint32_t colour,
                              float alpha);
// Frees every surface (they are made again on their next use).
void GR_Surface_FreeAll();
