#include "host/Window.h"
#include "host/WindowSdl.h"

#include "host/KeyCodes.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>

struct HostWindow {
    SDL_Window* sdl;
};

namespace {

bool s_videoStartedHere = false;
// The OpenGL driver, once loaded, stays with video running until the
// process ends: unloading it (or stopping video under it) loses track of
// allocations inside the driver, and a restart reuses it.
bool s_glDriverKept = false;
// The system cursors made so far; freed when video stops.
SDL_Cursor* s_cursors[15] = {};
std::mutex s_queueLock;
std::deque<HostMessage> s_queue;

void QueueLocked(uint32_t message, uint64_t wParam, int64_t lParam) {
    s_queue.push_back({message, wParam, lParam});
}

// Key state as of the messages taken (index: virtual key) and as of the
// events seen.
bool s_keyTaken[256];
bool s_keyNow[256];

uint32_t SidedKey(uint32_t vk, int64_t lParam) {
    const bool extended = (lParam & KEY_EXTENDED_BIT) != 0;
    switch (vk) {
    case VK_SHIFT: return ((lParam >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return 0;
    }
}

// A plain modifier stays down while either of its sides is.
void SetKeyState(bool (&state)[256], uint32_t vk, int64_t lParam, bool down) {
    if (vk >= 256) return;
    state[vk] = down;
    const uint32_t sided = SidedKey(vk, lParam);
    if (sided == 0) return;
    state[sided] = down;
    const uint32_t pair = sided ^ 1u;  // the other side
    state[vk] = down || state[pair];
}

void TrackTakenMessage(const HostMessage& message) {
    const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    const bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (down || up) SetKeyState(s_keyTaken, (uint32_t)message.wParam, message.lParam, down);
}

void QueueKey(const SDL_KeyboardEvent& key) {
    const HostKey hostKey = Host_KeyFromScancode(key.keysym.scancode);
    if (hostKey.virtualKey == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || hostKey.virtualKey == VK_MENU;
    int64_t lParam = 1 | ((int64_t)hostKey.scanCode << 16);
    if (hostKey.extended) lParam |= KEY_EXTENDED_BIT;
    if (key.repeat || !down) lParam |= KEY_PREVIOUS_STATE_BIT;
    if (!down) lParam |= 1LL << 31;
    if (alt) lParam |= 1LL << 29;
    SetKeyState(s_keyNow, hostKey.virtualKey, lParam, down);
    const uint32_t message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    QueueLocked(message, hostKey.virtualKey, lParam);
    if (!down) return;
    // The keys that type a control character send it after the key, as a
    // typed character does; with Alt held, Enter asks for the system menu
    // key instead (Alt+Enter).
    const uint32_t vk = hostKey.virtualKey;
    if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) {
        if (!alt) QueueLocked(WM_CHAR, vk, lParam);
        else if (vk == VK_RETURN) QueueLocked(WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
    }
}

// Typed text arrives as UTF-8; the window delivers UTF-16 code units.
void QueueText(const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        uint32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) c = (c << 6) | (*p & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            QueueLocked(WM_CHAR, 0xD800 + (c >> 10), 1);
            QueueLocked(WM_CHAR, 0xDC00 + (c & 0x3FF), 1);
        } else {
            QueueLocked(WM_CHAR, c, 1);
        }
    }
}

void QueueMouseButton(const SDL_MouseButtonEvent& button) {
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message;
    switch (button.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    QueueLocked(message, 0, Host_PackPoint(button.x, button.y));
}

// Fingers are pointing devices, each taking the lowest free device of 0-9:
// a lone finger drives device 0 exactly as the mouse's left button does, so
// mouse games work on a touch screen, and a second finger makes device 1.
// SDL's own mouse copies of touches are dropped: one finger is one pointer.
constexpr int FINGER_DEVICES = 10;
struct FingerDevice {
    bool used;
    SDL_FingerID finger;
};
FingerDevice s_fingerDevices[FINGER_DEVICES];

int FingerDeviceOf(SDL_FingerID finger) {
    for (int d = 0; d < FINGER_DEVICES; ++d)
        if (s_fingerDevices[d].used && s_fingerDevices[d].finger == finger) return d;
    return -1;
}

int TakeFingerDevice(SDL_FingerID finger) {
    for (int d = 0; d < FINGER_DEVICES; ++d) {
        if (s_fingerDevices[d].used) continue;
        s_fingerDevices[d] = {true, finger};
        return d;
    }
    return -1;  // more fingers than devices: the extra ones are not seen
}

// The finger's client point: SDL gives it as a fraction of the window.
int64_t FingerPoint(const SDL_TouchFingerEvent& touch) {
    SDL_Window* window = SDL_GetWindowFromID(touch.windowID);
    if (!window) window = SDL_GetMouseFocus();
    if (!window) window = SDL_GetKeyboardFocus();
    int width = 0, height = 0;
    if (window) SDL_GetWindowSize(window, &width, &height);
    return Host_PackPoint((int32_t)std::lround(touch.x * width), (int32_t)std::lround(touch.y * height));
}

void QueueFinger(const SDL_TouchFingerEvent& touch) {
    if (touch.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's touch copies of mouse input
    int device = FingerDeviceOf(touch.fingerId);
    if (touch.type == SDL_FINGERDOWN && device < 0) device = TakeFingerDevice(touch.fingerId);
    if (device < 0) return;
    const int64_t point = FingerPoint(touch);
    if (device == 0) {
        QueueLocked(WM_MOUSEMOVE, 0, point);
        if (touch.type == SDL_FINGERDOWN) QueueLocked(WM_LBUTTONDOWN, 0, point);
        if (touch.type == SDL_FINGERUP) QueueLocked(WM_LBUTTONUP, 0, point);
    } else {
        const uint32_t message = touch.type == SDL_FINGERDOWN ? WM_POINTERDOWN
                                 : touch.type == SDL_FINGERUP ? WM_POINTERUP
                                                              : WM_POINTERUPDATE;
        QueueLocked(message, (uint64_t)device, point);
    }
    if (touch.type == SDL_FINGERUP) s_fingerDevices[device].used = false;
}

void QueueWindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE: QueueLocked(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        SDL_Window* sdl = SDL_GetWindowFromID(window.windowID);
        const bool maximized = sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED);
        QueueLocked(WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, Host_PackPoint(window.data1, window.data2));
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        QueueLocked(WM_ACTIVATEAPP, 1, 0);
        QueueLocked(WM_NCACTIVATE, 1, 0);
        QueueLocked(WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        QueueLocked(WM_ACTIVATE, WA_INACTIVE, 0);
        QueueLocked(WM_ACTIVATEAPP, 0, 0);
        QueueLocked(WM_KILLFOCUS, 0, 0);
        break;
    default: break;
    }
}

// One SDL event as the window messages it stands for.
void TranslateLocked(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: QueueLocked(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT: QueueWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: QueueKey(event.key); break;
    case SDL_TEXTINPUT: QueueText(event.text.text); break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as their own events
        QueueLocked(WM_MOUSEMOVE, 0, Host_PackPoint(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID) QueueMouseButton(event.button);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: QueueFinger(event.tfinger); break;
    case SDL_MOUSEWHEEL: {
        int delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (delta != 0) QueueLocked(WM_MOUSEWHEEL, (uint64_t)(uint16_t)(int16_t)(delta * WHEEL_DELTA) << 16, 0);
        break;
    }
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED: QueueLocked(WM_DEVICECHANGE, 7, 0); break;
    default: break;
    }
}

// Moves every waiting SDL event into the message queue as window messages.
// Bytecode pumps every 4096 branches, thousands of times a second in a long
// loop; the display server is asked for new events at most once a
// millisecond, and events already in SDL's queue are taken every time.
void DrainSdlEvents() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    static uint64_t s_lastServerPoll = 0;
    const uint64_t now = SDL_GetTicks64();
    if (now != s_lastServerPoll) {
        s_lastServerPoll = now;
        SDL_PumpEvents();
        Host_RefreshModelessDialog();
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (Host_ModelessDialogTakes(event)) continue;  // the dialog's own window
        std::lock_guard<std::mutex> guard(s_queueLock);
        TranslateLocked(event);
    }
}

}  // namespace

void Host_TranslateSdlEvent(const SDL_Event& event) {
    std::lock_guard<std::mutex> guard(s_queueLock);
    TranslateLocked(event);
}

void Host_UseOffscreenVideo() {
    // An explicit choice in the environment wins.
    if (!getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

bool Host_VideoStart() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    // With no session bus named, D-Bus would start one for the video layer
    // (screen saver, input methods) by forking this process, whose audio
    // threads may hold a lock that the child then waits on for ever, and the
    // start with it. A missing bus stays missing: an address that fails at once.
    if (!getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    s_videoStartedHere = true;
    return true;
}

bool Host_VideoFellBackOffscreen() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const auto unseen = [](const char* driver) {
        return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    };
    return unseen(SDL_GetCurrentVideoDriver()) && !unseen(getenv("SDL_VIDEODRIVER"));
}

void Host_VideoStop() {
    if (!s_videoStartedHere) return;
    for (SDL_Cursor*& cursor : s_cursors) {
        if (cursor) SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    if (s_glDriverKept) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_videoStartedHere = false;
}

HostWindow* Host_CreateWindow(const char* title, int width, int height, bool forOpenGL) {
    HostWindowSpec spec;
    spec.title = title;
    spec.width = width;
    spec.height = height;
    spec.forOpenGL = forOpenGL;
    return Host_CreateWindowWith(spec);
}

HostWindow* Host_CreateWindowWith(const HostWindowSpec& spec) {
    if (!Host_VideoStart()) return nullptr;
    if (spec.forOpenGL && !s_glDriverKept) s_glDriverKept = SDL_GL_LoadLibrary(nullptr) == 0;
    Uint32 flags = spec.shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (spec.forOpenGL) flags |= SDL_WINDOW_OPENGL;
    if (spec.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (spec.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (spec.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const bool centred = spec.x == -1 && spec.y == -1;
    SDL_Window* sdl = SDL_CreateWindow(spec.title ? spec.title : "", centred ? SDL_WINDOWPOS_CENTERED : spec.x,
                                       centred ? SDL_WINDOWPOS_CENTERED : spec.y, spec.width > 0 ? spec.width : 1,
                                       spec.height > 0 ? spec.height : 1, flags);
    if (!sdl) return nullptr;
    return new HostWindow{sdl};
}

namespace {
bool DrawsOffscreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcmp(driver, "offscreen") == 0;
}
}  // namespace

void Host_GetScreenSize(int32_t* width, int32_t* height) {
    *width = 1920;
    *height = 1080;
    if (!Host_VideoStart() || DrawsOffscreen()) return;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
    *width = mode.w;
    *height = mode.h;
}

int32_t Host_CaptionHeight() { return 23; }
int32_t Host_FrameThickness() { return 4; }

bool Host_GetClientSize(HostWindow* window, int32_t* width, int32_t* height) {
    if (!window) return false;
    int w = 0, h = 0;
    // In full screen SDL reports the display's size, which only a window
    // manager makes true.
    if (!Host_FullScreenSizeOnX(window->sdl, &w, &h)) SDL_GetWindowSize(window->sdl, &w, &h);
    *width = w;
    *height = h;
    return true;
}

bool Host_GetClientPosition(HostWindow* window, int32_t* x, int32_t* y) {
    if (!window) return false;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window->sdl, &wx, &wy);
    *x = wx;
    *y = wy;
    return true;
}

void Host_SetClientPosition(HostWindow* window, int32_t x, int32_t y) {
    if (window) SDL_SetWindowPosition(window->sdl, x, y);
}

void Host_SetClientSize(HostWindow* window, int32_t width, int32_t height) {
    if (window && width > 0 && height > 0) SDL_SetWindowSize(window->sdl, width, height);
}

void Host_CentreWindow(HostWindow* window) {
    if (window) SDL_SetWindowPosition(window->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void Host_SetFullScreen(HostWindow* window, bool fullScreen) {
    if (window) SDL_SetWindowFullscreen(window->sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Host_ShowWindow(HostWindow* window) {
    if (window) SDL_ShowWindow(window->sdl);
}

void Host_SetSizeLimits(HostWindow* window, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                        int32_t maxHeight) {
    if (!window) return;
    SDL_SetWindowMinimumSize(window->sdl, minWidth > 0 ? minWidth : 1, minHeight > 0 ? minHeight : 1);
    SDL_SetWindowMaximumSize(window->sdl, maxWidth > 0 ? maxWidth : 16384, maxHeight > 0 ? maxHeight : 16384);
}

void Host_CaptureMouse(bool capture) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void Host_SetCursorShape(int32_t shape) {
    SDL_Cursor** cursors = s_cursors;
    static const SDL_SystemCursor systemCursors[15] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_SIZEALL};
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (shape < 0 || shape >= 15 || shape == 1) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (!cursors[shape]) cursors[shape] = SDL_CreateSystemCursor(systemCursors[shape]);
    if (cursors[shape]) SDL_SetCursor(cursors[shape]);
    SDL_ShowCursor(SDL_ENABLE);
}

bool Host_KeyDown(uint32_t virtualKey) { return virtualKey < 256 && s_keyTaken[virtualKey]; }

bool Host_KeyDownNow(uint32_t virtualKey) {
    DrainSdlEvents();
    return virtualKey < 256 && s_keyNow[virtualKey];
}

void Host_DestroyWindow(HostWindow* window) {
    if (!window) return;
    SDL_DestroyWindow(window->sdl);
    delete window;
}

SDL_Window* Host_SdlWindow(HostWindow* window) { return window ? window->sdl : nullptr; }

void Host_SetWindowTitle(HostWindow* window, const char* title) {
    if (window) SDL_SetWindowTitle(window->sdl, title ? title : "");
}

void Host_FocusWindow(HostWindow* window) {
    if (window && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN)) SDL_RaiseWindow(window->sdl);
}

void Host_PostMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    std::lock_guard<std::mutex> guard(s_queueLock);
    QueueLocked(message, wParam, lParam);
}

bool Host_PeekMessage(HostMessage& out) {
    DrainSdlEvents();
    std::lock_guard<std::mutex> guard(s_queueLock);
    if (s_queue.empty()) return false;
    out = s_queue.front();
    s_queue.pop_front();
    TrackTakenMessage(out);
    return true;
}

void Host_ClearMessages() {
    std::lock_guard<std::mutex> guard(s_queueLock);
    s_queue.clear();
}

void Host_GetCursorPosition(int32_t* x, int32_t* y) {
    int sx = 0, sy = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_GetGlobalMouseState(&sx, &sy);
    *x = sx;
    *y = sy;
}

bool Host_SendKey(uint32_t virtualKey, bool down) {
    const int scancode = Host_ScancodeFromVirtualKey(virtualKey);
    if (scancode == 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = (SDL_Scancode)scancode;
    event.key.keysym.mod = (Uint16)SDL_GetModState();
    return SDL_PushEvent(&event) == 1;
}

bool Host_NumLockOn() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && (SDL_GetModState() & KMOD_NUM) != 0; }

void Host_WarpMouseInWindow(HostWindow* window, int32_t x, int32_t y) {
    if (window) SDL_WarpMouseInWindow(window->sdl, x, y);
}

void Host_WarpMouseOnScreen(int32_t x, int32_t y) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_WarpMouseGlobal(x, y);
}
