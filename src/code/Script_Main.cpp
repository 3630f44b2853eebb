#include "code/Script_Main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/Code_Main.h"
#include "code/Script_Class.h"
#include "code/VMBuffer.h"
#include "code/VM_Exec.h"
#include "code/VM_Arguments.h"
#include "code/LinkRecord.h"
#include "code/GameHeader.h"
#include "base/ImageReader.h"
#include "code/GlobalInit.h"
#include "code/ResourceTable.h"

namespace {

// The loaded game's scripts; the defaults are the table of no game.
struct ScriptTable {
    // Scripts and owned copies of their names, parallel.
    CScript** scripts = nullptr;
    char** names = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // The scripts' addresses in order, for telling a stored pointer that
    // names a script from any other: callbacks ask on every call.
    std::vector<const void*> sorted;
    bool sortedStale = true;
};
ScriptTable s_table;

bool LoadFailed(const char* what, uint32_t index) {
    Chunk_Fail("SCPT", "%s %u lies outside the game image", what, index);
    Script_FreeTable();
    return false;
}

bool ReadPayloadU32(const uint8_t* payload, uint32_t length, uint64_t at, uint32_t* out) {
    if (at + 4 > length) return false;
    memcpy(out, payload + at, 4);
    return true;
}

// The global object is where global initialisers and script-object mode
// scripts run; the instance parameter carries it.
CInstance* GlobalSelf() { return reinterpret_cast<CInstance*>(g_pGlobalObject); }

void ReportCompilationError(const char* name) {
    const char* error = LastErrorText();
    if (!name) name = "";
    size_t size = 2 * (strlen(name) + strlen(error)) + 34;
    char* message = (char*)MEM_ALLOC(size);
    snprintf(message, size, "COMPILATION ERROR in Script: %s\n%s", name, error);
    ShowError(message, true);
    MEM_FREE(message);
}

void RunGlobalInitialisers() {
    for (int32_t i = 0; i < g_GlobalInitCount; ++i) {
        CCode unit(g_GlobalInitCodes[i], 0);
        RValue result;
        Code_Execute(GlobalSelf(), GlobalSelf(), &unit, &result);
    }
}

// In script-object mode a script whose code starts its block is run once so
// that the functions it declares exist.
void RunScriptObjectDeclarations() {
    for (int32_t i = 0; i < s_table.count; ++i) {
        CScript* script = s_table.scripts[i];
        if (!script || !script->code || script->code->startOffset != 0) continue;
        RValue result;
        Script_Run(i, GlobalSelf(), GlobalSelf(), 0, &result, nullptr);
    }
}

constexpr int SCRIPT_RUN_STACK_ARGUMENTS = 16;

void ReleaseArguments(int n, RValue* values) {
    for (int i = 0; i < n; ++i) {
        FreeRValue(values[i]);
        values[i].v64 = 0;
        values[i].flags = 0;
        values[i].kind = VALUE_UNDEFINED;
    }
}

}  // namespace

bool Script_Load(const uint8_t* payload, uint32_t length) {
    Script_FreeTable();
    s_table.sortedStale = true;
    uint32_t count = 0;
    if (!ReadPayloadU32(payload, length, 0, &count)) return LoadFailed("the chunk's count", 0);
    if (4 + 4 * (uint64_t)count > length) return LoadFailed("the offset list of script", count);
    if (count > 0) {
        s_table.scripts = (CScript**)MEM_ALLOC_CLEAR(sizeof(CScript*) * count);
        s_table.names = (char**)MEM_ALLOC_CLEAR(sizeof(char*) * count);
    }
    s_table.count = s_table.capacity = (int32_t)count;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        ReadPayloadU32(payload, length, 4 + 4 * (uint64_t)i, &entry);
        if (entry == 0) continue;
        CScript* script = new CScript("");
        s_table.scripts[i] = script;
        if (!script->Load(entry)) return LoadFailed("the entry of script", i);
        s_table.names[i] = DuplicateString(script->name);
    }
    return true;
}

namespace {

struct ScriptSlots {
    static int32_t Size() { return s_table.count; }
    static CScript* At(int32_t index) { return s_table.scripts[index]; }
    static const char* NameAt(int32_t index) { return s_table.names[index]; }
};
using Scripts = ResourceTable<ScriptSlots>;

}  // namespace

int32_t Script_Count() { return Scripts::Count(); }
bool Script_Exists(int32_t index) { return Scripts::Exists(index); }
CScript* Script_Data(int32_t index) { return Scripts::Get(index); }

bool Script_IsLoaded(const void* pointer) {
    if (!pointer) return false;
    if (s_table.sortedStale) {
        s_table.sorted.clear();
        for (int32_t i = 0; i < s_table.count; ++i)
            if (s_table.scripts[i]) s_table.sorted.push_back(s_table.scripts[i]);
        std::sort(s_table.sorted.begin(), s_table.sorted.end(), std::less<const void*>());
        s_table.sortedStale = false;
    }
    return std::binary_search(s_table.sorted.begin(), s_table.sorted.end(), pointer, std::less<const void*>());
}

const char* Script_Name(int32_t index) { return Scripts::Name(index); }

// A script added later hides an earlier one of the same name.
int32_t Script_Find(const char* name) { return Scripts::FindLast(name); }

namespace {

// Script_Run's work once the index is known to name a script.
[[gnu::noinline]] void RunScript(int index, CInstance* self, CInstance* other, int n, RValue* result, RValue* values) {
    CScript* script = s_table.scripts[index];
    CCode* code = script->code;
    if (code && (code->native || (code->code && code->code->size == 0))) return;
    if (!values) n = 0;

    int savedCount = g_VMArgumentCount;
    RValue* savedArguments = g_pVMArguments;
    g_VMArgumentCount = n;
    g_pVMArguments = values;
    if (code && code->code) {
        // A bytecode script runs with its arguments as the run's own.
        g_VMRuntimeError = false;
        VM_Execute(code, self, other, result, nullptr, n, values, nullptr);
    } else if (code) {
        Code_Execute(self, other, code, result);
    } else if (script->native && script->native->routine) {
        // Calls with few arguments (all of script_execute's) keep the
        // pointer block on the stack.
        RValue* nearby[SCRIPT_RUN_STACK_ARGUMENTS];
        RValue** pointers = n <= SCRIPT_RUN_STACK_ARGUMENTS ? nearby : (RValue**)MEM_ALLOC(sizeof(RValue*) * (size_t)n);
        for (int i = 0; i < n; ++i) pointers[i] = &values[i];
        // Script bodies share the code table with event bodies but take the
        // longer script signature.
        auto routine = reinterpret_cast<TNativeScriptRoutine>(reinterpret_cast<void (*)()>(script->native->routine));
        routine(self, other, *result, n, pointers);
        if (pointers != nearby) MEM_FREE(pointers);
    }
    ReleaseArguments(n, values);
    g_VMArgumentCount = savedCount;
    g_pVMArguments = savedArguments;
}

}  // namespace

bool Script_Run(int index, CInstance* self, CInstance* other, int n, RValue* result, RefArrayRow* arguments) {
    if (!Script_Exists(index)) return false;
    if (!result) {
        RValue unused;
        return Script_Run(index, self, other, n, &unused, arguments);
    }
    RunScript(index, self, other, n, result, (arguments && n > 0) ? arguments->items : nullptr);
    return true;
}

namespace {

// The compiled routine of a script that has no bytecode unit, else null.
TNativeScriptRoutine CompiledRoutineOf(const CScript* script) {
    if (script->code || !script->native || !script->native->routine) return nullptr;
    return reinterpret_cast<TNativeScriptRoutine>(reinterpret_cast<void (*)()>(script->native->routine));
}

// RunScript's work for a compiled routine and no arguments, kept in a frame
// this small because script_execute of an index alone comes here.
void RunRoutineWithoutArguments(TNativeScriptRoutine routine, CInstance* self, CInstance* other, RValue& result) {
    const int savedCount = g_VMArgumentCount;
    RValue* const savedArguments = g_pVMArguments;
    g_VMArgumentCount = 0;
    g_pVMArguments = nullptr;
    RValue* none[SCRIPT_RUN_STACK_ARGUMENTS];
    routine(self, other, result, 0, none);
    g_VMArgumentCount = savedCount;
    g_pVMArguments = savedArguments;
}

}  // namespace

bool Script_RunClearingResult(int index, CInstance* self, CInstance* other, RValue& result) {
    if (!Script_Exists(index)) return false;
    if (!RValue::HoldsNothing(result.Kind())) FreeRValue(result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    if (TNativeScriptRoutine routine = CompiledRoutineOf(s_table.scripts[index]))
        RunRoutineWithoutArguments(routine, self, other, result);
    else
        RunScript(index, self, other, 0, &result, nullptr);
    return true;
}

RValue* Script_CallByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args) {
    FreeRValue(*result);
    *result = RValue::Real(0);
    if (!Script_Exists(index)) return result;
    const CScript* script = s_table.scripts[index];
    if (script->codeIndex < 0 || !script->native || !script->native->routine) return result;
    auto routine = reinterpret_cast<TNativeScriptRoutine>(reinterpret_cast<void (*)()>(script->native->routine));
    routine(self, other, *result, argc, args);
    return result;
}

bool Script_Prepare() {
    for (int32_t i = 0; i < s_table.count; ++i) {
        if (!s_table.scripts[i]) continue;
        if (!s_table.scripts[i]->Compile()) {
            ReportCompilationError(s_table.names[i]);
            return false;
        }
    }
    RunGlobalInitialisers();
    if (VariableListMode()) RunScriptObjectDeclarations();
    return true;
}

void Script_FreeTable() {
    for (int32_t i = 0; i < s_table.count; ++i) {
        delete s_table.scripts[i];
        MEM_FREE(s_table.names[i]);
    }
    MEM_FREE(s_table.scripts);
    MEM_FREE(s_table.names);
    s_table = ScriptTable{};
}

void Script_Free() { Script_FreeTable(); }
