/*
 * Enters the running script's arguments as global built-in variables. The getters and setters work
 * straight on the shared array g_pVMArguments, with HasArgument checking each access against the
 * current argument count. Reads of a missing argument give undefined, and writes to one are
 * dropped.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/Error.h"
#include "code/VM_Arguments.h"
#include "code/Variable_BuiltIn.h"

namespace {

constexpr int32_t kNamedArguments = 16;

bool HasArgument(int32_t n) { return n >= 0 && n < g_VMArgumentCount && g_pVMArguments; }

// Leaves a complete undefined value, so a getter can return right after it.
void ReleaseOut(RValue& out) {
    FreeRValue(out);
    out.flags = 0;
    out.kind = VALUE_UNDEFINED;
    out.v64 = 0;
}

bool GetArgumentRelative(CInstance*, int32_t, RValue& out) { return Variable_BoolOut(out, g_ActionRelative); }

// `argument[n]`: the array index names the argument.
bool GetArgument(CInstance*, int32_t index, RValue& out) {
    ReleaseOut(out);
    // A plain `argument` without an index means argument 0.
    const int32_t n = index == ARRAY_INDEX_WHOLE ? 0 : index;
    if (!HasArgument(n)) {
        // out is already undefined at this point, so the read has a result even if the error call
        // returns.
        ShowRuntimeError("illegal access of argument, argument is not provided to script", true);
        return true;
    }
    out = g_pVMArguments[n];
    return true;
}

bool SetArgument(CInstance*, int32_t index, RValue& value) {
    int32_t n = index == ARRAY_INDEX_WHOLE ? 0 : index;
    // An index of 16 or more, or below 0, writes argument 0.
    if (n < 0 || n >= kNamedArguments) n = 0;
    if (HasArgument(n)) g_pVMArguments[n] = value;
    return true;
}

// `argumentN`: N from the name's digits, the array index an element of it.
template <int N>
bool GetArgumentN(CInstance*, int32_t index, RValue& out) {
    ReleaseOut(out);
    // Without the argument, out stays undefined and no error is raised.
    if (HasArgument(N)) GetArrayValue(out, g_pVMArguments[N], index);
    return true;
}

template <int N>
bool SetArgumentN(CInstance*, int32_t index, RValue& value) {
    if (HasArgument(N)) AssignArrayValue(g_pVMArguments[N], value, index);
    return true;
}

bool GetArgumentCount(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_VMArgumentCount); }

// The name is a temporary string, which is enough because Variable_BuiltIn_Add stores its own
// copy.
template <int... Ns>
void AddNamedArguments(std::integer_sequence<int, Ns...>) {
    (Variable_BuiltIn_Add(("argument" + std::to_string(Ns)).c_str(), GetArgumentN<Ns>, SetArgumentN<Ns>), ...);
}

}  // namespace

// Global variables, entered in their fixed order up to font_texture_page_size.
void Variable_BuiltIn_RegisterGlobalGroup() {
    // The order of these calls sets the variable ids, so a new row in between renumbers those
    // after it.
    Variable_BuiltIn_Add("argument_relative", GetArgumentRelative, nullptr);
    Variable_BuiltIn_Add("argument", GetArgument, SetArgument);
    AddNamedArguments(std::make_integer_sequence<int, kNamedArguments>{});
    Variable_BuiltIn_Add("argument_count", GetArgumentCount, nullptr);
}
