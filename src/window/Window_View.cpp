/*
 * Converts window positions into room positions and back, from what the drawing side stores in
 * g_ViewRects and g_WindowSurface. A window position first goes through WindowToPort, which takes
 * off the bars beside the application surface and scales to port units; the view's rectangle or
 * its camera's inverse matrix then gives the room position. Window_ToRoom and
 * Window_ViewAtPosition pick the view by one shared walk, so they agree on which view is hit. The
 * globals are read afresh on each call, so slots and sizes have to be filled before a conversion
 * is asked for.
 */
#include "window/Window_View.h"

#include <cmath>

#include "base/RValue.h"
#include "base/RunFlags.h"
#include "graphics/Camera.h"
#include "graphics/RoomExtent.h"
#include "window/Input.h"
#include "window/GameWindow.h"

ViewRect g_ViewRects[VIEW_RECT_SLOTS];
WindowSurfaceGeometry g_WindowSurface;
float g_WindowToGuiMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void MouseToGUI(float x, float y, float& guiX, float& guiY) {
    const float* m = g_WindowToGuiMatrix;
    guiX = m[0] * x + m[4] * y + m[12];
    guiY = m[1] * x + m[5] * y + m[13];
}

namespace {

constexpr double PI_DEGREES = 3.1415927 / 180.0;

// Rounds in the current floating-point mode, by default ties to even: 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(double value) { return TruncToInt32(std::nearbyint(value)); }

struct Geometry {
    int32_t clientWidth, clientHeight;
    int32_t backWidth, backHeight;
    float surfaceWidth, surfaceHeight;
};

// The sizes the conversions work with; the client size stands in for any
// the graphics layer has not told.
Geometry CurrentGeometry() {
    Geometry g{};
    g.clientWidth = g_Window.initialClientWidth;
    g.clientHeight = g_Window.initialClientHeight;
    // The fallbacks chain: the client size stands in for the back buffer, and the outcome of that
    // for the surface, so the back buffer has to be settled first.
    g.backWidth = g_WindowSurface.backBufferWidth > 0 ? g_WindowSurface.backBufferWidth : g.clientWidth;
    g.backHeight = g_WindowSurface.backBufferHeight > 0 ? g_WindowSurface.backBufferHeight : g.clientHeight;
    g.surfaceWidth = g_WindowSurface.surfaceWidth > 0 ? g_WindowSurface.surfaceWidth : (float)g.backWidth;
    g.surfaceHeight = g_WindowSurface.surfaceHeight > 0 ? g_WindowSurface.surfaceHeight : (float)g.backHeight;
    return g;
}

// Surface units per window pixel along one axis; 1 while the window has no
// extent to divide by.
float SurfaceScale(float surfaceExtent, int32_t clientExtent, int32_t offset, float portScale) {
    // The bars on both sides are taken as equally wide, so the offset comes off twice. A client
    // 1000 wide with offset 100 shows 800 pixels; a surface of 400 then gives 0.5 at port scale 1.
    const int32_t shown = clientExtent - 2 * offset;
    if (shown <= 0 || surfaceExtent <= 0 || portScale == 0) return 1.0f;
    return (float)(surfaceExtent / (float)shown) / portScale;
}

// A window position in surface (port) coordinates.
void WindowToPort(int32_t windowX, int32_t windowY, int32_t& px, int32_t& py) {
    const Geometry g = CurrentGeometry();
    int32_t ox = 0, oy = 0, x2 = 0, y2 = 0;
    Window_GetAppSurfaceRect(ox, oy, x2, y2);
    const float sx = SurfaceScale(g.surfaceWidth, g.clientWidth, ox, g_WindowSurface.portScaleX);
    const float sy = SurfaceScale(g.surfaceHeight, g.clientHeight, oy, g_WindowSurface.portScaleY);
    px = (int32_t)((double)sx * (double)(float)(windowX - ox));
    py = (int32_t)((double)sy * (double)(float)(windowY - oy));
}

// The room tells the rectangles of its visible views at each update; callers
// have checked that a room is current.
bool SlotDrawsToScreen(int32_t v) { return g_ViewRects[v].used && g_ViewRects[v].surfaceId == -1; }

int32_t CountedViews() {
    int32_t count = 0;
    for (int32_t v = 0; v < VIEW_RECT_SLOTS; ++v) count += SlotDrawsToScreen(v) ? 1 : 0;
    return count;
}

bool ViewWins(int32_t v, int32_t windowX, int32_t windowY, int32_t roomX, int32_t roomY) {
    const ViewRect& r = g_ViewRects[v];
    // Without g_IsVersion2 the room position is tested against the view's area, otherwise the port
    // position against the port. Both ranges leave out the far edge, so views side by side do not
    // both claim the border: a port at 0 of width 320 holds 0 to 319.
    if (!g_IsVersion2) {
        return r.viewX <= roomX && roomX < r.viewX + r.viewWidth && r.viewY <= roomY && roomY < r.viewY + r.viewHeight;
    }
    int32_t px = 0, py = 0;
    WindowToPort(windowX, windowY, px, py);
    return r.portX <= px && px < r.portX + r.portWidth && r.portY <= py && py < r.portY + r.portHeight;
}

// Walks the counted views from the highest slot down: the first whose area
// holds the position wins; -1 when none does (the outputs then hold the
// lowest view's answer).
int32_t WalkViews(int32_t windowX, int32_t windowY, int32_t& roomX, int32_t& roomY) {
    for (int32_t v = VIEW_RECT_SLOTS - 1; v >= 0; --v) {
        if (!SlotDrawsToScreen(v)) continue;
        // This has to come before the test, as ViewWins may need the room position. A miss leaves
        // it in the outputs for the next slot to overwrite.
        Window_ViewToRoom(v, windowX, windowY, roomX, roomY);
        if (ViewWins(v, windowX, windowY, roomX, roomY)) return v;
    }
    return -1;
}

// Version-2 views go through their camera's matrices; a slot whose camera
// is gone leaves the outputs alone.
void CameraPortToRoom(const ViewRect& r, int32_t px, int32_t py, int32_t& roomX, int32_t& roomY) {
    const CCamera* camera = g_CameraManager.GetCamera(r.cameraId);
    if (!camera) return;
    float m[16];
    camera->GetInvViewProjMatrix(m);
    // Port pixels become the -1 to 1 range of clip space: in a port 640 wide, px = 160 gives -0.5.
    // Window_ViewToRoom has already turned away an empty port, which would divide by zero.
    const float nx = (float)px / r.portWidth * 2.0f - 1.0f;
    const float ny = (float)py / r.portHeight * 2.0f - 1.0f;
    // Depth counts as 0 and w as 1, so m[8] and m[9] play no part and nothing is divided by w.
    roomX = TruncToInt32(m[4] * ny + m[0] * nx + m[12]);
    roomY = TruncToInt32(m[5] * ny + m[1] * nx + m[13]);
}

void CameraRoomToPort(const ViewRect& r, float roomX, float roomY, int32_t& windowX, int32_t& windowY) {
    const CCamera* camera = g_CameraManager.GetCamera(r.cameraId);
    if (!camera) return;
    float m[16];
    camera->GetViewProjMatrix(m);
    const float cx = roomX * m[0] + roomY * m[4] + m[12];
    const float cy = roomX * m[1] + roomY * m[5] + m[13];
    const float w = roomX * m[3] + roomY * m[7] + m[15];
    windowX = TruncToInt32((cx / w * 0.5f + 0.5f) * r.portWidth + r.portX);
    windowY = TruncToInt32((cy / w * 0.5f + 0.5f) * r.portHeight + r.portY);
}

}  // namespace

void Window_SetViewRect(int32_t slot, const ViewRect& rect) {
    if (slot >= 0 && slot < VIEW_RECT_SLOTS) g_ViewRects[slot] = rect;
}

void Window_ClearViewRect(int32_t slot) {
    // The old rectangle stays behind the cleared flag, so readers have to test used first.
    if (slot >= 0 && slot < VIEW_RECT_SLOTS) g_ViewRects[slot].used = false;
}

void Window_InitViewRects() {
    for (ViewRect& rect : g_ViewRects) rect.used = false;
    g_WindowSurface.surfaceInUse = true;
}

void Window_GetAppSurfaceRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const Geometry g = CurrentGeometry();
    const float W = (float)g.backWidth, H = (float)g.backHeight;
    x1 = y1 = 0;
    x2 = g.backWidth;
    y2 = g.backHeight;
    if (!g_WindowSurface.surfaceInUse || !g_WindowSurface.keepAspect || g.surfaceHeight <= 0 || g.surfaceWidth <= 0)
        return;
    const float aspect = g.surfaceWidth / g.surfaceHeight;
    // The height is the limit here, so the bars go left and right. A 400 by 400 surface in an 800
    // by 600 buffer gets width 600, x1 = 100 and x2 = 700; in a 600 by 800 buffer the other branch
    // gives y1 = 100 and y2 = 700.
    if (H <= W / aspect) {
        const float width = H * aspect;
        x1 = (int32_t)((W - width) / 2.0f);
        x2 = (int32_t)((float)x1 + width);
    } else {
        const float height = (g.surfaceHeight / g.surfaceWidth) * W;
        y1 = (int32_t)((H - height) / 2.0f);
        y2 = (int32_t)((float)y1 + height);
    }
}

void Window_ViewToRoom(int32_t view, int32_t windowX, int32_t windowY, int32_t& roomX, int32_t& roomY) {
    if (view < 0 || view >= VIEW_RECT_SLOTS) return;
    const ViewRect& r = g_ViewRects[view];
    if (!r.used || r.portWidth == 0 || r.portHeight == 0) return;
    int32_t px = 0, py = 0;
    WindowToPort(windowX, windowY, px, py);
    px -= (int32_t)r.portX;
    py -= (int32_t)r.portY;
    if (g_IsVersion2) {
        CameraPortToRoom(r, px, py, roomX, roomY);
        return;
    }
    const double dx = (double)px * r.viewWidth / r.portWidth;
    const double dy = (double)py * r.viewHeight / r.portHeight;
    if (std::fabs(r.angle) < 0.0001f) {
        roomX = Nearest(r.viewX + dx);
        roomY = Nearest(r.viewY + dy);
        return;
    }
    // The view turns about its centre, so offsets are measured from there, and the negated angle
    // undoes the turn Window_RoomToWindow applies. At 90 degrees a point 10 right of the centre
    // lands 10 below it in the room.
    const double a = -r.angle * PI_DEGREES;
    const double ux = dx - r.viewWidth / 2.0, uy = dy - r.viewHeight / 2.0;
    roomX = Nearest(r.viewX + r.viewWidth / 2.0 + std::cos(a) * ux + std::sin(a) * uy);
    roomY = Nearest(r.viewY + r.viewHeight / 2.0 - std::sin(a) * ux + std::cos(a) * uy);
}

void Window_ToRoom(int32_t windowX, int32_t windowY, int32_t& roomX, int32_t& roomY) {
    float roomWidth = 0, roomHeight = 0;
    const bool room = CurrentRoomSize(roomWidth, roomHeight);
    // Without a view on the screen the room is stretched over the shown part of the window: a room
    // 800 wide over 400 pixels turns a position 100 past the bar into 200. Without a room the
    // scale stays 1.
    if (!room || CountedViews() == 0) {
        const Geometry g = CurrentGeometry();
        int32_t ox = 0, oy = 0, x2 = 0, y2 = 0;
        Window_GetAppSurfaceRect(ox, oy, x2, y2);
        const int32_t shownWidth = g.clientWidth - 2 * ox, shownHeight = g.clientHeight - 2 * oy;
        const float scaleX = room && shownWidth > 0 ? roomWidth / (float)shownWidth : 1.0f;
        const float scaleY = room && shownHeight > 0 ? roomHeight / (float)shownHeight : 1.0f;
        roomX = (int32_t)((float)(windowX - ox) * scaleX);
        roomY = (int32_t)((float)(windowY - oy) * scaleY);
        return;
    }
    // The returned slot is ignored, so a position outside the views still gets an answer.
    WalkViews(windowX, windowY, roomX, roomY);
}

int32_t Window_ViewAtPosition(int32_t windowX, int32_t windowY) {
    float roomWidth = 0, roomHeight = 0;
    if (!CurrentRoomSize(roomWidth, roomHeight) || CountedViews() == 0) return -1;
    int32_t roomX = 0, roomY = 0;
    return WalkViews(windowX, windowY, roomX, roomY);
}

void Window_RoomToWindow(int32_t view, float roomX, float roomY, int32_t& windowX, int32_t& windowY) {
    // Set first as the answer for a slot that cannot convert: out of range, unused, with an empty
    // view or with its camera gone.
    windowX = Nearest(roomX);
    windowY = Nearest(roomY);
    if (view < 0 || view >= VIEW_RECT_SLOTS) return;
    const ViewRect& r = g_ViewRects[view];
    if (!r.used || r.viewWidth == 0 || r.viewHeight == 0) return;
    if (g_IsVersion2) {
        CameraRoomToPort(r, roomX, roomY, windowX, windowY);
        return;
    }
    const double dx = (roomX - r.viewX) * r.portWidth / r.viewWidth;
    const double dy = (roomY - r.viewY) * r.portHeight / r.viewHeight;
    if (std::fabs(r.angle) < 0.01f) {
        windowX = Nearest(r.portX + dx);
        windowY = Nearest(r.portY + dy);
        return;
    }
    const double a = r.angle * PI_DEGREES;
    const double ux = dx - r.portWidth / 2.0, uy = dy - r.portHeight / 2.0;
    windowX = Nearest(r.portX + r.portWidth / 2.0 + std::cos(a) * ux + std::sin(a) * uy);
    windowY = Nearest(r.portY + r.portHeight / 2.0 - std::sin(a) * ux + std::cos(a) * uy);
}
