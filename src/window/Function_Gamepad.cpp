// The gamepad_* built-ins over the gamepad table.
#include <cmath>

#include "base/Builtin.h"

#include "window/BuiltinTables.h"
#include "base/Console.h"
#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "window/Gamepad_Class.h"

namespace {

// Ids run without gaps from 32769 to 32788, which makes 20 rows in kMappings, each found by the id
// minus GP_FIRST. Moving either end resizes the table, and a row left out would be zero-filled and
// read as button 0.
constexpr int32_t GP_FIRST = 32769;  // gp_face1
constexpr int32_t GP_LAST = 32788;   // gp_axisrv
// These are passed to RawAxis like ordinary axis numbers, so the joystick column of kMappings can
// treat the two hat directions as axis sides.
constexpr int32_t HAT_HORIZONTAL = 32;
constexpr int32_t HAT_VERTICAL = 33;

// What a button or axis argument names on a pad: a button, one side of an
// axis used as a button (the joystick pads' d-pad), or an axis.
struct Input {
    // The kind picks the reader in Current: BUTTON goes to ButtonValue, AXIS to AxisValue, and the
    // two one-sided kinds to SideValue, which applies the dead zone.
    enum Kind { BUTTON, AXIS_NEGATIVE, AXIS_POSITIVE, AXIS } kind;
    int32_t index;
    // Counts only for kind AXIS, where Current and F_AxisValue hand it to AxisValue.
    bool reverse;
};

// One row holds the same id for both sorts of pad; MapInput chooses the column by slot number.
struct Mapping {
    Input controller;
    Input joystick;
};

// gp_face1 .. gp_axisrv in order.
constexpr Mapping kMappings[GP_LAST - GP_FIRST + 1] = {
    {{Input::BUTTON, 12, false}, {Input::BUTTON, 0, false}},
    {{Input::BUTTON, 13, false}, {Input::BUTTON, 1, false}},
    {{Input::BUTTON, 14, false}, {Input::BUTTON, 2, false}},
    {{Input::BUTTON, 15, false}, {Input::BUTTON, 3, false}},
    {{Input::BUTTON, 8, false}, {Input::BUTTON, 4, false}},
    {{Input::BUTTON, 9, false}, {Input::BUTTON, 5, false}},
    {{Input::BUTTON, 10, false}, {Input::BUTTON, 6, false}},
    {{Input::BUTTON, 11, false}, {Input::BUTTON, 7, false}},
    {{Input::BUTTON, 5, false}, {Input::BUTTON, 8, false}},
    {{Input::BUTTON, 4, false}, {Input::BUTTON, 9, false}},
    {{Input::BUTTON, 6, false}, {Input::BUTTON, 10, false}},
    {{Input::BUTTON, 7, false}, {Input::BUTTON, 11, false}},
    {{Input::BUTTON, 0, false}, {Input::AXIS_POSITIVE, HAT_VERTICAL, false}},
    {{Input::BUTTON, 1, false}, {Input::AXIS_NEGATIVE, HAT_VERTICAL, false}},
    {{Input::BUTTON, 2, false}, {Input::AXIS_NEGATIVE, HAT_HORIZONTAL, false}},
    {{Input::BUTTON, 3, false}, {Input::AXIS_POSITIVE, HAT_HORIZONTAL, false}},
    {{Input::AXIS, 0, false}, {Input::AXIS, 0, false}},
    {{Input::AXIS, 1, true}, {Input::AXIS, 1, false}},
    {{Input::AXIS, 2, false}, {Input::AXIS, 2, false}},
    {{Input::AXIS, 3, true}, {Input::AXIS, 5, false}},
};

// Turns a script argument into an Input. Values below 32768 are taken as raw indexes of the
// caller's kind, while the named ids go through the table. For example, 32781 - 32769 = 12, which
// is button 0 on a controller slot but the positive side of the vertical hat on a joystick slot.
Input MapInput(int32_t slot, int32_t value, Input::Kind rawKind) {
    if (value < 32768) return {rawKind, value, false};
    // 32768 lies between the raw numbers and the named ids and would index the table at -1, so it
    // falls back to index 0 like ids above GP_LAST.
    if (value < GP_FIRST || value > GP_LAST) return {rawKind, 0, false};
    const Mapping& mapping = kMappings[value - GP_FIRST];
    return slot < GAMEPAD_CONTROLLER_SLOTS ? mapping.controller : mapping.joystick;
}

// Gives the magnitude of a deflection on one side, or 0 inside the dead zone, whose edge is itself
// excluded. With a dead zone of 0.2, v = -0.5 gives 0.5 for the negative side and 0 for the
// positive one.
float SideValue(Input::Kind kind, float v, float deadZone) {
    if (kind == Input::AXIS_NEGATIVE) return v < -deadZone ? std::fabs(v) : 0.0f;
    return v > deadZone ? v : 0.0f;
}

float Current(const Gamepad& pad, const Input& input) {
    if (input.kind == Input::BUTTON) return pad.ButtonValue(input.index);
    if (input.kind == Input::AXIS) return pad.AxisValue(input.index, input.reverse);
    return SideValue(input.kind, pad.RawAxis(input.index), pad.deadZone);
}

// Axis sides are judged with the pad's present dead zone here and in Current, so changing the dead
// zone between two readings does not by itself create a press or release.
float Previous(const Gamepad& pad, const Input& input) {
    if (input.kind == Input::BUTTON) return pad.PreviousButtonValue(input.index);
    return SideValue(input.kind, pad.PreviousRawAxis(input.index), pad.deadZone);
}

// The button and axis built-ins warn once a run when controllers cannot be read.
void WarnWithoutControllers() {
    // Tested before the availability query, so once the warning is out the controllers are not
    // asked about again here. Until then each call asks afresh.
    static bool warned = false;
    if (warned || Gamepad_ControllersAvailable()) return;
    warned = true;
    g_ReleaseConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

// May be null, so each caller tests the pointer before using the pad.
Gamepad* PadArg(int argc, RValue* args) { return Gamepad_At(ArgInt32(argc, args, 0)); }

void F_IsSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Gamepad_ControllersAvailable() ? 1 : 0);
}

void F_DeviceCount(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, Gamepad_Count()); }

void F_IsConnected(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Gamepad* pad = PadArg(argc, args);
    SetReal(result, pad && pad->connected ? 1 : 0);
}

// Does not look at the connected flag, so a pad in the table answers with its stored description
// even while unplugged.
void F_Description(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Gamepad* pad = PadArg(argc, args);
    ZZCreateString(result, pad ? pad->description.c_str() : "");
}

// The member pointer is a template argument because a table row can hold only a plain function;
// one body thus serves both the threshold and the dead zone.
template <float Gamepad::*Field>
void F_GetSetting(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Gamepad* pad = PadArg(argc, args);
    SetReal(result, pad ? pad->*Field : 0.0);
}

// The pad is looked up first, so a slot outside the table is ignored silently even when the value
// is bad. Both 0.0 and 1.0 are accepted, and a rejected value leaves the old setting in place.
void SetSetting(int argc, RValue* args, float Gamepad::*field, const char* rangeError) {
    Gamepad* pad = PadArg(argc, args);
    if (!pad) return;
    const double value = ArgReal(argc, args, 1);
    if (value < 0.0 || value > 1.0) {
        ShowError(rangeError, false);
        return;
    }
    pad->*field = (float)value;
}

void F_SetThreshold(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetSetting(argc, args, &Gamepad::threshold, "Button threshold is outside the accepted range");
}

void F_SetDeadZone(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetSetting(argc, args, &Gamepad::deadZone, "Axis dead zone is outside the accepted range");
}

template <int32_t Gamepad::*Count>
void F_Count(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Gamepad* pad = PadArg(argc, args);
    // A disconnected pad reports 0 whatever count its record still holds.
    SetReal(result, pad && pad->connected ? pad->*Count : 0);
}

// The pad and what the second argument names on it; null (result 0) outside the table.
Gamepad* ReadArgs(RValue& result, int argc, RValue* args, Input::Kind rawKind, Input& input) {
    WarnWithoutControllers();
    // Stored before the lookup so that a caller can simply return when no pad is found.
    SetReal(result, 0);
    const int32_t slot = ArgInt32(argc, args, 0);
    Gamepad* pad = Gamepad_At(slot);
    // The input is filled in only when a pad exists; callers declare it uninitialised and must
    // test the returned pointer before reading it.
    if (pad) input = MapInput(slot, ArgInt32(argc, args, 1), rawKind);
    return pad;
}

enum class Test { DOWN, PRESSED, RELEASED, VALUE };

template <Test kind>
void F_Button(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Input input;
    Gamepad* pad = ReadArgs(result, argc, args, Input::BUTTON, input);
    if (!pad) return;
    // A button beyond the pad's count is never down, whatever the threshold.
    if (input.kind == Input::BUTTON && (input.index < 0 || input.index >= pad->buttonCount)) {
        SetReal(result, 0);
        return;
    }
    const float now = Current(*pad, input);
    const float before = Previous(*pad, input);
    const float t = pad->threshold;
    switch (kind) {
    case Test::DOWN: SetReal(result, now >= t ? 1 : 0); break;
    case Test::PRESSED: SetReal(result, now >= t && before < t ? 1 : 0); break;
    case Test::RELEASED: SetReal(result, now < t && before >= t ? 1 : 0); break;
    case Test::VALUE: SetReal(result, now); break;
    }
}

// Raw numbers name axes here, but a named button id keeps its mapped kind and is read through
// Current. Id 32786 is axis 1 on both sorts of pad, reversed only on controller slots.
void F_AxisValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Input input;
    Gamepad* pad = ReadArgs(result, argc, args, Input::AXIS, input);
    if (!pad) return;
    SetReal(result, input.kind == Input::AXIS ? pad->AxisValue(input.index, input.reverse) : Current(*pad, input));
}

float Strength(double value) { return (float)(value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value); }

// Only records the two strengths, clamped to 0..1, on the pad: 1.7 is stored as 1 and -0.5 as 0.
void F_SetVibration(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Gamepad* pad = PadArg(argc, args);
    if (!pad) return;
    pad->vibrationLeft = Strength(ArgReal(argc, args, 1));
    pad->vibrationRight = Strength(ArgReal(argc, args, 2));
}

void F_SetColour(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!PadArg(argc, args)) return;
    const uint32_t colour = ArgUint32(argc, args, 1);
    // Swaps the lowest and third bytes and drops the top one: 0x112233 becomes 0x332211, which is
    // then printed as 0x1332211. The pad itself is not changed.
    const uint32_t rgb = (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
    g_ReleaseConsole->Output("setting pad color to 0x%x\n", 0x01000000u | rgb);
}

}  // namespace

std::span<const BuiltinRow> GamepadBuiltinRows() {
    // Static storage keeps the returned span valid after the call.
    static const BuiltinRow rows[] = {
        {"gamepad_is_supported", F_IsSupported, 0, 1},
        {"gamepad_get_device_count", F_DeviceCount, 0, 1},
        {"gamepad_is_connected", F_IsConnected, 1, 1},
        {"gamepad_get_description", F_Description, 1, 1},
        {"gamepad_get_button_threshold", F_GetSetting<&Gamepad::threshold>, 1, 1},
        {"gamepad_set_button_threshold", F_SetThreshold, 2, 1},
        {"gamepad_get_axis_deadzone", F_GetSetting<&Gamepad::deadZone>, 1, 1},
        {"gamepad_set_axis_deadzone", F_SetDeadZone, 2, 1},
        {"gamepad_button_count", F_Count<&Gamepad::buttonCount>, 1, 1},
        {"gamepad_axis_count", F_Count<&Gamepad::axisCount>, 1, 1},
        {"gamepad_button_check", F_Button<Test::DOWN>, 2, 1},
        {"gamepad_button_check_pressed", F_Button<Test::PRESSED>, 2, 1},
        {"gamepad_button_check_released", F_Button<Test::RELEASED>, 2, 1},
        {"gamepad_button_value", F_Button<Test::VALUE>, 2, 1},
        {"gamepad_axis_value", F_AxisValue, 2, 1},
        {"gamepad_set_vibration", F_SetVibration, 3, 1},
        {"gamepad_set_colour", F_SetColour, 2, 1},
        {"gamepad_set_color", F_SetColour, 2, 1},
    };
    return rows;
}
