#include "code/Code_Function.h"

#include <alloca.h>
#include <cstring>
#include <new>

#include "base/MemoryManager.h"
#include "platform/Extension_Main.h"
#include "code/Script_Main.h"

FunctionEntry* the_functions = nullptr;
int32_t the_numb = 0;
int32_t the_capacity = 0;
FunctionEntry* g_pCurrentFunction = nullptr;
bool g_NativeMode = true;

namespace {
constexpr int32_t kGrowBy = 500;
}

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
    int ext = Extension_FindFunction(name);
    if (ext >= 0) { *id = FUNCTION_ID_EXTENSION_BASE + ext; return true; }
    if (!g_NativeMode && strcmp(name, "script_execute") == 0) { *id = FUNCTION_ID_SCRIPT_EXECUTE; return true; }
    for (int32_t i = 0; i < the_numb; ++i) {
        if (strcmp(the_functions[i].name, name) == 0) { *id = i; return true; }
    }
    return false;
}

void Function_Replace(const char* name, TRoutine routine) {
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
    FunctionEntry* entry = &the_functions[index];
    // The block borrows the caller's values bit for bit: no reference changes,
    // and no destructors run on it.
    RValue* block = static_cast<RValue*>(alloca(sizeof(RValue) * (size_t)(argc > 0 ? argc : 1)));
    for (int i = 0; i < argc; ++i) memcpy(static_cast<void*>(&block[i]), args[i], sizeof(RValue));
    FreeAndClearRValue(result);
    FunctionEntry* saved = g_pCurrentFunction;
    g_pCurrentFunction = entry;
    entry->routine(result, self, other, argc, block);
    g_pCurrentFunction = saved;
    return &result;
}

const char* Function_CurrentName() { return g_pCurrentFunction ? g_pCurrentFunction->name : ""; }
