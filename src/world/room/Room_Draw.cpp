/*
 * Draws one frame of the current room onto the back buffer. DrawRoom leads: it readies the
 * application surface, runs the pre-draw pass, draws the enabled views or the whole room through
 * DrawTheRoom, runs the post-draw pass, puts the surface on the back buffer and ends with the GUI
 * passes and the cursor. The steps share state that each must leave as the next expects it: the
 * visible area, the 3D flag, the port scales, the render target stack and CurrentInstance. A room
 * with layers hands its content to DrawRoomLayers, while one without merges instances, tiles and
 * particles by depth here. Larger depths lie further back, so walks start at the tail of the
 * instance list.
 */
#include "world/room/Room_Draw.h"

#include <algorithm>
#include <cmath>

#include "base/Error.h"
#include "base/RunFlags.h"
#include "base/RValue.h"
#include "base/Profiler.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_Surface.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/Shader_Main.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/room/Layer_Draw.h"
#include "world/room/Layer_Main.h"
#include "graphics/Camera.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Particle_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "window/GameWindow.h"
#include "window/Input.h"
#include "window/Window_View.h"

AppSurfaceSwitches g_AppSurfaceSwitches;
GuiSettings g_GuiSettings;
// Target pixels per unit of port. UpdateRoomViews derives them while views are enabled, and
// DrawRoom holds them at 1 during the pre-draw and post-draw passes.
float g_PortScaleX = 1.0f, g_PortScaleY = 1.0f;

namespace {

// Draw event subtypes.
constexpr int32_t DRAW_NORMAL = 0, DRAW_GUI = 64, DRAW_BEGIN = 72, DRAW_END = 73, DRAW_GUI_BEGIN = 74,
                  DRAW_GUI_END = 75, DRAW_PRE = 76, DRAW_POST = 77;
constexpr uint32_t CLEAR_TARGET = 1, CLEAR_DEPTH = 2, CLEAR_STENCIL = 4;
constexpr uint32_t OPTION_KEEP_ASPECT = 0x10;
// A greatest particle depth that is not above PARTICLES_END counts as no system left to draw in
// the merge.
constexpr float NO_PARTICLES = -1e9f, PARTICLES_END = -1e8f;
// Backgrounds lie behind the clamped items, foregrounds in front of ordinary depths, and the Draw
// End pass in front of those.
constexpr float BACKGROUND_DEPTH = 12000.0f, FOREGROUND_DEPTH = -12000.0f, DRAW_END_DEPTH = -13000.0f;
constexpr float DEEPEST_ITEM_DEPTH = 11000.0f;
// A view's followed object at or above this number is an instance id; below it, an object index.
constexpr int32_t FIRST_INSTANCE_ID = 100000;

// Visible area of the GUI passes in GUI units. UpdateGUITransform computes it, so BeginGUIView has
// to run before a pass reads it.
RoomRect s_guiArea;
// The GUI passes run: a popped surface target brings the GUI view back.
bool s_inGuiPasses = false;

int32_t BackWidth() { return g_DeviceState.backBufferWidth; }
int32_t BackHeight() { return g_DeviceState.backBufferHeight; }
RoomRect BackBufferArea() { return RoomRect{0, 0, BackWidth(), BackHeight()}; }

uint32_t WindowColour() { return Window_GetColour(); }
bool KeepAspect() { return (g_DeviceOptions.optionFlags & OPTION_KEEP_ASPECT) != 0; }

// The four edges change together and the invalidation follows them, so set the area through here
// rather than by writing the fields.
void SetVisibleArea(const RoomRect& r) {
    g_Transform2D.visibleLeft = r.left;
    g_Transform2D.visibleTop = r.top;
    g_Transform2D.visibleRight = r.right;
    g_Transform2D.visibleBottom = r.bottom;
    GR_InvalidateVisibleArea();
}

// The visible area the view just set gives.
RoomRect CurrentVisibleArea() {
    const GR_Transform2DState& t = g_Transform2D;
    return RoomRect{t.visibleLeft, t.visibleTop, t.visibleRight, t.visibleBottom};
}

// One unit of the view is one pixel of the back buffer, with the origin at its top left.
void SetBackBufferView() {
    GR_SetViewport(0, 0, BackWidth(), BackHeight());
    GR_SetView(0, 0, float(BackWidth()), float(BackHeight()), 0);
}

bool HasLayers(const CRoom* room) { return room->layers.count != 0; }

bool Drawable(const CInstance* i) { return !i->destroyed && !i->deactivated && i->visible; }

// An instance without an object has no events, so its default sprite drawing applies.
bool HasEvent(CInstance* i, int32_t type, int32_t subtype) { return i->object && i->object->HasEvent(type, subtype); }

// ---- Draw-event passes ----

// Whether any object has or inherits a handler of the event. Objects are
// few beside their instances: a pass that no object handles (most of the
// draw passes, in most games) then walks no instance.
bool AnyObjectHasEvent(int32_t type, int32_t subtype) {
    for (int32_t index = 0; index < Object_Count(); ++index) {
        ObjectDef* def = Object_Data(index);
        if (def && def->HasEvent(type, subtype)) return true;
    }
    return false;
}

// Visits the instances a draw-event pass reaches, in drawing order.
template <typename Visit>
void WalkDrawOrder(CRoom* room, int32_t type, int32_t subtype, Visit&& visit) {
    if (!AnyObjectHasEvent(type, subtype)) return;
    if (!HasLayers(room)) {
        for (CInstance* i = room->activeInstances.tail; i;) {
            // The neighbour is read before the visit, because the handler may change the links of
            // the instance it runs on.
            CInstance* previous = i->previous;
            if (Drawable(i) && HasEvent(i, type, subtype)) visit(i);
            i = previous;
        }
        return;
    }
    // Deepest layer first; a deactivated instance ends its layer's walk.
    Layer_ForEachDrawnInstance(room, type, subtype, [&](CInstance* i) {
        // Deactivation is not tested here, since the layer walk deals with it.
        if (!i->destroyed && i->visible && HasEvent(i, type, subtype)) visit(i);
    });
}

// ---- Depth-ordered drawing ----

struct TileCursor {
    // Expects tiles from deep to shallow, the order SortTilesByDepth leaves. A count of 0 makes
    // the cursor empty, which is how the merge runs without tiles.
    const RoomTile* tiles;
    int32_t count;
    int32_t at = 0;
    void SkipHidden() {
        while (at < count && !tiles[at].visible) ++at;
    }
    // Can be called repeatedly without moving past a visible tile; the caller steps on by raising
    // the index.
    const RoomTile* Current() {
        SkipHidden();
        return at < count ? &tiles[at] : nullptr;
    }
};

// Current tests the instance anew at each call, so one destroyed or hidden by an earlier draw
// event is passed over when its turn comes.
struct InstanceCursor {
    CInstance* at;
    CInstance* Current() {
        while (at && !Drawable(at)) at = at->previous;
        return at;
    }
    // Needs a preceding Current that gave an instance, as a null position would be dereferenced.
    void Advance() { at = at->previous; }
};

// An item at depth 15000 is drawn at 11000 and so stays in front of the background slots at 12000.
// Shallow depths are not limited.
void SetItemDepth(float depth) { GR_SetDepth(std::min(depth, DEEPEST_ITEM_DEPTH)); }

void DrawSpriteOf(CInstance* i, bool truncateFrame) {
    const CSprite* sprite = Sprite_Data(i->sprite_index);
    if (!sprite) return;
    CurrentInstance = i;
    // An untransformed, opaque, unblended sprite takes the simple path. There truncateFrame
    // matters for negative frames: an image_index of -0.5 truncates to frame 0 but floors to -1.
    // The general path below truncates in either case.
    if (i->image_xscale == 1 && i->image_yscale == 1 && i->image_angle == 0 && i->image_blend == 0xFFFFFF &&
        i->image_alpha == 1) {
        const int32_t frame = TruncToInt32(truncateFrame ? i->image_index : std::floor(i->image_index));
        sprite->SpriteDrawSimple(frame, i->x, i->y);
    } else {
        sprite->SpriteDraw(TruncToInt32(i->image_index), i->x, i->y, i->image_xscale, i->image_yscale, i->image_angle,
                           i->image_blend, i->image_alpha);
    }
    CurrentInstance = nullptr;
}

// Inline, so a walk over the many instances without a sprite makes no call
// and no look-up for them.
inline void DrawInstanceSprite(CInstance* i, bool truncateFrame) {
    if (i->sprite_index >= 0) DrawSpriteOf(i, truncateFrame);
}

void DrawByEvent(CInstance* i) {
    CurrentInstance = i;
    // The instance is both self and other of its own draw event.
    PerformEventOn(i, i, EVENT_DRAW, DRAW_NORMAL);
    CurrentInstance = nullptr;
}

void DrawInstance(CInstance* i, bool truncateFrame) {
    // A draw event replaces the default drawing: such an instance shows its sprite only if the
    // handler draws it.
    if (HasEvent(i, EVENT_DRAW, DRAW_NORMAL)) return DrawByEvent(i);
    DrawInstanceSprite(i, truncateFrame);
}

bool TouchesArea(const RoomTile& t, const RoomRect& r) {
    float x1 = t.x, y1 = t.y, x2 = t.x + float(t.width) * t.xscale, y2 = t.y + float(t.height) * t.yscale;
    // A negative scale puts the far corner first, so the corners are swapped. A tile at x = 100,
    // 32 wide with scale -1, covers 68 to 100. Tiles that only touch the area's edge count as
    // inside.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    return float(r.right) >= x1 && float(r.bottom) >= y1 && x2 >= float(r.left) && y2 >= float(r.top);
}

void DrawTile(const RoomTile& t, const RoomRect& r) {
    // The depth is set before the tests, so it changes even when the tile turns out to be missing
    // or outside the area.
    SetItemDepth(t.depth);
    const CBackground* background = Background_Data(t.background);
    if (!background || !TouchesArea(t, r)) return;
    background->DrawPart(float(t.left), float(t.top), float(t.width), float(t.height), t.x, t.y, t.xscale, t.yscale,
                         uint32_t(t.blend), t.alpha);
}

// Instances, runtime tiles and self-drawing particle systems merged from
// deep to shallow; at equal depth instance, then particles, then tile.
void DrawDepthOrdered(CRoom* room, const RoomRect& r, bool withTiles) {
    InstanceCursor instances{room->activeInstances.tail};
    TileCursor tiles{room->tiles, withTiles ? room->tileCount : 0};
    float p = ParticleSystem_MaxDepth();
    // Without tiles and outside 3D mode the order of drawing alone decides what covers what, and
    // instances and particles keep the depth set before the merge.
    const bool setDepth = withTiles || g_Transform2D.mode3D;
    for (;;) {
        // Both cursors are asked again each round, because the draw event of the last item may
        // have changed which instances are drawable.
        CInstance* i = instances.Current();
        const RoomTile* t = tiles.Current();
        const bool particles = p > PARTICLES_END;
        if (!i && !t && !particles) return;
        // The strict test against instances and the loose one against tiles settle ties. With one
        // of each at depth 0, the instance goes first (0 > 0 fails), then the particles (0 >= 0
        // holds), then the tile.
        if (particles && (!i || p > i->depth) && (!t || p >= t->depth)) {
            if (setDepth) SetItemDepth(p);
            ParticleSystem_DrawAtDepth(p);
            // Continues strictly below the depth just drawn, so systems sharing a depth are
            // handled by one call.
            p = ParticleSystem_MaxDepthBelow(p);
        } else if (i && (!t || t->depth <= i->depth)) {
            if (setDepth) SetItemDepth(i->depth);
            // The cursor leaves the instance before its event runs, so the walk does not depend on
            // the links of an instance the event may have removed.
            instances.Advance();
            DrawInstance(i, false);
        } else {
            ++tiles.at;
            DrawTile(*t, r);
        }
    }
}

// Whether some object has or inherits a draw event, asked again only after
// the handlers change: while none has one, the drawing reads no instance's
// object.
class DrawEventSurvey {
public:
    DrawEventSurvey() { Ask(); }
    bool SomeObjectDraws() {
        // Compared for each instance, since a draw event can change the handlers in the middle of
        // a walk. The walk over the objects is repeated only when the counter differs.
        if (m_changes != Object_HandlerChanges()) Ask();
        return m_some;
    }

private:
    void Ask() {
        m_changes = Object_HandlerChanges();
        m_some = AnyObjectHasEvent(EVENT_DRAW, DRAW_NORMAL);
    }
    uint64_t m_changes = 0;
    bool m_some = false;
};

// The quick route for a room with neither tiles nor particles. It needs no merge, and it truncates
// sprite frames where DrawDepthOrdered floors them.
void DrawInstancesOnly(CRoom* room) {
    DrawEventSurvey survey;
    room->activeInstances.ForEachBackward([&survey](CInstance* i) {
        if (!Drawable(i)) return;
        if (g_Transform2D.mode3D) SetItemDepth(i->depth);
        if (survey.SomeObjectDraws() && HasEvent(i, EVENT_DRAW, DRAW_NORMAL)) return DrawByEvent(i);
        DrawInstanceSprite(i, true);
    });
}

void DrawBackgroundSlots(const CRoom* room, const RoomRect& r, bool foreground) {
    // Slots are drawn in index order, so a higher slot covers a lower one. A slot whose background
    // does not exist is skipped.
    for (const RoomBackground& slot : room->backgrounds) {
        if (!slot.visible || (slot.foreground != 0) != foreground) continue;
        const CBackground* background = Background_Data(slot.index);
        if (!background) continue;
        background->DrawTiled(slot.x, slot.y, slot.xscale, slot.yscale, slot.htiled, slot.vtiled, float(r.left),
                              float(r.top), float(r.right - r.left), float(r.bottom - r.top), uint32_t(slot.blend),
                              slot.alpha);
    }
}

// ---- Views ----

CInstance* FollowTarget(int32_t object) {
    // An id gives that very instance, in whatever state it is. An object index gives the first
    // instance in the object's list that is neither destroyed nor deactivated, or null when there
    // is none.
    if (object >= FIRST_INSTANCE_ID) return Instance_FindById(object);
    const ObjectDef* def = Object_Data(object);
    if (!def) return nullptr;
    for (const ObjectInstanceNode* n = def->instances.first; n; n = n->next)
        if (n->instance && !n->instance->destroyed && !n->instance->deactivated) return n->instance;
    return nullptr;
}

// One axis of following: the new view position for a target at t.
float FollowAxis(float view, float size, int32_t target, int32_t border, int32_t speed, int32_t roomSize) {
    // The view moves just far enough to keep the target a border away from its edge. With view 0,
    // size 640, target 700, border 32 and a room of 1000, the far edge must reach 732, so next is
    // 92; a speed of 4 then cuts the move to 4. A border of at least half the size centres the
    // view on the target instead.
    float next;
    if (2.0f * float(border) >= size) next = float(target) - size * 0.5f;
    else if (view > float(target - border)) next = float(target - border);
    else if (float(target + border) > view + size) next = float(target + border) - size;
    else next = view;
    // The far clamp comes second and wins when the room is smaller than the view: size 640 in a
    // room of 500 gives -140.
    if (next < 0) next = 0;
    if (next + size > float(roomSize)) next = float(roomSize) - size;
    // A negative speed means no limit. The limit comes after the clamps, so a view outside the
    // room returns at this speed instead of jumping.
    if (speed >= 0 && std::fabs(next - view) > float(speed)) next = next > view ? view + float(speed) : view - float(speed);
    return next;
}

// The legacy view record following its object.
void FollowView(const CRoom* room, RoomView& view) {
    // With version-2 data the camera does the following, and the legacy rectangle is left
    // untouched.
    if (g_IsVersion2) {
        if (CCamera* camera = g_CameraManager.GetCamera(view.cameraId)) camera->Update();
        return;
    }
    if (view.object < 0) return;
    CInstance* target = FollowTarget(view.object);
    // FollowTarget does not filter instances found by id, so the state is tested here for both
    // kinds of target.
    if (!target || target->destroyed || target->deactivated) return;
    if (target->bbox_dirty) target->Compute_BoundingBox(true);
    // The target is followed at whole pixels, rounded down also below zero: -0.5 becomes -1.
    const int32_t ix = int32_t(std::floor(target->x)), iy = int32_t(std::floor(target->y));
    view.xview = FollowAxis(view.xview, view.wview, ix, view.hborder, view.hspeed, room->width);
    view.yview = FollowAxis(view.yview, view.hview, iy, view.vborder, view.vspeed, room->height);
}

// What a visible view draws through: its camera for version-2 data (its
// begin script runs first), else the legacy record's rectangle.
void BeginViewProjection(const RoomView& view) {
    if (!g_IsVersion2) {
        GR_SetView(view.xview, view.yview, view.wview, view.hview, view.angle);
        return;
    }
    // The camera stays active while the view is drawn. EndViewProjection ends that, so the two
    // calls belong in pairs.
    g_CameraManager.SetActiveCamera(view.cameraId);
    if (CCamera* camera = g_CameraManager.GetActiveCamera()) {
        camera->RunBeginScript();
        // The begin script may have destroyed it.
        if ((camera = g_CameraManager.GetActiveCamera())) camera->Apply();
    } else {
        // A view whose camera does not exist falls back to the rectangle in its record.
        GR_SetView(view.xview, view.yview, view.wview, view.hview, view.angle);
    }
}

void EndViewProjection(const RoomView&) {
    if (!g_IsVersion2) return;
    // The active camera is looked up again because drawing may have destroyed or replaced it. Its
    // end script runs before it is deactivated.
    if (CCamera* camera = g_CameraManager.GetActiveCamera()) camera->RunEndScript();
    g_CameraManager.SetActiveCamera(-1);
}

// A port coordinate or extent in pixels of the drawing target, truncated.
int32_t ScaledPort(int32_t value, float scale) { return TruncToInt32(double(float(value) * scale)); }

// Draws view v of the room; the port scales are kept for the caller.
void DrawView(CRoom* room, int32_t v) {
    RoomView& view = room->views[v];
    const float savedX = g_PortScaleX, savedY = g_PortScaleY;
    bool intoSurface = false;
    // A view with a live surface of its own fills that whole surface, and its port plays no part.
    // If the surface is gone, the view is drawn in its port as usual.
    if (view.surfaceId != -1 && GR_Surface_Exists(view.surfaceId)) {
        // Drawing batched so far belongs to the present target and has to go out before the target
        // changes.
        GraphicsFlush();
        intoSurface = GR_Surface_SetTarget(0, view.surfaceId);
        GR_SetViewport(0, 0, GR_Surface_GetWidth(view.surfaceId), GR_Surface_GetHeight(view.surfaceId));
    } else {
        const int32_t width = ScaledPort(view.wport, g_PortScaleX), height = ScaledPort(view.hport, g_PortScaleY);
        // A port without area shows nothing of the view: the device would
        // keep the last viewport and draw the whole room there.
        if (width <= 0 || height <= 0) return;
        GR_SetViewport(ScaledPort(view.xport, g_PortScaleX), ScaledPort(view.yport, g_PortScaleY), width, height);
    }
    BeginViewProjection(view);
    // The area is read only after the projection is set, since setting the view is what determines
    // it.
    DrawTheRoom(CurrentVisibleArea());
    // Popped only if the push succeeded; an unmatched pop or push would upset the stack depth that
    // DrawRoom checks.
    if (intoSurface) GR_Surface_ResetTarget();
    // Draw events run inside the view and may alter the scales, while the next view needs the ones
    // UpdateRoomViews computed.
    g_PortScaleX = savedX;
    g_PortScaleY = savedY;
    EndViewProjection(view);
}

int32_t AppSurfaceWidth() {
    return GR_Surface_Exists(g_ApplicationSurface.id) ? GR_Surface_GetWidth(g_ApplicationSurface.id) : BackWidth();
}
int32_t AppSurfaceHeight() {
    return GR_Surface_Exists(g_ApplicationSurface.id) ? GR_Surface_GetHeight(g_ApplicationSurface.id) : BackHeight();
}

// ---- The application surface ----

void PrepareAppSurface() {
    AppSurfaceSwitches& s = g_AppSurfaceSwitches;
    ApplicationSurface& app = g_ApplicationSurface;
    if (s.requested) {
        // The saved size is taken over only in the frame the surface is switched on; later frames
        // keep the current size.
        if (!s.applied) {
            app.width = s.savedWidth;
            app.height = s.savedHeight;
        }
        // Until a size is known the surface takes the back buffer's.
        if (app.width < 1 || app.height < 1) {
            app.width = BackWidth();
            app.height = BackHeight();
        }
        if (app.id < 0 || !GR_Surface_Exists(app.id)) {
            // The size is held aside and written back after the creation, so the record ends with
            // the size asked for.
            const int32_t width = app.width, height = app.height;
            app.id = GR_Surface_Create(width, height, -1);
            app.width = width;
            app.height = height;
        }
        // A resize waits until here so that it falls before anything is drawn into the surface in
        // this frame. One requested while the surface is off stays pending until it is switched
        // on.
        if (app.pendingResize) {
            app.pendingResize = false;
            GR_Surface_Resize(app.id, app.pendingWidth, app.pendingHeight);
            app.width = app.pendingWidth;
            app.height = app.pendingHeight;
        }
    } else {
        if (GR_Surface_Exists(app.id)) GR_Surface_Free(app.id, true);
        app.id = APPLICATION_SURFACE_NONE;
        app.width = BackWidth();
        app.height = BackHeight();
    }
    // Updated last, because the test for a fresh switch-on above needs the value of the previous
    // frame.
    s.applied = s.requested;
}

// Runs after UpdateRoomViews in the frame, so that the published scales are the current ones.
void PublishGeometry() {
    WindowSurfaceGeometry& g = g_WindowSurface;
    g.backBufferWidth = BackWidth();
    g.backBufferHeight = BackHeight();
    g.surfaceWidth = float(AppSurfaceWidth());
    g.surfaceHeight = float(AppSurfaceHeight());
    g.portScaleX = g_PortScaleX;
    g.portScaleY = g_PortScaleY;
    g.surfaceInUse = g_AppSurfaceSwitches.applied;
    g.keepAspect = KeepAspect();
}

// ---- GUI and cursor ----

}  // namespace

void Room_TellViewRect(int32_t slot, const RoomView& view) {
    Window_SetViewRect(slot, ViewRect{true, view.xview, view.yview, view.wview, view.hview, (float)view.xport,
                                      (float)view.yport, (float)view.wport, (float)view.hport, view.angle,
                                      view.surfaceId, view.cameraId});
}

namespace {

void GuiPasses() {
    // Raised just for these passes: RoomDraw_RestoreGuiView does nothing at other times.
    s_inGuiPasses = true;
    BeginGUIView();
    DrawEventPass(s_guiArea, EVENT_DRAW, DRAW_GUI_BEGIN);
    DrawEventPass(s_guiArea, EVENT_DRAW, DRAW_GUI);
    DrawEventPass(s_guiArea, EVENT_DRAW, DRAW_GUI_END);
    s_inGuiPasses = false;
}

void DrawCursor() {
    const CSprite* sprite = Sprite_Data(g_CursorSprite);
    if (!sprite) return;
    float view[16];
    // The projection left by the GUI passes is centred on the origin, so a shift of half the back
    // buffer makes window pixels the units. At 1280 by 720 the shift is -640 and -360.
    Matrix_BuildTranslation(view, -float(BackWidth()) / 2, -float(BackHeight()) / 2, 16000.0f);
    GR_D3D_SetTransform(TRANSFORM_VIEW, view);
    const int32_t mx = g_GameInput.pointerX[0], my = g_GameInput.pointerY[0];
    // Forced orthographic: the cursor is never culled.
    const bool ortho = g_Transform2D.orthoProjection;
    g_Transform2D.orthoProjection = true;
    sprite->SpriteDraw(g_StepCounter, float(mx), float(my), 1, 1, 0, 0xFFFFFF, 1);
    g_Transform2D.orthoProjection = ortho;
}

}  // namespace

void DrawRoomInstance(CInstance* instance) {
    if (instance) DrawInstance(instance, false);
}

void SortTilesByDepth(CRoom* room) {
    RoomTile* tiles = room->tiles;
    const int32_t n = room->tileCount;
    bool ordered = true;
    // One pass finds out whether the tiles are already in order, the usual case once an earlier
    // frame has sorted them.
    for (int32_t i = 1; i < n && ordered; ++i) ordered = !(tiles[i].depth > tiles[i - 1].depth);
    if (ordered) return;
    for (int32_t i = 1; i < n; ++i) {
        RoomTile moving = tiles[i];
        int32_t j = i;
        // The strict comparison keeps tiles of equal depth in their old order: depths 0, 10, 10
        // become 10, 10, 0 with the two tens unswapped.
        for (; j > 0 && tiles[j - 1].depth < moving.depth; --j) tiles[j] = tiles[j - 1];
        tiles[j] = moving;
    }
}

void DrawEventPass(const RoomRect& area, int32_t type, int32_t subtype) {
    CRoom* room = g_pCurrentRoom;
    // The area is set even without a room, so callers can rely on it in either case.
    SetVisibleArea(area);
    if (!room) return;
    WalkDrawOrder(room, type, subtype, [&](CInstance* i) { PerformEventOn(i, i, type, subtype); });
}

bool PreDrawEventPass(const RoomRect& area, int32_t type, int32_t subtype, bool clearFirst) {
    CRoom* room = g_pCurrentRoom;
    SetVisibleArea(area);
    if (!room) return false;
    bool any = false;
    WalkDrawOrder(room, type, subtype, [&](CInstance* i) {
        // The clear comes right before the first event and once at most. When no instance is
        // visited nothing is cleared, and the false result tells the caller that the clear is
        // still owed.
        if (!any && clearFirst) GR_D3D_Clear(WindowColour(), 1.0f, 0, CLEAR_TARGET);
        any = true;
        PerformEventOn(i, i, type, subtype);
    });
    return any;
}

void UpdateRoomViews() {
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    // Without views the port scales are left alone, so they keep the 1 that DrawRoom gave them.
    if (!room->viewsEnabled) {
        for (int32_t v = 0; v < ROOM_SLOT_COUNT; ++v) Window_ClearViewRect(v);
        return;
    }
    // Following finishes for each visible view before the rectangles are published, so the window
    // gets this frame's positions.
    for (RoomView& view : room->views)
        if (view.visible) FollowView(room, view);
    // Bounds of the visible ports, kept in 64 bits so that position plus extent cannot overflow.
    int64_t left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int32_t v = 0; v < ROOM_SLOT_COUNT; ++v) {
        const RoomView& view = room->views[v];
        Window_ClearViewRect(v);
        if (!view.visible) continue;
        Room_TellViewRect(v, view);
        left = std::min<int64_t>(left, view.xport);
        top = std::min<int64_t>(top, view.yport);
        right = std::max<int64_t>(right, int64_t(view.xport) + view.wport);
        bottom = std::max<int64_t>(bottom, int64_t(view.yport) + view.hport);
    }
    // Ports that cover no area scale to nothing, and their views draw
    // nothing; with no view visible the scales stay negative, as callers
    // read them.
    g_PortScaleX = right == left ? 0.0f : float(AppSurfaceWidth()) / float(right - left);
    // The box around the visible ports is stretched over the surface. Two ports 640 wide at 0 and
    // 640 span 1280, so a surface 2560 wide gives a horizontal scale of 2.
    g_PortScaleY = bottom == top ? 0.0f : float(AppSurfaceHeight()) / float(bottom - top);
}

void DrawTheRoom(const RoomRect& area) {
    ProfileScope section(PROFILE_DRAW_THE_ROOM);
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    SetVisibleArea(area);
    uint32_t flags = 0;
    if (g_Transform2D.mode3D || g_IsVersion2) flags |= CLEAR_DEPTH;
    if (room->showColour) flags |= CLEAR_TARGET;
    // Once there is a reason to clear, depth and stencil are cleared too. The colour is cleared
    // only with showColour, and with full alpha. With neither reason, the earlier contents remain.
    if (flags) GR_D3D_Clear(room->colour | 0xFF000000u, 1.0f, 0, flags | CLEAR_DEPTH | CLEAR_STENCIL);
    DrawEventPass(area, EVENT_DRAW, DRAW_BEGIN);
    if (HasLayers(room)) {
        DrawRoomLayers(room, area);
        DrawEventPass(area, EVENT_DRAW, DRAW_END);
        return;
    }
    GR_SetDepth(BACKGROUND_DEPTH);
    DrawBackgroundSlots(room, area, false);
    const bool anyInstance = room->activeInstances.head != nullptr;
    // The cheaper routes need a room without tiles and with at least one instance. A room with
    // tiles, or with no instances, takes the full merge.
    if (room->tileCount == 0 && anyInstance && ParticleSystem_MaxDepth() > NO_PARTICLES) {
        DrawDepthOrdered(room, area, false);
    } else if (room->tileCount == 0 && anyInstance) {
        DrawInstancesOnly(room);
    } else {
        DrawDepthOrdered(room, area, true);
    }
    GR_SetDepth(FOREGROUND_DEPTH);
    DrawBackgroundSlots(room, area, true);
    GR_SetDepth(DRAW_END_DEPTH);
    DrawEventPass(area, EVENT_DRAW, DRAW_END);
}

void AppSurfaceTargetRect(float sw, float sh, float x, float y, float w, float h, bool keepAspect, float out[4]) {
    out[0] = x, out[1] = y, out[2] = w, out[3] = h;
    if (!keepAspect || sw <= 0 || sh <= 0) return;
    const float a = sw / sh;
    // Keeps the surface's proportions and centres it. A 640 by 480 surface in 1920 by 1080 has w /
    // a = 1440, more than 1080, so it becomes 1440 wide at x = 240. In 480 by 640 it becomes 360
    // high at y = 140. Equal proportions leave the rectangle as it is.
    if (h > w / a) {
        const float contentHeight = (sh / sw) * w;
        out[1] = y + (h - contentHeight) / 2;
        out[3] = contentHeight;
    } else if (w / a > h) {
        const float contentWidth = h * a;
        out[0] = x + (w - contentWidth) / 2;
        out[2] = contentWidth;
    }
}

namespace {

bool DeviceStateIs(gpu::RenderState state, uint32_t wanted) {
    uint32_t value = 0;
    // A state that cannot be read counts as different, which leads to the ordinary draw instead of
    // the copy.
    return !gpu::Failed(g_pD3DDevice->GetRenderState(state, &value)) && value == wanted;
}

// On a back buffer 1920 wide a pixel measures 2 / 1920 in clip space, so this tolerance is about a
// hundredth of a pixel.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-5f; }

// The transforms take the back buffer's pixel (x, y) to the pixel (x, y) of
// the viewport, which is the whole back buffer: the device's shift of half
// a pixel and the projection's half-pixel offset cancel.
bool TransformsMapPixelsOneToOne() {
    const gpu::Viewport& viewport = GR_CurrentViewport();
    const float w = float(BackWidth()), h = float(BackHeight());
    if (viewport.x != 0 || viewport.y != 0 || float(viewport.width) != w || float(viewport.height) != h) return false;
    float m[16];
    GR_D3D_GetTransform(TRANSFORM_WORLD_VIEW_PROJECTION, m);
    // The entries that would mix axes, or make the divisor vary, must be zero. Depth scale and
    // depth offset (10 and 14) may have any value, as they do not move a pixel.
    for (int zero : {1, 2, 3, 4, 6, 7, 8, 9, 11})
        if (m[zero] != 0) return false;
    if (m[15] != 1) return false;
    // Half a pixel in clip space, where the whole width measures 2.
    const float shiftX = 1 / w, shiftY = 1 / h;
    // Pixel 0 must land on -1 and pixel w on 1, with y running the other way. At w = 800, m[0] =
    // 0.0025 and m[12] = -1.00125 give exactly -1 and 1 after the shift of 0.00125.
    return Near(m[12] + shiftX, -1) && Near(w * m[0] + m[12] + shiftX, 1) && Near(m[13] - shiftY, 1) &&
           Near(h * m[5] + m[13] - shiftY, -1);
}

// Whether drawing the surface over the whole back buffer with the states
// DrawAppSurfaceOnBackBuffer resets (blending, alpha test, fog, lighting, depth
// and stencil off) would put each texel on its own pixel unchanged: no
// shader, every channel written, nothing clipped, a 1:1 mapping. Then a copy
// gives the same pixels at a fraction of the work.
bool DrawnAsExactCopy(int32_t surface, const float rect[4]) {
    using gpu::RenderState;
    const float w = float(BackWidth()), h = float(BackHeight());
    // The surface must cover the back buffer exactly and have its size; bars or scaling rule out a
    // copy.
    if (rect[0] != 0 || rect[1] != 0 || rect[2] != w || rect[3] != h) return false;
    if (float(GR_Surface_GetWidth(surface)) != w || float(GR_Surface_GetHeight(surface)) != h) return false;
    // A state the scripts asked for and the device has not had yet would go
    // to the device with the surface's draw.
    if (RenderStateManager::AnyDirty() || Shader_Requested() || Shader_Applied() || GR_D3D_CurrentTarget(0))
        return false;
    return DeviceStateIs(RenderState::ScissorTestEnable, 0) &&
           DeviceStateIs(RenderState::FillMode, uint32_t(gpu::FillMode::Solid)) &&
           DeviceStateIs(RenderState::ColorWriteEnable, 0xF) && TransformsMapPixelsOneToOne();
}

// With clearFirst the back buffer still owes its clear to the window
// colour; a copy of the surface over all of it makes that clear unseen.
void DrawAppSurfaceOnBackBuffer(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                                bool clearFirst) {
    GraphicsFlush();
    if (!GR_Texture_Get(GR_Surface_GetTexture(surface))) {
        // With no texture to draw, the owed clear is still carried out, as the caller regards it
        // as done after this call.
        if (clearFirst) GR_D3D_Clear(WindowColour(), 1.0f, 0, CLEAR_TARGET);
        return;
    }
    const float sw = float(GR_Surface_GetWidth(surface)), sh = float(GR_Surface_GetHeight(surface));
    float rect[4];
    AppSurfaceTargetRect(sw, sh, x, y, width, height, keepAspect, rect);
    gpu::Device* device = g_pD3DDevice;
    const bool copies = device && DrawnAsExactCopy(surface, rect);
    // Done before the draw, so bars beside a surface with kept proportions show the window colour.
    if (clearFirst && !copies) GR_D3D_Clear(WindowColour(), 1.0f, 0, CLEAR_TARGET);
    if (device) {
        using gpu::RenderState;
        // These states go straight to the device, past RenderStateManager, which is why everything
        // is marked dirty at the end.
        device->SetRenderState(RenderState::CullMode, uint32_t(gpu::Cull::None));
        for (RenderState off : {RenderState::ZEnable, RenderState::Lighting, RenderState::FogEnable,
                                RenderState::AlphaBlendEnable, RenderState::AlphaTestEnable,
                                RenderState::StencilEnable})
            device->SetRenderState(off, 0);
    }
    // The copy is tried only when it would be exact. If it fails, the stretched draw covers the
    // same full area without blending, so the skipped clear is not missed.
    if (!copies || !GR_Surface_CopyOntoBackBuffer(surface))
        GR_Surface_DrawStretched(surface, rect[0], rect[1], rect[2], rect[3], 0xFFFFFF, 1.0f);
    // The surface's draw has to reach the device while the states set above still hold.
    GraphicsFlush();
    RenderStateManager::MarkAllDirty();
}

}  // namespace

GuiTransform ComputeGUITransform(float w, float h, float rw, float rh, const GuiSettings& s) {
    GuiTransform t{};
    // The maximised form uses the given scales and measures from the whole back buffer. The other
    // form fits the GUI size into the surface's rectangle, rw by rh.
    if (s.maximise) {
        t.offsetX = -std::floor(w / 2);
        t.offsetY = -std::floor(h / 2);
        if (s.maximiseOffsetX != GUI_OFFSET_UNSET) t.offsetX += s.maximiseOffsetX;
        if (s.maximiseOffsetY != GUI_OFFSET_UNSET) t.offsetY += s.maximiseOffsetY;
        t.scaleX = s.maximiseScaleX;
        t.scaleY = s.maximiseScaleY;
    } else {
        // A GUI 320 wide on a rectangle of 1440 gets the scale 4.5. A size of zero or less means
        // no scaling.
        t.scaleX = s.width > 0 ? rw / float(s.width) : 1.0f;
        t.scaleY = s.height > 0 ? rh / float(s.height) : 1.0f;
        t.offsetX = -std::floor(rw / 2);
        t.offsetY = -std::floor(rh / 2);
    }
    float scale[16], move[16];
    Matrix_BuildScaling(scale, t.scaleX, t.scaleY, 1);
    Matrix_BuildTranslation(move, t.offsetX, t.offsetY, 1);
    Matrix_Multiply(t.matrix, scale, move);
    Matrix_BuildScaling(t.inverse, 1 / t.scaleX, 1 / t.scaleY, 1);
    // Maps a window pixel to GUI units, undoing the centred origin as well as the offset. With w =
    // 1920, rw = 1440 and scale 4.5 the offset is -720 and this entry is -240 / 4.5, so pixel 240,
    // the surface's left edge, becomes 0.
    t.inverse[12] = -(w / 2 + t.offsetX) / t.scaleX;
    t.inverse[13] = -(h / 2 + t.offsetY) / t.scaleY;
    t.inverse[14] = -1;
    return t;
}

void UpdateGUITransform() {
    const float w = float(BackWidth()), h = float(BackHeight());
    int32_t x1 = 0, y1 = 0, x2 = BackWidth(), y2 = BackHeight();
    Window_GetAppSurfaceRect(x1, y1, x2, y2);
    const GuiTransform t = ComputeGUITransform(w, h, float(x2 - x1), float(y2 - y1), g_GuiSettings);
    std::copy(std::begin(t.inverse), std::end(t.inverse), g_WindowToGuiMatrix);
    GR_D3D_SetTransform(TRANSFORM_VIEW, t.matrix);
    // The window's edges taken back into GUI units and rounded outwards, so partly visible units
    // count. With w = 1920, offset -720 and scale 4.5, left is -53.3, giving -54, and right is
    // 373.3, giving 374.
    s_guiArea = RoomRect{int32_t(std::floor((-w / 2 - t.offsetX) / t.scaleX)),
                         int32_t(std::floor((-h / 2 - t.offsetY) / t.scaleY)),
                         int32_t(std::ceil((w / 2 - t.offsetX) / t.scaleX)),
                         int32_t(std::ceil((h / 2 - t.offsetY) / t.scaleY))};
    SetVisibleArea(s_guiArea);
}

void BeginGUIView() {
    GR_SetViewport(0, 0, BackWidth(), BackHeight());
    float projection[16], identity[16];
    // The negative height makes y run downwards. The projection is centred on the origin, so the
    // GUI offsets are measured from the middle of the window.
    Matrix_BuildOrtho(projection, float(BackWidth()), -float(BackHeight()), 1.0f, 32000.0f);
    GR_D3D_SetTransform(TRANSFORM_PROJECTION, projection);
    Matrix_Identity(identity);
    GR_D3D_SetTransform(TRANSFORM_WORLD, identity);
    UpdateGUITransform();
}

bool RoomDraw_RestoreGuiView() {
    // False tells the caller that no GUI view was set and it has to restore its own.
    if (!s_inGuiPasses) return false;
    BeginGUIView();
    return true;
}

void DrawRoom() {
    ProfileScope section(PROFILE_DRAW_ROOM);
    CRoom* room = g_pCurrentRoom;
    if (!room || !g_pD3DDevice) return;
    // Comes before the switch is read below, since this call brings it up to date.
    PrepareAppSurface();
    const bool surfaceApplied = g_AppSurfaceSwitches.applied;
    bool mode3D = g_Transform2D.mode3D;
    // Version-2 data runs the pre-draw pass with 3D off; the flag returns before the room is
    // drawn.
    if (g_IsVersion2) g_Transform2D.mode3D = false;
    SetBackBufferView();
    g_PortScaleX = g_PortScaleY = 1.0f;

    // Without the surface the room is drawn straight onto the back buffer, where a clear put off
    // until later would wipe it out.
    const bool clearFirst = room->clearDisplayBuffer && surfaceApplied;
    const bool anyPreDraw = PreDrawEventPass(BackBufferArea(), EVENT_DRAW, DRAW_PRE, clearFirst);
    const bool clearLater = clearFirst && !anyPreDraw;
    if (g_IsVersion2) g_Transform2D.mode3D = mode3D;

    const bool intoSurface = surfaceApplied && GR_Surface_SetTarget(0, g_ApplicationSurface.id);
    // Placed ahead of PublishGeometry and the drawing, as both use the scales and view positions
    // worked out here.
    UpdateRoomViews();
    PublishGeometry();
    if (!HasLayers(room)) SortTilesByDepth(room);

    if (room->viewsEnabled) {
        if (room->clearViewBackground) GR_D3D_Clear(WindowColour(), 1.0f, 0, CLEAR_TARGET);
        for (int32_t v = 0; v < ROOM_SLOT_COUNT; ++v) {
            // Set for hidden views too, though nothing is drawn for them.
            g_ViewCurrent = v;
            if (room->views[v].visible) DrawView(room, v);
        }
        GraphicsFlush();
    } else {
        g_ViewCurrent = 0;
        GraphicsFlush();
        GR_SetViewport(0, 0, AppSurfaceWidth(), AppSurfaceHeight());
        // With views off the whole room is stretched over the target: a 640 by 480 room on a
        // surface of 1280 by 960 is drawn at twice its size.
        GR_SetView(0, 0, float(room->width), float(room->height), 0);
        DrawTheRoom(CurrentVisibleArea());
    }
    if (intoSurface) GR_Surface_ResetTarget();

    // Read again, since the room's draw events may have changed it. The new value is what holds
    // after the post-draw pass.
    mode3D = g_Transform2D.mode3D;
    g_Transform2D.mode3D = false;
    SetBackBufferView();
    const float portScaleX = g_PortScaleX, portScaleY = g_PortScaleY;
    g_PortScaleX = g_PortScaleY = 1.0f;
    // The window-colour clear comes before the first post-draw event; with
    // none it waits for the application surface, which may cover it all.
    const bool anyPostDraw = PreDrawEventPass(BackBufferArea(), EVENT_DRAW, DRAW_POST, clearLater);
    bool clearPending = clearLater && !anyPostDraw;
    // Carries out the owed clear at most once, so the paths below can call it without checking.
    const auto clearIfPending = [&] {
        if (clearPending) GR_D3D_Clear(WindowColour(), 1.0f, 0, CLEAR_TARGET);
        clearPending = false;
    };

    // Tested once the room and post-draw events have run and this function's own push is popped,
    // so a remaining entry comes from an unmatched push.
    if (GR_Surface_StackDepth() != 0) {
        // The rest of the frame is not drawn; the next frame starts from the
        // state this one started from.
        clearIfPending();
        ShowRuntimeError("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        g_Transform2D.mode3D = mode3D;
        g_PortScaleX = portScaleX;
        g_PortScaleY = portScaleY;
        g_ViewCurrent = 0;
        return;
    }
    g_PortScaleX = portScaleX;
    g_PortScaleY = portScaleY;
    // When the surface is not to be drawn automatically, the back buffer keeps what the post-draw
    // events put there, and a pending clear is left to the call below.
    if (surfaceApplied && g_AppSurfaceSwitches.drawn) {
        DrawAppSurfaceOnBackBuffer(g_ApplicationSurface.id, 0, 0, float(BackWidth()), float(BackHeight()),
                                   KeepAspect(), clearPending);
        clearPending = false;
    }
    clearIfPending();

    // Saved ahead of the switch out of 3D mode and put back after the cursor, so the GUI leaves
    // the projection setting as it was.
    const bool perspective = g_DrawSettings.perspective;
    g_Transform2D.mode3D = mode3D;
    GR_Set3DMode(false);
    GR_SetDepth(0);
    GuiPasses();
    DrawCursor();
    GR_Set3DMode(mode3D);
    GR_SetPerspective(perspective);
    g_ViewCurrent = 0;
}

void RoomDraw_Reset() {
    g_ViewCurrent = 0;
    g_AppSurfaceSwitches = AppSurfaceSwitches{};
    g_GuiSettings = GuiSettings{};
    s_inGuiPasses = false;
    g_PortScaleX = g_PortScaleY = 1.0f;
    // The id is kept aside while the record returns to its defaults, so the record no longer names
    // the surface when it is freed.
    const int32_t live = g_ApplicationSurface.id;
    g_ApplicationSurface = ApplicationSurface{};
    if (GR_Surface_Exists(live)) GR_Surface_Free(live, true);
    // Window and GUI coordinates coincide until UpdateGUITransform next fills the matrix.
    Matrix_Identity(g_WindowToGuiMatrix);
}
