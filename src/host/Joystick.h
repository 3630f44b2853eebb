// The two joysticks older games read, over SDL's joystick API, in the
// ranges the multimedia joystick calls give: axes 0-65535 with the centre in
// the middle, the point of view in hundredths of a degree (0xFFFF centred).
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t HOST_JOYSTICK_AXES = 6;  // x, y, z, r, u, v
constexpr uint32_t HOST_POV_CENTERED = 0xFFFF;

struct HostJoystickState {
    uint32_t axes[HOST_JOYSTICK_AXES];
    uint32_t buttons;  // button n at bit n - 1
    uint32_t pov;
};

struct HostJoystickCaps {
    std::string name;
    int32_t axes;
    int32_t buttons;
    bool hasPov;
};

// Joystick 0 is the first SDL joystick, 1 the second; false when it is not
// there.
bool Host_JoystickRead(int32_t joystick, HostJoystickState& state);
bool Host_JoystickCaps(int32_t joystick, HostJoystickCaps& caps);
