// Surfaces: render-target textures by surface id, the application surface's
// size record, and the stack of redirects into them.
#include "graphics/GR_Surface.h"

#include <unordered_map>

#include "base/RunFlags.h"
#include "graphics/Device.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "room/Room_Draw.h"

int32_t g_ApplicationSurface = APPLICATION_SURFACE_NONE;
ApplicationSurfaceRecord g_ApplicationSurfaceSize;

namespace {

constexpr int kStackLevels = 36;

struct SurfaceStackLevel {
    int32_t viewportX, viewportY, viewportWidth, viewportHeight;
    float viewX, viewY, viewWidth, viewHeight, viewAngle;
    int32_t stageSurfaces[TARGET_STAGES];
};

std::unordered_map<int32_t, SurfaceEntry> s_surfaces;
int32_t s_nextId = 0;
int32_t s_stageSurfaces[TARGET_STAGES] = {-1, -1, -1, -1};
SurfaceStackLevel s_stack[kStackLevels];
int32_t s_stackDepth = 0;

int32_t NextFreeId() {
    while (s_surfaces.count(s_nextId)) ++s_nextId;
    return s_nextId++;
}

// Releases the texture; a surface that is a current target is reset first.
void ReleaseTexture(SurfaceEntry& entry) {
    for (int32_t stage : s_stageSurfaces)
        if (stage == entry.id) {
            GR_Surface_ResetTarget();
            break;
        }
    if (entry.texture >= 0) GR_Texture_Free(entry.texture);
    entry.texture = -1;
}

void ApplyViewport(int32_t x, int32_t y, int32_t width, int32_t height) { GR_SetViewport(x, y, width, height); }

}  // namespace

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id) {
    SurfaceEntry* entry;
    if (id < 0) {
        id = NextFreeId();
        entry = &s_surfaces[id];
        entry->id = id;
    } else {
        entry = GR_Surface_Find(id);
        if (!entry) return -1;
    }
    entry->texture = GR_Texture_CreateRenderTarget(width, height, true, false, 4);
    entry->width = width;
    entry->height = height;
    if (id == g_ApplicationSurface) {
        g_ApplicationSurfaceSize.width = width;
        g_ApplicationSurfaceSize.height = height;
    }
    return id;
}

bool GR_Surface_Exists(int surfaceId) { return s_surfaces.count(surfaceId) != 0; }

SurfaceEntry* GR_Surface_Find(int32_t surfaceId) {
    auto it = s_surfaces.find(surfaceId);
    return it == s_surfaces.end() ? nullptr : &it->second;
}

int GR_Surface_GetWidth(int surfaceId) {
    if (surfaceId == g_ApplicationSurface && GR_Surface_Exists(surfaceId)) return g_ApplicationSurfaceSize.width;
    const SurfaceEntry* entry = GR_Surface_Find(surfaceId);
    return entry ? entry->width : -1;
}

int GR_Surface_GetHeight(int surfaceId) {
    if (surfaceId == g_ApplicationSurface && GR_Surface_Exists(surfaceId)) return g_ApplicationSurfaceSize.height;
    const SurfaceEntry* entry = GR_Surface_Find(surfaceId);
    return entry ? entry->height : -1;
}

int GR_Surface_GetTexture(int surfaceId) {
    const SurfaceEntry* entry = GR_Surface_Find(surfaceId);
    return entry ? entry->texture : -1;
}

void GR_Surface_Free(int32_t surfaceId, bool force) {
    if (surfaceId == g_ApplicationSurface && !force) return;
    SurfaceEntry* entry = GR_Surface_Find(surfaceId);
    if (!entry) return;
    GraphicsFlush();
    ReleaseTexture(*entry);
    s_surfaces.erase(surfaceId);
}

bool GR_Surface_Resize(int32_t surfaceId, int32_t width, int32_t height) {
    GraphicsFlush();
    SurfaceEntry* entry = GR_Surface_Find(surfaceId);
    if (!entry) return false;
    ReleaseTexture(*entry);
    entry->width = entry->height = 0;
    if (surfaceId == g_ApplicationSurface) g_ApplicationSurfaceSize.width = g_ApplicationSurfaceSize.height = 1;
    return GR_Surface_Create(width, height, surfaceId) >= 0;
}

bool GR_Surface_SetTarget(int32_t stage, int32_t surfaceId) {
    if (stage < 0 || stage >= TARGET_STAGES || !g_pD3DDevice) return false;
    GraphicsFlush();
    const SurfaceEntry* entry = GR_Surface_Find(surfaceId);
    GR_DeviceTexture* record = entry ? GR_Texture_Get(entry->texture) : nullptr;
    if (!record) return false;
    if (stage > 0) {
        s_stageSurfaces[stage] = surfaceId;
        return GR_D3D_SetRenderTarget(stage, record);
    }
    if (s_stackDepth >= kStackLevels) return false;
    const GR_Transform2DState& t = g_Transform2D;
    SurfaceStackLevel& level = s_stack[s_stackDepth++];
    level = SurfaceStackLevel{t.viewportX, t.viewportY, t.viewportWidth, t.viewportHeight, t.viewX, t.viewY,
                              t.viewWidth, t.viewHeight, t.viewAngle, {}};
    for (int i = 0; i < TARGET_STAGES; ++i) level.stageSurfaces[i] = s_stageSurfaces[i];
    if (!GR_D3D_PushTargets()) return false;
    if (!GR_D3D_SetRenderTarget(0, record)) return false;
    ApplyViewport(0, 0, entry->width, entry->height);
    GR_SetView(0, 0, float(entry->width), float(entry->height), 0);
    s_stageSurfaces[0] = surfaceId;
    GR_InvalidateVisibleArea();
    return true;
}

bool GR_Surface_ResetTarget() {
    if (!g_pD3DDevice) return false;
    GraphicsFlush();
    if (!GR_D3D_PopTargets()) return false;
    if (s_stackDepth == 0) {
        s_stageSurfaces[0] = -1;
        return false;
    }
    const SurfaceStackLevel& level = s_stack[--s_stackDepth];
    for (int i = 0; i < TARGET_STAGES; ++i) s_stageSurfaces[i] = level.stageSurfaces[i];
    if (g_GuiPassActive) {
        BeginGUIView();
    } else {
        ApplyViewport(level.viewportX, level.viewportY, level.viewportWidth, level.viewportHeight);
        GR_SetView(level.viewX, level.viewY, level.viewWidth, level.viewHeight, level.viewAngle);
    }
    GR_InvalidateVisibleArea();
    return true;
}

int32_t GR_Surface_StackDepth() { return s_stackDepth; }

bool GR_Surface_DrawStretched(int32_t surfaceId, float x, float y, float width, float height, uint32_t colour,
                              float alpha) {
    if (!GR_Surface_Exists(surfaceId)) return false;
    const float sw = float(GR_Surface_GetWidth(surfaceId)), sh = float(GR_Surface_GetHeight(surfaceId));
    if (width <= 0 || height <= 0 || sw < 1 || sh < 1) return true;
    return GR_Texture_DrawExt(GR_Surface_GetTexture(surfaceId), 0, 0, x, y, width / sw, height / sh, 0, colour,
                              alpha);
}

void GR_Surface_FreeAll() {
    for (auto& [id, entry] : s_surfaces) ReleaseTexture(entry);
    s_surfaces.clear();
    s_stackDepth = 0;
    for (int32_t& stage : s_stageSurfaces) stage = -1;
    g_ApplicationSurface = APPLICATION_SURFACE_NONE;
}
