/*
 * Answers the display, window, mouse, vertex buffer, sync and SWF anti-aliasing calls of game
 * scripts. WindowBuiltinRows at the end ties script names to handlers; a handler reads its
 * arguments, asks the host directly or goes through a Window_ function, and puts any answer in
 * result. Window state is shared through g_Window. A new window size is not applied on the spot:
 * it is left in g_Window as a request and ResizeCountdown is started. The handlers that set a
 * display mode differ, as they reset the display before they return.
 */
#include "window/Function_Window.h"

#include <algorithm>
#include <vector>

#include "base/Builtin.h"
#include "base/Console.h"
#include "base/RunFlags.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/GR_Device.h"
#include "sprite/Function_Texture.h"
#include "graphics/VertexBatch.h"
#include "host/Display.h"
#include "host/DisplayAdapters.h"
#include "host/Window.h"
#include "graphics/Display_Mode.h"
#include "window/BuiltinTables.h"
#include "window/Input.h"
#include "window/GameWindow.h"
#include "window/Window_View.h"

namespace {

// Scripts get a yes or no as the reals 1 and 0.
void SetFlag(RValue& result, bool flag) { SetReal(result, flag ? 1.0 : 0.0); }

// Sends all four limits at once from g_Window, so a setter has to store its own value there before
// calling this; the other three go out as they were last set.
void ApplyLimits() {
    Host_SetSizeLimits(g_MainWindow, g_Window.minWidth, g_Window.minHeight, g_Window.maxWidth, g_Window.maxHeight);
}

// A display change answers whether it worked; the display is reset after
// it whatever the answer.
void ChangeDisplay(RValue& result, int32_t width, int32_t height, int32_t frequency, int32_t depth) {
    // The answer is fixed before the reset runs, so a reset that fails does not change what the
    // script is told.
    SetFlag(result, SetDisplayMode(width, height, frequency, depth));
    Window_ResetDisplay();
}

// One coordinate of a pair a host query gives.
template <typename Query>
int32_t PairPart(Query query, bool second) {
    // Both halves start at 0, so a query that writes nothing reads as 0. For a pair of 1920 and
    // 1080, second = false gives 1920 and second = true gives 1080.
    int32_t first = 0, other = 0;
    query(&first, &other);
    return second ? other : first;
}

// Binds g_MainWindow, which gives the host call the two-pointer shape that PairPart expects of a
// query.
void ClientPosition(int32_t* x, int32_t* y) { Host_GetClientPosition(g_MainWindow, x, y); }

void F_DisplayGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, PairPart(Host_GetScreenSize, false));
}
void F_DisplayGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, PairPart(Host_GetScreenSize, true));
}
void F_DisplayGetColordepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GetDisplayColourDepth());
}
void F_DisplayGetFrequency(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GetDisplayFrequency());
}
// A fixed answer: the host is not asked.
void F_DisplayGetOrientation(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, 0);
}
// Only the size comes from the script, so frequency and depth go in as 0. The two setters below
// work the same way, filling their own slot and passing 0 in the other three.
void F_DisplaySetSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ChangeDisplay(result, ArgInt32(argc, args, 0), ArgInt32(argc, args, 1), 0, 0);
}
void F_DisplaySetColordepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ChangeDisplay(result, 0, 0, 0, ArgInt32(argc, args, 0));
}
void F_DisplaySetFrequency(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ChangeDisplay(result, 0, 0, ArgInt32(argc, args, 0), 0);
}
// The script's argument order is the order ChangeDisplay takes: width, height, frequency, depth.
void F_DisplaySetAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ChangeDisplay(result, ArgInt32(argc, args, 0), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2),
                  ArgInt32(argc, args, 3));
}
// Asks only: the mode stays and no reset follows.
void F_DisplayTestAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, TestDisplayMode(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2),
                                    ArgInt32(argc, args, 3)));
}
// Unlike ChangeDisplay this resets nothing itself: a countdown of 1 leaves the reset to the next
// frame. The script's arguments are not read.
void F_DisplayReset(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { ResizeCountdown = 1; }
// Asks the host at the moment of the call, whereas window_mouse_get_x reads the pointer position
// last stored in g_GameInput.
void F_DisplayMouseGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, PairPart(Host_GetCursorPosition, false));
}
void F_DisplayMouseGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, PairPart(Host_GetCursorPosition, true));
}
void F_DisplayMouseSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Without focus the request is dropped, so a game in the background does not pull the pointer
    // away from another program.
    if (g_Window.focus) Host_WarpMouseOnScreen(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1));
}
void F_DisplaySetUiVisibility(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, 0);
}

// Only switches the state and schedules the reset; a script that asks for the size straight
// afterwards can still read the old one.
void F_WindowSetFullscreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Window_SetFullscreen(ZZGetBool(args, 0));
}
void F_WindowGetFullscreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, Window_GetFullscreen());
}
void F_WindowSetCaption(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Window_SetCaption(ArgString(argc, args, 0), false);
}
// An empty caption comes back empty, even though the window then shows its class name as title.
void F_WindowGetCaption(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ZZCreateString(result, Window_GetCaption());
}
void F_WindowSetCursor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Window_SetCursor(ArgInt32(argc, args, 0));
}
// Gives back the number last set, including one outside the range that has a shape.
void F_WindowGetCursor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Window_GetCursor());
}
// Only the low 24 bits count: 0x12345678 is stored as 0xFF345678 and window_get_colour then
// answers 0x345678.
void F_WindowSetColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Window_SetColour(ArgUint32(argc, args, 0));
}
void F_WindowGetColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, (double)Window_GetColour());
}
// This and the three setters below store the value first and then call ApplyLimits, which reads it
// back from g_Window. No value is checked here, not even a minimum against its maximum.
void F_WindowSetMinWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_Window.minWidth = ArgInt32(argc, args, 0);
    ApplyLimits();
}
void F_WindowSetMaxWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_Window.maxWidth = ArgInt32(argc, args, 0);
    ApplyLimits();
}
void F_WindowSetMinHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_Window.minHeight = ArgInt32(argc, args, 0);
    ApplyLimits();
}
void F_WindowSetMaxHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_Window.maxHeight = ArgInt32(argc, args, 0);
    ApplyLimits();
}
void F_WindowSetPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Window_SetPosition(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1));
}
// A width or height of 0 or less is ignored by Window_SetSize, and the script gets no sign of it.
void F_WindowSetSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Window_SetSize(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1));
}
void F_WindowSetRectangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Window_SetRectangle(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2),
                        ArgInt32(argc, args, 3));
}
void F_WindowCenter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { Window_Center(); }
// The position is that of the client area, not of the outer frame, which matches what
// window_set_position sets.
void F_WindowGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, PairPart(ClientPosition, false));
}
void F_WindowGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, PairPart(ClientPosition, true));
}
// Reads the size the window has now, so after window_set_size it can stay at the old value until
// the resize is carried out. It is 0 when the host cannot give a size.
void F_WindowGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Window_GetClientWidth());
}
void F_WindowGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Window_GetClientHeight());
}
void F_WindowGetVisibleRects(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Window_GetVisibleRects appends to the list it is given, so it has to start empty here; the
    // script array then holds eight numbers for each display, 16 for two displays.
    std::vector<double> numbers;
    Window_GetVisibleRects(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2),
                           ArgInt32(argc, args, 3), numbers);
    CreateRealArray(result, (int)numbers.size(), numbers.data());
}
// Device 0 in window coordinates, without any view applied; the view variants below turn the same
// position into room coordinates.
void F_WindowMouseGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, g_GameInput.pointerX[0]);
}
void F_WindowMouseGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, g_GameInput.pointerY[0]);
}
void F_WindowMouseSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Window_SetMousePosition(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1));
}
// Device 0 through one view; a view not in use leaves the answer at 0.
int32_t ViewMouse(int32_t view, bool wantY) {
    int32_t x = 0, y = 0;
    Window_ViewToRoom(view, g_GameInput.pointerX[0], g_GameInput.pointerY[0], x, y);
    return wantY ? y : x;
}
void F_WindowViewMouseGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ViewMouse(ArgInt32(argc, args, 0), false));
}
void F_WindowViewMouseGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ViewMouse(ArgInt32(argc, args, 0), true));
}
// Goes through whichever view applies, where window_view_mouse_get_x names one view. While no room
// runs, the window position itself is the answer.
void F_WindowViewsMouseGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Window_DeviceRoomX(0));
}
void F_WindowViewsMouseGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Window_DeviceRoomY(0));
}
void F_WindowGetVisible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, 1);
}
// Shared by the getters whose setters are F_NoEffect, such as window_get_showborder: they answer 0
// whatever was set before.
void F_Zero(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { SetReal(result, 0); }
// Accepts a call and does nothing; result stays as the caller passed it.
void F_NoEffect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {}

void F_DrawEnableDrawevent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_DrawEnabled = ZZGetBool(args, 0);
}

// Method 0 while the shared buffer is on, else 2 while buffers are off, else 1.
void F_DisplayGetVertexBufferMethod(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    switch (g_BatchState.method) {
    case BatchMethod::SingleBuffer: SetReal(result, 0); break;
    case BatchMethod::NoBuffer: SetReal(result, 2); break;
    default: SetReal(result, 1); break;
    }
}
void F_DisplaySetVertexBufferMethod(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_SetVertexBufferMethod(ArgInt32(argc, args, 0));
    SetReal(result, 0);
}
void F_DisplayGetAlternateSync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, g_DeviceOptions.alternateSync);
}
// Without a compositor the alternate method cannot be had.
void F_DisplaySetAlternateSync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    bool on = ZZGetBool(args, 0);
    // Only switching on needs the compositor. A refused request leaves both the option and
    // ResizeCountdown alone, while switching off always goes through.
    if (on && !g_DeviceOptions.compositor) {
        g_ReleaseConsole->Output("Alternate Vsync not supported on Windows XP\n");
    } else {
        g_DeviceOptions.alternateSync = on;
        // The new setting is followed by a display reset on the next frame, even when the value
        // did not change.
        ResizeCountdown = 1;
    }
    SetReal(result, 0);
}

void F_DrawEnableSwfAA(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_SwfAntiAlias.enabled = ZZGetBool(args, 0);
}
void F_DrawSetSwfAALevel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Out-of-range levels are pulled to the nearest end: 1.5 is stored as 1 and -0.2 as 0, so
    // draw_get_swf_aa_level can answer something other than what was set.
    g_SwfAntiAlias.level = std::clamp(ArgFloat(argc, args, 0), 0.0f, 1.0f);
}
void F_DrawGetSwfAALevel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, g_SwfAntiAlias.level);
}

}  // namespace

// Moves the window at once, in contrast to Window_SetSize, which only requests.
void Window_SetPosition(int32_t x, int32_t y) { Host_SetClientPosition(g_MainWindow, x, y); }

void Window_SetSize(int32_t width, int32_t height) {
    // Rejected before anything is stored, so an earlier request stays in place.
    if (width <= 0 || height <= 0) return;
    // Stored ahead of the checks below, so the latest request is on record even when the size
    // already matches or the game is in full screen.
    g_Window.requestedWidth = width;
    g_Window.requestedHeight = height;
    if (width == Window_GetClientWidth() && height == Window_GetClientHeight()) return;
    // A countdown of 1 is a reset already due on the next frame, and restarting would delay it. A
    // countdown of 11 or more is left to run as well. With 0 or 5, for example, it starts again at
    // RESIZE_FRAMES.
    if (!g_Window.fullScreen && ResizeCountdown < 11 && ResizeCountdown != 1) ResizeCountdown = RESIZE_FRAMES;
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The move happens even if the size is then refused: a width of 0 still moves the window and
    // still sets placementKept.
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    g_Window.placementKept = true;
}

void Window_Center() {
    int32_t screenWidth = 0, screenHeight = 0;
    Host_GetScreenSize(&screenWidth, &screenHeight);
    // Half of the free space goes on each side: a 1280 wide client on a 1920 wide screen lands at
    // x = 320. A client larger than the screen gives a negative position. The current client size
    // is used, so a resize still waiting is not taken into account.
    Window_SetPosition((screenWidth - Window_GetClientWidth()) / 2, (screenHeight - Window_GetClientHeight()) / 2);
}

// Appends to out and leaves earlier contents there, so the caller decides whether to start empty.
// Display m fills the eight places from m * 8 on, counted from where the list ended at the call.
int32_t Window_GetVisibleRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<double>& out) {
    int32_t monitors = Host_DisplayAdapterCount();
    for (int32_t m = 0; m < monitors; ++m) {
        int area[4];  // left, top, right, bottom
        if (!Host_DisplayWorkArea(m, area)) {
            // The zeros keep later displays at their place in the list; skipping the display would
            // shift them all by eight.
            out.insert(out.end(), 8, 0.0);
            continue;
        }
        // The comparisons are strict, so a rectangle that merely touches the edge of a work area
        // counts as apart.
        bool overlaps = x2 > area[0] && area[2] > x1 && y2 > area[1] && area[3] > y1;
        if (overlaps) {
            // The common part takes the larger left and top and the smaller right and bottom. A
            // rectangle 1800, 100, 2000, 300 on a work area 0, 0, 1920, 1040 gives 1800, 100,
            // 1920, 300.
            out.insert(out.end(), {(double)std::max(x1, area[0]), (double)std::max(y1, area[1]),
                                   (double)std::min(x2, area[2]), (double)std::min(y2, area[3])});
        } else {
            out.insert(out.end(), 4, 0.0);
        }
        out.insert(out.end(), {(double)area[0], (double)area[1], (double)area[2], (double)area[3]});
    }
    return monitors;
}

void Window_SetMousePosition(int32_t x, int32_t y) {
    // Like F_DisplayMouseSet, it moves the pointer only while the window has focus.
    if (g_Window.focus) Host_WarpMouseInWindow(g_MainWindow, x, y);
}

std::span<const BuiltinRow> WindowBuiltinRows() {
    // Static, because the span handed out points into this array and has to outlive the call. The
    // first number in a row matches the arguments its handler reads, where it reads some:
    // F_WindowSetSize reads 0 and 1 and stands with 2. Change both together. Names spelt color and
    // colour share one handler.
    static const BuiltinRow rows[] = {
        {"display_get_width", F_DisplayGetWidth, 0, 1},
        {"display_get_height", F_DisplayGetHeight, 0, 1},
        {"display_get_colordepth", F_DisplayGetColordepth, 0, 1},
        {"display_get_frequency", F_DisplayGetFrequency, 0, 1},
        {"display_get_orientation", F_DisplayGetOrientation, 0, 1},
        {"display_set_size", F_DisplaySetSize, 2, 1},
        {"display_set_colordepth", F_DisplaySetColordepth, 1, 1},
        {"display_set_frequency", F_DisplaySetFrequency, 1, 1},
        {"display_set_all", F_DisplaySetAll, 4, 1},
        {"display_test_all", F_DisplayTestAll, 4, 1},
        {"display_reset", F_DisplayReset, 2, 1},
        {"display_mouse_get_x", F_DisplayMouseGetX, 0, 1},
        {"display_mouse_get_y", F_DisplayMouseGetY, 0, 1},
        {"display_mouse_set", F_DisplayMouseSet, 2, 1},
        {"draw_enable_drawevent", F_DrawEnableDrawevent, 1, 1},
        {"display_get_windows_vertex_buffer_method", F_DisplayGetVertexBufferMethod, 0, 1},
        {"display_get_windows_alternate_sync", F_DisplayGetAlternateSync, 0, 1},
        {"display_set_windows_vertex_buffer_method", F_DisplaySetVertexBufferMethod, 1, 1},
        {"display_set_windows_alternate_sync", F_DisplaySetAlternateSync, 1, 1},
        {"display_set_ui_visibility", F_DisplaySetUiVisibility, 1, 1},
        {"window_set_visible", F_NoEffect, 1, 1},
        {"window_get_visible", F_WindowGetVisible, 0, 1},
        {"window_set_fullscreen", F_WindowSetFullscreen, 1, 1},
        {"window_get_fullscreen", F_WindowGetFullscreen, 0, 1},
        {"window_set_showborder", F_NoEffect, 1, 1},
        {"window_get_showborder", F_Zero, 0, 1},
        {"window_set_showicons", F_NoEffect, 1, 1},
        {"window_get_showicons", F_Zero, 0, 1},
        {"window_set_stayontop", F_NoEffect, 1, 1},
        {"window_get_stayontop", F_Zero, 0, 1},
        {"window_set_sizeable", F_NoEffect, 1, 1},
        {"window_get_sizeable", F_Zero, 0, 1},
        {"window_set_caption", F_WindowSetCaption, 1, 1},
        {"window_get_caption", F_WindowGetCaption, 0, 1},
        {"window_set_cursor", F_WindowSetCursor, 1, 1},
        {"window_get_cursor", F_WindowGetCursor, 0, 1},
        {"window_set_color", F_WindowSetColour, 1, 1},
        {"window_set_colour", F_WindowSetColour, 1, 1},
        {"window_get_color", F_WindowGetColour, 0, 1},
        {"window_get_colour", F_WindowGetColour, 0, 1},
        {"window_set_min_width", F_WindowSetMinWidth, 1, 1},
        {"window_set_max_width", F_WindowSetMaxWidth, 1, 1},
        {"window_set_min_height", F_WindowSetMinHeight, 1, 1},
        {"window_set_max_height", F_WindowSetMaxHeight, 1, 1},
        {"window_set_position", F_WindowSetPosition, 2, 1},
        {"window_set_size", F_WindowSetSize, 2, 1},
        {"window_set_rectangle", F_WindowSetRectangle, 4, 1},
        {"window_center", F_WindowCenter, 0, 1},
        {"window_default", F_NoEffect, -1, 1},
        {"window_get_x", F_WindowGetX, 0, 1},
        {"window_get_y", F_WindowGetY, 0, 1},
        {"window_get_width", F_WindowGetWidth, 0, 1},
        {"window_get_height", F_WindowGetHeight, 0, 1},
        {"window_get_visible_rects", F_WindowGetVisibleRects, 4, 1},
        {"window_mouse_get_x", F_WindowMouseGetX, 0, 1},
        {"window_mouse_get_y", F_WindowMouseGetY, 0, 1},
        {"window_mouse_set", F_WindowMouseSet, 2, 1},
        {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1, 1},
        {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1, 1},
        {"window_view_mouse_set", F_NoEffect, -1, 1},
        {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0, 1},
        {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0, 1},
        {"window_views_mouse_set", F_NoEffect, -1, 1},
        {"draw_enable_swf_aa", F_DrawEnableSwfAA, 1, 1},
        {"draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1, 1},
        {"draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0, 1},
    };
    return rows;
}
