// The size of a window as the X server has it. A full-screen window there
// is only as big as the window manager makes it (a bare server leaves it
// as it was), while SDL reports the display's size all the same.
#include "host/WindowSdl.h"

#include <SDL_syswm.h>

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using GetGeometry = decltype(&XGetGeometry);

// Taken from the X library SDL itself loaded; the program does not link it.
GetGeometry LoadGetGeometry() {
    static GetGeometry function = [] {
        void* library = SDL_LoadObject("libX11.so.6");
        return library ? reinterpret_cast<GetGeometry>(SDL_LoadFunction(library, "XGetGeometry")) : nullptr;
    }();
    return function;
}
#endif

}  // namespace

bool Host_FullScreenSizeOnX(SDL_Window* sdl, int* width, int* height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!sdl || (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) == 0) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    const GetGeometry getGeometry = LoadGetGeometry();
    if (!getGeometry) return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) return false;
    *width = (int)w;
    *height = (int)h;
    return w > 0 && h > 0;
#else
    (void)sdl, (void)width, (void)height;
    return false;
#endif
}

void Host_DrawableSize(SDL_Window* sdl, int* width, int* height) {
    if (!Host_FullScreenSizeOnX(sdl, width, height)) SDL_GL_GetDrawableSize(sdl, width, height);
}
