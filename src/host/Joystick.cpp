#include "host/Joystick.h"

#include <SDL.h>

namespace {

// Joysticks stay open once used; SDL closes them when it stops.
SDL_Joystick* OpenJoystick(int32_t joystick) {
    if (joystick < 0 || joystick > 1) return nullptr;
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
    SDL_JoystickUpdate();
    if (joystick >= SDL_NumJoysticks()) return nullptr;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(joystick);
    SDL_Joystick* handle = SDL_JoystickFromInstanceID(id);
    return handle ? handle : SDL_JoystickOpen(joystick);
}

uint32_t PovOfHat(Uint8 hat) {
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

}  // namespace

bool Host_JoystickRead(int32_t joystick, HostJoystickState& state) {
    SDL_Joystick* handle = OpenJoystick(joystick);
    if (!handle) return false;
    const int axes = SDL_JoystickNumAxes(handle);
    for (int a = 0; a < HOST_JOYSTICK_AXES; ++a)
        state.axes[a] = a < axes ? (uint32_t)(SDL_JoystickGetAxis(handle, a) + 32768) : 32767u;
    state.buttons = 0;
    const int buttons = SDL_JoystickNumButtons(handle);
    for (int b = 0; b < buttons && b < 32; ++b)
        if (SDL_JoystickGetButton(handle, b)) state.buttons |= 1u << b;
    state.pov = SDL_JoystickNumHats(handle) > 0 ? PovOfHat(SDL_JoystickGetHat(handle, 0)) : HOST_POV_CENTERED;
    return true;
}

bool Host_JoystickCaps(int32_t joystick, HostJoystickCaps& caps) {
    SDL_Joystick* handle = OpenJoystick(joystick);
    if (!handle) return false;
    const char* name = SDL_JoystickName(handle);
    caps.name = name ? name : "";
    caps.axes = SDL_JoystickNumAxes(handle);
    caps.buttons = SDL_JoystickNumButtons(handle);
    caps.hasPov = SDL_JoystickNumHats(handle) > 0;
    return true;
}
