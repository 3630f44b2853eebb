#include "code/Code_Function.h"

#include <alloca.h>
#include <cstring>

#include "base/MemoryManager.h"
#include "code/CodeHooks.h"
#include "code/Script_Main.h"

FunctionEntry* the_functions = nullptr;
int32_t the_numb = 0;
int32_t the_capacity = 0;
FunctionEntry* g_pCurrentFunction = nullptr;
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
}  // namespace

void Function_Add(const char* name, TRoutine routine, int argc, uint8_t flag) {
    if (the_numb >= the_capacity) {
        the_capacity += kGrowBy;
        the_functions = (FunctionEntry*)MemRealloc(the_functions, sizeof(FunctionEntry) * (size_t)the_capacity,
                                                   __FILE__, __LINE__);
    }
    FunctionEntry& e = the_functions[the_numb++];
    memset(e.name, 0, sizeof e.name);
    if (name) strncpy(e.name, name, sizeof e.name - 1);
    e.routine = routine;
    e.argc = argc;
    e.flag = flag;
    e.index = -1;
}

bool Function_Find(const char* name, int* id) {
    *id = -1;
    if (!name || !*name) return false;
    int script = Script_Find(name);
    if (script >= 0) { *id = FUNCTION_ID_SCRIPT_BASE + script; return true; }
    int ext = g_CodeHooks.findExtensionFunction(name);
    if (ext >= 0) { *id = FUNCTION_ID_EXTENSION_BASE + ext; return true; }
    if (!g_NativeMode && strcmp(name, "script_execute") == 0) { *id = FUNCTION_ID_SCRIPT_EXECUTE; return true; }
    for (int32_t i = 0; i < the_numb; ++i) {
        if (strcmp(the_functions[i].name, name) == 0) { *id = i; return true; }
    }
    return false;
}

void Function_Replace(const char* name, TRoutine routine) {
    if (!name) return;
    for (int32_t i = 0; i < the_numb; ++i) {
        if (strcmp(the_functions[i].name, name) == 0) {
            the_functions[i].routine = routine;
            return;
        }
    }
}

void Function_GetByIndex(int index, const char** name, TRoutine* routine, int* argc, uint8_t* flag) {
    if (index < 0 || index >= the_numb) return;
    const FunctionEntry& e = the_functions[index];
    *name = e.name;
    *routine = e.routine;
    *argc = e.argc;
    *flag = e.flag;
}

void Function_Free() {
    MemFree(the_functions);
    the_functions = nullptr;
    the_numb = 0;
    the_capacity = 0;
}

RValue* Function_CallByIndex(CInstance* self, CInstance* other, RValue& result, int argc, int index, RValue** args) {
    // A function link whose name matched no built-in keeps the id -1; such a
    // call runs nothing and leaves the result undefined.
    const bool known = index >= 0 && index < the_numb;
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
        FunctionEntry* entry = &the_functions[index];
        FunctionEntry* saved = g_pCurrentFunction;
        g_pCurrentFunction = entry;
        entry->routine(result, self, other, argc, block);
        g_pCurrentFunction = saved;
    }
    if (HoldsReference(previous.v)) FreeRValue(previous.v);
    return &result;
}

const char* Function_CurrentName() { return g_pCurrentFunction ? g_pCurrentFunction->name : ""; }
