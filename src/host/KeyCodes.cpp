/*
 * Translates between SDL scancodes and virtual keys through one table indexed by scancode. The
 * table is filled once, on first use, and only read afterwards. Going from scancode to key is a
 * plain index; going back answers the sided modifiers from a switch and searches the table for the
 * rest, because the table holds only the plain VK_SHIFT, VK_CONTROL and VK_MENU for both sides.
 */
#include "host/KeyCodes.h"

#include <SDL.h>

#include <array>

namespace {

// The two Shift keys differ only in these codes. Left and right Ctrl share one code, as do left
// and right Alt, and are told apart by the extended flag.
constexpr uint8_t SCAN_LEFT_SHIFT = 0x2A, SCAN_RIGHT_SHIFT = 0x36, SCAN_CONTROL = 0x1D, SCAN_ALT = 0x38;

struct KeyTable {
    std::array<HostKey, SDL_NUM_SCANCODES> keys{};

    // The scancode is not range-checked, so it must lie below SDL_NUM_SCANCODES. Slots that are
    // not set keep virtual key 0.
    void Set(int scancode, uint32_t vk, bool extended = false, uint8_t scan = 0) {
        keys[(size_t)scancode] = HostKey{vk, scan, extended};
    }

    KeyTable() {
        for (int i = 0; i < 26; ++i) Set(SDL_SCANCODE_A + i, 'A' + i);
        // SDL numbers the digit keys 1 to 9 and then 0, so 0 needs a line of its own; the keypad
        // digits below follow the same order.
        for (int i = 0; i < 9; ++i) Set(SDL_SCANCODE_1 + i, '1' + i);
        Set(SDL_SCANCODE_0, '0');
        Set(SDL_SCANCODE_RETURN, VK_RETURN);
        Set(SDL_SCANCODE_ESCAPE, VK_ESCAPE);
        Set(SDL_SCANCODE_BACKSPACE, VK_BACK);
        Set(SDL_SCANCODE_TAB, VK_TAB);
        Set(SDL_SCANCODE_SPACE, ' ');
        Set(SDL_SCANCODE_MINUS, 0xBD);
        Set(SDL_SCANCODE_EQUALS, 0xBB);
        Set(SDL_SCANCODE_LEFTBRACKET, 0xDB);
        Set(SDL_SCANCODE_RIGHTBRACKET, 0xDD);
        Set(SDL_SCANCODE_BACKSLASH, 0xDC);
        Set(SDL_SCANCODE_NONUSHASH, 0xDE);
        Set(SDL_SCANCODE_SEMICOLON, 0xBA);
        Set(SDL_SCANCODE_APOSTROPHE, 0xDE);
        Set(SDL_SCANCODE_GRAVE, 0xC0);
        Set(SDL_SCANCODE_COMMA, 0xBC);
        Set(SDL_SCANCODE_PERIOD, 0xBE);
        Set(SDL_SCANCODE_SLASH, 0xBF);
        Set(SDL_SCANCODE_CAPSLOCK, 0x14);
        for (int i = 0; i < 12; ++i) Set(SDL_SCANCODE_F1 + i, 0x70 + i);
        for (int i = 0; i < 12; ++i) Set(SDL_SCANCODE_F13 + i, 0x7C + i);
        Set(SDL_SCANCODE_PRINTSCREEN, 0x2C, true);
        Set(SDL_SCANCODE_SCROLLLOCK, 0x91);
        Set(SDL_SCANCODE_PAUSE, 0x13);
        Set(SDL_SCANCODE_INSERT, 0x2D, true);
        Set(SDL_SCANCODE_HOME, 0x24, true);
        Set(SDL_SCANCODE_PAGEUP, 0x21, true);
        Set(SDL_SCANCODE_DELETE, 0x2E, true);
        Set(SDL_SCANCODE_END, 0x23, true);
        Set(SDL_SCANCODE_PAGEDOWN, 0x22, true);
        Set(SDL_SCANCODE_RIGHT, 0x27, true);
        Set(SDL_SCANCODE_LEFT, 0x25, true);
        Set(SDL_SCANCODE_DOWN, 0x28, true);
        Set(SDL_SCANCODE_UP, 0x26, true);
        Set(SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true);
        Set(SDL_SCANCODE_KP_DIVIDE, 0x6F, true);
        Set(SDL_SCANCODE_KP_MULTIPLY, 0x6A);
        Set(SDL_SCANCODE_KP_MINUS, 0x6D);
        Set(SDL_SCANCODE_KP_PLUS, 0x6B);
        Set(SDL_SCANCODE_KP_ENTER, VK_RETURN, true);
        for (int i = 0; i < 9; ++i) Set(SDL_SCANCODE_KP_1 + i, 0x61 + i);
        Set(SDL_SCANCODE_KP_0, 0x60);
        Set(SDL_SCANCODE_KP_PERIOD, 0x6E);
        Set(SDL_SCANCODE_NONUSBACKSLASH, 0xE2);
        Set(SDL_SCANCODE_APPLICATION, 0x5D, true);
        Set(SDL_SCANCODE_LCTRL, VK_CONTROL, false, SCAN_CONTROL);
        Set(SDL_SCANCODE_RCTRL, VK_CONTROL, true, SCAN_CONTROL);
        Set(SDL_SCANCODE_LSHIFT, VK_SHIFT, false, SCAN_LEFT_SHIFT);
        Set(SDL_SCANCODE_RSHIFT, VK_SHIFT, false, SCAN_RIGHT_SHIFT);
        Set(SDL_SCANCODE_LALT, VK_MENU, false, SCAN_ALT);
        Set(SDL_SCANCODE_RALT, VK_MENU, true, SCAN_ALT);
        Set(SDL_SCANCODE_LGUI, 0x5B, true);
        Set(SDL_SCANCODE_RGUI, 0x5C, true);
    }
};

const KeyTable& Table() {
    static const KeyTable table;
    return table;
}

}  // namespace

HostKey Host_KeyFromScancode(int scancode) {
    // Keeps the index inside the array; scancode 0 is SDL's unknown key.
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return HostKey{};
    return Table().keys[(size_t)scancode];
}

int Host_ScancodeFromVirtualKey(uint32_t virtualKey) {
    switch (virtualKey) {
    case VK_LSHIFT: return SDL_SCANCODE_LSHIFT;
    case VK_RSHIFT: return SDL_SCANCODE_RSHIFT;
    case VK_LCONTROL: return SDL_SCANCODE_LCTRL;
    case VK_RCONTROL: return SDL_SCANCODE_RCTRL;
    case VK_LMENU: return SDL_SCANCODE_LALT;
    case VK_RMENU: return SDL_SCANCODE_RALT;
    default: break;
    }
    const KeyTable& table = Table();
    // Where several keys send one virtual key, the lowest scancode wins: VK_RETURN gives the main
    // Return key (40), not the keypad's Enter (88), and plain VK_SHIFT gives the left key (225),
    // not the right (229).
    for (size_t s = 1; s < table.keys.size(); ++s)
        if (table.keys[s].virtualKey == virtualKey) return (int)s;
    return 0;
}
