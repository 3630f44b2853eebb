/*
 * Keeps a map from surface ids to render-target textures and switches drawing between them.
 * Setting a surface on stage 0 saves the current viewport, view and stage ids in s_run.stack and
 * pushes the device's targets beside it; resetting pops both and puts the saved state back, so the
 * two stacks have to move in step. Freeing a surface that a saved level still needs removes its id
 * at once but parks its texture among the orphans, which later resets clear out. The drawing
 * functions turn an id into its texture id and hand over to the texture drawing.
 */
#include "graphics/GR_Surface.h"

#include "base/Error.h"
#include "base/Hash.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"

ApplicationSurface g_ApplicationSurface;
bool (*g_SurfacePopView)() = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.01745329238474369f;
// At 14 words a level, the word limit of 497 lets a 36th level in (35 in use are 490 words) and
// refuses a 37th (36 in use are 504), so the array holds exactly as many levels as StackFull
// admits.
constexpr int kStackLevels = 36;
constexpr int kWordsPerLevel = int(sizeof(SurfaceStackLevel) / 4);

// The surfaces the running game made, the next id and the targets it set.
struct SurfaceRun {
    Hash<SurfaceEntry>* map = nullptr;
    int32_t nextId = 0;
    int32_t stageSurfaces[TARGET_STAGES] = {-1, -1, -1, -1};
    SurfaceStackLevel stack[kStackLevels] = {};
    int stackDepth = 0;
    // Textures of freed surfaces that a pushed level still restores as a
    // target: each goes once nothing can draw to it any more.
    std::vector<int32_t> orphanTextures;
};
SurfaceRun s_run;

// Made on first use; GR_Surface_Find looks at s_run.map itself, so a mere lookup does not create
// the map.
Hash<SurfaceEntry>& Map() {
    if (!s_run.map) s_run.map = new Hash<SurfaceEntry>(128);
    return *s_run.map;
}

bool StackFull() { return s_run.stackDepth * kWordsPerLevel >= SURFACE_STACK_WORD_LIMIT || s_run.stackDepth >= kStackLevels; }

GR_DeviceTexture* RecordOf(const SurfaceEntry* entry) { return entry ? GR_Texture_Get(entry->texture) : nullptr; }

// The record must not be null: a stage on the back buffer or without a target is null too and
// would match.
bool IsTargetNow(const GR_DeviceTexture* record) {
    for (int stage = 0; stage < TARGET_STAGES; ++stage)
        if (GR_D3D_CurrentTarget(stage) == record) return true;
    return false;
}

// Frees the orphaned textures that are neither saved on the target stack nor
// a current target.
void ReleaseOrphanTextures() {
    std::vector<int32_t>& orphans = s_run.orphanTextures;
    // Walking from the end keeps the indexes still to come valid when an entry is erased.
    for (size_t i = orphans.size(); i-- > 0;) {
        GR_DeviceTexture* record = GR_Texture_Get(orphans[i]);
        // Popping a level takes its record off the stack but makes it the current target, so both
        // places are checked; with the first alone, a texture could be freed while it is being
        // drawn to.
        if (record && (GR_D3D_TargetStackHolds(record) || IsTargetNow(record))) continue;
        if (record) GR_Texture_Free(orphans[i]);
        orphans.erase(orphans.begin() + (long)i);
    }
}

// The 2D view of a surface or of a restored level.
void ApplyView(float x, float y, float width, float height, float angle) {
    GR_SetView(x, y, width, height, angle);
}

// A negative id asks for a new entry; any other id has to exist already and only gets a new
// texture and size. The old texture is not freed here, so the caller releases it first, as
// GR_Surface_Resize does.
int32_t CreateWith(int32_t width, int32_t height, int32_t id, bool special, int32_t kind) {
    SurfaceEntry* entry;
    if (id < 0) {
        while (Map().Find(s_run.nextId)) ++s_run.nextId;
        // Ids count up from 0, passing over those already in the map; the texture stays -1 until
        // the render target is made below.
        entry = new SurfaceEntry{s_run.nextId++, -1, 0, 0};
        Map().Insert(entry->id, entry);
    } else {
        entry = Map().Find(id);
        if (!entry) return -1;
    }
    entry->texture = GR_Texture_CreateRenderTarget(width, height, true, special, kind);
    entry->width = width;
    entry->height = height;
    // Ids given out here count from 0, so this does not match while the application surface id is
    // APPLICATION_SURFACE_NONE, which is negative.
    if (entry->id == g_ApplicationSurface.id) {
        g_ApplicationSurface.width = width;
        g_ApplicationSurface.height = height;
    }
    return entry->id;
}

SurfaceStackLevel CurrentLevel() {
    const GR_Transform2DState& t = g_Transform2D;
    // The initialisers follow the field order of SurfaceStackLevel, so a field moved there has to
    // move here too.
    SurfaceStackLevel level{t.viewportX, t.viewportY, t.viewportWidth, t.viewportHeight,
                            t.viewX,     t.viewY,     t.viewWidth,     t.viewHeight,
                            t.viewAngle, t.orthoProjection ? 1 : 0,   {}};
    for (int stage = 0; stage < TARGET_STAGES; ++stage) level.stageSurfaces[stage] = s_run.stageSurfaces[stage];
    return level;
}

}  // namespace

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id) {
    return CreateWith(width, height, id, false, 0);
}

int32_t GR_Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t kind) {
    return CreateWith(width, height, id, true, kind);
}

SurfaceEntry* GR_Surface_Find(int32_t id) { return s_run.map ? s_run.map->Find(id) : nullptr; }

bool GR_Surface_Exists(int32_t id) { return GR_Surface_Find(id) != nullptr; }

std::vector<int32_t> GR_Surface_Ids() {
    std::vector<int32_t> ids;
    HashIterator<SurfaceEntry> it;
    Map().GetIterator(&it);
    for (SurfaceEntry* entry = it.current ? it.current->value : nullptr; entry; entry = it.Next())
        ids.push_back(entry->id);
    return ids;
}

int32_t GR_Surface_GetWidth(int32_t id) {
    // The application surface answers from g_ApplicationSurface, which says 1 during a resize
    // while its entry says 0.
    if (id == g_ApplicationSurface.id && GR_Surface_Exists(id)) return g_ApplicationSurface.width;
    SurfaceEntry* entry = GR_Surface_Find(id);
    return entry ? entry->width : -1;
}

int32_t GR_Surface_GetHeight(int32_t id) {
    if (id == g_ApplicationSurface.id && GR_Surface_Exists(id)) return g_ApplicationSurface.height;
    SurfaceEntry* entry = GR_Surface_Find(id);
    return entry ? entry->height : -1;
}

int32_t GR_Surface_GetTexture(int32_t id) {
    SurfaceEntry* entry = GR_Surface_Find(id);
    return entry ? entry->texture : -1;
}

SurfaceEntry* GR_Surface_ReleaseTexture(int32_t id) {
    SurfaceEntry* entry = GR_Surface_Find(id);
    if (!entry) return nullptr;
    for (int32_t stage : s_run.stageSurfaces)
        if (stage == id) {
            // The reset rewrites s_run.stageSurfaces, the array this loop is walking, so the loop
            // ends right after it.
            GR_Surface_ResetTarget();
            break;
        }
    // The entry still carries the freed texture id afterwards: GR_Surface_Resize overwrites it,
    // and GR_Surface_Free deletes the entry.
    GR_Texture_Free(entry->texture);
    return entry;
}

void GR_Surface_Free(int32_t id, bool force) {
    if (id == g_ApplicationSurface.id && !force) return;
    SurfaceEntry* entry = GR_Surface_Find(id);
    if (!entry) return;
    // Drawing still waiting in the batch may use this surface, so it is sent out before the
    // texture goes.
    GraphicsFlush();
    // The reset pops one level before the stack is checked. A surface set once is then neither
    // saved nor current, but with A, B, A nested, freeing A pops back to B while the level below
    // still holds A, so its texture becomes an orphan. The next reset makes A current and keeps
    // it; the one after that frees it.
    if (s_run.stageSurfaces[0] == id) GR_Surface_ResetTarget();
    // A surface still saved as a target on the stack would lose its device
    // texture while the stack can still restore it: it stays whole.
    GR_DeviceTexture* record = RecordOf(entry);
    if (record && GR_D3D_TargetStackHolds(record)) {
        // The game is told, and the surface is gone for it all the same; its
        // texture stays whole until the resets no longer restore it.
        GR_D3D_FreeTexture(record);  // reports the refusal and frees nothing
        s_run.orphanTextures.push_back(entry->texture);
    } else {
        GR_Surface_ReleaseTexture(id);
    }
    Map().Delete(id, HASH_DELETE_VALUE);
    if (id == g_ApplicationSurface.id) {
        g_ApplicationSurface.id = APPLICATION_SURFACE_NONE;
        g_ApplicationSurface.width = g_ApplicationSurface.height = -1;
    }
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
    GraphicsFlush();
    SurfaceEntry* entry = GR_Surface_ReleaseTexture(id);
    if (!entry) return false;
    // The entry shows no texture and no size until GR_Surface_Create fills it in again under the
    // same id, so a lookup in between does not return the freed texture id.
    entry->texture = -1;
    entry->width = entry->height = 0;
    if (id == g_ApplicationSurface.id) g_ApplicationSurface.width = g_ApplicationSurface.height = 1;
    return GR_Surface_Create(width, height, id) == id;
}

bool GR_Surface_SetTarget(int32_t stage, int32_t id) {
    if (stage < 0 || stage >= TARGET_STAGES || !g_pD3DDevice) return false;
    // The batch holds drawing meant for the old target, so it goes out before anything changes.
    GraphicsFlush();
    SurfaceEntry* entry = GR_Surface_Find(id);
    GR_DeviceTexture* record = RecordOf(entry);
    if (!record || (stage == 0 && StackFull())) return false;
    if (stage > 0) {
        s_run.stageSurfaces[stage] = id;
        return GR_D3D_SetRenderTarget(stage, record);
    }
    // Saved before the viewport, view and stage ids change, since CurrentLevel reads the live
    // values.
    s_run.stack[s_run.stackDepth++] = CurrentLevel();
    // The device stack has 8 levels against 36 here, so with surfaces alone on it a ninth nested
    // set is the one that fails.
    if (!GR_D3D_PushTargets()) {
        ShowError("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                  false);
        return false;
    }
    if (!GR_D3D_SetRenderTarget(0, record)) return false;
    // Viewport and view both cover the whole surface, so one unit is one pixel: a 256 x 128
    // surface gets 0, 0, 256, 128 for both, without rotation.
    GR_SetViewport(0, 0, entry->width, entry->height);
    ApplyView(0, 0, float(entry->width), float(entry->height), 0);
    s_run.stageSurfaces[0] = id;
    GR_InvalidateVisibleArea();
    return true;
}

bool GR_Surface_ResetTarget() {
    if (!g_pD3DDevice) return false;
    GraphicsFlush();
    if (!GR_D3D_PopTargets()) return false;
    // Without a saved level there is no viewport or view to put back, so only the stage 0 id is
    // cleared.
    if (s_run.stackDepth == 0) {
        s_run.stageSurfaces[0] = -1;
        return false;
    }
    const SurfaceStackLevel& level = s_run.stack[--s_run.stackDepth];
    for (int stage = 0; stage < TARGET_STAGES; ++stage) s_run.stageSurfaces[stage] = level.stageSurfaces[stage];
    // Runs after the device's pop, so a texture this reset made current again is kept and one it
    // has just left can go.
    ReleaseOrphanTextures();
    // Restored ahead of the hook below, so the projection flag comes back even when the hook
    // supplies the view.
    g_Transform2D.orthoProjection = level.scriptProjection != 0;
    // During the GUI passes the GUI view comes back instead.
    if (g_SurfacePopView && g_SurfacePopView()) {
        GR_InvalidateVisibleArea();
        return true;
    }
    GR_SetViewport(level.viewportX, level.viewportY, level.viewportWidth, level.viewportHeight);
    ApplyView(level.viewX, level.viewY, level.viewWidth, level.viewHeight, level.viewAngle);
    GR_InvalidateVisibleArea();
    return true;
}

// Drops the saved levels without restoring a viewport or view; orphans that are still a target
// stay listed.
void GR_Surface_UnwindStack() {
    s_run.stackDepth = 0;
    for (int32_t& stage : s_run.stageSurfaces) stage = -1;
    ReleaseOrphanTextures();
}

void GR_Surface_FreeAll() {
    // Nothing may stay a target while its texture goes.
    GR_D3D_PopAllTargets();
    GR_Surface_UnwindStack();
    // What is left are orphans still held as a target; forgetting the record first keeps the
    // target stack from pointing at a freed texture.
    for (int32_t texture : s_run.orphanTextures) {
        GR_D3D_ForgetTarget(GR_Texture_Get(texture));
        GR_Texture_Free(texture);
    }
    s_run.orphanTextures.clear();
    if (s_run.map) {
        HashIterator<SurfaceEntry> it;
        s_run.map->GetIterator(&it);
        // The textures go first, because clearing the map deletes the entries that name them.
        for (SurfaceEntry* entry = it.current ? it.current->value : nullptr; entry; entry = it.Next())
            GR_Texture_Free(entry->texture);
        s_run.map->Clear(HASH_DELETE_VALUE);
    }
    g_ApplicationSurface.id = APPLICATION_SURFACE_NONE;
}

void GR_Surface_ResetForRun() {
    GR_Surface_FreeAll();
    // GR_Surface_FreeAll walks the map, so the map is deleted only after it; the fresh SurfaceRun
    // sets the pointer to null and Map() makes a new one when needed.
    delete s_run.map;
    s_run = SurfaceRun{};
    g_ApplicationSurface = ApplicationSurface{};
}

int32_t GR_Surface_StageSurface(int32_t stage) {
    return stage >= 0 && stage < TARGET_STAGES ? s_run.stageSurfaces[stage] : -1;
}

int32_t GR_Surface_StackDepth() { return s_run.stackDepth; }

void GR_Surface_Draw(int32_t id, float x, float y) {
    if (SurfaceEntry* entry = GR_Surface_Find(id)) GR_Texture_Draw(entry->texture, x, y);
}

void GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha) {
    // Angles arrive in degrees and go on in radians: 90 becomes about 1.571.
    if (SurfaceEntry* entry = GR_Surface_Find(id))
        GR_Texture_DrawExt(entry->texture, 0, 0, x, y, xscale, yscale, angle * kDegreesToRadians, colour, alpha);
}

bool GR_Surface_CopyOntoBackBuffer(int32_t id) {
    GR_DeviceTexture* record = RecordOf(GR_Surface_Find(id));
    // A null record on stage 0 means that drawing goes to the back buffer, the only case in which
    // the copy is made.
    if (!record || !record->surface || !g_pD3DDevice || GR_D3D_CurrentTarget(0)) return false;
    GraphicsFlush();
    gpu::Surface* back = nullptr;
    if (gpu::Failed(g_pD3DDevice->GetBackBuffer(0, &back))) return false;
    const gpu::SurfaceDesc from = record->surface->Desc(), to = back->Desc();
    // The copy is meant to neither scale nor convert, so size and format both have to match.
    const bool sameSize = from.width == to.width && from.height == to.height && from.format == to.format;
    const bool copied = sameSize && !gpu::Failed(g_pD3DDevice->StretchRect(record->surface, nullptr, back, nullptr,
                                                                            gpu::TextureFilter::Point));
    // GetBackBuffer handed out a reference, which is given back whether or not the copy worked.
    back->Release();
    return copied;
}

void GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                              float alpha) {
    SurfaceEntry* entry = GR_Surface_Find(id);
    if (!entry || width <= 0 || height <= 0) return;
    // The scale is the wanted size over the surface size: 200 wide from a surface of 100 gives 2.
    // Sizes below 1, such as the 0 of a surface being resized, are turned away before the
    // division.
    int32_t surfaceWidth = GR_Surface_GetWidth(id), surfaceHeight = GR_Surface_GetHeight(id);
    if (surfaceWidth < 1 || surfaceHeight < 1) return;
    GR_Texture_DrawExt(entry->texture, 0, 0, x, y, width / float(surfaceWidth), height / float(surfaceHeight), 0,
                       colour, alpha);
}

bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha) {
    SurfaceEntry* entry = GR_Surface_Find(id);
    if (!entry) {
        // Unlike the other drawing functions here, this one reports a missing surface as a runtime
        // error instead of silently drawing nothing.
        ShowRuntimeError("Trying to use non-existing surface.", false);
        return false;
    }
    return GR_Texture_DrawPart(entry->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
    // Only the angle changes on the way, from degrees to radians; the part, the scales and the
    // four colours pass through as given.
    if (SurfaceEntry* entry = GR_Surface_Find(id))
        GR_Texture_DrawGeneral(entry->texture, left, top, width, height, x, y, xscale, yscale,
                               angle * kDegreesToRadians, c1, c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                          float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                          float alpha) {
    if (SurfaceEntry* entry = GR_Surface_Find(id))
        GR_Texture_DrawTiled(entry->texture, 0, 0, x, y, xscale, yscale, tileX, tileY, areaLeft, areaTop, areaWidth,
                             areaHeight, colour, alpha);
}
