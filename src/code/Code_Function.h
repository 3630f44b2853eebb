// The registry of built-in functions: every routine scripts can call, by
// name, in registration order. A routine's position is its built-in index.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/RValue.h"

#include "base/Builtin.h"

struct FunctionEntry {
    char name[64];
    TRoutine routine;
    int32_t argc;  // -1: any number
    uint8_t flag;
    int32_t index;
};

// Function ids: one integer space for everything callable.
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

// Hashes names as strings or views alike, so a look-up copies nothing.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Every built-in scripts can call, in registration order.
struct FunctionRegistry {
    FunctionEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // A name's first entry: later entries of the same name are never found.
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> firstByName;
    // The entry whose routine is running; names the built-in in argument errors.
    FunctionEntry* current = nullptr;
};
extern FunctionRegistry g_Functions;
// Code is linked natively (on in this program); with it off code is bytecode.
extern bool g_NativeMode;

// Appends an entry (the name is copied; a repeated name adds a second entry).
void Function_Add(const char* name, TRoutine routine, int argc, uint8_t flag);
// Whether the loaded game registers the row (its version, format marker and
// external-call switch decide).
bool BuiltinRow_Applies(const BuiltinRow& row);
// Appends every row of the table the loaded game registers, in table order.
void RegisterBuiltins(std::span<const BuiltinRow> rows);
// The function id of a name: a script, then an extension function, then (in
// bytecode mode) script_execute, then the first built-in of that name.
bool Function_Find(const char* name, int* id);
// Gives the first entry of that name a new routine.
void Function_Replace(const char* name, TRoutine routine);
// Stores nothing for an index outside the table.
void Function_GetByIndex(int index, const char** name, TRoutine* routine, int* argc, uint8_t* flag);
void Function_Free();
// Calls built-in `index` with argc borrowed arguments (args: pointers to the
// caller's values). The routine sees result undefined; its old content is
// released after the call. An index outside the table runs nothing.
RValue* Function_CallByIndex(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                             RValue** args);
// Name of the running built-in, "" outside a call.
const char* Function_CurrentName();
