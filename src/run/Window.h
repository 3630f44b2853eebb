// The game window as seen by the rest of the runtime.
#pragma once
#include <cstdint>

struct HostWindow;

// The game window; null before CreateMainWindow, after DestroyMainWindow, or
// when the window could not be made.
extern HostWindow* g_MainWindow;
// Set once shut-down has destroyed the window.
extern bool g_MainWindowDestroyed;

// Makes the game window with that client size (the game header's default).
void CreateMainWindow(int width, int height);
void DestroyMainWindow();
// The window title; an empty caption shows the window class name.
void Window_SetCaption(const char* text, bool force);
const char* Window_GetCaption();
// Gives the game window the keyboard focus.
void Window_SetFocus();
// Cursor 0 is the default arrow.
void Window_SetCursor(int cursor);
// Start-up: the application surface in use, every view rectangle slot free.
void Window_InitViewRects();

// The window procedure: what the window does with each message.
int64_t MainWndProc(uint32_t message, uint64_t wParam, int64_t lParam);

// Dispatches every window event waiting in the queue and returns when it is
// empty; a quit request ends the run.
void PumpMessages();
// Asks the game window to close; the frame loop ends after the current step.
void PostQuitToMainWindow();

// The window's visible flag; window_get_visible reads it and it stays set.
extern bool g_WindowVisible;
// The room position of a device's pointer; 0 above device 9. Views are not
// kept yet, so the room position is the window position.
int32_t Window_DeviceRoomX(int32_t device);
int32_t Window_DeviceRoomY(int32_t device);

// The game asks to freeze while its window lacks the focus, and it does.
bool Window_FrozenForFocus();
