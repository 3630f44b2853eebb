// Virtual-key codes: the key numbers the game sees, mapped once from the
// keyboard's physical keys (SDL scancodes).
#pragma once
#include <cstdint>

constexpr uint32_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
                   VK_ESCAPE = 27, VK_F4 = 115, VK_NUMLOCK = 0x90, VK_LSHIFT = 160, VK_RSHIFT = 161,
                   VK_LCONTROL = 162, VK_RCONTROL = 163, VK_LMENU = 164, VK_RMENU = 165;

// A physical key as a key message carries it.
struct HostKey {
    uint32_t virtualKey;  // 0: a key the game does not see
    uint8_t scanCode;     // the PC scan code where it tells keys apart (the two Shift keys)
    bool extended;        // the right-hand Ctrl and Alt, the cursor block, ...
};

// The key of an SDL scancode.
HostKey Host_KeyFromScancode(int scancode);
// An SDL scancode that sends the virtual key; 0 when no key does. Sided
// modifiers give their side, plain ones the left key.
int Host_ScancodeFromVirtualKey(uint32_t virtualKey);
