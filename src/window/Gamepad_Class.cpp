/*
 * Keeps the table of gamepad slots in step with the attached devices and turns their readings into
 * uniform button and axis values. Gamepad_CreatePool must run first, since Gamepad_InitBackends
 * hands its joystick pads to the devices found and puts them in the table behind the controller
 * slots. Gamepad_Update then compares the attached ids with those last seen, rebinds devices to
 * slots only on a change, and reads the bound ones through g_Source. Readings pass through
 * ConvertController or ConvertRaw into Gamepad::SetValues, while SetConnected posts an
 * asynchronous system event when a pad comes or goes. The tables only borrow their pads from
 * g_Owned.
 */
#include "window/Gamepad_Class.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "code/GameHeader.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"

namespace {

// Passes each call straight on to the host functions, so that the code below can talk to g_Source
// alone and a test can replace it.
class SystemSource final : public GamepadSource {
public:
    bool StartControllers() override { return HostPad_StartControllers(); }
    bool StartJoysticks() override { return HostPad_StartJoysticks(); }
    std::vector<HostPadDevice> List() override { return HostPad_List(); }
    bool ReadController(int32_t id, HostControllerState* state) override { return HostPad_ReadController(id, state); }
    bool ReadRaw(int32_t id, HostRawPadState* state) override { return HostPad_ReadRaw(id, state); }
    void Rumble(int32_t id, uint16_t low, uint16_t high) override { HostPad_Rumble(id, low, high); }
    void CloseAll() override { HostPad_CloseAll(); }
};

SystemSource g_SystemSource;
// Not owned: a source set through Gamepad_UseSource must stay alive until it is replaced or no
// longer used.
GamepadSource* g_Source = &g_SystemSource;

// Every pad object made; the table and the pool point into it.
std::vector<std::unique_ptr<Gamepad>> g_Owned;
// Indexed by slot number: the controller pads first, then the joystick pads in pool order.
std::vector<Gamepad*> g_Table;
std::vector<Gamepad*> g_Pool;      // the joystick pads in slot order
std::vector<Gamepad*> g_FreePads;  // top at the back

bool g_ControllersReady = false;
bool g_JoysticksReady = false;
// Runs parallel to the first slots of g_Table; -1 marks a slot with no controller bound to it.
int32_t g_ControllerIds[GAMEPAD_CONTROLLER_SLOTS] = {-1, -1, -1, -1};

// Ties an attached joystick to the pad it feeds; the pad is null when the pool had none left.
struct JoystickRecord {
    int32_t id;
    std::string name;
    Gamepad* pad;
};
std::vector<JoystickRecord> g_Joysticks;
// The attached ids last seen: a change is the system's device-change notice.
std::vector<int32_t> g_SeenIds;

// Each pad is allocated on its own, so its address holds while g_Owned grows and the tables can
// keep plain pointers.
Gamepad* Make(int32_t buttons, int32_t axes) {
    g_Owned.push_back(std::make_unique<Gamepad>(buttons, axes));
    return g_Owned.back().get();
}

// Gives the slot number reported to the game, or -1 for a pad that is not in the table.
int32_t SlotOf(const Gamepad* pad) {
    auto found = std::find(g_Table.begin(), g_Table.end(), pad);
    return found == g_Table.end() ? -1 : (int32_t)(found - g_Table.begin());
}

// The slot is looked up at the time of the call, so a pad has to be in g_Table before its
// connection changes, or the event carries pad_index -1.
void Announce(const Gamepad* pad, bool connected) {
    const int32_t map =
        AsyncMap_Create({{"event_type", connected ? "gamepad discovered" : "gamepad lost"}, {"pad_index", SlotOf(pad)}});
    Async_PostDsMapEvent(map, GAMEPAD_SYSTEM_EVENT);
}

// Bit 2 of the header's usage flags asks for controller polling.
bool ControllersPolled() { return g_ControllersReady && (g_GameHeader.usageFlags & 4u) != 0; }

// Null for a kind without a fixed text, such as 7; PollControllerConnections then uses the
// device's own name.
const char* ControllerText(int32_t kind) {
    switch (kind) {
    case 1: return "Xbox 360 Controller (XInput STANDARD GAMEPAD)";
    case 2: return "Xbox 360 Controller (XInput WHEEL)";
    case 3: return "Xbox 360 Controller (XInput ARCADE STICK)";
    case 4: return "Xbox 360 Controller (XInput FLIGHT STICK)";
    case 5: return "Xbox 360 Controller (XInput DANCE PAD)";
    case 6: return "Xbox 360 Controller (XInput GUITAR)";
    case 8: return "Xbox 360 Controller (XInput DRUM KIT)";
    default: return nullptr;
    }
}

// The description is emptied before SetConnected posts the loss, and the id goes back to -1 so
// that the slot counts as free.
void DropController(int32_t user) {
    Gamepad* pad = g_Table[user];
    pad->SetDescription("");
    pad->SetConnected(false);
    g_ControllerIds[user] = -1;
}

bool ControllerAssigned(int32_t id) {
    return std::find(std::begin(g_ControllerIds), std::end(g_ControllerIds), id) != std::end(g_ControllerIds);
}

// Controllers that went away free their slot; new ones take the free slots in order.
void PollControllerConnections(const std::vector<HostPadDevice>& devices) {
    if (!ControllersPolled() || (int32_t)g_Table.size() < GAMEPAD_CONTROLLER_SLOTS) return;
    HostControllerState state;
    // A read serves as the test of presence here and its values are dropped. Lost controllers go
    // first, so that the loop below can reuse their slots at once.
    for (int32_t user = 0; user < GAMEPAD_CONTROLLER_SLOTS; ++user)
        if (g_ControllerIds[user] >= 0 && !g_Source->ReadController(g_ControllerIds[user], &state)) DropController(user);
    // The search position carries over between devices because slots only fill up in this loop.
    // With ids {5, -1, 7, -1}, new devices 8 and 9 take slots 1 and 3.
    int32_t user = 0;
    for (const HostPadDevice& device : devices) {
        if (!device.controller || ControllerAssigned(device.id)) continue;
        while (user < GAMEPAD_CONTROLLER_SLOTS && g_ControllerIds[user] >= 0) ++user;
        if (user == GAMEPAD_CONTROLLER_SLOTS) break;
        g_ControllerIds[user] = device.id;
        Gamepad* pad = g_Table[user];
        pad->SetConnected(true);
        const char* text = ControllerText(device.kind);
        pad->SetDescription(text ? text : device.name.c_str());
    }
}

void ConvertController(Gamepad& pad, const HostControllerState& state) {
    float buttons[GAMEPAD_CONTROLLER_BUTTONS];
    for (int32_t bit = 0; bit < GAMEPAD_CONTROLLER_BUTTONS; ++bit) buttons[bit] = (state.buttons >> bit) & 1u ? 1.0f : 0.0f;
    // The triggers overwrite whatever bits 10 and 11 gave. A reading of 128 becomes 0.5, which
    // just meets the default threshold of ButtonDown.
    buttons[10] = state.leftTrigger / 256.0f;
    buttons[11] = state.rightTrigger / 256.0f;
    // Dividing by 32768 maps -32768 to exactly -1, while 32767 stays just below 1.
    const float axes[GAMEPAD_CONTROLLER_AXES] = {state.leftX / 32768.0f, state.leftY / 32768.0f,
                                                 state.rightX / 32768.0f, state.rightY / 32768.0f};
    pad.SetValues(buttons, axes);
}

void UpdateControllers() {
    if (!ControllersPolled() || (int32_t)g_Table.size() < GAMEPAD_CONTROLLER_SLOTS) return;
    HostControllerState state;
    for (int32_t user = 0; user < GAMEPAD_CONTROLLER_SLOTS; ++user) {
        Gamepad* pad = g_Table[user];
        if (!pad->connected || g_ControllerIds[user] < 0) continue;
        // A failed read frees the slot at once, without waiting for the device list to change.
        if (!g_Source->ReadController(g_ControllerIds[user], &state)) {
            DropController(user);
            continue;
        }
        ConvertController(*pad, state);
        // The strengths are scaled from 0..1 to 16 bits and sent at each update: 0.5 gives 32767.
        // They must stay within 0 to 1 for the product to fit the cast.
        g_Source->Rumble(g_ControllerIds[user], (uint16_t)(pad->vibrationLeft * 65535.0),
                         (uint16_t)(pad->vibrationRight * 65535.0));
    }
}

void ConvertRaw(Gamepad& pad, const HostRawPadState& state) {
    // Sized for the whole pad and zeroed, because SetValues copies the full counts; buttons, axes
    // and hats the device lacks therefore read 0.
    std::vector<float> buttons(GAMEPAD_JOYSTICK_BUTTONS, 0.0f), axes(GAMEPAD_JOYSTICK_AXES, 0.0f);
    const int32_t count = std::min(state.buttonCount, GAMEPAD_JOYSTICK_BUTTONS);
    for (int32_t b = 0; b < count; ++b) buttons[b] = state.buttons[b] ? 1.0f : 0.0f;
    for (int32_t a = 0; a < HOST_PAD_AXES; ++a) axes[a] = state.axes[a] / 1000.0f;
    for (int32_t h = 0; h < HOST_PAD_HATS; ++h) {
        // All ones in the low 16 bits means the hat is centred, so its two axes stay 0.
        if ((state.hats[h] & 0xFFFFu) == 0xFFFFu) continue;
        // Hat angles come in hundredths of a degree and become a direction on two axes from 32 on.
        // For hat 0, 9000 gives about 1 on axis 32 and 0 on axis 33; hat 1 uses axes 34 and 35.
        const double angle = state.hats[h] * 3.141592 / 18000.0;
        axes[32 + 2 * h] = (float)std::sin(angle);
        axes[33 + 2 * h] = (float)std::cos(angle);
    }
    pad.SetValues(buttons.data(), axes.data());
}

void PollJoysticks() {
    HostRawPadState state;
    for (JoystickRecord& record : g_Joysticks) {
        if (!g_Source->ReadRaw(record.id, &state)) {
            // The record keeps its pad after a failed read, so the same device can come back on
            // the same slot.
            if (record.pad) record.pad->SetConnected(false);
            continue;
        }
        if (!record.pad) continue;
        // Values are stored before the pad is marked connected, so they are in place when the
        // connection is announced.
        ConvertRaw(*record.pad, state);
        record.pad->SetConnected(true);
    }
}

Gamepad* TakeFreePad() {
    if (g_FreePads.empty()) return nullptr;
    Gamepad* pad = g_FreePads.back();
    g_FreePads.pop_back();
    return pad;
}

// A known device keeps its record and pad; a new one takes the top free pad
// and is announced; one gone hands its pad back.
void RescanJoysticks(const std::vector<HostPadDevice>& devices) {
    std::vector<JoystickRecord> kept;
    for (const HostPadDevice& device : devices) {
        if (device.controller) continue;
        auto old = std::find_if(g_Joysticks.begin(), g_Joysticks.end(), [&](const JoystickRecord& r) { return r.id == device.id; });
        if (old != g_Joysticks.end()) {
            kept.push_back(*old);
            // Marks the old record as carried over; whatever still has an id of 0 or more after
            // this loop belongs to a device that is gone.
            old->id = -1;
            continue;
        }
        JoystickRecord record{device.id, device.name, TakeFreePad()};
        if (record.pad) {
            record.pad->SetDescription(device.name.c_str());
            record.pad->SetConnected(true);
        }
        kept.push_back(record);
    }
    for (JoystickRecord& gone : g_Joysticks) {
        if (gone.id < 0 || !gone.pad) continue;
        gone.pad->SetConnected(false);
        gone.pad->SetDescription("");
        g_FreePads.push_back(gone.pad);
    }
    g_Joysticks = std::move(kept);
}

std::vector<int32_t> IdsOf(const std::vector<HostPadDevice>& devices) {
    std::vector<int32_t> ids;
    for (const HostPadDevice& device : devices) ids.push_back(device.id);
    return ids;
}

// Needs g_Joysticks empty and the pool made. Joysticks are only described here; the first
// successful read in PollJoysticks connects and announces them, when their pads are already in the
// table.
void CreateSlots(int32_t joystickSlots, const std::vector<HostPadDevice>& devices) {
    g_Table.clear();
    for (int32_t user = 0; user < GAMEPAD_CONTROLLER_SLOTS; ++user)
        g_Table.push_back(Make(GAMEPAD_CONTROLLER_BUTTONS, GAMEPAD_CONTROLLER_AXES));
    if (joystickSlots > 0) {
        for (const HostPadDevice& device : devices) {
            if (device.controller || (int32_t)g_Joysticks.size() == joystickSlots) continue;
            JoystickRecord record{device.id, device.name, TakeFreePad()};
            if (record.pad) record.pad->SetDescription(device.name.c_str());
            g_Joysticks.push_back(record);
        }
        for (int32_t i = 0; i < joystickSlots && i < (int32_t)g_Pool.size(); ++i) g_Table.push_back(g_Pool[i]);
    }
    // Comes after the table is filled, because this call returns early on a short table and
    // announces pads by their slot.
    PollControllerConnections(devices);
}

}  // namespace

// ---- the pad ----

Gamepad::Gamepad(int32_t buttons, int32_t axes)
    : buttonCount(buttons),
      axisCount(axes),
      previousButtons(buttons, 0.0f),
      buttons(buttons, 0.0f),
      axes(axes, 0.0f),
      previousAxes(axes, 0.0f) {}

// The previous values are cleared too, so a button held at the moment of loss leaves no trace for
// a later comparison.
void Gamepad::ClearValues() {
    std::fill(previousButtons.begin(), previousButtons.end(), 0.0f);
    std::fill(buttons.begin(), buttons.end(), 0.0f);
    std::fill(axes.begin(), axes.end(), 0.0f);
    std::fill(previousAxes.begin(), previousAxes.end(), 0.0f);
}

void Gamepad::SetConnected(bool flag) {
    // Callers may repeat the same state at each step; only a real change posts an event.
    if (flag != connected) {
        connected = flag;
        Announce(this, flag);
    }
    if (!connected) ClearValues();
}

void Gamepad::SetValues(const float* newButtons, const float* newAxes) {
    // The swap turns the current values into the previous ones without allocating, and the copy
    // then overwrites the older set. Both inputs must hold buttonCount and axisCount entries.
    previousButtons.swap(buttons);
    previousAxes.swap(axes);
    std::copy(newButtons, newButtons + buttonCount, buttons.begin());
    std::copy(newAxes, newAxes + axisCount, axes.begin());
}

float Gamepad::ButtonValue(int32_t index) const { return index >= 0 && index < buttonCount ? buttons[index] : 0.0f; }

float Gamepad::PreviousButtonValue(int32_t index) const {
    return index >= 0 && index < buttonCount ? previousButtons[index] : 0.0f;
}

float Gamepad::AxisValue(int32_t index, bool reverse) const {
    if (index < 0 || index >= axisCount) return 0.0f;
    const float v = axes[index];
    const float d = deadZone;
    float value;
    if (d <= 0.0f) {
        value = v;
    } else if (std::fabs(v) < d) {
        value = 0.0f;
    } else if (d >= 1.0f) {
        // A dead zone of 1 or more would make the divisor below zero or negative, so only the sign
        // is left.
        value = v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f;
    } else {
        // Stretches what lies beyond the dead zone back to the full range, so there is no jump at
        // its edge: with d = 0.2, v = -0.6 gives -(0.4 / 0.8) = -0.5.
        value = std::copysign((std::fabs(v) - d) / (1.0f - d), v);
    }
    return reverse ? -value : value;
}

// ---- the table ----

void Gamepad_UseSource(GamepadSource* source) { g_Source = source ? source : &g_SystemSource; }

void Gamepad_CreatePool() {
    g_Pool.clear();
    g_FreePads.clear();
    for (int32_t i = 0; i < GAMEPAD_JOYSTICK_SLOTS; ++i) g_Pool.push_back(Make(GAMEPAD_JOYSTICK_BUTTONS, GAMEPAD_JOYSTICK_AXES));
    // Object 0 on top.
    g_FreePads.assign(g_Pool.rbegin(), g_Pool.rend());
}

void Gamepad_InitBackends(bool withJoysticks) {
    g_ControllersReady = g_Source->StartControllers();
    // A family the system cannot give leaves its slots empty; the other's stay.
    g_JoysticksReady = withJoysticks && g_Source->StartJoysticks();
    const std::vector<HostPadDevice> devices = g_Source->List();
    // Remembered now, so that the first update does not take the devices present at the start for
    // a change.
    g_SeenIds = IdsOf(devices);
    CreateSlots(withJoysticks ? GAMEPAD_JOYSTICK_SLOTS : 0, devices);
}

void Gamepad_Update() {
    if (g_Table.empty()) return;
    const std::vector<HostPadDevice> devices = g_Source->List();
    std::vector<int32_t> ids = IdsOf(devices);
    // The comparison includes the order, so a list that merely comes back reordered also triggers
    // a rescan, which matches devices by id.
    if (ids != g_SeenIds) {
        g_SeenIds = std::move(ids);
        PollControllerConnections(devices);
        if (g_JoysticksReady) RescanJoysticks(devices);
    }
    if (g_JoysticksReady) PollJoysticks();
    UpdateControllers();
}

void Gamepad_AnnounceConnected() {
    // Calls Announce directly, since SetConnected posts nothing when the flag is unchanged.
    for (Gamepad* pad : g_Table)
        if (pad && pad->connected) Announce(pad, true);
}

void Gamepad_Shutdown() {
    // The borrowed pointers go before g_Owned frees the pads. No loss is announced on this path.
    g_Table.clear();
    g_Pool.clear();
    g_FreePads.clear();
    g_Joysticks.clear();
    g_SeenIds.clear();
    g_Owned.clear();
    std::fill(std::begin(g_ControllerIds), std::end(g_ControllerIds), -1);
    if (g_ControllersReady || g_JoysticksReady) g_Source->CloseAll();
    g_ControllersReady = g_JoysticksReady = false;
}

int32_t Gamepad_Count() { return (int32_t)g_Table.size(); }

Gamepad* Gamepad_At(int32_t slot) { return slot >= 0 && slot < (int32_t)g_Table.size() ? g_Table[slot] : nullptr; }

bool Gamepad_ControllersAvailable() { return g_ControllersReady; }
