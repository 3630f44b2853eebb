#include "run/Input.h"

#include <cstring>

GameInputState g_GameInput;

namespace {

bool KeyIn(const uint8_t (&keys)[IO_KEY_COUNT], int32_t key) {
    return key >= 0 && key < IO_KEY_COUNT && keys[key] != 0;
}

bool ButtonIn(const uint8_t (&buttons)[IO_DEVICE_COUNT * IO_BUTTONS_PER_DEVICE], int32_t button, int32_t device) {
    if (button < 1 || button > IO_BUTTONS_PER_DEVICE || device < 0 || device >= IO_DEVICE_COUNT) return false;
    return buttons[device * IO_BUTTONS_PER_DEVICE + button - 1] != 0;
}

bool DeviceFlag(const uint8_t (&flags)[IO_DEVICE_COUNT], int32_t device) {
    return device >= 0 && device < IO_DEVICE_COUNT && flags[device] != 0;
}

}  // namespace

bool IO_KeyHeld(int32_t key) { return KeyIn(g_GameInput.keyHeld, key); }
bool IO_KeyPressed(int32_t key) { return KeyIn(g_GameInput.keyPressed, key); }
bool IO_KeyReleased(int32_t key) { return KeyIn(g_GameInput.keyReleased, key); }
bool IO_ButtonDown(int32_t button, int32_t device) { return ButtonIn(g_GameInput.buttonHeld, button, device); }
bool IO_ButtonPressed(int32_t button, int32_t device) { return ButtonIn(g_GameInput.buttonPressed, button, device); }
bool IO_ButtonReleased(int32_t button, int32_t device) { return ButtonIn(g_GameInput.buttonReleased, button, device); }
bool IO_WheelUp(int32_t device) { return DeviceFlag(g_GameInput.wheelUp, device); }
bool IO_WheelDown(int32_t device) { return DeviceFlag(g_GameInput.wheelDown, device); }

// No window side or typed text is kept yet: clearing forgets the game side's
// keys and device 0's buttons and wheel.
void IO_Clear() {
    std::memset(g_GameInput.keyHeld, 0, sizeof g_GameInput.keyHeld);
    std::memset(g_GameInput.keyPressed, 0, sizeof g_GameInput.keyPressed);
    std::memset(g_GameInput.keyReleased, 0, sizeof g_GameInput.keyReleased);
    for (int32_t b = 0; b < IO_BUTTONS_PER_DEVICE; ++b)
        g_GameInput.buttonHeld[b] = g_GameInput.buttonPressed[b] = g_GameInput.buttonReleased[b] = 0;
    g_GameInput.wheelUp[0] = g_GameInput.wheelDown[0] = 0;
}

void IO_Init() { IO_Clear(); }
void IO_End() {}
void IO_ClearWindowPointers() {}
void IO_CopyPointerState() {}

// No window-side input is gathered yet, so there is nothing to latch.
void IO_Update() {}
