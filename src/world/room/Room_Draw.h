// Drawing the current room: the application surface, the views, the
// draw-event passes, the depth-ordered instances, tiles and backgrounds, the
// GUI passes and the cursor sprite.
#pragma once
#include <cstdint>

#include "graphics/Camera.h"

class CInstance;
class CRoom;
struct RoomView;

// A rectangle in room (or GUI) coordinates, edges included.
struct RoomRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};


// The application surface switches (application_surface_enable,
// application_surface_draw_enable) and what the last frame used.
struct AppSurfaceSwitches {
    bool requested = true;  // the surface is wanted
    bool applied = true;    // what the last frame did with `requested`
    bool drawn = true;      // the surface is drawn onto the back buffer
    int32_t savedWidth = -1, savedHeight = -1;  // its size while switched off
};
extern AppSurfaceSwitches g_AppSurfaceSwitches;

// The GUI layer's size and maximise settings (display_set_gui_size,
// display_set_gui_maximise).
constexpr float GUI_OFFSET_UNSET = 2147483648.0f;
struct GuiSettings {
    int32_t width = -1, height = -1;  // -1: not set
    bool maximise = false;
    float maximiseScaleX = 1.0f, maximiseScaleY = 1.0f;
    float maximiseOffsetX = GUI_OFFSET_UNSET, maximiseOffsetY = GUI_OFFSET_UNSET;
};
extern GuiSettings g_GuiSettings;


// The port scales: the application surface's size over the extent of the
// visible views' ports; 1.0 outside the view loop.
extern float g_PortScaleX, g_PortScaleY;

// Fills the window's view-rectangle slot from a room view.
void Room_TellViewRect(int32_t slot, const RoomView& view);

// Draws one frame of the current room.
void DrawRoom();
// Draws the room through the view just set up.
void DrawTheRoom(const RoomRect& area);
// Performs a draw event on the room's instances in drawing order.
void DrawEventPass(const RoomRect& area, int32_t type, int32_t subtype);
// As DrawEventPass; with clearFirst the back buffer is cleared with the
// window colour before the first instance that has the event. True when one had it.
bool PreDrawEventPass(const RoomRect& area, int32_t type, int32_t subtype, bool clearFirst);
// View following, the window's view table and the port scales.
void UpdateRoomViews();
// Sorts the runtime tiles by descending depth (stable).
void SortTilesByDepth(CRoom* room);
// Where a surface of size sw x sh is drawn in (x, y, w, h).
void AppSurfaceTargetRect(float sw, float sh, float x, float y, float w, float h, bool keepAspect, float out[4]);

// The GUI view: viewport and projection over the back buffer, then the GUI
// transform. Resetting a surface target during the GUI passes runs it again.
void BeginGUIView();
// Sets the GUI view again when the GUI passes run: true when it did (the
// surface stack's pop hook).
bool RoomDraw_RestoreGuiView();
void UpdateGUITransform();
// The GUI view matrix and its inverse, scales and offsets for a back buffer
// of w x h whose application surface occupies rw x rh.
struct GuiTransform {
    float matrix[16];
    float inverse[16];
    float scaleX, scaleY, offsetX, offsetY;
};
GuiTransform ComputeGUITransform(float w, float h, float rw, float rh, const GuiSettings& settings);

// Draws one instance: its draw event, else its sprite.
void DrawRoomInstance(CInstance* instance);

// Back to the start-of-game drawing state.
void RoomDraw_Reset();
