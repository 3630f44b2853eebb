// The built-in variable registry: variables scripts read and write like their
// own whose values live in the runtime, each with a getter and an optional
// setter. A variable's registry index is its variable id (0 to 9999).
#pragma once
#include <cstdint>

#include "base/RValue.h"
#include "code/Code_Variable.h"

class CInstance;

// Self is the instance the access runs for (ignored by global variables);
// the array index is packed (row * 32000 + column) or ARRAY_INDEX_WHOLE.
using TGetVarRoutine = bool (*)(CInstance* self, int32_t arrayIndex, RValue& out);
using TSetVarRoutine = bool (*)(CInstance* self, int32_t arrayIndex, RValue& value);

struct BuiltinVariableEntry {
    char* name;  // the registry's own copy
    TGetVarRoutine getter;
    TSetVarRoutine setter;  // null: read-only
    uint8_t canset;
    // An instance-group row whose getter reads no instance record: it
    // answers for any self, a missing one included.
    uint8_t anySelf;
};

constexpr int32_t BUILTIN_VARIABLE_CAPACITY = 500;

extern BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_CAPACITY];
extern int32_t g_BuiltinVariableCount;
// Entries below this index are the instance group's.
extern int32_t g_BuiltinInstanceVariableCount;
extern NameMap g_BuiltinVariableNames;

// A full registry refuses the entry with a message box and goes on.
void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter, bool anySelf = false);
int32_t Variable_BuiltIn_Find(const char* name);
// "<unknown built-in variable>" outside the registry.
const char* Variable_BuiltIn_GetName(int32_t index);
// Whether the row at index can run for self: the instance group's rows read
// and write the instance record, which a missing self, or a script object
// standing in as self, has not.
bool Variable_BuiltIn_HasItsSelf(CInstance* self, int32_t index);
// Empties the registry, then registers the instance group and the global group.
void Variable_BuiltIn_Init();
// Shut-down: empties the registry and frees the global-is-set table.
void Variable_Free();

// The two registration groups, in this order (the indices follow from it).
// Both come through hooks: the instance group lives with the instances, and
// the global group with the application, which enters the rows of every
// subsystem in their fixed order.
void Variable_BuiltIn_RegisterInstanceGroup();
void Variable_BuiltIn_RegisterGlobalGroup();
// The global rows of the script engine, entered by the global group at their
// places: argument_relative to undefined, and current_time to error_last.
void Variable_BuiltIn_RegisterArgumentRows();
void Variable_BuiltIn_RegisterStatusRows();

// Enters the row `name` with its routines Get_name and Set_name, or Get_name
// alone for a read-only row.
#define VARIABLE_ROW(name) Variable_BuiltIn_Add(#name, Get_##name, Set_##name)
#define VARIABLE_READ_ONLY(name) Variable_BuiltIn_Add(#name, Get_##name, nullptr)
#define VARIABLE_READ_ONLY_ANY_SELF(name) Variable_BuiltIn_Add(#name, Get_##name, nullptr, true)

// Where the registry's refusal message goes (ShowMessageBox by default).
using VariableMessageSink = void (*)(const char* text);
void Variable_BuiltIn_SetMessageSink(VariableMessageSink sink);

// ---- Conventions every getter and setter follows ----

// Numbers out: overwrites out without releasing it (callers pass a value
// holding nothing).
inline bool Variable_NumberOut(RValue& out, double d) {
    out.kind = VALUE_REAL;
    out.val = d;
    return true;
}
// Colour fields read back unsigned: a stored -1 gives 4294967295.
inline bool Variable_ColourOut(RValue& out, int32_t colour) { return Variable_NumberOut(out, (double)(uint32_t)colour); }
inline bool Variable_BoolOut(RValue& out, bool b) { return Variable_NumberOut(out, b ? 1.0 : 0.0); }

// Numbers in: a number's own double, anything else converted.
inline double Variable_NumberIn(RValue& value) { return value.kind == VALUE_REAL ? value.val : RValueToReal(value); }

// Nearest 32-bit integer, ties to even (-2.5 -> -2, 2.5 -> 2, 3.5 -> 4). A
// number with no 32-bit integer (NaN, out of range) gives INT32_MIN, the
// hardware's own answer for such conversions.
int32_t Variable_Round(double d);
// Toward zero, with the same out-of-range answer.
int32_t Variable_Truncate(double d);

// Booleans in. Room, background, view, score-display and timeline flags: the
// rounded number is at least 1 (so -1 gives false).
inline bool Variable_RoomFlagIn(double d) { return Variable_Round(d) > 0; }
// Instance flags (solid, visible, persistent): single precision, rounded, not
// 0 (so -1 gives true).
inline bool Variable_InstanceFlagIn(double d) { return Variable_Round((double)(float)d) != 0; }
// Physics flags: the number itself above 0.5.
inline bool Variable_PhysicsFlagIn(double d) { return d > 0.5; }
// error_occurred: at least 0.5.
inline bool Variable_ErrorFlagIn(double d) { return d >= 0.5; }

// Per-slot variables (backgrounds, views): 0 to 7, any other index slot 0.
inline int32_t Variable_SlotIndex(int32_t arrayIndex) { return (arrayIndex >= 0 && arrayIndex < 8) ? arrayIndex : 0; }
// alarm: 0 to 11, any other index alarm 0.
inline int32_t Variable_AlarmIndex(int32_t arrayIndex) { return (arrayIndex >= 0 && arrayIndex < 12) ? arrayIndex : 0; }
