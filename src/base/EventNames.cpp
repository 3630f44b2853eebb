/*
 * Turns event types, event numbers and key codes into readable text. EventName picks the wording
 * by type and fills in the detail from KeyName, one of the name tables or the object name hook.
 * Results are either literals or static buffers that a later call overwrites, so callers must not
 * free them and should copy what they want to keep.
 */
#include "base/EventNames.h"

#include <cstdio>
#include <iterator>

#include "base/LayerHooks.h"

namespace {

constexpr const char* UNKNOWN = "<unknown>";

template <size_t N>
const char* FromTable(const char* const (&table)[N], int32_t first, int32_t number) {
    // Widened to 64 bits so that subtracting from a very low number cannot overflow. Async event
    // 62 gives 62 - 60 = 2, which is "HTTP"; numbers outside the table and null gaps both give the
    // unknown text.
    int64_t i = (int64_t)number - first;
    if (i < 0 || i >= (int64_t)N || !table[i]) return UNKNOWN;
    return table[i];
}

// The position is the event number, so the null entries must stay: they keep "Joystick 1 Left" at
// 16 and "Glob Left Button" at 50.
const char* const MOUSE_EVENTS[] = {
    "Left Button", "Right Button", "Middle Button", "No Button",
    "Left Pressed", "Right Pressed", "Middle Pressed",
    "Left Released", "Right Released", "Middle Released",
    "Mouse Enter", "Mouse Leave", nullptr, nullptr, nullptr, nullptr,
    "Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down", nullptr,
    "Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3", "Joystick 1 Button 4",
    "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7", "Joystick 1 Button 8",
    nullptr, nullptr,
    "Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down", nullptr,
    "Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3", "Joystick 2 Button 4",
    "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7", "Joystick 2 Button 8",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Glob Left Button", "Glob Right Button", "Glob Middle Button",
    "Glob Left Pressed", "Glob Right Pressed", "Glob Middle Pressed",
    "Glob Left Released", "Glob Right Released", "Glob Middle Released", nullptr,
    "Mouse Wheel Up", "Mouse Wheel Down",
};

// Stops the build when an entry is lost or added, which would shift the names after it; swapped
// entries are not noticed.
static_assert(std::size(MOUSE_EVENTS) == 62);

// Also indexed by event number: the user events fill 10 to 25, "Close Button" is 30 and the view
// events start at 40 and 50.
const char* const OTHER_EVENTS[] = {
    "Outside Room", "Intersect Boundary", "Game Start", "Game End", "Room Start",
    "Room End", "No More Lives", "Animation End", "End Of Path", "No More Health",
    "User Defined 0", "User Defined 1", "User Defined 2", "User Defined 3",
    "User Defined 4", "User Defined 5", "User Defined 6", "User Defined 7",
    "User Defined 8", "User Defined 9", "User Defined 10", "User Defined 11",
    "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15",
    nullptr, nullptr, nullptr, nullptr, "Close Button",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Outside View 0", "Outside View 1", "Outside View 2", "Outside View 3",
    "Outside View 4", "Outside View 5", "Outside View 6", "Outside View 7",
    nullptr, nullptr,
    "Boundary View 0", "Boundary View 1", "Boundary View 2", "Boundary View 3",
    "Boundary View 4", "Boundary View 5", "Boundary View 6", "Boundary View 7",
    "Animation Update",
};

static_assert(std::size(OTHER_EVENTS) == 59);

// Subtracted before the lookup, so the 16 entries cover numbers 60 to 75. EventName uses the same
// constant to choose between the two tables.
constexpr int32_t FIRST_ASYNC_EVENT = 60;
const char* const ASYNC_EVENTS[] = {
    "Image Loaded", "Sound Loaded", "HTTP", "Dialog", nullptr, nullptr, nullptr,
    "Cloud", "Networking", "Steam", "Social", "Push", "Save-Load",
    "Audio Recording", "Audio Playback", "System Event",
};

static_assert(std::size(ASYNC_EVENTS) == 16);

// Null means there is no fixed name, which sends KeyName on to its formatted ranges. A code in
// neither place, such as 108, ends up unknown.
const char* NamedKey(int32_t key) {
    switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: return nullptr;
    }
}

}  // namespace

const char* KeyName(int32_t key) {
    // Shared by all formatted keys: a second call replaces the text of the first, so two key names
    // cannot be held by pointer at once.
    static char formatted[64];
    if (const char* name = NamedKey(key)) return name;
    // Digits and capital letters have their character as key code, so 65 gives "A-key".
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        snprintf(formatted, sizeof formatted, "%c-key", (char)key);
    } else if (key >= 96 && key <= 105) {
        // Codes 96 to 105 become keypad digits 0 to 9.
        snprintf(formatted, sizeof formatted, "Keypad-%d", key - 96);
    } else if (key >= 112 && key <= 123) {
        // Code 112 gives F1 and 123 gives F12.
        snprintf(formatted, sizeof formatted, "F%d", key - 111);
    } else {
        return UNKNOWN;
    }
    return formatted;
}

const char* MouseEventName(int32_t number) { return FromTable(MOUSE_EVENTS, 0, number); }
const char* OtherEventName(int32_t number) { return FromTable(OTHER_EVENTS, 0, number); }
const char* AsyncEventName(int32_t number) {
    return FromTable(ASYNC_EVENTS, FIRST_ASYNC_EVENT, number);
}

const char* EventName(int32_t type, int32_t number) {
    // Distinct from the buffer in KeyName, whose text is read while this one is being written; one
    // shared buffer would overlap itself in snprintf. Longer text is cut to 511 characters.
    static char name[512];
    const size_t size = sizeof name;
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: snprintf(name, size, "Alarm Event for alarm %d", number); break;
    case 3: snprintf(name, size, " Step Event%d", number); break;
    case 4: {
        const char* object = g_BaseHooks.objectName(number);
        // Here the number is an object index; the fallback keeps a null name out of the %s.
        snprintf(name, size, " Step Event%s", object ? object : "<undefined>");
        break;
    }
    case 5: snprintf(name, size, "Keyboard Event for %s Key", KeyName(number)); break;
    case 6: snprintf(name, size, "Mouse Event for %s", MouseEventName(number)); break;
    case 7:
        // Number 59 still goes to the other events, whose table ends at 58, and so reads
        // "<unknown>"; 60 is the first async event, "Image Loaded".
        if (number < FIRST_ASYNC_EVENT) {
            snprintf(name, size, "Other Event: %s", OtherEventName(number));
        } else {
            snprintf(name, size, "Async Event: %s", AsyncEventName(number));
        }
        break;
    case 8: return "Draw Event";
    case 9: snprintf(name, size, "Key Press Event for %s Key", KeyName(number)); break;
    case 10: snprintf(name, size, "Key Release Event for %s Key", KeyName(number)); break;
    case 14: return "PreCreate Event";
    // Types 11 to 13, negative types and those above 14 land here, and the buffer keeps its
    // earlier text.
    default: return "<Unknown Event>";
    }
    return name;
}
