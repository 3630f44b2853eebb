/*
 * Answers the game's questions about keys, mouse buttons, wheel and typed text. The queries and
 * setters work on g_GameInput, and codes out of range read as false or 0 instead of reaching past
 * an array. The last key and character are also kept in g_WindowInput, and the setters and
 * IO_Clear write both copies. Typed text is kept apart as UTF-16 and converted to and from UTF-8
 * at the calls.
 */
#include "run/Input.h"

#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "base/Text.h"

GameInputState g_GameInput;

namespace {

// The array reference carries its size, so only a full table of IO_KEY_COUNT entries can be
// passed.
bool KeyIn(const uint8_t (&keys)[IO_KEY_COUNT], int32_t key) {
    return key >= 0 && key < IO_KEY_COUNT && keys[key] != 0;
}

bool ButtonIn(const uint8_t (&buttons)[IO_DEVICE_COUNT * IO_BUTTONS_PER_DEVICE], int32_t button, int32_t device) {
    if (button < 1 || button > IO_BUTTONS_PER_DEVICE || device < 0 || device >= IO_DEVICE_COUNT) return false;
    // Buttons count from 1 and devices from 0: button 3 of device 2 is entry 2 * 3 + 3 - 1 = 8.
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
    // Device 0 owns entries 0 to 2, so the loop index needs no device offset.
    for (int32_t b = 0; b < IO_BUTTONS_PER_DEVICE; ++b)
        g_GameInput.buttonHeld[b] = g_GameInput.buttonPressed[b] = g_GameInput.buttonReleased[b] = 0;
    g_GameInput.wheelUp[0] = g_GameInput.wheelDown[0] = 0;
    g_GameInput.currentKey = g_GameInput.lastKey = g_GameInput.lastChar = 0;
    g_WindowInput = WindowInputState{};
    IO_SetKeyboardString(nullptr);
}

void IO_Init() { IO_Clear(); }
void IO_End() {}
void IO_ClearWindowPointers() {}
void IO_CopyPointerState() {}

void IO_ReadIniSettings(const IniFile*) {}
// No window-side input is gathered yet, so there is nothing to latch.
void IO_Update() {}

WindowInputState g_WindowInput;

namespace {

// The typed text, 16-bit characters as the window delivers them.
std::u16string s_KeyboardString;

bool IsKey(int32_t key) { return key >= 0 && key < IO_KEY_COUNT; }
bool IsDevice(int32_t device) { return device >= 0 && device < IO_DEVICE_COUNT; }

}  // namespace

int32_t IO_GetCurrentKey() { return g_GameInput.currentKey; }
// A key out of range leaves the current one as it was; 0 is in range, so it can be set back to
// none.
void IO_SetCurrentKey(int32_t key) {
    if (IsKey(key)) g_GameInput.currentKey = key;
}
int32_t IO_GetLastKey() { return g_GameInput.lastKey; }
void IO_SetLastKey(int32_t key) {
    g_GameInput.lastKey = key;
    g_WindowInput.lastKey = key;
}
int32_t IO_GetLastChar() { return g_GameInput.lastChar; }
void IO_SetLastChar(int32_t character) {
    g_GameInput.lastChar = character;
    g_WindowInput.lastChar = character;
}
int32_t IO_GetCurrentButton(int32_t device) { return IsDevice(device) ? g_GameInput.currentButton[device] : 0; }
void IO_SetCurrentButton(int32_t button, int32_t device) {
    if (IsDevice(device) && button >= 1 && button <= IO_BUTTONS_PER_DEVICE) g_GameInput.currentButton[device] = button;
}
int32_t IO_GetLastButton(int32_t device) { return IsDevice(device) ? g_GameInput.lastButton[device] : 0; }
void IO_SetLastButton(int32_t button, int32_t device) {
    if (IsDevice(device)) g_GameInput.lastButton[device] = button;
}

char* IO_GetKeyboardString() { return UTF16_ToUTF8(s_KeyboardString.c_str()); }
void IO_SetKeyboardString(const char* text) {
    // The old text goes first, so null or a failed conversion leaves the typed text empty.
    s_KeyboardString.clear();
    if (!text) return;
    int units = 0;
    char16_t* wide = UTF8_ToUTF16(text, &units);
    if (wide) s_KeyboardString.assign(wide, (size_t)units);
    // The string holds its own copy by now, so the converted buffer can go.
    MEM_FREE(wide);
}
