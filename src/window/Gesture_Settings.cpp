/*
 * Turns script calls into reads and writes of one shared settings object, g_GestureSettings. Small
 * templates take the field as a compile-time argument, so each table row gets its own setter or
 * getter with no lookup by name at run time. Scripts give times in seconds while the fields hold
 * microseconds, so the conversion happens on the way in and out; distances, speed and angles pass
 * through unchanged.
 */
#include "window/Gesture_Settings.h"

#include "base/Builtin.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "window/BuiltinTables.h"

GestureSettings g_GestureSettings;

namespace {

// Microseconds in a second: setters multiply by it, getters divide.
constexpr double MICROSECONDS = 1000000.0;

template <int64_t GestureSettings::*Field>
void F_SetTime(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The cast drops whatever is left below a microsecond: 0.25 is stored as 250000, and 0.0000015
    // as 1.
    g_GestureSettings.*Field = (int64_t)(ArgReal(argc, args, 0) * MICROSECONDS);
}

template <int64_t GestureSettings::*Field>
void F_GetTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A stored 160000 reads back as 0.16.
    SetReal(result, (double)(g_GestureSettings.*Field) / MICROSECONDS);
}

template <double GestureSettings::*Field>
void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_GestureSettings.*Field = ArgReal(argc, args, 0);
}

template <double GestureSettings::*Field>
void F_Get(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_GestureSettings.*Field);
}

void F_SetTapCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A number counts as true only above one half: 1 turns tap counting on, while 0 and 0.5 turn
    // it off.
    g_GestureSettings.tapCount = ArgReal(argc, args, 0) > 0.5;
}

void F_GetTapCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_GestureSettings.tapCount ? 1 : 0);
}

}  // namespace

std::span<const BuiltinRow> GestureSettingsBuiltinRows() {
    using S = GestureSettings;
    // The rows are static because the returned span only points at them. A setter and its getter
    // must name the same field, and an int64_t field needs the time templates, as the double ones
    // do not accept it. pinchOppositionAngle has no row, so none of these built-ins changes it.
    static const BuiltinRow rows[] = {
        {"gesture_drag_time", F_SetTime<&S::dragTime>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_drag_time", F_GetTime<&S::dragTime>, 0, 0, BuiltinWhen::Version2},
        {"gesture_double_tap_time", F_SetTime<&S::doubleTapTime>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_double_tap_time", F_GetTime<&S::doubleTapTime>, 0, 0, BuiltinWhen::Version2},
        {"gesture_rotate_time", F_SetTime<&S::rotateTime>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_rotate_time", F_GetTime<&S::rotateTime>, 0, 0, BuiltinWhen::Version2},
        {"gesture_drag_distance", F_Set<&S::dragDistance>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_drag_distance", F_Get<&S::dragDistance>, 0, 0, BuiltinWhen::Version2},
        {"gesture_flick_speed", F_Set<&S::flickSpeed>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_flick_speed", F_Get<&S::flickSpeed>, 0, 0, BuiltinWhen::Version2},
        {"gesture_double_tap_distance", F_Set<&S::doubleTapDistance>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_double_tap_distance", F_Get<&S::doubleTapDistance>, 0, 0, BuiltinWhen::Version2},
        {"gesture_pinch_distance", F_Set<&S::pinchDistance>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_pinch_distance", F_Get<&S::pinchDistance>, 0, 0, BuiltinWhen::Version2},
        {"gesture_pinch_angle_towards", F_Set<&S::pinchAngleTowards>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_pinch_angle_towards", F_Get<&S::pinchAngleTowards>, 0, 0, BuiltinWhen::Version2},
        {"gesture_pinch_angle_away", F_Set<&S::pinchAngleAway>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_pinch_angle_away", F_Get<&S::pinchAngleAway>, 0, 0, BuiltinWhen::Version2},
        {"gesture_rotate_angle", F_Set<&S::rotateAngle>, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_rotate_angle", F_Get<&S::rotateAngle>, 0, 0, BuiltinWhen::Version2},
        {"gesture_tap_count", F_SetTapCount, 1, 0, BuiltinWhen::Version2},
        {"gesture_get_tap_count", F_GetTapCount, 0, 0, BuiltinWhen::Version2},
    };
    return rows;
}
