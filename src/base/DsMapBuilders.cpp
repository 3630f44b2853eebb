/*
 * Lets native code build script maps and lists by handle. Most map calls and both creators pack
 * their arguments as script values and go through Run to a built-in; the Locked forms take the
 * lock and add to the map object directly. The remaining list calls look up the live list first
 * and do nothing without one.
 */
#include "base/DsMapBuilders.h"

#include <cmath>

#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Runs a built-in with no self or other; its result.
template <size_t N>
RValue Run(Builtin builtin, RValue (&args)[N]) {
    RValue result;
    // The argument count comes from the array type, so it cannot disagree with the array: the
    // three values in AddValue arrive as count 3.
    builtin(result, nullptr, nullptr, (int)N, args);
    return result;
}

// Separate overload because C++ has no zero-length array to deduce a count from.
RValue Run(Builtin builtin) {
    RValue result;
    builtin(result, nullptr, nullptr, 0, nullptr);
    return result;
}

RValue Text(const char* text) {
    RValue v;
    ZZInitString(v, text);
    return v;
}

void AddValue(int32_t map, const char* key, const RValue& value) {
    RValue args[] = {RValue::Real(map), Text(key), value};
    // The result is dropped, so callers of the unlocked adders do not learn whether the key was
    // added.
    Run(F_DsMapAdd, args);
}

// Creators return their handle as a real; a result of another kind becomes -1.
int32_t Truncated(const RValue& v) { return v.Kind() == VALUE_REAL ? TruncToInt32(v.val) : -1; }

// Adds a key text and a value to a live map under "DsMutex".
bool AddLocked(int32_t handle, const char* key, const RValue& value) {
    // Held until return, so the lookup and the add form one step for everyone who takes this lock.
    DsMutexLock lock;
    CDS_Map* map = g_Ds.maps.Get(handle);
    if (!map || !key) return false;
    return map->Add(Text(key), value);
}

}  // namespace

int32_t DsMap_Create() { return Truncated(Run(F_DsMapCreate)); }

void DsMap_Clear(int32_t map) {
    RValue args[] = {RValue::Real(map)};
    Run(F_DsMapClear, args);
}

void DsMap_AddReal(int32_t map, const char* key, double value) { AddValue(map, key, RValue::Real(value)); }
void DsMap_AddInt64(int32_t map, const char* key, int64_t value) { AddValue(map, key, RValue::Int64(value)); }
void DsMap_AddString(int32_t map, const char* key, const char* text) { AddValue(map, key, Text(text)); }

void DsMap_AddList(int32_t map, const char* key, int32_t list) {
    RValue args[] = {RValue::Real(map), Text(key), RValue::Real(list)};
    Run(F_DsMapAddList, args);
}

bool DsMap_AddRealLocked(int32_t map, const char* key, double value) { return AddLocked(map, key, RValue::Real(value)); }

bool DsMap_AddStringLocked(int32_t map, const char* key, const char* text) { return AddLocked(map, key, Text(text)); }

int32_t DsList_Create() { return Truncated(Run(F_DsListCreate)); }

namespace {

// The live list of a handle, or null after the report.
CDS_List* LiveList(int32_t handle) {
    RValue args[] = {RValue::Real(handle)};
    return DsArgContainer(g_Ds.lists, 1, args);
}

}  // namespace

void DsList_Clear(int32_t handle) {
    if (CDS_List* list = LiveList(handle)) list->Clear();
}

void DsList_AddInt64(int32_t handle, int64_t value) {
    if (CDS_List* list = LiveList(handle)) list->Add(RValue::Int64(value));
}

void DsList_AddMap(int32_t handle, int32_t map) {
    CDS_List* list = LiveList(handle);
    if (!list) return;
    RValue marked = RValue::Real(map);
    // The number remains the map handle; only the kind gains the flag, and it must be set before
    // Add receives the value.
    marked.kind |= KIND_NESTED_MAP;
    list->Add(marked);
}
