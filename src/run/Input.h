// Keyboard and mouse state of the game.
#pragma once
#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_DEVICE_COUNT = 10;
constexpr int32_t IO_BUTTONS_PER_DEVICE = 3;

// The game-side copy that scripts and events read; it changes only when the
// step latches the window-side input, so a whole step sees one picture.
// Buttons are device-major: device d, button b (1-3) at d * 3 + b - 1.
struct GameInputState {
    uint8_t keyHeld[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t buttonHeld[IO_DEVICE_COUNT * IO_BUTTONS_PER_DEVICE];
    uint8_t buttonPressed[IO_DEVICE_COUNT * IO_BUTTONS_PER_DEVICE];
    uint8_t buttonReleased[IO_DEVICE_COUNT * IO_BUTTONS_PER_DEVICE];
    uint8_t wheelUp[IO_DEVICE_COUNT];
    uint8_t wheelDown[IO_DEVICE_COUNT];
    int32_t pointerX[IO_DEVICE_COUNT];  // window position of each device's pointer
    int32_t pointerY[IO_DEVICE_COUNT];
};
extern GameInputState g_GameInput;

// Key queries: false for codes above 255.
bool IO_KeyHeld(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// Button queries: false outside buttons 1-3 and devices 0-9.
bool IO_ButtonDown(int32_t button, int32_t device);
bool IO_ButtonPressed(int32_t button, int32_t device);
bool IO_ButtonReleased(int32_t button, int32_t device);
// Wheel queries: false above device 9.
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);

// Forgets every key, button, wheel and typed-text state.
void IO_Clear();
// Start-up after the window exists: input cleared, the recording or
// playback file opened. IO_End closes it again at shut-down.
void IO_Init();
void IO_End();
// Clears the pointer state the window writes.
void IO_ClearWindowPointers();
// Once a frame: the pointer state the window wrote becomes the game's.
void IO_CopyPointerState();

// Latches the window-side input into the state the game reads this step.
void IO_Update();
