// The game window and its message queue on SDL. SDL events arrive as the
// window messages the runtime's window procedure knows.
#pragma once
#include <cstdint>

// Window messages the runtime handles.
constexpr uint32_t WM_DESTROY = 2;
constexpr uint32_t WM_CLOSE = 16;
constexpr uint32_t WM_QUIT = 18;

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
// Stops the video subsystem when Host_VideoStart started it.
void Host_VideoStop();

// A hidden window of that client size; null when it cannot be made. A window
// for OpenGL can carry the GPU device's context (loading the GL driver).
HostWindow* Host_CreateWindow(const char* title, int width, int height, bool forOpenGL = false);
void Host_DestroyWindow(HostWindow* window);
void Host_SetWindowTitle(HostWindow* window, const char* title);
void Host_FocusWindow(HostWindow* window);

// Queues a message behind those already waiting.
void Host_PostMessage(uint32_t message, uint64_t wParam, int64_t lParam);
// Takes the oldest waiting message without blocking; false when none waits.
bool Host_PeekMessage(HostMessage& out);
// Drops every waiting message.
void Host_ClearMessages();

// Shows a hidden window and lets it draw itself.
void Host_ShowWindow(HostWindow* window);
// The size of the window's drawing area; false without a window.
bool Host_GetClientSize(HostWindow* window, int* width, int* height);
// Gives the drawing area that size; centred on the first display when asked.
void Host_SetClientSize(HostWindow* window, int width, int height, bool centre);
// The pointer's position on the screen; (0, 0) when video is not running.
void Host_GetCursorPosition(int32_t* x, int32_t* y);
