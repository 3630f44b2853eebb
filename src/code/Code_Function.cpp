#include "code/Code_Function.h"

#include <alloca.h>
#include <cstring>
#include <string_view>

#include "base/Builtin.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/CodeHooks.h"
#include "code/LoadedImage.h"
#include "code/Script_Main.h"

FunctionRegistry g_Functions;
bool g_NativeMode = true;

namespace {
constexpr int32_t kGrowBy = 500;

// A value slot whose destructor does not run: released explicitly.
union RawValue {
    RValue v;
    RawValue() {}
    ~RawValue() {}
};

// Strings, arrays and pointers may own something; other kinds hold nothing.
bool HoldsReference(const RValue& v) {
    const uint32_t kind = v.Kind();
    return kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_PTR;
}
// A name longer than an entry holds matches nothing: entries keep it cut.
int32_t FirstEntryNamed(const char* name) {
    const std::string_view wanted(name);
    if (wanted.size() >= sizeof FunctionEntry::name) return -1;
    const auto found = g_Functions.firstByName.find(wanted);
    return found == g_Functions.firstByName.end() ? -1 : found->second;
}
}  // namespace

void Function_Add(const char* name, TRoutine routine, int argc, uint8_t flag) {
    FunctionRegistry& r = g_Functions;
    if (r.count >= r.capacity) {
        r.capacity += kGrowBy;
        r.entries =
            (FunctionEntry*)MemRealloc(r.entries, sizeof(FunctionEntry) * (size_t)r.capacity, __FILE__, __LINE__);
    }
    const int32_t index = r.count++;
    FunctionEntry& e = r.entries[index];
    memset(e.name, 0, sizeof e.name);
    if (name) strncpy(e.name, name, sizeof e.name - 1);
    e.routine = routine;
    e.argc = argc;
    e.flag = flag;
    e.index = -1;
    r.firstByName.try_emplace(e.name, index);
}

bool BuiltinRow_Applies(const BuiltinRow& row) {
    switch (row.when) {
        case BuiltinWhen::Always: return true;
        case BuiltinWhen::Version1: return !g_IsVersion2;
        case BuiltinWhen::Version2: return g_IsVersion2;
        case BuiltinWhen::FormatBelow800: return g_LoadedImage.formatMarker < 800;
        case BuiltinWhen::Format800: return g_LoadedImage.formatMarker >= 800;
        case BuiltinWhen::ExternalCalls: return !g_ExternalCallsDisabled;
    }
    return false;
}

void RegisterBuiltins(std::span<const BuiltinRow> rows) {
    for (const BuiltinRow& row : rows) {
        if (BuiltinRow_Applies(row)) Function_Add(row.name, row.routine, row.argc, row.flag);
    }
}

bool Function_Find(const char* name, int* id) {
    *id = -1;
    if (!name || !*name) return false;
    int script = Script_Find(name);
    if (script >= 0) { *id = FUNCTION_ID_SCRIPT_BASE + script; return true; }
    int ext = g_CodeHooks.findExtensionFunction(name);
    if (ext >= 0) { *id = FUNCTION_ID_EXTENSION_BASE + ext; return true; }
    if (!g_NativeMode && strcmp(name, "script_execute") == 0) { *id = FUNCTION_ID_SCRIPT_EXECUTE; return true; }
    const int32_t builtin = FirstEntryNamed(name);
    if (builtin < 0) return false;
    *id = builtin;
    return true;
}

void Function_Replace(const char* name, TRoutine routine) {
    if (!name) return;
    const int32_t index = FirstEntryNamed(name);
    if (index >= 0) g_Functions.entries[index].routine = routine;
}

void Function_GetByIndex(int index, const char** name, TRoutine* routine, int* argc, uint8_t* flag) {
    if (index < 0 || index >= g_Functions.count) return;
    const FunctionEntry& e = g_Functions.entries[index];
    *name = e.name;
    *routine = e.routine;
    *argc = e.argc;
    *flag = e.flag;
}

void Function_Free() {
    MemFree(g_Functions.entries);
    g_Functions.entries = nullptr;
    g_Functions.count = 0;
    g_Functions.capacity = 0;
    g_Functions.firstByName.clear();
}

RValue* Function_CallByIndex(CInstance* self, CInstance* other, RValue& result, int argc, int index, RValue** args) {
    // A function link whose name matched no built-in keeps the id -1; such a
    // call runs nothing and leaves the result undefined.
    const bool known = index >= 0 && index < g_Functions.count;
    if (argc < 0 || !known) argc = 0;

    // The block borrows the caller's values bit for bit: no reference
    // changes, no destructors (alloca keeps 16-byte alignment).
    RValue* block = static_cast<RValue*>(alloca(sizeof(RValue) * (size_t)(argc > 0 ? argc : 1)));
    for (int i = 0; i < argc; ++i) memcpy(static_cast<void*>(&block[i]), args[i], sizeof(RValue));

    // The old result is released only after the call: compiled code may pass
    // its result value as an argument too, and the borrowed copy must stay
    // valid while the routine reads it.
    RawValue previous;
    previous.v.v64 = result.v64;
    previous.v.flags = result.flags;
    previous.v.kind = result.kind;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;

    if (known) {
        FunctionEntry* entry = &g_Functions.entries[index];
        FunctionEntry* saved = g_Functions.current;
        g_Functions.current = entry;
        Builtin_Call(entry->routine, entry->argc, result, self, other, argc, block);
        g_Functions.current = saved;
    }
    if (HoldsReference(previous.v)) FreeRValue(previous.v);
    return &result;
}

const char* Function_CurrentName() { return g_Functions.current ? g_Functions.current->name : ""; }
