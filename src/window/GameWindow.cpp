/*
 * Creates and destroys the main window, and turns host messages into input events and window
 * state. PumpMessages takes messages off the queue and passes them to MainWndProc, which sends
 * keys, buttons and touches on to the input handlers and keeps focus, capture and sizing in
 * g_Window. Size and full-screen changes are only recorded here, with ResizeCountdown started, and
 * are carried out by a later display reset. CreateMainWindow replaces g_Window as a whole, so
 * window state set before it is lost, except caption and colour.
 */
#include "window/GameWindow.h"

#include <cstdio>

#include "base/RunFlags.h"

#include <string>

#include "base/Console.h"
#include "code/GameHeader.h"
#include "code/Option.h"
#include "graphics/GR_Device.h"
#include "host/Environment.h"
#include "host/KeyCodes.h"
#include "host/Window.h"
#include "window/Function_Joystick.h"
#include "window/Input.h"
#include "graphics/RoomExtent.h"
#include "window/Window_View.h"

namespace {

// The window's identity; shown as its title while the caption is empty.
constexpr const char* WINDOW_CLASS_NAME = "ZZKorvaneZZ";
// The caption of a game whose header names no display name.
constexpr const char* DEFAULT_CAPTION = "Made with Korvane: Atrium";

// The pointer may lead into g_Window.caption, so it holds only until the caption next changes.
const char* ShownTitle() { return g_Window.caption.empty() ? WINDOW_CLASS_NAME : g_Window.caption.c_str(); }

// The cursor table entry of each cr_* constant from 0 down to -22.
constexpr int8_t CURSOR_ENTRY[23] = {0, 1, 0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11, 11, 11, 12, 13, 10, 14};
// The entry that cursor -1 maps to in the table above, so a window started without a cursor
// matches a later Window_SetCursor(-1).
constexpr int32_t CURSOR_NONE_ENTRY = 1;

void ShowCursorEntry(int32_t entry) {
    // The shape is recorded even when the option hides the cursor, because WM_SETCURSOR reads it
    // again later; the host is given -1 in that case.
    g_Window.cursorShape = entry;
    Host_SetCursorShape(g_Options.showCursor ? entry : -1);
}

// Modifier keys press and release their plain code and their sided one.
uint32_t SidedModifier(uint32_t key, int64_t lParam, bool down) {
    // The extended bit tells right from left for Alt and Control. Shift does not have it, so its
    // side is worked out from the keyboard state and the scan code.
    const bool extended = (lParam & KEY_EXTENDED_BIT) != 0;
    const uint32_t scanBits = (uint32_t)lParam & 0x00FF0000u;
    switch (key) {
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_SHIFT:
        if (down) {
            if (!Host_KeyDown(VK_RSHIFT)) return VK_LSHIFT;
            // Remembered for the release: by then the key is up and asking the host for its state
            // no longer tells the side.
            g_Window.rightShiftScanCode = scanBits;
            return VK_RSHIFT;
        }
        return scanBits == g_Window.rightShiftScanCode ? VK_RSHIFT : VK_LSHIFT;
    // 0 means the key has no sided code; both callers test for it and send the plain code alone.
    default: return 0;
    }
}

// Returns false when the message goes to the default handling instead.
bool KeyDown(uint32_t message, uint64_t wParam, int64_t lParam) {
    const uint32_t key = (uint32_t)wParam;
    if (message == WM_SYSKEYDOWN && key == VK_F4) {
        // MainWndProc then calls DefaultWindowProc, which posts WM_CLOSE. With g_GameChangeReturns
        // set, the game end is requested instead and F4 still goes on as an ordinary key press.
        if (!g_GameChangeReturns) return false;  // Alt+F4 closes the window
        RequestGameEnd();
    }
    const bool repeat = (lParam & KEY_PREVIOUS_STATE_BIT) != 0;
    Window_OnKeyDown(key, repeat);
    if (const uint32_t sided = SidedModifier(key, lParam, true)) Window_OnKeyDown(sided, repeat);
    return true;
}

// Mirrors KeyDown: both codes were pressed there, so both have to be released here or one would
// stay held.
void KeyUp(uint64_t wParam, int64_t lParam) {
    const uint32_t key = (uint32_t)wParam;
    Window_OnKeyUp(key);
    if (const uint32_t sided = SidedModifier(key, lParam, false)) Window_OnKeyUp(sided);
}

void MouseDown(int32_t button, int64_t lParam) {
    // The capture lasts from the first button down to the last one up. Left down gives 1 and
    // captures, right down gives 2, left up gives 1 and keeps it, right up gives 0 and lets go.
    if (++g_Window.captureCount == 1) Host_CaptureMouse(true);
    Window_OnMouseDown(button, Host_PointX(lParam), Host_PointY(lParam));
}

void MouseUp(int32_t button, int64_t lParam) {
    if (--g_Window.captureCount < 1) {
        // A release whose press was not seen here would take the count to -1, and the next press
        // would then reach 0 and not capture.
        g_Window.captureCount = 0;
        Host_CaptureMouse(false);
    }
    Window_OnMouseUp(button, Host_PointX(lParam), Host_PointY(lParam));
}

// Each call overwrites the requested size and puts the countdown back to its full length, so the
// latest size wins.
void RequestClientSize(int32_t width, int32_t height) {
    g_Window.placementKept = true;
    g_Window.requestedWidth = width;
    g_Window.requestedHeight = height;
    ResizeCountdown = RESIZE_FRAMES;
}

void OnSize(uint64_t kind, int64_t lParam) {
    // During a drag the size changes constantly; OnExitSizeMove asks for the final one. Full
    // screen ignores size messages altogether.
    if (g_Window.sizing || g_Window.fullScreen) return;
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) return;
    // The first restored or maximized size message is swallowed and makes no request. Other kinds,
    // such as minimizing, return above and do not use up the flag.
    if (g_Window.firstSize) {
        g_Window.firstSize = false;
        return;
    }
    // The mask undoes a negative reading of a 16-bit half: -25536 becomes 40000.
    const int32_t width = Host_PointX(lParam) & 0xFFFF, height = Host_PointY(lParam) & 0xFFFF;
    // If either side is 0, both are requested as -1, so no request goes out with one usable side
    // and one empty one.
    if (width == 0 || height == 0) RequestClientSize(-1, -1);
    else RequestClientSize(width, height);
}

void OnExitSizeMove() {
    // This message also ends a plain move; only a drag that sent WM_SIZING has set the flag.
    if (!g_Window.sizing) return;
    g_Window.sizing = false;
    const int32_t width = Window_GetClientWidth(), height = Window_GetClientHeight();
    // The floor of 1 also covers a failed size query, which reads as 0.
    RequestClientSize(width > 1 ? width : 1, height > 1 ? height : 1);
}

// What the system does with a message the window passes on.
int64_t DefaultWindowProc(uint32_t message, uint64_t wParam) {
    // Posted rather than handled here, so that closing takes the same WM_CLOSE path as any other
    // close.
    if (message == WM_SYSKEYDOWN && wParam == VK_F4) Host_PostMessage(WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

HostWindow* g_MainWindow = nullptr;
bool g_WindowVisible = true;
// Set by DestroyMainWindow and cleared only once a new window exists; a failed creation leaves it
// as it was.
bool g_MainWindowDestroyed = false;
bool g_PauseEventRequested = false;
int32_t g_CursorSprite = -1;
WindowState g_Window;
// A value of 1 asks for the reset on the next frame, as a full-screen switch does, while a resize
// starts at RESIZE_FRAMES.
int32_t ResizeCountdown = 0;

// Shrinks a size to the screen, width first and then height, and never enlarges it. With
// keep-aspect, 3840 by 2160 on a 1920 by 1080 screen first becomes 1920 by 1080; if caption and
// frame take 46, the usable height is 1034 and the width drops to 1838. Without keep-aspect each
// side is cut by itself.
void Window_FitClientSize(int32_t screenWidth, int32_t screenHeight, uint32_t optionFlags, int32_t& width,
                          int32_t& height) {
    const bool keepAspect = (optionFlags & GAME_OPTION_KEEP_ASPECT) != 0;
    if (width > screenWidth) {
        // The height has to be scaled before the width is overwritten, since the ratio needs the
        // old width. The same order holds for the height below.
        if (keepAspect) height = (int32_t)((float)((float)screenWidth / (float)width) * (float)height);
        width = screenWidth;
    }
    const bool borderless = (optionFlags & GAME_OPTION_BORDERLESS) != 0;
    const int32_t usable =
        borderless ? screenHeight : screenHeight - (Host_CaptionHeight() + 2 * Host_FrameThickness());
    if (height > usable) {
        if (keepAspect) width = (int32_t)((float)((float)usable / (float)height) * (float)width);
        height = usable;
    }
}

void CreateMainWindow(int width, int height) {
    const uint32_t flags = g_GameHeader.optionFlags;
    // Headless runs, and runs on a system without a display, draw offscreen;
    // a person who expected a window hears why there is none, once.
    static bool s_toldNoDisplay = false;
    // A headless run does not even try to start the video.
    const bool started = !g_Headless && Host_VideoStart();
    if (!g_Headless && (!started || Host_VideoFellBackOffscreen()) && !s_toldNoDisplay) {
        s_toldNoDisplay = true;
        fprintf(stderr, "korvane: no display could be opened: the game runs without a window\n");
    }
    // Has to come before the screen size is read, which the fitting and centring below depend on.
    if (!started) Host_UseOffscreenVideo();
    int32_t screenWidth = 0, screenHeight = 0;
    Host_GetScreenSize(&screenWidth, &screenHeight);
    int32_t clientWidth = width, clientHeight = height;
    Window_FitClientSize(screenWidth, screenHeight, flags, clientWidth, clientHeight);

    // Copied out because the next assignment resets every field of g_Window, size limits and focus
    // included.
    const std::string caption = g_Window.caption;
    const uint32_t colour = g_Window.colour;
    g_Window = WindowState{};
    g_Window.caption = caption;
    g_Window.colour = colour;
    g_Window.initialClientWidth = g_Window.initialWindowWidth = clientWidth;
    g_Window.initialClientHeight = g_Window.initialWindowHeight = clientHeight;
    g_Window.fullScreen = (flags & GAME_OPTION_FULL_SCREEN) != 0;
    // The render size keeps what the caller asked for, while the initial client size is the one
    // fitted to the screen.
    g_Window.renderWidth = width;
    g_Window.renderHeight = height;

    HostWindowSpec spec;
    spec.title = ShownTitle();
    spec.x = (screenWidth - clientWidth) / 2;
    spec.y = (screenHeight - clientHeight) / 2;
    spec.width = clientWidth;
    spec.height = clientHeight;
    spec.borderless = (flags & GAME_OPTION_BORDERLESS) != 0;
    spec.resizable = (flags & GAME_OPTION_RESIZABLE) != 0;
    spec.fullScreen = g_Window.fullScreen;
    spec.shown = !g_Headless;
    // The GPU device makes its OpenGL context on this window; a system
    // without OpenGL still gets a window.
    spec.forOpenGL = true;
    g_DebugConsole->Output("CreateWindowEx\n");
    g_MainWindow = Host_CreateWindowWith(spec);
    if (!g_MainWindow) {
        spec.forOpenGL = false;
        g_MainWindow = Host_CreateWindowWith(spec);
    }
    if (!g_MainWindow) {
        g_ThirdConsole->Output("Failed to create mainwindow\n");
        // g_MainWindow stays null, and neither the close request nor the destroyed flag is
        // touched.
        return;
    }
    g_MainWindowDestroyed = false;
    g_WindowCloseRequested = false;
    Window_SetCaption(g_Window.caption.c_str(), true);
    // The game header and the option both have to allow the cursor; either one alone hides it.
    if ((flags & GAME_OPTION_SHOW_CURSOR) == 0 || !g_Options.showCursor) {
        g_Window.cursor = -1;
        ShowCursorEntry(CURSOR_NONE_ENTRY);
    } else {
        g_Window.cursor = 0;
        ShowCursorEntry(0);
    }
}

void DestroyMainWindow() {
    Host_DestroyWindow(g_MainWindow);
    // Cleared so that later calls such as Window_BringToFront see there is no window.
    g_MainWindow = nullptr;
    g_MainWindowDestroyed = true;
}

void Window_BringToFront() {
    if (!g_MainWindow) return;
    Host_ShowWindow(g_MainWindow);
    Host_FocusWindow(g_MainWindow);
}

void Window_SetCaption(const char* text, bool force) {
    // A null text counts as an empty caption, for which the window shows its class name.
    g_Window.caption = text ? text : "";
    Host_SetWindowTitle(g_MainWindow, ShownTitle());
}

const char* Window_GetCaption() { return g_Window.caption.c_str(); }

// A null or empty name falls back to the default caption, so the class name is not what a nameless
// game shows.
void Window_SetGameCaption(const char* displayName) {
    Window_SetCaption(displayName && displayName[0] != '\0' ? displayName : DEFAULT_CAPTION, true);
}

// The top byte is forced to 0xFF in the stored colour, and Window_GetColour strips it again.
void Window_SetColour(uint32_t colour) { g_Window.colour = (colour & 0xFFFFFFu) | 0xFF000000u; }

uint32_t Window_GetColour() { return g_Window.colour & 0xFFFFFFu; }

void Window_SetFocus() { Host_FocusWindow(g_MainWindow); }

void Window_SetCursor(int cursor) {
    g_Window.cursor = cursor;
    // Keeps the table index within 0 to 22. A number outside that is still stored above and
    // returned by Window_GetCursor, but the shape stays.
    if (cursor > 0 || cursor < -22) return;
    // The negated constant is the index: cursor -4 gives entry 3, and -22 gives the last one, 14.
    const int32_t entry = CURSOR_ENTRY[-cursor];
    if (g_Options.showCursor) ShowCursorEntry(entry);
}

int32_t Window_GetCursor() { return g_Window.cursor; }

void Window_SetFullscreen(bool fullScreen) {
    // Repeating the current state must not go on: it would save the full-screen back buffer as the
    // windowed size.
    if (fullScreen == g_Window.fullScreen) return;
    if (fullScreen) {
        // The size to come back to; in a window the back buffer is the
        // client area.
        g_DeviceState.windowedWidth = g_DeviceState.backBufferWidth;
        g_DeviceState.windowedHeight = g_DeviceState.backBufferHeight;
    }
    g_Window.fullScreen = fullScreen;
    // The display reset of the next frame applies the mode the device holds.
    g_DeviceState.fullScreen = fullScreen;
    // Replaces any resize countdown already running; Window_SetSize in turn leaves a 1 alone.
    ResizeCountdown = 1;
}

bool Window_GetFullscreen() { return g_Window.fullScreen; }

// True when the client area no longer matches the back buffer in full screen. Both full-screen
// flags must be set and the client size known, so a window or a size of 0 answers false.
bool Window_FullScreenResized() {
    const GR_DeviceState& d = g_DeviceState;
    if (!g_Window.fullScreen || !d.fullScreen || d.clientWidth <= 0 || d.clientHeight <= 0) return false;
    return d.clientWidth != d.backBufferWidth || d.clientHeight != d.backBufferHeight;
}

bool Window_ResetDisplay() {
    // A failed reset leaves the old sizes, so the mouse scaling still fits the display in use.
    if (!GR_ResetDisplay()) return false;
    // Mouse positions are scaled from the client size: full screen and back
    // change it.
    g_Window.initialClientWidth = g_Window.renderWidth = g_DeviceState.backBufferWidth;
    g_Window.initialClientHeight = g_Window.renderHeight = g_DeviceState.backBufferHeight;
    return true;
}

int32_t Window_GetClientWidth() {
    int32_t width = 0, height = 0;
    if (!Host_GetClientSize(g_MainWindow, &width, &height)) return 0;
    return width;
}

int32_t Window_GetClientHeight() {
    int32_t width = 0, height = 0;
    if (!Host_GetClientSize(g_MainWindow, &width, &height)) return 0;
    return height;
}


// A case that breaks goes on to DefaultWindowProc at the end; one that returns has dealt with the
// message.
int64_t MainWndProc(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case WM_CLOSE:
        Host_PostMessage(WM_QUIT, 0, 0);  // the pump ends the game
        g_WindowCloseRequested = true;
        return 0;
    case WM_DESTROY: Host_PostMessage(WM_QUIT, 0, 0); break;
    case WM_SIZE: OnSize(wParam, lParam); break;
    case WM_ACTIVATE:
        // A deactivation asks for a pause only when lParam is 0, that is, when the message names
        // no other window.
        if ((wParam & 0xFFFF) == WA_INACTIVE && lParam == 0) g_PauseEventRequested = true;
        break;
    case WM_SETFOCUS: g_Window.focus = true; return 0;
    case WM_KILLFOCUS: g_Window.focus = false; return 0;
    case WM_ACTIVATEAPP:
        // Runs on both leaving and returning, because a key let go in another program sends no
        // key-up here.
        IO_Clear();
        g_Window.focus = wParam != 0;
        break;
    case WM_SETCURSOR:
        // Over borders and caption the default handling applies; returning 1 marks the cursor as
        // set.
        if ((lParam & 0xFFFF) != HTCLIENT) break;
        Host_SetCursorShape(g_Options.showCursor ? g_Window.cursorShape : -1);
        return 1;
    case WM_NCACTIVATE:
        // The window is drawn as active while the flag says otherwise, so the focus is taken to
        // bring the two together.
        if (!g_Window.focus && wParam == 1) {
            g_Window.focus = true;
            Window_SetFocus();
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!KeyDown(message, wParam, lParam)) return DefaultWindowProc(message, wParam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: KeyUp(wParam, lParam); return 0;
    case WM_CHAR: Window_OnChar((uint32_t)wParam); return 0;
    case WM_SYSCOMMAND:
        // Alt+Enter arrives as the keyboard menu command with Enter in lParam.
        if (wParam == SC_KEYMENU && lParam == VK_RETURN && g_Options.altEnterTogglesFullScreen)
            Window_SetFullscreen(!Window_GetFullscreen());
        break;
    case WM_MOUSEMOVE: Window_OnMouseMove(Host_PointX(lParam), Host_PointY(lParam)); break;
    case WM_LBUTTONDOWN: MouseDown(1, lParam); break;
    case WM_POINTERDOWN: Window_OnTouch((int32_t)wParam, TouchPhase::Down, Host_PointX(lParam), Host_PointY(lParam)); break;
    case WM_POINTERUPDATE:
        Window_OnTouch((int32_t)wParam, TouchPhase::Move, Host_PointX(lParam), Host_PointY(lParam));
        break;
    case WM_POINTERUP: Window_OnTouch((int32_t)wParam, TouchPhase::Up, Host_PointX(lParam), Host_PointY(lParam)); break;
    case WM_RBUTTONDOWN: MouseDown(2, lParam); break;
    case WM_MBUTTONDOWN: MouseDown(3, lParam); break;
    case WM_LBUTTONUP:
    // A release over the border or caption counts too, so a button pressed inside does not stay
    // held.
    case WM_NCLBUTTONUP: MouseUp(1, lParam); break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: MouseUp(2, lParam); break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP: MouseUp(3, lParam); break;
    case WM_MOUSEWHEEL: {
        // The high half of wParam is signed: 0xFF88 reads as -120, a wheel-down. Each message
        // gives one event however large the delta.
        const int16_t delta = (int16_t)((wParam >> 16) & 0xFFFF);
        if (delta > 0) Window_OnWheelUp();
        if (delta < 0) Window_OnWheelDown();
        return delta != 0 ? 0 : 1;
    }
    case WM_DEVICECHANGE: JoystickPresence |= JOYSTICK_SCAN_DUE; break;
    // From here OnSize ignores sizes until OnExitSizeMove clears the flag.
    case WM_SIZING: g_Window.sizing = true; return 0;
    case WM_EXITSIZEMOVE: OnExitSizeMove(); return 0;
    default: break;
    }
    return DefaultWindowProc(message, wParam);
}

void PumpMessages() {
    // SIGTERM or SIGINT: the game ends as a closed window ends it, and the
    // interpreter leaves any loop at its next pump.
    if (const int signalNumber = Host_StopSignal()) {
        g_RunState = false;
        // SIGTERM, 15, gives 143 and SIGINT, 2, gives 130. An exit code already set by the game is
        // kept.
        if (g_ExitCode == 0) g_ExitCode = 128 + signalNumber;
        return;
    }
    HostMessage message;
    while (Host_PeekMessage(message)) {
        if (message.message == WM_QUIT) {
            g_RunState = false;
            return;  // later messages wait for the next pump
        }
        MainWndProc(message.message, message.wParam, message.lParam);
    }
}

// Nothing stops at once: the run ends when a pump reaches this message.
void PostQuitToMainWindow() { Host_PostMessage(WM_QUIT, 0, 0); }

bool Window_FrozenForFocus() { return g_Options.freezeWhileInactive && !g_Window.focus; }

namespace {
// The room position of a device's pointer: through the views while a room
// runs, else the window position itself.
void DeviceRoomPosition(int32_t device, int32_t& x, int32_t& y) {
    // Preset to the window position, which stands as the answer when no room is running.
    x = g_GameInput.pointerX[device];
    y = g_GameInput.pointerY[device];
    float roomWidth = 0, roomHeight = 0;
    if (CurrentRoomSize(roomWidth, roomHeight)) Window_ToRoom(g_GameInput.pointerX[device], g_GameInput.pointerY[device], x, y);
}
}  // namespace

int32_t Window_DeviceRoomX(int32_t device) {
    // Checked before the index is used on the pointer arrays; an unknown device answers 0.
    if (device < 0 || device >= IO_DEVICE_COUNT) return 0;
    int32_t x = 0, y = 0;
    DeviceRoomPosition(device, x, y);
    return x;
}

int32_t Window_DeviceRoomY(int32_t device) {
    if (device < 0 || device >= IO_DEVICE_COUNT) return 0;
    int32_t x = 0, y = 0;
    DeviceRoomPosition(device, x, y);
    return y;
}
