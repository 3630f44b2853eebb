/*
 * Answers the joystick_ built-ins by querying the host on each call, with no reading kept between
 * calls. Script ids are reduced to host index 0 or 1, and Read and Caps wrap the two host queries
 * for the built-ins. A failed query becomes a neutral answer: 0 for counts, buttons and axes, -1
 * for the hat and 101 for the direction. Joystick_Direction can also be called from outside and
 * expects a script id, not a host index.
 */
#include "window/Function_Joystick.h"

#include "base/Builtin.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "host/Joystick.h"
#include "window/BuiltinTables.h"

uint32_t JoystickPresence = JOYSTICK_SCAN_DUE;

namespace {

// Id 2 is the second joystick; every other id the first.
int32_t JoystickOfId(int32_t id) { return id == 2 ? 1 : 0; }

// Returns false when the host has no reading; callers test that before using any field.
bool Read(RValue* args, HostJoystickState& state) { return HostJoystick_Read(JoystickOfId(ZZGetInt32(args, 0)), &state); }

bool Caps(RValue* args, HostJoystickCaps& caps) { return HostJoystick_Caps(JoystickOfId(ZZGetInt32(args, 0)), &caps); }

void F_JoystickExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    HostJoystickState state{};
    SetReal(result, Read(args, state) ? 1 : 0);
}

void F_JoystickName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    HostJoystickCaps caps{};
    ZZCreateString(result, Caps(args, caps) ? caps.name.c_str() : "");
}

void F_JoystickAxes(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    HostJoystickCaps caps{};
    SetReal(result, Caps(args, caps) ? caps.axes : 0);
}

void F_JoystickButtons(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    HostJoystickCaps caps{};
    SetReal(result, Caps(args, caps) ? caps.buttons : 0);
}

void F_JoystickHasPov(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    HostJoystickCaps caps{};
    SetReal(result, Caps(args, caps) && caps.hasPov ? 1 : 0);
}

void F_JoystickCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    HostJoystickState state{};
    const int32_t button = ZZGetInt32(args, 1);
    // Buttons count from 1 while bits count from 0, so button 3 tests bit 2. The range check comes
    // first because shifting a 32-bit value by a negative amount or by 32 and more is undefined;
    // it also saves a host query.
    const bool held = button >= 1 && button <= 32 && Read(args, state) && (state.buttons >> (button - 1)) & 1u;
    SetReal(result, held ? 1 : 0);
}

template <uint32_t HostJoystickState::*Axis>
void F_JoystickAxis(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    HostJoystickState state{};
    // Maps the unsigned reading around its middle: 0 gives -1, 32767 gives 0 and 65534 gives 1.
    SetReal(result, Read(args, state) ? (double)((float)(state.*Axis) / 32767.0f - 1.0f) : 0.0);
}

void F_JoystickPov(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    HostJoystickState state{};
    const bool read = Read(args, state);
    // Readings are divided by 100, so 9000 gives 90. Anything above 36000, like a failed read,
    // gives -1.
    SetReal(result, read && state.pov <= 36000 ? state.pov / 100.0 : -1.0);
}

void F_JoystickDirection(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Joystick_Direction(ZZGetInt32(args, 0)));
}

}  // namespace

int32_t Joystick_Direction(int32_t id) {
    HostJoystickState state{};
    // The same value as a centred stick (98 + 3), so a caller cannot tell a missing joystick from
    // one at rest.
    if (!HostJoystick_Read(JoystickOfId(id), &state)) return 101;
    const uint32_t x = state.x, y = state.y;
    // Both limits belong to the middle band, and a small y gives the higher row. With x and y at
    // 10000 the result is 97 + 6 = 103; with both at 50000 it is 99 + 0 = 99.
    const int32_t row = y < 20000 ? 6 : y <= 44000 ? 3 : 0;
    const int32_t column = x < 20000 ? 97 : x <= 44000 ? 98 : 99;
    return column + row;
}

std::span<const BuiltinRow> JoystickBuiltinRows() {
    // The six position names share F_JoystickAxis, each row naming the state field it reads.
    static const BuiltinRow rows[] = {
        {"joystick_exists", F_JoystickExists, 1, 0, BuiltinWhen::Version1},
        {"joystick_direction", F_JoystickDirection, 1, 0, BuiltinWhen::Version1},
        {"joystick_name", F_JoystickName, 1, 0, BuiltinWhen::Version1},
        {"joystick_axes", F_JoystickAxes, 1, 0, BuiltinWhen::Version1},
        {"joystick_buttons", F_JoystickButtons, 1, 0, BuiltinWhen::Version1},
        {"joystick_has_pov", F_JoystickHasPov, 1, 0, BuiltinWhen::Version1},
        {"joystick_check_button", F_JoystickCheckButton, 2, 0, BuiltinWhen::Version1},
        {"joystick_xpos", F_JoystickAxis<&HostJoystickState::x>, 1, 0, BuiltinWhen::Version1},
        {"joystick_ypos", F_JoystickAxis<&HostJoystickState::y>, 1, 0, BuiltinWhen::Version1},
        {"joystick_zpos", F_JoystickAxis<&HostJoystickState::z>, 1, 0, BuiltinWhen::Version1},
        {"joystick_rpos", F_JoystickAxis<&HostJoystickState::r>, 1, 0, BuiltinWhen::Version1},
        {"joystick_upos", F_JoystickAxis<&HostJoystickState::u>, 1, 0, BuiltinWhen::Version1},
        {"joystick_vpos", F_JoystickAxis<&HostJoystickState::v>, 1, 0, BuiltinWhen::Version1},
        {"joystick_pov", F_JoystickPov, 1, 0, BuiltinWhen::Version1},
    };
    return rows;
}
