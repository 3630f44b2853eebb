/*
 * Collects instances whose object or activation changed, and new instances waiting for their room,
 * in three growing pointer arrays. The code that applies them reads the arrays and counts
 * directly. The arrays do not own their instances, so the destructor of an instance calls
 * DeferredLists_Forget to take it out of them.
 */
#include "world/object/InstanceChange.h"

#include <algorithm>
#include <vector>

#include "base/Checked.h"
#include "base/MemoryManager.h"
#include "world/object/Instance.h"

CInstance** g_InstanceChangeArray = nullptr;
int32_t g_InstanceChangeCount = 0;
CInstance** g_InstanceActivateArray = nullptr;
int32_t g_InstanceActivateCount = 0;

constexpr int32_t DEFERRED_INITIAL_CAPACITY = 32;

namespace {

int32_t g_InstanceChangeCapacity = 0;
int32_t g_InstanceActivateCapacity = 0;

// Appends to a deferred array, doubling it (from 32) when full.
void AppendGrowing(CInstance**& items, int32_t& count, int32_t& capacity, CInstance* instance) {
    if (count == capacity) {
        // The first append finds capacity 0 and makes room for 32; the 33rd entry raises it to 64.
        int32_t grown = capacity ? capacity * 2 : DEFERRED_INITIAL_CAPACITY;
        items = static_cast<CInstance**>(MEM_REALLOC(items, (size_t)grown * sizeof(CInstance*)));
        capacity = grown;
    }
    items[count++] = instance;
}

// Closes the gaps in place, keeping the order and dropping every occurrence: removing B from A, B,
// C, B leaves A, C and a count of 2.
void RemoveFrom(CInstance** items, int32_t& count, CInstance* instance) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (items[i] != instance) items[kept++] = items[i];
    count = kept;
}

}  // namespace

void ObjectChanges_Add(CInstance* instance) {
    // The flag answers without a search whether the instance is queued, so whoever applies the
    // changes must clear it or later changes are ignored.
    if (instance->object_change_queued) return;
    AppendGrowing(g_InstanceChangeArray, g_InstanceChangeCount, g_InstanceChangeCapacity, instance);
    instance->object_change_queued = 1;
    KORVANE_CHECKED_WALK(g_InstanceChangeCount, DeferredLists_CheckInvariants());
}

// Takes duplicates: an instance switched twice before the lists are updated can be listed twice.
void ActivationChanges_Add(CInstance* instance) {
    AppendGrowing(g_InstanceActivateArray, g_InstanceActivateCount, g_InstanceActivateCapacity, instance);
}

// A deleted instance must not be applied, activated or inserted afterwards.
void DeferredLists_Forget(CInstance* instance) {
    // The flag spares the search for an instance that is not queued; the other two arrays have no
    // such flag and are always searched.
    if (instance->object_change_queued) RemoveFrom(g_InstanceChangeArray, g_InstanceChangeCount, instance);
    RemoveFrom(g_InstanceActivateArray, g_InstanceActivateCount, instance);
    RemoveFrom(PendingCreates.items, PendingCreates.count, instance);
}

void DeferredLists_CheckInvariants() {
    // Applying the changes clears the flags before the array empties.
    std::vector<CInstance*> queued;
    for (int32_t i = 0; i < g_InstanceChangeCount; ++i)
        if (g_InstanceChangeArray[i]->object_change_queued) queued.push_back(g_InstanceChangeArray[i]);
    // Sorting by address puts equal pointers side by side, where adjacent_find can see them.
    std::sort(queued.begin(), queued.end());
    KORVANE_INVARIANT(std::adjacent_find(queued.begin(), queued.end()) == queued.end());
}

DeferredInstanceList PendingCreates;

void DeferredInstanceList::Add(CInstance* instance) { AppendGrowing(items, count, capacity, instance); }

// Pointers, counts and capacities are reset together, so a later append starts again from an empty
// array.
void DeferredLists_Free() {
    MemFree(g_InstanceChangeArray);
    MemFree(g_InstanceActivateArray);
    MemFree(PendingCreates.items);
    g_InstanceChangeArray = g_InstanceActivateArray = nullptr;
    g_InstanceChangeCount = g_InstanceActivateCount = 0;
    g_InstanceChangeCapacity = g_InstanceActivateCapacity = 0;
    PendingCreates = DeferredInstanceList{};
}

// The search is linear, so its cost grows with the number of waiting instances.
void DeferredInstanceList::AddUnique(CInstance* instance) {
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] == instance) return;
    }
    Add(instance);
}
