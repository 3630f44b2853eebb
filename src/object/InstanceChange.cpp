#include "object/InstanceChange.h"

#include "base/MemoryManager.h"

CInstance** g_InstanceChangeArray = nullptr;
int32_t g_InstanceChangeCount = 0;
CInstance** g_InstanceActivateArray = nullptr;
int32_t g_InstanceActivateCount = 0;

constexpr int32_t DEFERRED_INITIAL_CAPACITY = 32;

DeferredInstanceList PendingCreates;

void DeferredInstanceList::Add(CInstance* instance) {
    if (count == capacity) {
        int32_t grown = capacity ? capacity * 2 : DEFERRED_INITIAL_CAPACITY;
        items = static_cast<CInstance**>(MEM_REALLOC(items, (size_t)grown * sizeof(CInstance*)));
        capacity = grown;
    }
    items[count++] = instance;
}
