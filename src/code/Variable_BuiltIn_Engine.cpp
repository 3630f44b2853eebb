// Global built-in variables of the script engine itself: the running
// script's arguments, constant-like values, the clock and calendar, the
// current event and the error state.
#include <ctime>
#include <utility>

#include "base/Error.h"
#include "base/Timing.h"
#include "code/EventState.h"
#include "code/Function_Date.h"
#include "code/GameHeader.h"
#include "code/VM_Arguments.h"
#include "code/Variable_BuiltIn.h"

namespace {

// Bounds writes through argument[n] and sets how many argumentN rows are entered; the names array
// in AddNumberedArguments must hold at least this many.
constexpr int32_t NAMED_ARGUMENT_COUNT = 16;

// Returns true because undefined is a valid answer here, not a failed read.
bool Undefined(RValue& out) {
    FreeAndClearRValue(out);
    return true;
}

// The running script's argument n, null when the script was not given it.
RValue* ProvidedArgument(int32_t n) {
    // With 3 arguments given, n from 0 to 2 yields a slot and 3 yields null. The result points
    // into the live argument array, so writing through it changes what the script reads next.
    return (n >= 0 && n < g_VMArgumentCount && g_pVMArguments) ? &g_pVMArguments[n] : nullptr;
}

bool Get_argument_relative(CInstance*, int32_t, RValue& out) { return Variable_BoolOut(out, g_CurrentEvent.relative); }

// Here the array index picks the argument itself, not an element inside it as in the argumentN
// rows.
bool Get_argument(CInstance*, int32_t index, RValue& out) {
    RValue* argument = ProvidedArgument(index);
    if (!argument) {
        // Should the error call return, the read still completes and leaves undefined in out.
        ShowRuntimeError("illegal access of argument, argument is not provided to script", true);
        return Undefined(out);
    }
    out = *argument;
    return true;
}

// The script's argument array holds only the arguments it was given, so a
// write to one it was not given has nowhere to go and is dropped.
bool Set_argument(CInstance*, int32_t index, RValue& value) {
    // An index outside 0 to 15 falls back to argument 0, so 20 writes argument 0. An index of 5
    // with 3 arguments given stays 5, finds no slot and is dropped.
    const int32_t n = (index >= 0 && index < NAMED_ARGUMENT_COUNT) ? index : 0;
    if (RValue* argument = ProvidedArgument(n)) *argument = value;
    return true;
}

// The getter signature has no room for the argument number, so N is fixed at compile time and each
// argumentN row gets its own function. A missing argument reads as undefined without an error,
// unlike argument[n].
template <int32_t N>
bool GetNumberedArgument(CInstance*, int32_t index, RValue& out) {
    RValue* argument = ProvidedArgument(N);
    if (!argument) return Undefined(out);
    // Emptied first, so that GetArrayValue starts from a value holding nothing.
    FreeAndClearRValue(out);
    GetArrayValue(out, *argument, index);
    return true;
}

// Writes into the argument at the given element index. A missing argument drops the write and
// still reports success.
template <int32_t N>
bool SetNumberedArgument(CInstance*, int32_t index, RValue& value) {
    if (RValue* argument = ProvidedArgument(N)) AssignArrayValue(*argument, value, index);
    return true;
}

// The fold over the comma operator runs left to right, so the rows get consecutive ids: argument7
// sits 7 after argument0.
template <int32_t... N>
void AddNumberedArguments(std::integer_sequence<int32_t, N...>) {
    static const char* const names[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                        "argument4",  "argument5",  "argument6",  "argument7",
                                        "argument8",  "argument9",  "argument10", "argument11",
                                        "argument12", "argument13", "argument14", "argument15"};
    (Variable_BuiltIn_Add(names[N], GetNumberedArgument<N>, SetNumberedArgument<N>), ...);
}

bool Get_argument_count(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_VMArgumentCount); }

// The header's debug flag is bit 0 of its first byte; without a header the
// game is not in debug mode.
bool Get_debug_mode(CInstance*, int32_t, RValue& out) {
    // The bit is inverted: a first byte of 2 has bit 0 clear and reads as 1, a first byte of 3
    // reads as 0.
    return Variable_BoolOut(out, g_GameHeader.payload && (g_GameHeader.payload[0] & 1) == 0);
}

// The old content is released before kind and ptr are overwritten, since afterwards nothing would
// lead back to it.
bool PointerOut(RValue& out, void* pointer) {
    FreeRValue(out);
    out.flags = 0;
    out.kind = VALUE_PTR;
    out.ptr = pointer;
    return true;
}
// Going through intptr_t widens -1 to pointer size, so all bits are set and the value differs from
// pointer_null.
bool Get_pointer_invalid(CInstance*, int32_t, RValue& out) { return PointerOut(out, (void*)(intptr_t)-1); }
bool Get_pointer_null(CInstance*, int32_t, RValue& out) { return PointerOut(out, nullptr); }
bool Get_undefined(CInstance*, int32_t, RValue& out) { return Undefined(out); }

// ---- Clock and calendar ----

bool Get_current_time(CInstance*, int32_t, RValue& out) {
    // The remainder is dropped before the conversion to double, so a Timing_Time of 2999 reads as
    // 2.
    return Variable_NumberOut(out, (double)(uint64_t)(Timing_Time() / 1000));
}

// The expression is evaluated with now in scope. Each read takes its own time, so a script reading
// the minute and then the second may see two different moments.
#define CALENDAR_ROW(name, expression)                     \
    bool Get_##name(CInstance*, int32_t, RValue& out) {    \
        const tm now = Date_CurrentTime();                 \
        return Variable_NumberOut(out, expression);        \
    }
// tm counts years from 1900 and months from 0, hence the offsets: a tm_year of 124 reads as 2024
// and a tm_mon of 0 as 1. The other fields go out as they are, so Sunday is weekday 0.
CALENDAR_ROW(current_year, now.tm_year + 1900)
CALENDAR_ROW(current_month, now.tm_mon + 1)
CALENDAR_ROW(current_day, now.tm_mday)
CALENDAR_ROW(current_weekday, now.tm_wday)
CALENDAR_ROW(current_hour, now.tm_hour)
CALENDAR_ROW(current_minute, now.tm_min)
CALENDAR_ROW(current_second, now.tm_sec)

// ---- The event being performed ----

bool Get_event_type(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_CurrentEvent.type); }
bool Get_event_number(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_CurrentEvent.number); }
bool Get_event_object(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_CurrentEvent.object); }
// This row and secure_mode answer a fixed 0 and have no setter.
bool Get_event_action(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, 0); }
bool Get_secure_mode(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, 0); }

// ---- Errors ----

bool Get_error_occurred(CInstance*, int32_t, RValue& out) { return Variable_BoolOut(out, g_ErrorOccurred); }
bool Set_error_occurred(CInstance*, int32_t, RValue& value) {
    // 0.5 sets the flag, while 0.4 and -1 clear it.
    g_ErrorOccurred = Variable_ErrorFlagIn(Variable_NumberIn(value));
    return true;
}

// Before any error the text is empty.
bool Get_error_last(CInstance*, int32_t, RValue& out) {
    if (!g_LastError) {
        ZZCreateString(out, "");
        return true;
    }
    ZZCreateStringFromRef(out, g_LastError);
    return true;
}
// Only a string has a counted text to share; other values change nothing.
bool Set_error_last(CInstance*, int32_t, RValue& value) {
    // Returning true means an ignored value is not reported as a refused write.
    if (value.Kind() != VALUE_STRING || !value.str) return true;
    // The new reference is taken before the old one is released: when a script assigns error_last
    // to itself both are the same string, and releasing first could free it.
    value.str->AddRef();
    ReleaseRefString(g_LastError);
    g_LastError = value.str;
    return true;
}
}  // namespace

// Ids follow from the order of these calls. If argument_relative gets id k, argument is k + 1,
// argument0 to argument15 are k + 2 to k + 17, and argument_count is k + 18; a row put in between
// shifts all later ones.
void Variable_BuiltIn_RegisterArgumentRows() {
    VARIABLE_READ_ONLY(argument_relative);
    VARIABLE_ROW(argument);
    AddNumberedArguments(std::make_integer_sequence<int32_t, NAMED_ARGUMENT_COUNT>{});
    VARIABLE_READ_ONLY(argument_count);
    VARIABLE_READ_ONLY(debug_mode);
    VARIABLE_READ_ONLY(pointer_invalid);
    VARIABLE_READ_ONLY(pointer_null);
    VARIABLE_READ_ONLY(undefined);
}

// Order fixes the ids here too: error_occurred comes 13 after current_time and error_last 14
// after. Those two are the writable rows of this group.
void Variable_BuiltIn_RegisterStatusRows() {
    VARIABLE_READ_ONLY(current_time);
    VARIABLE_READ_ONLY(current_year);
    VARIABLE_READ_ONLY(current_month);
    VARIABLE_READ_ONLY(current_day);
    VARIABLE_READ_ONLY(current_weekday);
    VARIABLE_READ_ONLY(current_hour);
    VARIABLE_READ_ONLY(current_minute);
    VARIABLE_READ_ONLY(current_second);
    VARIABLE_READ_ONLY(event_type);
    VARIABLE_READ_ONLY(event_number);
    VARIABLE_READ_ONLY(event_object);
    VARIABLE_READ_ONLY(event_action);
    VARIABLE_READ_ONLY(secure_mode);
    VARIABLE_ROW(error_occurred);
    VARIABLE_ROW(error_last);
}
