// The two joysticks the legacy joystick events read: the first two game
// controllers the system lists, opened on first use.
#pragma once
#include <cstdint>

struct HostJoystickState {
    uint32_t x;        // 0-65535, centre 32767
    uint32_t y;
    uint32_t buttons;  // button n held at bit n - 1
};

// Reads joystick 0 or 1; false when it is not there.
bool HostJoystick_Read(int32_t index, HostJoystickState* state);
// Closes the joysticks opened so far.
void HostJoystick_CloseAll();
