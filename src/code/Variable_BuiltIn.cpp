/*
 * Keeps the built-in variables in a fixed table plus a name map, where a row's position in the
 * table is its variable id. Variable_BuiltIn_Init empties both and runs the two registration
 * hooks, whose rows come in through Variable_BuiltIn_Add. The map's keys are the table's own name
 * strings, so table and map have to be emptied together.
 */
#include "code/Variable_BuiltIn.h"

#include <cmath>
#include <cstring>

#include "base/MemoryManager.h"
#include "code/Variable_Access.h"
#include "base/MessageBox.h"
#include "code/CodeHooks.h"
#include "code/ObjectBase.h"

BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_CAPACITY];
int32_t g_BuiltinVariableCount = 0;
int32_t g_BuiltinInstanceVariableCount = 0;
NameMap g_BuiltinVariableNames;

static VariableMessageSink s_MessageSink = ShowMessageBox;

// A null sink puts ShowMessageBox back, so s_MessageSink can be called without a null test.
void Variable_BuiltIn_SetMessageSink(VariableMessageSink sink) { s_MessageSink = sink ? sink : ShowMessageBox; }

namespace {

void CreateNameMap() {
    g_BuiltinVariableNames.Free();
    g_BuiltinVariableNames.capacity = 128;
    g_BuiltinVariableNames.Init();
}

void ClearEntries() {
    for (BuiltinVariableEntry& entry : g_BuiltinVariables) {
        MEM_FREE(entry.name);
        entry = BuiltinVariableEntry{};
    }
}

// NaN fails both comparisons and so counts as not fitting.
bool FitsInt32(double d) { return d >= -2147483648.0 && d <= 2147483647.0; }

}  // namespace

void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter, bool anySelf) {
    if (g_BuiltinVariableCount >= BUILTIN_VARIABLE_CAPACITY) {
        s_MessageSink("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (g_BuiltinVariableNames.entries == nullptr) CreateNameMap();
    BuiltinVariableEntry& entry = g_BuiltinVariables[g_BuiltinVariableCount];
    MEM_FREE(entry.name);
    entry.name = DuplicateString(name);
    entry.getter = getter;
    entry.setter = setter;
    entry.canset = setter != nullptr;
    entry.anySelf = anySelf;
    // The map keeps the registry's copy, which lives as long as the entry.
    g_BuiltinVariableNames.Insert(entry.name, g_BuiltinVariableCount);
    ++g_BuiltinVariableCount;
}

int32_t Variable_BuiltIn_Find(const char* name) { return g_BuiltinVariableNames.FindValue(name); }

const char* Variable_BuiltIn_GetName(int32_t index) {
    if (index >= 0 && index < g_BuiltinVariableCount) return g_BuiltinVariables[index].name;
    return "<unknown built-in variable>";
}

bool Variable_BuiltIn_HasItsSelf(CInstance* self, int32_t index) {
    // Tested left to right: an index past the instance group answers true before the table is
    // read, and self matters just for a row without anySelf.
    return index >= g_BuiltinInstanceVariableCount || g_BuiltinVariables[index].anySelf ||
           (self && ObjectBaseOf(self)->object_kind == OBJECT_KIND_INSTANCE);
}

void Variable_BuiltIn_Init() {
    // The map goes first because its keys point at the names ClearEntries frees.
    CreateNameMap();
    ClearEntries();
    g_BuiltinVariableCount = 0;
    g_CodeHooks.registerInstanceVariables();
    // Taken between the two hooks: if the first enters 60 rows, ids 0 to 59 are the instance
    // group's and 60 starts the global group.
    g_BuiltinInstanceVariableCount = g_BuiltinVariableCount;
    g_CodeHooks.registerGlobalVariables();
}

void Variable_Free() {
    ClearEntries();
    g_BuiltinVariableCount = 0;
    g_BuiltinInstanceVariableCount = 0;
    // The map points at the names just freed: empty it so no lookup meets them.
    if (g_BuiltinVariableNames.entries != nullptr) CreateNameMap();
    Variable_Global_FreeSetFlags();
}

int32_t Variable_Round(double d) {
    double whole = std::floor(d);
    const double fraction = d - whole;
    // 2147483647.5 floors to an odd number with fraction 0.5, goes up to 2147483648 and then fails
    // the range test, giving INT32_MIN.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return FitsInt32(whole) ? (int32_t)whole : INT32_MIN;
}

int32_t Variable_Truncate(double d) {
    const double whole = std::trunc(d);
    return FitsInt32(whole) ? (int32_t)whole : INT32_MIN;
}
