#include "host/Window.h"
#include "host/WindowSdl.h"

#include <SDL.h>

#include <cstdlib>
#include <deque>
#include <mutex>

struct HostWindow {
    SDL_Window* sdl;
};

namespace {

bool s_videoStartedHere = false;
// The GL driver is loaded once and kept, with video, until the process ends:
// a driver unloaded with its last window takes allocations of its own along,
// which then look lost, and loading it again costs every later window.
bool s_glDriverHeld = false;
std::mutex s_queueLock;
std::deque<HostMessage> s_queue;

void QueueLocked(uint32_t message, uint64_t wParam, int64_t lParam) {
    s_queue.push_back({message, wParam, lParam});
}

// Moves every waiting SDL event into the message queue as window messages.
void DrainSdlEvents() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        std::lock_guard<std::mutex> guard(s_queueLock);
        if (event.type == SDL_QUIT) {
            QueueLocked(WM_CLOSE, 0, 0);
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
            QueueLocked(WM_CLOSE, 0, 0);
        }
    }
}

}  // namespace

void Host_UseOffscreenVideo() {
    // An explicit choice in the environment wins.
    if (!getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

bool Host_VideoStart() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    s_videoStartedHere = true;
    return true;
}

void Host_VideoStop() {
    if (!s_videoStartedHere || s_glDriverHeld) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_videoStartedHere = false;
}

HostWindow* Host_CreateWindow(const char* title, int width, int height, bool forOpenGL) {
    if (!Host_VideoStart()) return nullptr;
    if (forOpenGL && !s_glDriverHeld) s_glDriverHeld = SDL_GL_LoadLibrary(nullptr) == 0;
    Uint32 flags = SDL_WINDOW_HIDDEN | (forOpenGL ? SDL_WINDOW_OPENGL : 0);
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED,
                                       SDL_WINDOWPOS_UNDEFINED, width > 0 ? width : 1,
                                       height > 0 ? height : 1, flags);
    if (!sdl) return nullptr;
    return new HostWindow{sdl};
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
    return true;
}

void Host_ClearMessages() {
    std::lock_guard<std::mutex> guard(s_queueLock);
    s_queue.clear();
}

void Host_ShowWindow(HostWindow* window) {
    if (window) SDL_ShowWindow(window->sdl);
}

bool Host_GetClientSize(HostWindow* window, int* width, int* height) {
    if (!window) return false;
    SDL_GetWindowSize(window->sdl, width, height);
    return true;
}

void Host_SetClientSize(HostWindow* window, int width, int height, bool centre) {
    if (!window) return;
    SDL_SetWindowSize(window->sdl, width, height);
    if (centre) SDL_SetWindowPosition(window->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void Host_GetCursorPosition(int32_t* x, int32_t* y) {
    int sx = 0, sy = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_GetGlobalMouseState(&sx, &sy);
    *x = sx;
    *y = sy;
}
