/*
 * Gathers instances in growing arrays while other code runs, so that they can be dealt with later.
 * A flag on the instance keeps object changes free of duplicates, while AddUnique scans its list.
 * The arrays hold plain pointers and own no instance, so DeferredLists_Forget must be called
 * before a deleted instance's memory goes.
 */
#include "object/InstanceChange.h"

#include "base/MemoryManager.h"
#include "object/Instance.h"

CInstance** g_InstanceChangeArray = nullptr;
int32_t g_InstanceChangeCount = 0;
CInstance** g_InstanceActivateArray = nullptr;
int32_t g_InstanceActivateCount = 0;

constexpr int32_t DEFERRED_INITIAL_CAPACITY = 32;

namespace {

int32_t g_InstanceChangeCapacity = 0;

// Closes the gaps in place and keeps the order: removing A from A, B, A, C leaves B, C and a count
// of 2.
void RemoveFrom(CInstance** items, int32_t& count, CInstance* instance) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (items[i] != instance) items[kept++] = items[i];
    count = kept;
}

}  // namespace

void ObjectChanges_Add(CInstance* instance) {
    if (instance->object_change_queued) return;
    if (g_InstanceChangeCount == g_InstanceChangeCapacity) {
        // Capacity runs 32, 64, 128 and so on, so growing stays rare.
        int32_t grown = g_InstanceChangeCapacity ? g_InstanceChangeCapacity * 2 : DEFERRED_INITIAL_CAPACITY;
        g_InstanceChangeArray =
            static_cast<CInstance**>(MEM_REALLOC(g_InstanceChangeArray, (size_t)grown * sizeof(CInstance*)));
        g_InstanceChangeCapacity = grown;
    }
    g_InstanceChangeArray[g_InstanceChangeCount++] = instance;
    instance->object_change_queued = 1;
}

// A deleted instance must not be applied, activated or inserted afterwards.
void DeferredLists_Forget(CInstance* instance) {
    // The flag spares a scan; the other two lists have no such flag and are always scanned.
    if (instance->object_change_queued) RemoveFrom(g_InstanceChangeArray, g_InstanceChangeCount, instance);
    RemoveFrom(g_InstanceActivateArray, g_InstanceActivateCount, instance);
    RemoveFrom(PendingCreates.items, PendingCreates.count, instance);
}

DeferredInstanceList PendingCreates;

void DeferredInstanceList::Add(CInstance* instance) {
    if (count == capacity) {
        int32_t grown = capacity ? capacity * 2 : DEFERRED_INITIAL_CAPACITY;
        items = static_cast<CInstance**>(MEM_REALLOC(items, (size_t)grown * sizeof(CInstance*)));
        capacity = grown;
    }
    items[count++] = instance;
}

void DeferredInstanceList::AddUnique(CInstance* instance) {
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] == instance) return;
    }
    Add(instance);
}
