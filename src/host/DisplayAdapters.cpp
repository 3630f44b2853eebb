/*
 * Describes the displays from SDL's live answers, keeping nothing between calls. Queries go
 * through Host_DisplayAdapterCount, which starts video first, so an index check also makes SDL
 * ready; the depth, frequency and size functions then read display 0's desktop mode from a full
 * HostDisplayAdapter.
 */
#include "host/DisplayAdapters.h"

#include <SDL.h>

#include "host/Window.h"

namespace {

HostDisplayMode ModeOf(const SDL_DisplayMode& mode, int number) {
    HostDisplayMode out;
    out.width = mode.w;
    out.height = mode.h;
    // Drivers without a real display (offscreen) report no format: their
    // surfaces are 32-bit.
    out.bitsPerPixel = mode.format == SDL_PIXELFORMAT_UNKNOWN ? 32 : int(SDL_BITSPERPIXEL(mode.format));
    // Some formats keep 24 colour bits in 4-byte pixels: SDL's RGB888 becomes 32 here, while
    // RGB24, with 3 bytes, stays 24.
    if (out.bitsPerPixel == 24 && SDL_BYTESPERPIXEL(mode.format) == 4) out.bitsPerPixel = 32;
    out.refreshRate = mode.refresh_rate;
    out.modeNumber = number;
    return out;
}

}  // namespace

int Host_DisplayAdapterCount() {
    if (!Host_VideoStart()) return 0;
    int count = SDL_GetNumVideoDisplays();
    // SDL reports failure as a negative number; callers see 0 displays.
    return count > 0 ? count : 0;
}

bool Host_DisplayAdapter(int index, HostDisplayAdapter* out) {
    if (index < 0 || index >= Host_DisplayAdapterCount()) return false;
    *out = HostDisplayAdapter{};
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* name = SDL_GetDisplayName(index);
    out->driver = driver ? driver : "";
    out->description = name ? name : "";
    out->deviceName = "display" + std::to_string(index);
    SDL_DisplayMode desktop;
    SDL_Rect bounds;
    // Size and position count only together: if either read fails, haveDesktop stays false and
    // callers use their fallbacks.
    if (SDL_GetDesktopDisplayMode(index, &desktop) == 0 && SDL_GetDisplayBounds(index, &bounds) == 0) {
        out->haveDesktop = true;
        out->desktop = ModeOf(desktop, -1);
        out->x = bounds.x;
        out->y = bounds.y;
    }
    int modes = SDL_GetNumDisplayModes(index);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode;
        // An unreadable mode is skipped, so modeNumber keeps SDL's index and may differ from the
        // position in modes.
        if (SDL_GetDisplayMode(index, i, &mode) == 0) out->modes.push_back(ModeOf(mode, i));
    }
    return true;
}

int Host_DisplayColourDepth() {
    HostDisplayAdapter adapter;
    if (!Host_DisplayAdapter(0, &adapter) || !adapter.haveDesktop) return -1;
    return adapter.desktop.bitsPerPixel;
}

int Host_DisplayFrequency() {
    HostDisplayAdapter adapter;
    if (!Host_DisplayAdapter(0, &adapter) || !adapter.haveDesktop) return -1;
    return adapter.desktop.refreshRate;
}

bool Host_DisplayWorkArea(int index, int area[4]) {
    SDL_Rect usable;
    if (index < 0 || index >= Host_DisplayAdapterCount() || SDL_GetDisplayUsableBounds(index, &usable) != 0)
        return false;
    area[0] = usable.x;
    area[1] = usable.y;
    // Turns a size into an edge: x 100 and width 800 give right 900.
    area[2] = usable.x + usable.w;
    area[3] = usable.y + usable.h;
    return true;
}

void Host_PrimaryScreenSize(int* width, int* height) {
    HostDisplayAdapter adapter;
    if (Host_DisplayAdapter(0, &adapter) && adapter.haveDesktop) {
        *width = adapter.desktop.width;
        *height = adapter.desktop.height;
    } else {
        *width = 640;
        *height = 480;
    }
}
