// Gamepads: one table of numbered slots with uniform buttons and axes.
// Slots 0-3 are the devices the system knows as game controllers (16 buttons,
// 4 axes in the standard layout); slots 4-11 are eight pads of 128 buttons and
// 40 axes for every other joystick, taken from a pool as devices come and go.
// Connecting and disconnecting are announced to the asynchronous system event.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/Gamepad.h"

constexpr int32_t GAMEPAD_CONTROLLER_SLOTS = 4;
constexpr int32_t GAMEPAD_JOYSTICK_SLOTS = 8;
constexpr int32_t GAMEPAD_CONTROLLER_BUTTONS = 16;
constexpr int32_t GAMEPAD_CONTROLLER_AXES = 4;
constexpr int32_t GAMEPAD_JOYSTICK_BUTTONS = 128;
constexpr int32_t GAMEPAD_JOYSTICK_AXES = 40;
// Subtype of the asynchronous system event.
constexpr int32_t GAMEPAD_SYSTEM_EVENT = 75;

class Gamepad {
public:
    Gamepad(int32_t buttons, int32_t axes);

    // Announces a change of the flag; a disconnected pad reads all zeros.
    void SetConnected(bool connected);
    // The new values become current, the current ones previous.
    void SetValues(const float* buttons, const float* axes);
    void SetDescription(const char* text) { description = text ? text : ""; }

    bool ButtonDown(int32_t index) const { return ButtonValue(index) >= threshold; }
    float ButtonValue(int32_t index) const;
    float PreviousButtonValue(int32_t index) const;
    // The axis through the dead zone; reverse negates the result.
    float AxisValue(int32_t index, bool reverse) const;
    float RawAxis(int32_t index) const { return index >= 0 && index < axisCount ? axes[index] : 0.0f; }
    float PreviousRawAxis(int32_t index) const { return index >= 0 && index < axisCount ? previousAxes[index] : 0.0f; }

    bool connected = false;
    int32_t buttonCount;
    int32_t axisCount;
    std::vector<float> previousButtons, buttons, axes, previousAxes;
    float threshold = 0.5f;
    float deadZone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    std::string description;

private:
    void ClearValues();
};

// Where the pads are read from; tests put a fake in the system's place.
class GamepadSource {
public:
    virtual ~GamepadSource() = default;
    virtual bool StartControllers() = 0;
    virtual bool StartJoysticks() = 0;
    virtual std::vector<HostPadDevice> List() = 0;
    virtual bool ReadController(int32_t id, HostControllerState* state) = 0;
    virtual bool ReadRaw(int32_t id, HostRawPadState* state) = 0;
    virtual void Rumble(int32_t id, uint16_t low, uint16_t high) = 0;
    virtual void CloseAll() = 0;
};
// Null returns to the system's source.
void Gamepad_UseSource(GamepadSource* source);

// Before the window: the eight joystick pads.
void Gamepad_CreatePool();
// After the window: opens the families and fills the table (slots 0-3 only
// without joysticks).
void Gamepad_InitBackends(bool withJoysticks);
// Announces every connected gamepad again (after a restart).
void Gamepad_AnnounceConnected();
// Once a step, inside the input update: reads every connected gamepad and
// follows devices being plugged in and out.
void Gamepad_Update();
// Shut-down: frees every pad and closes the devices.
void Gamepad_Shutdown();

int32_t Gamepad_Count();
// Whether the game-controller family could be opened.
bool Gamepad_ControllersAvailable();
// The pad of the slot; null outside the table or for an empty slot.
Gamepad* Gamepad_At(int32_t slot);
