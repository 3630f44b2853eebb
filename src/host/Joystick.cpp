/*
 * Reads up to two joysticks by index through SDL, starting the joystick subsystem when first
 * needed. Reads and capability queries both go through one path that checks the index, refreshes
 * SDL's state and then opens or reuses the handle kept for that index. Handles stay open between
 * calls until the device is found detached or all are closed.
 */
#include "host/Joystick.h"

#include <SDL.h>

namespace {

constexpr int32_t JOYSTICK_COUNT = 2;
constexpr int32_t JOYSTICK_BUTTONS = 32;

SDL_Joystick* g_Joysticks[JOYSTICK_COUNT] = {};

bool JoystickSystemUp() {
    return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 || SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

// The joystick of the index, opened now when it was not; null when the system has fewer.
SDL_Joystick* Open(int32_t index) {
    SDL_Joystick*& joystick = g_Joysticks[index];
    // A handle outlives its unplugged device, so it is closed here and the slot can take a device
    // attached later.
    if (joystick && !SDL_JoystickGetAttached(joystick)) {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    if (!joystick && index < SDL_NumJoysticks()) joystick = SDL_JoystickOpen(index);
    return joystick;
}

// SDL's axes run from -32768 to 32767.
uint32_t Axis(SDL_Joystick* joystick, int axis) {
    // A missing axis reads as the middle. Present ones are shifted to start at zero: -32768 gives
    // 0, 0 gives 32768 and 32767 gives 65535.
    if (axis >= SDL_JoystickNumAxes(joystick)) return 32767;
    return (uint32_t)(SDL_JoystickGetAxis(joystick, axis) + 32768);
}

}  // namespace

// Hundredths of a degree clockwise from up, so right is 9000. A centred hat, or a combination with
// no case, gives HOST_POV_CENTERED.
uint32_t HostJoystick_PovOfHat(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return HOST_POV_CENTERED;
    }
}

namespace {

// The joystick of the index with fresh readings; null when it is not there.
SDL_Joystick* Current(int32_t index) {
    if (index < 0 || index >= JOYSTICK_COUNT || !JoystickSystemUp()) return nullptr;
    // Comes before Open so that its attachment check sees the current state.
    SDL_JoystickUpdate();
    return Open(index);
}

}  // namespace

bool HostJoystick_Read(int32_t index, HostJoystickState* state) {
    SDL_Joystick* joystick = state ? Current(index) : nullptr;
    if (!joystick) return false;
    state->x = Axis(joystick, 0);
    state->y = Axis(joystick, 1);
    state->z = Axis(joystick, 2);
    state->r = Axis(joystick, 3);
    state->u = Axis(joystick, 4);
    state->v = Axis(joystick, 5);
    state->pov = SDL_JoystickNumHats(joystick) > 0 ? HostJoystick_PovOfHat(SDL_JoystickGetHat(joystick, 0)) : HOST_POV_CENTERED;
    state->buttons = 0;
    const int buttons = SDL_JoystickNumButtons(joystick);
    // The limit matches the 32 bits of the mask; a shift by 32 or more would be undefined.
    for (int b = 0; b < buttons && b < JOYSTICK_BUTTONS; ++b)
        if (SDL_JoystickGetButton(joystick, b)) state->buttons |= 1u << b;
    return true;
}

bool HostJoystick_Caps(int32_t index, HostJoystickCaps* caps) {
    SDL_Joystick* joystick = caps ? Current(index) : nullptr;
    if (!joystick) return false;
    const char* name = SDL_JoystickName(joystick);
    caps->name = name ? name : "";
    // These are the device's own counts, while a read carries at most six axes and 32 buttons.
    caps->axes = SDL_JoystickNumAxes(joystick);
    caps->buttons = SDL_JoystickNumButtons(joystick);
    caps->hasPov = SDL_JoystickNumHats(joystick) > 0;
    return true;
}

void HostJoystick_CloseAll() {
    // Iterates by reference so that the null reaches the array and the next use opens the device
    // again.
    for (SDL_Joystick*& joystick : g_Joysticks) {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
}
