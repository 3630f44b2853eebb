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
    if (joystick && !SDL_JoystickGetAttached(joystick)) {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    if (!joystick && index < SDL_NumJoysticks()) joystick = SDL_JoystickOpen(index);
    return joystick;
}

// SDL's axes run from -32768 to 32767.
uint32_t Axis(SDL_Joystick* joystick, int axis) {
    if (axis >= SDL_JoystickNumAxes(joystick)) return 32767;
    return (uint32_t)(SDL_JoystickGetAxis(joystick, axis) + 32768);
}

}  // namespace

bool HostJoystick_Read(int32_t index, HostJoystickState* state) {
    if (index < 0 || index >= JOYSTICK_COUNT || !state || !JoystickSystemUp()) return false;
    SDL_JoystickUpdate();
    SDL_Joystick* joystick = Open(index);
    if (!joystick) return false;
    state->x = Axis(joystick, 0);
    state->y = Axis(joystick, 1);
    state->buttons = 0;
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < buttons && b < JOYSTICK_BUTTONS; ++b)
        if (SDL_JoystickGetButton(joystick, b)) state->buttons |= 1u << b;
    return true;
}

void HostJoystick_CloseAll() {
    for (SDL_Joystick*& joystick : g_Joysticks) {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
}
