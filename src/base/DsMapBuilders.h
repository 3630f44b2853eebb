// Container wrappers: how other subsystems fill maps and lists of platform
// queries (a new result map is io/AsyncMap.h's). The wrappers run the
// container built-ins (with their checks, messages and locking); the Locked
// forms may be called from worker threads.
#pragma once
#include <cstdint>

int32_t DsMap_Create();
void DsMap_Clear(int32_t map);
void DsMap_AddReal(int32_t map, const char* key, double value);
void DsMap_AddInt64(int32_t map, const char* key, int64_t value);
void DsMap_AddString(int32_t map, const char* key, const char* text);
void DsMap_AddList(int32_t map, const char* key, int32_t list);

// Add under "DsMutex"; false for a handle that names no map or a key already
// present.
bool DsMap_AddRealLocked(int32_t map, const char* key, double value);
bool DsMap_AddStringLocked(int32_t map, const char* key, const char* text);

int32_t DsList_Create();
// The list handle must name a live list; otherwise the runtime error
// "Data structure with index does not exist." and nothing changes.
void DsList_Clear(int32_t list);
void DsList_AddInt64(int32_t list, int64_t value);
// Appends the map handle marked as a nested map.
void DsList_AddMap(int32_t list, int32_t map);
