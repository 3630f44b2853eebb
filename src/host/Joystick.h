// The two joysticks the legacy joystick events and built-ins read: the first
// two game controllers the system lists, opened on first use, in the ranges
// the multimedia joystick calls give.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t HOST_POV_CENTERED = 0xFFFF;

struct HostJoystickState {
    uint32_t x;        // 0-65535, centre 32767
    uint32_t y;
    uint32_t buttons;  // button n held at bit n - 1
    uint32_t z, r, u, v;  // further axes, as x and y (centre when absent)
    uint32_t pov;         // hundredths of a degree clockwise from up; HOST_POV_CENTERED
};

struct HostJoystickCaps {
    std::string name;
    int32_t axes;
    int32_t buttons;
    bool hasPov;
};

// Reads joystick 0 or 1; false when it is not there.
bool HostJoystick_Read(int32_t index, HostJoystickState* state);
bool HostJoystick_Caps(int32_t index, HostJoystickCaps* caps);
// A hat's position in hundredths of a degree clockwise from up; HOST_POV_CENTERED.
uint32_t HostJoystick_PovOfHat(uint8_t hat);
// Closes the joysticks opened so far.
void HostJoystick_CloseAll();
