// The system's gamepads in two families: devices the system knows as game
// controllers (a fixed standard layout) and every other joystick (raw
// buttons, axes and hats). Devices are named by an id that stays the same
// while the device stays attached.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t HOST_PAD_BUTTONS = 128;
constexpr int32_t HOST_PAD_AXES = 8;
constexpr int32_t HOST_PAD_HATS = 4;
constexpr uint32_t HOST_PAD_HAT_CENTERED = 0xFFFF;  // as the joysticks' HOST_POV_CENTERED

struct HostPadDevice {
    int32_t id;
    bool controller;  // true: a game controller with the standard layout
    int32_t kind;     // 1 gamepad, 2 wheel, 3 arcade stick, 4 flight stick, 5 dance pad, 6 guitar, 8 drum kit; else 0
    std::string name;
};

// A game controller in the standard layout. Buttons: bit 0 up, 1 down, 2 left,
// 3 right, 4 start, 5 back, 6 left stick, 7 right stick, 8 left shoulder,
// 9 right shoulder, 12 A, 13 B, 14 X, 15 Y. Stick y grows upwards.
struct HostControllerState {
    uint16_t buttons;
    uint8_t leftTrigger, rightTrigger;  // 0-255
    int16_t leftX, leftY, rightX, rightY;
};

struct HostRawPadState {
    int32_t buttonCount;
    uint8_t buttons[HOST_PAD_BUTTONS];
    int32_t axes[HOST_PAD_AXES];    // -1000 to 1000, down and right positive
    uint32_t hats[HOST_PAD_HATS];   // hundredths of a degree clockwise from up; HOST_PAD_HAT_CENTERED
};

// Starts the family; false when the system cannot give it.
bool HostPad_StartControllers();
bool HostPad_StartJoysticks();
// The attached devices of the started families, in the system's order.
std::vector<HostPadDevice> HostPad_List();
// False when the device is gone (or not of that family).
bool HostPad_ReadController(int32_t id, HostControllerState* state);
bool HostPad_ReadRaw(int32_t id, HostRawPadState* state);
// Motor speeds 0-65535; held for a moment, renewed by the next call.
void HostPad_Rumble(int32_t id, uint16_t low, uint16_t high);
// Closes every device opened so far.
void HostPad_CloseAll();
