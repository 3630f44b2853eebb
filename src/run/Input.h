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
    int32_t currentKey;  // the key held now (0 none)
    int32_t lastKey;
    int32_t lastChar;    // a 16-bit character code
    int32_t currentButton[IO_DEVICE_COUNT];
    int32_t lastButton[IO_DEVICE_COUNT];
};
extern GameInputState g_GameInput;

// What the window side records of typing before the step latches it.
struct WindowInputState {
    int32_t lastKey;
    int32_t lastChar;
};
extern WindowInputState g_WindowInput;

// Held and last keys and buttons as scripts read and write them. A key
// outside 0-255, a button outside 1-3 and a device outside 0-9 are ignored.
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);
int32_t IO_GetLastKey();
// Sets the game-side and the window-side copies.
void IO_SetLastKey(int32_t key);
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t character);
int32_t IO_GetCurrentButton(int32_t device);
void IO_SetCurrentButton(int32_t button, int32_t device);
int32_t IO_GetLastButton(int32_t device);
void IO_SetLastButton(int32_t button, int32_t device);
// The typed text in UTF-8 (an allocator text the caller frees), and its
// replacement from UTF-8 text.
char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);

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
class IniFile;

void IO_Clear();
// Reads the virtual-button settings of the game's options file (none yet).
void IO_ReadIniSettings(const IniFile* ini);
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
