// The game window and its message queue on SDL. SDL events arrive as the
// window messages the runtime's window procedure knows.
#pragma once
#include <cstdint>

// Window messages the runtime handles. The host turns SDL events into these
// in one place, so everything above it (and every test that injects SDL
// events) sees one kind of input.
constexpr uint32_t WM_DESTROY = 2, WM_SIZE = 5, WM_ACTIVATE = 6, WM_SETFOCUS = 7, WM_KILLFOCUS = 8, WM_CLOSE = 16,
                   WM_QUIT = 18, WM_ACTIVATEAPP = 0x1C, WM_SETCURSOR = 0x20, WM_NCACTIVATE = 0x86,
                   WM_NCLBUTTONUP = 0xA2, WM_NCRBUTTONUP = 0xA5, WM_NCMBUTTONUP = 0xA8, WM_KEYDOWN = 0x100,
                   WM_KEYUP = 0x101, WM_CHAR = 0x102, WM_SYSKEYDOWN = 0x104, WM_SYSKEYUP = 0x105,
                   WM_SYSCOMMAND = 0x112, WM_MOUSEMOVE = 0x200, WM_LBUTTONDOWN = 0x201, WM_LBUTTONUP = 0x202,
                   WM_RBUTTONDOWN = 0x204, WM_RBUTTONUP = 0x205, WM_MBUTTONDOWN = 0x207, WM_MBUTTONUP = 0x208,
                   WM_MOUSEWHEEL = 0x20A, WM_SIZING = 0x214, WM_DEVICECHANGE = 0x219, WM_EXITSIZEMOVE = 0x232,
                   WM_POINTERUPDATE = 0x245, WM_POINTERDOWN = 0x246, WM_POINTERUP = 0x247;
// Fingers on devices 1-9 arrive as WM_POINTER* with the device in wParam and the client point in lParam; a
// finger on device 0 arrives as the mouse's left button and moves.
// Message details.
constexpr uint64_t SIZE_RESTORED = 0, SIZE_MAXIMIZED = 2, WA_INACTIVE = 0, SC_KEYMENU = 0xF100;
constexpr int64_t HTCLIENT = 1;
// Key message lParam bits: scan code in bits 16-23, the extended-key bit,
// and the bit that says the key was already down (an automatic repeat).
constexpr int64_t KEY_EXTENDED_BIT = 1LL << 24, KEY_PREVIOUS_STATE_BIT = 1LL << 30;
constexpr int WHEEL_DELTA = 120;

// Packs and unpacks a client position the way mouse messages carry it.
inline int64_t Host_PackPoint(int32_t x, int32_t y) {
    return (int64_t)(((uint32_t)(uint16_t)y << 16) | (uint16_t)x);
}
inline int32_t Host_PointX(int64_t lParam) { return (int16_t)(lParam & 0xFFFF); }
inline int32_t Host_PointY(int64_t lParam) { return (int16_t)((lParam >> 16) & 0xFFFF); }

struct HostMessage {
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

struct HostWindow;

// Starts the video subsystem once; false when no video driver can start.
// Headless runs draw into memory: no display is needed or touched.
void Host_UseOffscreenVideo();
bool Host_VideoStart();
// True when the video layer runs but draws nowhere a person sees without
// anyone having asked for that (SDL_VIDEODRIVER names no such driver): it
// fell back to drawing offscreen for want of a display.
bool Host_VideoFellBackOffscreen();
// Stops the video subsystem when Host_VideoStart started it.
void Host_VideoStop();

// A hidden window of that client size; null when it cannot be made. A window
// for OpenGL can carry the GPU device's context (loading the GL driver).
HostWindow* Host_CreateWindow(const char* title, int width, int height, bool forOpenGL = false);

// Everything the game window is made with.
struct HostWindowSpec {
    const char* title = "";
    int x = -1, y = -1;  // client position on the screen; -1, -1: centred
    int width = 1, height = 1;
    bool forOpenGL = false;
    bool borderless = false;
    bool resizable = false;
    bool fullScreen = false;
    bool shown = false;
};
HostWindow* Host_CreateWindowWith(const HostWindowSpec& spec);
// The desktop size of the first display; a fixed 1920 x 1080 when the
// video driver draws offscreen, so headless runs fit windows the same way.
void Host_GetScreenSize(int32_t* width, int32_t* height);
// The height of a window caption and the thickness of a sizing frame.
int32_t Host_CaptionHeight();
int32_t Host_FrameThickness();
// Client area size and position; false without a window.
bool Host_GetClientSize(HostWindow* window, int32_t* width, int32_t* height);
bool Host_GetClientPosition(HostWindow* window, int32_t* x, int32_t* y);
void Host_SetClientPosition(HostWindow* window, int32_t x, int32_t y);
void Host_SetClientSize(HostWindow* window, int32_t width, int32_t height);
// Centres the window on the first display.
void Host_CentreWindow(HostWindow* window);
void Host_SetFullScreen(HostWindow* window, bool fullScreen);
void Host_ShowWindow(HostWindow* window);
// Size limits of the client area; 0 or less means no limit.
void Host_SetSizeLimits(HostWindow* window, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                        int32_t maxHeight);
// Mouse capture: the window keeps receiving the mouse outside its area.
void Host_CaptureMouse(bool capture);
// Cursor shapes in the order of the runtime's cursor table; a shape of -1
// hides the cursor.
void Host_SetCursorShape(int32_t shape);
// The key state as of the messages taken so far: a sided or plain virtual
// key is down (GetKeyState); and as of the events seen so far (the keyboard
// now, whatever the focus).
bool Host_KeyDown(uint32_t virtualKey);
bool Host_KeyDownNow(uint32_t virtualKey);
void Host_DestroyWindow(HostWindow* window);
void Host_SetWindowTitle(HostWindow* window, const char* title);
void Host_FocusWindow(HostWindow* window);

// Queues a message behind those already waiting.
void Host_PostMessage(uint32_t message, uint64_t wParam, int64_t lParam);
// Takes the oldest waiting message without blocking; false when none waits.
bool Host_PeekMessage(HostMessage& out);
// Drops every waiting message.
void Host_ClearMessages();

// The pointer's position on the screen; (0, 0) when video is not running.
void Host_GetCursorPosition(int32_t* x, int32_t* y);
// Sends a key press or release as the keyboard would: the key arrives later
// as an ordinary key message. False for a key no physical key sends.
bool Host_SendKey(uint32_t virtualKey, bool down);
// Num Lock is toggled on.
bool Host_NumLockOn();
// Places the pointer at a client position of the window, or on the screen.
void Host_WarpMouseInWindow(HostWindow* window, int32_t x, int32_t y);
void Host_WarpMouseOnScreen(int32_t x, int32_t y);
