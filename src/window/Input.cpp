/*
 * Collects keyboard, mouse and touch input on a window side, and once a step hands it to a game
 * side that scripts query. The Window_On functions write g_WindowInput whenever messages arrive;
 * IO_Update empties the game side's one-step flags and then latches the window side into
 * g_GameInput, or takes the step from a recording instead. Held states are copied as they stand,
 * while presses and releases are gathered until a latch takes them, so short ones between two
 * steps are not missed. Setters and clearing functions that should outlast the next latch
 * therefore have to change both sides.
 */
#include "window/Input.h"

#include <algorithm>
#include <cstring>

#include "base/MemoryManager.h"
#include "base/Text.h"
#include "host/Window.h"
#include "window/Gamepad_Class.h"
#include "window/Gesture.h"
#include "window/Gesture_Settings.h"
#include "window/Input_Record.h"
#include "window/VirtualKey.h"

GameInputState g_GameInput;
WindowInputState g_WindowInput;

namespace {

uint32_t s_keyMap[IO_KEY_COUNT];
// The map fills itself on first use, so key messages and IO_SetKeyMap work even before IO_Init.
bool s_keyMapReady = false;
// The first latch of the process first hands what scripts set before any
// step to the window side, so it survives.
bool s_firstLatch = true;

bool IsKey(int32_t key) { return key >= 0 && key < IO_KEY_COUNT; }
bool IsDevice(int32_t device) { return device >= 0 && device < IO_DEVICE_COUNT; }
bool IsButton(int32_t button) { return button >= 1 && button <= IO_BUTTONS_PER_DEVICE; }
// Buttons count from 1 and devices from 0, so device 0 owns the first IO_BUTTONS_PER_DEVICE slots.
// That is why loops over plain button indexes below touch the mouse only.
int32_t ButtonSlot(int32_t button, int32_t device) { return device * IO_BUTTONS_PER_DEVICE + button - 1; }

// The range test comes first, so a script may ask about any number and gets false outside the
// table.
bool KeyIn(const uint8_t (&keys)[IO_KEY_COUNT], int32_t key) { return IsKey(key) && keys[key] != 0; }

bool ButtonIn(const uint8_t (&buttons)[IO_DEVICE_COUNT * IO_BUTTONS_PER_DEVICE], int32_t button, int32_t device) {
    return IsButton(button) && IsDevice(device) && buttons[ButtonSlot(button, device)] != 0;
}

bool DeviceFlag(const uint8_t (&flags)[IO_DEVICE_COUNT], int32_t device) {
    return IsDevice(device) && flags[device] != 0;
}

int32_t TextLength(const char16_t* text) {
    int32_t length = 0;
    while (length < IO_TEXT_UNITS - 1 && text[length] != 0) ++length;
    return length;
}

void WritePointer(PointerEntry& entry, uint32_t state, int32_t x, int32_t y) {
    entry.state = state;
    entry.x = x;
    entry.y = y;
    entry.reserved1 = 0;
}

// Device 0's mouse state on the game side from the window side.
void LatchMouse() {
    GameInputState& game = g_GameInput;
    const WindowInputState& window = g_WindowInput;
    game.currentButton[0] = window.currentButton;
    game.lastButton[0] = window.lastButton;
    // Held is replaced outright, while presses and releases are only added; ClearStepFlags has
    // emptied them at the start of the step.
    for (int32_t b = 0; b < IO_BUTTONS_PER_DEVICE; ++b) {
        game.buttonHeld[b] = window.buttonHeld[b];
        if (window.buttonPressed[b]) game.buttonPressed[b] = 1;
        if (window.buttonReleased[b]) game.buttonReleased[b] = 1;
    }
    game.wheelUp[0] = window.wheelUp;
    game.wheelDown[0] = window.wheelDown;
}

// Devices 1-9 from the touches: button 1 and the pointer.
void LatchTouches() {
    GameInputState& game = g_GameInput;
    WindowInputState& window = g_WindowInput;
    for (int32_t device = 1; device < IO_DEVICE_COUNT; ++device) {
        const int32_t slot = ButtonSlot(1, device);
        game.buttonHeld[slot] = window.touchHeld[device];
        if (window.touchPressed[device]) game.buttonPressed[slot] = 1;
        if (window.touchReleased[device]) game.buttonReleased[slot] = 1;
        // A finger has only button 1, so the current button is 1 or 0. The last button keeps its 1
        // after the finger is lifted.
        game.currentButton[device] = window.touchHeld[device] ? 1 : 0;
        if (window.touchPressed[device]) game.lastButton[device] = 1;
        game.pointerX[device] = window.touchX[device];
        game.pointerY[device] = window.touchY[device];
    }
    // Taken once: without this the same tap would be reported again at every step. touchHeld
    // stays, as it describes the present.
    std::memset(window.touchPressed, 0, sizeof window.touchPressed);
    std::memset(window.touchReleased, 0, sizeof window.touchReleased);
}

void CopyGameSideToWindow() {
    GameInputState& game = g_GameInput;
    WindowInputState& window = g_WindowInput;
    std::memcpy(window.text, game.text, sizeof window.text);
    // Counted again from the copied text so that Window_OnChar goes on typing right after it.
    window.textLength = TextLength(window.text);
    window.lastKey = (uint32_t)game.lastKey;
    window.lastChar = game.lastChar;
    std::memcpy(window.keyHeld, game.keyHeld, sizeof window.keyHeld);
    std::memcpy(window.keyPressed, game.keyPressed, sizeof window.keyPressed);
    std::memcpy(window.keyReleased, game.keyReleased, sizeof window.keyReleased);
    window.currentButton = game.currentButton[0];
    window.lastButton = game.lastButton[0];
    for (int32_t b = 0; b < IO_BUTTONS_PER_DEVICE; ++b) {
        window.buttonHeld[b] = game.buttonHeld[b];
        window.buttonPressed[b] = game.buttonPressed[b];
        window.buttonReleased[b] = game.buttonReleased[b];
    }
    window.wheelUp = game.wheelUp[0];
    window.wheelDown = game.wheelDown[0];
}

void IO_LatchWindowState() {
    if (s_firstLatch) {
        s_firstLatch = false;
        // Must run before the copies below, which would otherwise overwrite the scripts' values
        // with the window's.
        CopyGameSideToWindow();
    }
    GameInputState& game = g_GameInput;
    WindowInputState& window = g_WindowInput;
    Host_GetCursorPosition(&game.cursorX, &game.cursorY);
    // The last position reported by Window_OnMouseMove serves both as the mouse and as device 0's
    // pointer; the cursor position above comes straight from the host.
    game.pointerX[0] = game.mouseX = window.pointerX;
    game.pointerY[0] = game.mouseY = window.pointerY;
    // Window_OnMouseMove does not touch the pointer entry, so its position is brought up to date
    // here. Its state stays as button 1 left it.
    window.pointers[0].x = window.pointerX;
    window.pointers[0].y = window.pointerY;
    window.pointers[0].reserved1 = 0;

    game.lastChar = window.lastChar;
    std::memcpy(game.text, window.text, sizeof game.text);
    game.currentKey = (int32_t)window.currentKey;
    std::memcpy(game.keyHeld, window.keyHeld, sizeof game.keyHeld);
    game.lastKey = (int32_t)window.lastKey;
    // A key pressed and released between two steps arrives with both flags set and held already 0.
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
        if (window.keyPressed[k]) game.keyPressed[k] = 1;
        if (window.keyReleased[k]) game.keyReleased[k] = 1;
    }
    LatchMouse();
    LatchTouches();

    // Cleared only after they are copied, so each event reaches exactly one latch. Held keys and
    // buttons are left alone, since no new message may come while they stay down.
    std::memset(window.keyPressed, 0, sizeof window.keyPressed);
    std::memset(window.keyReleased, 0, sizeof window.keyReleased);
    window.wheelUp = window.wheelDown = 0;
    std::memset(window.buttonPressed, 0, sizeof window.buttonPressed);
    std::memset(window.buttonReleased, 0, sizeof window.buttonReleased);
}

// What lasts one step only.
void ClearStepFlags() {
    GameInputState& game = g_GameInput;
    std::memset(game.keyPressed, 0, sizeof game.keyPressed);
    std::memset(game.keyReleased, 0, sizeof game.keyReleased);
    std::memset(game.wheelUp, 0, sizeof game.wheelUp);
    std::memset(game.wheelDown, 0, sizeof game.wheelDown);
    std::memset(game.buttonPressed, 0, sizeof game.buttonPressed);
    std::memset(game.buttonReleased, 0, sizeof game.buttonReleased);
}

}  // namespace

// ---- window side ----

void Window_OnKeyDown(uint32_t key, bool repeat) {
    const uint32_t k = IO_MapKey(key);
    // Tested after mapping, because IO_SetKeyMap accepts any target; mapping a key out of range
    // silences it.
    if (k >= (uint32_t)IO_KEY_COUNT) return;
    WindowInputState& window = g_WindowInput;
    // Remembers one key back, which lets Window_OnKeyUp return to a key that is still down.
    window.previousKey = window.currentKey;
    window.currentKey = window.lastKey = k;
    // Auto-repeat is not a new press. After IO_ClearKey, a repeat from a key still down marks it
    // as held again but not as pressed.
    if (!window.keyHeld[k] && !repeat) window.keyPressed[k] = 1;
    window.keyHeld[k] = 1;
}

void Window_OnKeyUp(uint32_t key) {
    const uint32_t k = IO_MapKey(key);
    if (k >= (uint32_t)IO_KEY_COUNT) return;
    WindowInputState& window = g_WindowInput;
    if (window.currentKey == k) {
        const uint32_t previous = window.previousKey;
        const bool previousHeld = previous < (uint32_t)IO_KEY_COUNT && window.keyHeld[previous];
        // With 37 held and then 39 pressed, releasing 39 makes 37 current again if it is still
        // down. keyHeld[k] is not cleared yet, so the test against k is what keeps the released
        // key from being chosen after a repeat has made it its own predecessor.
        window.currentKey = (previousHeld && previous != k) ? previous : 0;
    }
    window.keyHeld[k] = 0;
    window.keyReleased[k] = 1;
}

void Window_OnChar(uint32_t character) {
    WindowInputState& window = g_WindowInput;
    const char16_t unit = (char16_t)(character & 0xFFFF);
    // Set before the tests below, so backspace and other control characters show up here although
    // they are not added to the text.
    window.lastChar = unit;
    // Leaves room for one more unit and the terminator. The comparison also covers a length of
    // IO_TEXT_UNITS - 1, which IO_SetKeyboardString can set.
    if (window.textLength >= IO_TEXT_UNITS - 2) {
        // Full: keep only the newest character.
        const char16_t last = window.text[window.textLength - 1];
        std::memset(window.text, 0, sizeof window.text);
        window.text[0] = last;
        window.textLength = 1;
    }
    // Backspace takes away the last unit; on empty text it does nothing.
    if (character == 8) {
        if (window.textLength > 0) window.text[--window.textLength] = 0;
        return;
    }
    if (character < 32) {
        window.text[window.textLength] = 0;
        return;
    }
    window.text[window.textLength++] = unit;
    window.text[window.textLength] = 0;
}

void Window_OnMouseDown(int32_t button, int32_t x, int32_t y) {
    if (!IsButton(button)) return;
    WindowInputState& window = g_WindowInput;
    window.lastButton = window.currentButton = button;
    // A second down message without a release in between is not a new press.
    if (!window.buttonHeld[button - 1]) window.buttonPressed[button - 1] = 1;
    window.buttonHeld[button - 1] = 1;
    // Only button 1 drives the pointer entry; other buttons leave it as it was.
    if (button == 1) WritePointer(window.pointers[0], IO_POINTER_ACTIVE | 3u, x, y);
}

void Window_OnMouseUp(int32_t button, int32_t x, int32_t y) {
    if (!IsButton(button)) return;
    WindowInputState& window = g_WindowInput;
    window.currentButton = 0;
    window.buttonHeld[button - 1] = 0;
    // A press stays until the next step takes it: a click whose press and
    // release both come between two steps is still a click.
    window.buttonReleased[button - 1] = 1;
    if (button == 1) WritePointer(window.pointers[0], 0, x, y);
}

void Window_OnMouseMove(int32_t x, int32_t y) {
    g_WindowInput.pointerX = x;
    g_WindowInput.pointerY = y;
}

void Window_OnTouch(int32_t device, TouchPhase phase, int32_t x, int32_t y) {
    // Device 0 belongs to the mouse, so touches use 1 and up.
    if (device < 1 || device >= IO_DEVICE_COUNT) return;
    WindowInputState& window = g_WindowInput;
    window.touchX[device] = x;
    window.touchY[device] = y;
    switch (phase) {
    case TouchPhase::Down:
        if (!window.touchHeld[device]) window.touchPressed[device] = 1;
        window.touchHeld[device] = 1;
        WritePointer(window.pointers[device], IO_POINTER_ACTIVE | 3u, x, y);
        break;
    case TouchPhase::Move:
        // A move without a finger down still updates the touch position but leaves the pointer
        // entry alone; otherwise the entry keeps its state and only moves.
        if (window.touchHeld[device]) WritePointer(window.pointers[device], window.pointers[device].state, x, y);
        break;
    case TouchPhase::Up:
        window.touchHeld[device] = 0;
        window.touchReleased[device] = 1;  // like a click, a tap between two steps still counts
        WritePointer(window.pointers[device], 0, x, y);
        break;
    }
}

// A flag and not a count: several notches between two steps are seen as one.
void Window_OnWheelUp() { g_WindowInput.wheelUp = 1; }
void Window_OnWheelDown() { g_WindowInput.wheelDown = 1; }

// ---- game-side queries ----

bool IO_KeyHeld(int32_t key) { return KeyIn(g_GameInput.keyHeld, key); }
bool IO_KeyPressed(int32_t key) { return KeyIn(g_GameInput.keyPressed, key); }
bool IO_KeyReleased(int32_t key) { return KeyIn(g_GameInput.keyReleased, key); }
bool IO_ButtonDown(int32_t button, int32_t device) { return ButtonIn(g_GameInput.buttonHeld, button, device); }
bool IO_ButtonPressed(int32_t button, int32_t device) { return ButtonIn(g_GameInput.buttonPressed, button, device); }
bool IO_ButtonReleased(int32_t button, int32_t device) { return ButtonIn(g_GameInput.buttonReleased, button, device); }

int32_t IO_GetRawMouseX(int32_t device) {
    // The cast turns a negative device into a very large number, so one comparison rejects both
    // ends.
    return (uint32_t)device < (uint32_t)IO_DEVICE_COUNT ? g_GameInput.pointerX[device] : 0;
}
int32_t IO_GetRawMouseY(int32_t device) {
    return (uint32_t)device < (uint32_t)IO_DEVICE_COUNT ? g_GameInput.pointerY[device] : 0;
}
bool IO_WheelUp(int32_t device) { return DeviceFlag(g_GameInput.wheelUp, device); }
bool IO_WheelDown(int32_t device) { return DeviceFlag(g_GameInput.wheelDown, device); }

int32_t IO_GetCurrentKey() { return g_GameInput.currentKey; }
void IO_SetCurrentKey(int32_t key) {
    // Changes the game side only, so the value lasts until the next latch copies the window's
    // current key over it.
    if (IsKey(key)) g_GameInput.currentKey = key;
}
int32_t IO_GetLastKey() { return g_GameInput.lastKey; }
void IO_SetLastKey(int32_t key) {
    g_GameInput.lastKey = key;
    // The latch copies the window's last key to the game, so the value has to be set on both sides
    // to last.
    g_WindowInput.lastKey = (uint32_t)key;
    g_WindowInput.currentKey = 0;
}
int32_t IO_GetLastChar() { return g_GameInput.lastChar; }
void IO_SetLastChar(int32_t character) {
    // Kept to 16 bits, like the units that Window_OnChar stores, and set on both sides for the
    // same reason as the last key.
    g_GameInput.lastChar = g_WindowInput.lastChar = character & 0xFFFF;
}
int32_t IO_GetCurrentButton(int32_t device) { return IsDevice(device) ? g_GameInput.currentButton[device] : 0; }
void IO_SetCurrentButton(int32_t button, int32_t device) {
    if (IsDevice(device) && IsButton(button)) g_GameInput.currentButton[device] = button;
}
int32_t IO_GetLastButton(int32_t device) { return IsDevice(device) ? g_GameInput.lastButton[device] : 0; }
void IO_SetLastButton(int32_t button, int32_t device) {
    if (IsDevice(device) && IsButton(button)) g_GameInput.lastButton[device] = button;
}

char* IO_GetKeyboardString() {
    char16_t text[IO_TEXT_UNITS];
    std::memcpy(text, g_GameInput.text, sizeof text);
    // Forces an end on the copy, so the conversion stops inside the array even when every unit is
    // in use.
    text[IO_TEXT_UNITS - 1] = 0;
    return UTF16_ToUTF8(text);
}

void IO_SetKeyboardString(const char* text) {
    // Zeroing everything first leaves the text terminated after the copy, and makes null or an
    // empty string clear it.
    std::memset(g_GameInput.text, 0, sizeof g_GameInput.text);
    int32_t length = 0;
    if (text && text[0] != '\0') {
        int units = 0;
        char16_t* wide = UTF8_ToUTF16(text, &units);
        if (wide) {
            // Longer text is cut so that the last unit stays zero.
            length = std::min(units, IO_TEXT_UNITS - 1);
            std::memcpy(g_GameInput.text, wide, (size_t)length * sizeof(char16_t));
        }
        MEM_FREE(wide);
    }
    // The window side gets the text and its length too; otherwise the next latch would bring the
    // old text back, and typing would go on from the wrong place.
    g_WindowInput.textLength = length;
    std::memcpy(g_WindowInput.text, g_GameInput.text, sizeof g_WindowInput.text);
}

// ---- clearing ----

void IO_ClearKey(int32_t key) {
    if (!IsKey(key)) return;
    // Both sides are cleared, or the next latch would restore the held state. The key then counts
    // as up until another down message arrives for it.
    g_GameInput.keyHeld[key] = g_GameInput.keyPressed[key] = g_GameInput.keyReleased[key] = 0;
    g_WindowInput.keyHeld[key] = g_WindowInput.keyPressed[key] = g_WindowInput.keyReleased[key] = 0;
}

void IO_ClearButton(int32_t button, int32_t device) {
    if (!IsButton(button) || !IsDevice(device)) return;
    const int32_t slot = ButtonSlot(button, device);
    g_GameInput.buttonHeld[slot] = g_GameInput.buttonPressed[slot] = g_GameInput.buttonReleased[slot] = 0;
    // The window side's button arrays cover the mouse only. For touches just the game side is
    // cleared, so a finger still down is held again at the next latch.
    if (device != 0) return;
    g_WindowInput.buttonHeld[button - 1] = 0;
    g_WindowInput.buttonPressed[button - 1] = 0;
    g_WindowInput.buttonReleased[button - 1] = 0;
}

void IO_ClearAllKeys() {
    GameInputState& game = g_GameInput;
    WindowInputState& window = g_WindowInput;
    game.lastKey = game.currentKey = game.lastChar = 0;
    // The previous key is forgotten as well, so a later release cannot bring it back as the
    // current one. The typed text is left to IO_Clear.
    window.lastKey = window.currentKey = window.previousKey = 0;
    window.lastChar = 0;
    std::memset(game.keyHeld, 0, sizeof game.keyHeld);
    std::memset(game.keyPressed, 0, sizeof game.keyPressed);
    std::memset(game.keyReleased, 0, sizeof game.keyReleased);
    std::memset(window.keyHeld, 0, sizeof window.keyHeld);
    std::memset(window.keyPressed, 0, sizeof window.keyPressed);
    std::memset(window.keyReleased, 0, sizeof window.keyReleased);
}

void IO_Clear() {
    GameInputState& game = g_GameInput;
    WindowInputState& window = g_WindowInput;
    std::memset(game.text, 0, sizeof game.text);
    std::memset(window.text, 0, sizeof window.text);
    window.textLength = 0;
    IO_ClearAllKeys();
    game.currentButton[0] = game.lastButton[0] = 0;
    window.currentButton = window.lastButton = 0;
    game.wheelUp[0] = game.wheelDown[0] = 0;
    window.wheelUp = window.wheelDown = 0;
    // Clears the mouse's buttons only; touches, pointer entries and positions are not part of this
    // reset.
    for (int32_t b = 0; b < IO_BUTTONS_PER_DEVICE; ++b) {
        game.buttonHeld[b] = game.buttonPressed[b] = game.buttonReleased[b] = 0;
        window.buttonHeld[b] = window.buttonPressed[b] = window.buttonReleased[b] = 0;
    }
}

// ---- key map ----

void IO_ResetKeyMap() {
    for (uint32_t k = 0; k < (uint32_t)IO_KEY_COUNT; ++k) s_keyMap[k] = k;
    s_keyMapReady = true;
}

uint32_t IO_MapKey(uint32_t code) {
    // An unknown code comes back unchanged, still out of range, and the key handlers then drop it.
    if (code >= (uint32_t)IO_KEY_COUNT) return code;
    if (!s_keyMapReady) IO_ResetKeyMap();
    return s_keyMap[code];
}

void IO_SetKeyMap(uint32_t code, uint32_t to) {
    if (code >= (uint32_t)IO_KEY_COUNT) return;
    // The map must be filled before the change, or the first lookup would fill it and wipe the new
    // entry.
    if (!s_keyMapReady) IO_ResetKeyMap();
    // Lookups take one step and do not follow chains: with 65 mapped to 66 and 66 to 67, key 65
    // gives 66.
    s_keyMap[code] = to;
}

// ---- lifetime and the step ----

void IO_Init() {
    // IO_Clear leaves the pointer entries alone, so they are zeroed here.
    std::memset(g_GameInput.pointers, 0, sizeof g_GameInput.pointers);
    IO_Clear();
    IO_ResetKeyMap();
    IO_OpenRecording();
}

void IO_End() {
    Gamepad_Shutdown();
    GestureList_Clear();
    g_GestureSettings = GestureSettings{};  // what the game set
    IO_CloseRecording();
    VirtualKey_FreeTable();
}

void IO_ReadIniSettings(const IniFile* ini) { VirtualKey_ReadOptions(ini); }

void IO_ClearWindowPointers() { std::memset(g_WindowInput.pointers, 0, sizeof g_WindowInput.pointers); }

// The latch refreshes only the window's pointer entries; this call carries them to the game side,
// states included.
void IO_CopyPointerState() { std::memcpy(g_GameInput.pointers, g_WindowInput.pointers, sizeof g_GameInput.pointers); }

void IO_Update() {
    // Has to come first, because the latch only adds presses and releases; old ones would
    // otherwise stay set.
    ClearStepFlags();
    // Playback takes the place of live input for the step. The window side is not latched, so what
    // it gathers is kept meanwhile.
    if (IO_PlayingBack()) {
        IO_PlaybackRead();
    } else {
        // The latch overwrites held keys and buttons as a whole, so anything else that adds to the
        // game side has to follow it.
        IO_LatchWindowState();
        Gamepad_Update();
        VirtualKey_Update();
    }
    // Written last, so that the recording gets the step's finished state.
    if (IO_Recording()) IO_RecordWrite();
}
