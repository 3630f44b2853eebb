// Keyboard and mouse state of the game, held twice: the window procedure
// writes the window side as messages arrive; once a step IO_Update latches
// it into the game side that scripts and events read, so "pressed" and
// "released" last exactly one step. The same update can replay the game side
// from a playback file and append it to a recording file.
#pragma once
#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_DEVICE_COUNT = 10;
constexpr int32_t IO_BUTTONS_PER_DEVICE = 3;
constexpr int32_t IO_TEXT_UNITS = 1025;  // 1024 characters and a terminator
constexpr int32_t IO_POINTER_COUNT = 128;
constexpr uint32_t IO_POINTER_ACTIVE = 0x80000000u;

// One touching pointer; entry 0 is the mouse.
struct PointerEntry {
    uint32_t state;  // bit 31: touching
    int32_t x, y;
    uint32_t reserved0, reserved1;  // reserved1 is cleared on every write
};
static_assert(sizeof(PointerEntry) == 20);

// The game-side copy that scripts and events read.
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
    char16_t text[IO_TEXT_UNITS];  // keyboard_string, 0-terminated
    int32_t mouseX, mouseY;        // a second copy of device 0's position
    int32_t cursorX, cursorY;      // the pointer on the screen
    PointerEntry pointers[IO_POINTER_COUNT];
};
extern GameInputState g_GameInput;

// What the window procedure records between two steps (device 0 only).
struct WindowInputState {
    uint8_t keyHeld[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint32_t currentKey, previousKey, lastKey;
    int32_t lastChar;
    char16_t text[IO_TEXT_UNITS];
    int32_t textLength;
    int32_t currentButton, lastButton;
    uint8_t buttonHeld[IO_BUTTONS_PER_DEVICE];
    uint8_t buttonPressed[IO_BUTTONS_PER_DEVICE];
    uint8_t buttonReleased[IO_BUTTONS_PER_DEVICE];
    uint8_t wheelUp, wheelDown;
    int32_t pointerX, pointerY;  // client position of the last mouse move
    PointerEntry pointers[IO_POINTER_COUNT];
    // Touches on devices 1-9 (index 0 unused: device 0 is the mouse above):
    // button 1 and the client position.
    uint8_t touchHeld[IO_DEVICE_COUNT];
    uint8_t touchPressed[IO_DEVICE_COUNT];
    uint8_t touchReleased[IO_DEVICE_COUNT];
    int32_t touchX[IO_DEVICE_COUNT], touchY[IO_DEVICE_COUNT];
};
extern WindowInputState g_WindowInput;

// Window side, called by the window procedure.
void Window_OnKeyDown(uint32_t key, bool repeat);
void Window_OnKeyUp(uint32_t key);
void Window_OnChar(uint32_t character);
void Window_OnMouseDown(int32_t button, int32_t x, int32_t y);
void Window_OnMouseUp(int32_t button, int32_t x, int32_t y);
void Window_OnMouseMove(int32_t x, int32_t y);
void Window_OnWheelUp();
void Window_OnWheelDown();
// A touch on device 1-9 going down, moving or up, at a client point; other
// devices are ignored.
enum class TouchPhase { Down, Move, Up };
void Window_OnTouch(int32_t device, TouchPhase phase, int32_t x, int32_t y);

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
// replacement from UTF-8 text (both sides).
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
// The window position of a device's pointer; 0 for a device outside 0-9.
int32_t IO_GetRawMouseX(int32_t device);
int32_t IO_GetRawMouseY(int32_t device);
// Wheel queries: false above device 9.
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);

// One key below 256, on both sides.
void IO_ClearKey(int32_t key);
// Buttons 1-3 of devices 0-9, and the window side too for device 0.
void IO_ClearButton(int32_t button, int32_t device);
// Last and current key, last character and every key array on both sides.
void IO_ClearAllKeys();
// The typed text, every key, and device 0's buttons and wheel on both sides.
void IO_Clear();

// The key map: identity at start; a target above 255 disables the key.
uint32_t IO_MapKey(uint32_t code);
void IO_SetKeyMap(uint32_t code, uint32_t to);
void IO_ResetKeyMap();

class IniFile;

// Reads the virtual buttons of the game's options file.
void IO_ReadIniSettings(const IniFile* ini);
// Start-up after the window exists: input cleared, the recording or
// playback file opened. IO_End closes it again at shut-down.
void IO_Init();
void IO_End();
// Clears the pointer table the window writes.
void IO_ClearWindowPointers();
// Once a loop pass: the pointer table the window wrote becomes the game's.
void IO_CopyPointerState();

// Latches the window-side input into the state the game reads this step
// (or plays it back), then records it when recording.
void IO_Update();

// Bytes of one step in an input recording.
constexpr int32_t IO_RECORD_SIZE = 3034;
// The game side as one recording record, and back. Decoding refuses a record
// no recorder can have written (false, the state untouched).
void IO_EncodeRecord(const GameInputState& state, uint8_t (&record)[IO_RECORD_SIZE]);
bool IO_DecodeRecord(const uint8_t (&record)[IO_RECORD_SIZE], GameInputState& state);
// True while a playback file replays the game side.
bool IO_PlayingBack();
bool IO_Recording();
