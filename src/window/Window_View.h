// Where the room's views lie in the window, and the conversions of window
// positions into room positions (mouse_x, device_mouse_x, ...).
#pragma once
#include <cstdint>

constexpr int32_t VIEW_RECT_SLOTS = 32;

// One drawn view: its rectangle in the room and its port in the window.
struct ViewRect {
    bool used;
    float viewX, viewY, viewWidth, viewHeight;
    float portX, portY, portWidth, portHeight;
    float angle;
    int32_t surfaceId;
    int32_t cameraId;
};
extern ViewRect g_ViewRects[VIEW_RECT_SLOTS];

// What the graphics layer and the room drawing tell the conversions; the
// sizes are 0 until they are told, and then the window's client size serves.
struct WindowSurfaceGeometry {
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    float surfaceWidth = 0, surfaceHeight = 0;  // the application surface
    float portScaleX = 1, portScaleY = 1;
    bool keepAspect = false;
    bool surfaceInUse = true;    // the room drawing's application surface this frame
};
extern WindowSurfaceGeometry g_WindowSurface;

// Maps a window position to a GUI position (row vectors: x' = m0 x + m4 y +
// m12, y' = m1 x + m5 y + m13): the inverse of the GUI view matrix, which the
// room drawing sets.
extern float g_WindowToGuiMatrix[16];
// A window position carried through that matrix in single precision,
// fractions kept.
void MouseToGUI(float x, float y, float& guiX, float& guiY);

// The room drawing fills slot v from room view v each frame, or clears it.
void Window_SetViewRect(int32_t slot, const ViewRect& rect);
void Window_ClearViewRect(int32_t slot);

// Where the application surface is drawn in the window (letter- or
// pillar-boxed when it keeps its aspect ratio).
void Window_GetAppSurfaceRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
// The outputs keep what the caller put there when slot v is unused or has
// an empty port.
void Window_ViewToRoom(int32_t view, int32_t windowX, int32_t windowY, int32_t& roomX, int32_t& roomY);
void Window_ToRoom(int32_t windowX, int32_t windowY, int32_t& roomX, int32_t& roomY);
// The view under a window position, -1 when none.
int32_t Window_ViewAtPosition(int32_t windowX, int32_t windowY);
void Window_RoomToWindow(int32_t view, float roomX, float roomY, int32_t& windowX, int32_t& windowY);
