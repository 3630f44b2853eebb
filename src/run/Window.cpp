#include "run/Window.h"

#include "base/RunFlags.h"

#include <string>

#include "base/Console.h"
#include "host/Window.h"
#include "run/Input.h"
#include "run/Korvane_StartUp.h"

namespace {

// The window's identity; shown as its title while the game gives none.
constexpr const char* WINDOW_CLASS_NAME = "ZZKorvaneZZ";

std::string s_caption;

const char* ShownTitle() { return s_caption.empty() ? WINDOW_CLASS_NAME : s_caption.c_str(); }

}  // namespace

HostWindow* g_MainWindow = nullptr;
bool g_WindowVisible = true;
bool g_MainWindowDestroyed = false;

void CreateMainWindow(int width, int height) {
    g_DebugConsole->Output("CreateWindowEx\n");
    if (g_Headless) Host_UseOffscreenVideo();
    g_MainWindow = Host_CreateWindow(ShownTitle(), width, height, true);
    if (!g_MainWindow) {
        g_ThirdConsole->Output("Failed to create mainwindow\n");
        return;
    }
    g_MainWindowDestroyed = false;
    Window_SetCaption(s_caption.c_str(), true);
}

void DestroyMainWindow() {
    Host_DestroyWindow(g_MainWindow);
    g_MainWindow = nullptr;
    g_MainWindowDestroyed = true;
}

void Window_SetCaption(const char* text, bool force) {
    s_caption = text ? text : "";
    Host_SetWindowTitle(g_MainWindow, ShownTitle());
}

const char* Window_GetCaption() { return s_caption.c_str(); }

namespace {
uint32_t s_windowColour = 0xFFFFFFFFu;
}  // namespace

void Window_SetColour(uint32_t colour) { s_windowColour = colour; }

uint32_t Window_GetColour() { return s_windowColour; }

void Window_SetFocus() { Host_FocusWindow(g_MainWindow); }

// Only the default cursor exists so far.
void Window_SetCursor(int cursor) {}

// Views and the application surface are not kept yet.
void Window_InitViewRects() {}

int64_t MainWndProc(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        Host_PostMessage(WM_QUIT, 0, 0);  // the pump ends the game
        return 0;
    default:
        return 0;
    }
}

void PumpMessages() {
    HostMessage message;
    while (Host_PeekMessage(message)) {
        if (message.message == WM_QUIT) {
            g_RunState = false;
            return;  // later messages wait for the next pump
        }
        MainWndProc(message.message, message.wParam, message.lParam);
    }
}

void PostQuitToMainWindow() { Host_PostMessage(WM_QUIT, 0, 0); }

// The freeze option is not read from the game options yet.
bool Window_FrozenForFocus() { return false; }

int32_t Window_DeviceRoomX(int32_t device) {
    return device >= 0 && device < IO_DEVICE_COUNT ? g_GameInput.pointerX[device] : 0;
}

int32_t Window_DeviceRoomY(int32_t device) {
    return device >= 0 && device < IO_DEVICE_COUNT ? g_GameInput.pointerY[device] : 0;
}
