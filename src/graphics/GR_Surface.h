// Surfaces: render-target textures addressed by surface id, which scripts
// draw into (surface_set_target .. surface_reset_target, nesting through a
// stack of saved viewports, views and stage targets) and then draw, save,
// copy or read back like images. One of them is the application surface the
// room is drawn into each frame.
#pragma once
#include <cstdint>
#include <vector>

// The application surface id while there is none.
constexpr int32_t APPLICATION_SURFACE_NONE = int32_t(0xFEEEDEADu);

struct ApplicationSurface {
    int32_t id = APPLICATION_SURFACE_NONE;
    int32_t width = -1, height = -1;  // 1 x 1 while it is being re-created
    // Set by surface_resize on the application surface; the room drawing
    // applies them.
    int32_t pendingWidth = -1, pendingHeight = -1;
    bool pendingResize = false;
};
extern ApplicationSurface g_ApplicationSurface;
// Popping the last surface target asks it first: when it sets a view of its
// own (room drawing's GUI view during the GUI passes) it gives true and the
// room's view is not set again.
extern bool (*g_SurfacePopView)();

struct SurfaceEntry {
    int32_t id;
    int32_t texture;  // texture id of its render target; -1 during a resize
    int32_t width, height;
};

// The saved state of one surface_set_target: 14 words.
struct SurfaceStackLevel {
    int32_t viewportX, viewportY, viewportWidth, viewportHeight;
    float viewX, viewY, viewWidth, viewHeight, viewAngle;
    int32_t scriptProjection;
    int32_t stageSurfaces[4];
};
static_assert(sizeof(SurfaceStackLevel) == 14 * 4);
// Sets are refused once this many words of the stack are in use.
constexpr int SURFACE_STACK_WORD_LIMIT = 497;

// A new surface (id < 0) or the existing surface id made again; the id, or
// -1 when there is no surface of that id.
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id);
// The same with a special render-target kind (1, 2).
int32_t GR_Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t kind);
bool GR_Surface_Exists(int32_t id);
// The ids of every surface, in the surface map's walk order.
std::vector<int32_t> GR_Surface_Ids();
SurfaceEntry* GR_Surface_Find(int32_t id);
// Width and height in pixels; -1 when there is no such surface.
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
// The texture id of the surface's render target; -1 when there is none.
int32_t GR_Surface_GetTexture(int32_t id);
// Frees the surface's texture (resetting the target first when it is one);
// the entry stays.
SurfaceEntry* GR_Surface_ReleaseTexture(int32_t id);
// The application surface goes only when forced.
void GR_Surface_Free(int32_t id, bool force);
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
// Stage 0 nests through the surface stack; stages 1 to 3 are set directly.
bool GR_Surface_SetTarget(int32_t stage, int32_t id);
bool GR_Surface_ResetTarget();
// Frees every surface (display reset, shut-down): scripts make theirs again.
void GR_Surface_FreeAll();
// The run's end: frees every surface and starts the ids and targets afresh,
// so the next game's first surface is 0 again.
void GR_Surface_ResetForRun();
// Empties the surface stack; the frame end calls it after unwinding the
// device's targets.
void GR_Surface_UnwindStack();
// The surface a stage draws to; -1 for the back buffer or none.
int32_t GR_Surface_StageSurface(int32_t stage);
int32_t GR_Surface_StackDepth();

// Drawing; an unknown id draws nothing.
void GR_Surface_Draw(int32_t id, float x, float y);
void GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha);
// Copies the whole surface onto the back buffer, which must be the current
// target and of the surface's size; false (nothing copied) otherwise.
bool GR_Surface_CopyOntoBackBuffer(int32_t id);
void GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                              float alpha);
bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
void GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                          float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                          float alpha);
