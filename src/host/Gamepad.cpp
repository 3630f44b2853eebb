/*
 * Lists the attached SDL devices and reads or rumbles them by instance id. A family has to be
 * started first, and whether the controllers are up also decides which devices count as plain
 * joysticks. Each read or rumble looks the id up afresh, takes the open handle from its family's
 * map or opens one, and closes a handle whose device has gone or now belongs to the other family.
 * The maps and flags are shared by all these calls with no lock, so callers must keep the calls
 * from overlapping.
 */
#include "host/Gamepad.h"

#include "host/Joystick.h"

#include <SDL.h>

#include <cmath>
#include <map>

namespace {

bool g_ControllersUp = false;
bool g_JoysticksUp = false;
std::map<int32_t, SDL_GameController*> g_Controllers;
std::map<int32_t, SDL_Joystick*> g_Joysticks;

constexpr uint32_t RUMBLE_MILLISECONDS = 250;

// SDL counts the starts of a subsystem, so one that is already running is not started a second
// time.
bool StartSubsystem(uint32_t flag) { return SDL_WasInit(flag) == flag || SDL_InitSubSystem(flag) == 0; }

// Not a plain cast: SDL's own enum has the drum kit at 7, where callers expect 8. Types without a
// case here, such as throttles, give 0.
int32_t KindOf(SDL_JoystickType type) {
    switch (type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return 1;
    case SDL_JOYSTICK_TYPE_WHEEL: return 2;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: return 3;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return 4;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: return 5;
    case SDL_JOYSTICK_TYPE_GUITAR: return 6;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return 8;
    default: return 0;
    }
}

// SDL opens devices by index, but indexes shift as devices come and go, so the index is searched
// for at each use and never kept. -1 means the id is no longer attached.
int DeviceIndexOf(int32_t id) {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

// Until the controllers are started, a gamepad counts as a plain joystick and can be read raw.
bool IsController(int index) { return g_ControllersUp && SDL_IsGameController(index); }

// The open handle of the device, opened now when it was not; closed and
// null once the device is gone.
template <typename Handle>
Handle* OpenHandle(std::map<int32_t, Handle*>& handles, int32_t id, bool wanted, Handle* (*open)(int),
                   void (*close)(Handle*)) {
    const int index = DeviceIndexOf(id);
    auto found = handles.find(id);
    // An attached device can be unwanted too: a gamepad opened raw changes family once the
    // controllers start, and its raw handle is closed here.
    if (index < 0 || !wanted) {
        if (found != handles.end()) {
            close(found->second);
            handles.erase(found);
        }
        return nullptr;
    }
    if (found != handles.end()) return found->second;
    Handle* handle = open(index);
    // A failed open is not stored, so the next call tries again.
    if (handle) handles[id] = handle;
    return handle;
}

SDL_GameController* Controller(int32_t id) {
    const int index = DeviceIndexOf(id);
    return OpenHandle(g_Controllers, id, index >= 0 && IsController(index), SDL_GameControllerOpen,
                      SDL_GameControllerClose);
}

SDL_Joystick* Joystick(int32_t id) {
    const int index = DeviceIndexOf(id);
    return OpenHandle(g_Joysticks, id, g_JoysticksUp && index >= 0 && !IsController(index), SDL_JoystickOpen,
                      SDL_JoystickClose);
}

// SDL's stick y grows downwards; the standard layout's upwards.
int16_t Upwards(Sint16 value) { return (int16_t)(value == -32768 ? 32767 : -value); }

// The shift maps 0 to 32767 onto 0 to 255: 16384 gives 128, 32767 gives 255. Negative values count
// as released.
uint8_t TriggerByte(Sint16 value) { return (uint8_t)(value <= 0 ? 0 : value >> 7); }

}  // namespace

// Asked again at each start: SDL may have been shut down and started since.
bool HostPad_StartControllers() {
    g_ControllersUp = StartSubsystem(SDL_INIT_GAMECONTROLLER);
    return g_ControllersUp;
}

bool HostPad_StartJoysticks() {
    g_JoysticksUp = StartSubsystem(SDL_INIT_JOYSTICK);
    return g_JoysticksUp;
}

std::vector<HostPadDevice> HostPad_List() {
    std::vector<HostPadDevice> devices;
    if (!g_ControllersUp && !g_JoysticksUp) return devices;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const bool controller = IsController(i);
        // With only the controllers started, other joysticks are left out, as they could not be
        // read.
        if (!controller && !g_JoysticksUp) continue;
        const char* name = controller ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
        devices.push_back({(int32_t)SDL_JoystickGetDeviceInstanceID(i), controller,
                           KindOf(SDL_JoystickGetDeviceType(i)), name ? name : ""});
    }
    return devices;
}

bool HostPad_ReadController(int32_t id, HostControllerState* state) {
    SDL_GameController* pad = Controller(id);
    if (!pad || !state) return false;
    // An entry's position is its bit in the result, so up and A held together give 0x1001. The two
    // invalid entries keep bits 10 and 11 clear.
    static constexpr SDL_GameControllerButton kBits[16] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,       SDL_CONTROLLER_BUTTON_DPAD_DOWN,     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,    SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,     SDL_CONTROLLER_BUTTON_RIGHTSTICK,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID,       SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A,             SDL_CONTROLLER_BUTTON_B,             SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y};
    state->buttons = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (kBits[bit] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(pad, kBits[bit]))
            state->buttons |= (uint16_t)(1u << bit);
    state->leftTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state->rightTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state->leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state->leftY = Upwards(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state->rightX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state->rightY = Upwards(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

bool HostPad_ReadRaw(int32_t id, HostRawPadState* state) {
    SDL_Joystick* stick = Joystick(id);
    if (!stick || !state) return false;
    *state = HostRawPadState{};
    // This is the device's own count and may exceed HOST_PAD_BUTTONS; the array holds only the
    // first ones.
    state->buttonCount = SDL_JoystickNumButtons(stick);
    for (int b = 0; b < state->buttonCount && b < HOST_PAD_BUTTONS; ++b) state->buttons[b] = SDL_JoystickGetButton(stick, b);
    const int axes = SDL_JoystickNumAxes(stick);
    // Scales to thousandths: -32768 gives -1000, 16384 gives 500, and 32767 comes to 999.97,
    // rounded to 1000.
    for (int a = 0; a < axes && a < HOST_PAD_AXES; ++a)
        state->axes[a] = (int32_t)std::lround(SDL_JoystickGetAxis(stick, a) * 1000.0 / 32768.0);
    const int hats = SDL_JoystickNumHats(stick);
    // Runs over every slot, since the zero left by the reset would read as a hat pushed up.
    for (int h = 0; h < HOST_PAD_HATS; ++h)
        state->hats[h] = h < hats ? HostJoystick_PovOfHat(SDL_JoystickGetHat(stick, h)) : HOST_PAD_HAT_CENTERED;
    return true;
}

// A new call replaces the rumble still running, and zero for both motors stops it.
void HostPad_Rumble(int32_t id, uint16_t low, uint16_t high) {
    if (SDL_GameController* pad = Controller(id)) SDL_GameControllerRumble(pad, low, high, RUMBLE_MILLISECONDS);
}

// The maps are emptied so that no later read finds a closed handle. The family flags stay as they
// were.
void HostPad_CloseAll() {
    for (auto& [id, pad] : g_Controllers) SDL_GameControllerClose(pad);
    for (auto& [id, stick] : g_Joysticks) SDL_JoystickClose(stick);
    g_Controllers.clear();
    g_Joysticks.clear();
}
