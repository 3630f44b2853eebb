// The game window as seen by the rest of the runtime: its state, its
// creation and its window procedure.
#pragma once
#include <cstdint>
#include <string>

struct HostWindow;

// The game window; null before CreateMainWindow, after DestroyMainWindow, or
// when the window could not be made.
extern HostWindow* g_MainWindow;
// Set once shut-down has destroyed the window.
extern bool g_MainWindowDestroyed;

// The window state the runtime reads and the window procedure keeps.
struct WindowState {
    bool fullScreen = false;
    int32_t initialClientWidth = 0, initialClientHeight = 0;
    int32_t initialWindowWidth = 0, initialWindowHeight = 0;
    int32_t renderWidth = 0, renderHeight = 0;
    int32_t requestedWidth = -1, requestedHeight = -1;  // -1, -1: nothing pending
    bool placementKept = false;
    bool sizing = false;
    bool firstSize = true;
    int32_t captureCount = 0;
    uint32_t rightShiftScanCode = 0;
    bool focus = true;
    int32_t minWidth = -1, maxWidth = -1, minHeight = -1, maxHeight = -1;
    uint32_t colour = 0xFF000000u;
    std::string caption;
    int32_t cursor = 0;       // the cr_* constant, -1 when none is shown
    int32_t cursorShape = 0;  // the cursor-table entry shown, -1 for none
};
extern WindowState g_Window;

// The window's client size on a screen: too wide a size takes the screen's
// width (and, keeping the aspect ratio, a proportional height), then too tall
// a size the usable height (the screen less caption and frame unless
// borderless).
void Window_FitClientSize(int32_t screenWidth, int32_t screenHeight, uint32_t optionFlags, int32_t& width,
                          int32_t& height);

// Makes the game window with that client size (the game header's default),
// ready to carry the GPU device's OpenGL context.
void CreateMainWindow(int width, int height);
void DestroyMainWindow();
// Shows the window and raises it (the debugger asks for it).
void Window_BringToFront();
// The window title; an empty caption shows the window class name.
void Window_SetCaption(const char* text, bool force);
const char* Window_GetCaption();
// The caption a game starts with: its display name, else the runtime's own.
void Window_SetGameCaption(const char* displayName);
// The window's background colour (red in the low byte, alpha in the top).
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// Gives the game window the keyboard focus.
void Window_SetFocus();
// The cursor by its cr_* constant (0 the default arrow, -1 none).
void Window_SetCursor(int cursor);
int32_t Window_GetCursor();
// Asks for full screen or a window; the next frame resets the display.
void Window_SetFullscreen(bool fullScreen);
// Resets the display (GR_ResetDisplay); the window then takes the size it
// came out with as its client and render size. False when it failed.
bool Window_ResetDisplay();
bool Window_GetFullscreen();
// Full screen, and the window is no longer the size the display was reset
// to (a window manager sized it late, or not at all).
bool Window_FullScreenResized();
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
// Start-up: the application surface in use, every view rectangle slot free.
void Window_InitViewRects();

// The window procedure: what the window does with each message.
int64_t MainWndProc(uint32_t message, uint64_t wParam, int64_t lParam);

// Dispatches every window event waiting in the queue and returns when it is
// empty; a quit request ends the run.
void PumpMessages();
// Asks the game window to close; the frame loop ends after the current step.
void PostQuitToMainWindow();

// Frames until a window resize is applied (1: at the next frame, 0: none
// pending); a size change re-fits for RESIZE_FRAMES before the display is reset.
extern int32_t ResizeCountdown;
constexpr int32_t RESIZE_FRAMES = 10;

// The sprite drawn as the mouse cursor (cursor_sprite), -1 for none.
extern int32_t g_CursorSprite;

// Set when the window loses the focus to another program: a pause event
// for the next step.
extern bool g_PauseEventRequested;

// The window's visible flag; window_get_visible reads it and it stays set.
extern bool g_WindowVisible;
// The room position of a device's pointer (through the views while a room
// runs); 0 above device 9.
int32_t Window_DeviceRoomX(int32_t device);
int32_t Window_DeviceRoomY(int32_t device);

// The game asks to freeze while its window lacks the focus, and it does.
bool Window_FrozenForFocus();
