/*
 * Picks the first display's mode nearest a request and remembers it for later callers.
 * SetDisplayMode and TestDisplayMode share ClosestMode, so they agree on what fits; only the
 * former stores the result, and neither switches the screen.
 */
#include "host/Display.h"

#include <SDL.h>

namespace {

struct ChosenMode {
    int width = 0, height = 0, frequency = 0, depth = 0;
};
ChosenMode s_chosen;

// The display's mode nearest the request; false when none fits.
bool ClosestMode(int width, int height, int frequency, int depth, SDL_DisplayMode* closest) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    SDL_DisplayMode desired;
    if (SDL_GetDesktopDisplayMode(0, &desired) != 0) return false;
    if (width > 0) desired.w = width;
    if (height > 0) desired.h = height;
    if (frequency > 0) desired.refresh_rate = frequency;
    // Depths up to 16 ask for RGB565 and larger ones for RGB888, so 8 gives RGB565 and 32 gives
    // RGB888.
    if (depth > 0) desired.format = depth <= 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    return SDL_GetClosestDisplayMode(0, &desired, closest) != nullptr;
}

}  // namespace

bool SetDisplayMode(int width, int height, int frequency, int depth) {
    SDL_DisplayMode closest;
    if (!ClosestMode(width, height, frequency, depth, &closest)) return false;
    // Records the mode found, which can differ from the one requested.
    s_chosen = {closest.w, closest.h, closest.refresh_rate, (int)SDL_BITSPERPIXEL(closest.format)};
    return true;
}

bool TestDisplayMode(int width, int height, int frequency, int depth) {
    SDL_DisplayMode closest;
    return ClosestMode(width, height, frequency, depth, &closest);
}

void Host_GetChosenDisplayMode(int* width, int* height, int* frequency, int* depth) {
    *width = s_chosen.width;
    *height = s_chosen.height;
    *frequency = s_chosen.frequency;
    *depth = s_chosen.depth;
}
