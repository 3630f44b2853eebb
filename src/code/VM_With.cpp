#include "code/VM_With.h"

#include "base/MemoryManager.h"
#include "object/Instance.h"
#include "object/InstanceChange.h"
#include "object/InstanceList.h"
#include "object/Object_Main.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"

namespace {

bool IsLive(const CInstance* instance) { return instance && !instance->destroyed && !instance->deactivated; }

// The instances to visit, in visiting order reversed: the last one is
// visited first. Room and object lists are short, so membership is a scan.
class VisitList {
public:
    ~VisitList() { MemFree(m_items); }
    void Add(CInstance* instance) {
        if (m_count == m_capacity) {
            m_capacity = m_capacity ? m_capacity * 2 : 16;
            m_items = static_cast<CInstance**>(MemRealloc(m_items, sizeof(CInstance*) * m_capacity, __FILE__, __LINE__));
        }
        m_items[m_count++] = instance;
    }
    void AddOnce(CInstance* instance) {
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_items[i] == instance) return;
        }
        Add(instance);
    }
    int32_t Count() const { return m_count; }
    CInstance* Last() const { return m_items[m_count - 1]; }
    // The block {null, items except the last}; the cursor starts at its end.
    CInstance** MakeBlock(CInstance*** cursor) const {
        CInstance** block = static_cast<CInstance**>(MemAllocTagged(sizeof(CInstance*) * m_count, "VM_Exec", __LINE__, true));
        for (int32_t i = 0; i + 1 < m_count; ++i) block[i + 1] = m_items[i];
        *cursor = block + m_count;
        return block;
    }

private:
    CInstance** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

void CollectRoom(VisitList& visits) {
    if (!g_pCurrentRoom) return;
    for (CInstance* instance = g_pCurrentRoom->activeInstances.head; instance; instance = instance->next) {
        if (IsLive(instance)) visits.Add(instance);
    }
}

// The object's instances and its descendants', then those whose object or
// activation changed this step and whose object is exactly the target.
void CollectObject(int32_t objectIndex, VisitList& visits) {
    if (ObjectDef* object = Object_Data(objectIndex)) {
        for (ObjectInstanceNode* node = object->descendantInstances.first; node; node = node->next) {
            if (IsLive(node->instance)) visits.AddOnce(node->instance);
        }
    }
    auto addChanged = [&](CInstance** array, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            CInstance* instance = array[i];
            if (IsLive(instance) && instance->object_index == objectIndex) visits.AddOnce(instance);
        }
    };
    if (g_InstanceChangeArray) addChanged(g_InstanceChangeArray, g_InstanceChangeCount);
    if (g_InstanceActivateArray) addChanged(g_InstanceActivateArray, g_InstanceActivateCount);
}

// A one-pass statement: the list holds only its end mark.
int SinglePass(WithIterator* state) {
    state->list = static_cast<CInstance**>(MemAllocTagged(sizeof(CInstance*), "VM_Exec", __LINE__, true));
    state->cursor = state->list + 1;
    return 1;
}

}  // namespace

int WithIterator_Begin(WithIterator* state, CInstance** self, CInstance** other, int32_t target) {
    state->savedSelf = *self;
    state->savedOther = *other;
    state->list = nullptr;
    state->cursor = nullptr;

    switch (target) {
        case INSTANCE_TARGET_NOONE:
        case INSTANCE_TARGET_GLOBAL:
        case INSTANCE_TARGET_LOCAL:
            return -1;
        case INSTANCE_TARGET_SELF:
        case WITH_TARGET_SELF_ALIAS:
            *other = state->savedSelf;
            return SinglePass(state);
        case INSTANCE_TARGET_OTHER:
            *self = state->savedOther;
            *other = state->savedSelf;
            return SinglePass(state);
        default:
            break;
    }
    if (target >= FIRST_INSTANCE_ID) {
        CInstance* instance = Instance_FindById(target);
        if (!IsLive(instance)) return 0;
        *self = instance;
        *other = state->savedSelf;
        return SinglePass(state);
    }
    if (target < 0 && target != INSTANCE_TARGET_ALL) return 0;

    VisitList visits;
    if (target == INSTANCE_TARGET_ALL) {
        CollectRoom(visits);
    } else {
        CollectObject(target, visits);
    }
    if (visits.Count() == 0) return 0;
    state->list = visits.MakeBlock(&state->cursor);
    *self = visits.Last();
    *other = state->savedSelf;
    return visits.Count();
}

bool WithIterator_Next(WithIterator* state, CInstance** self) {
    if (!state->list || state->cursor <= state->list) return false;
    --state->cursor;
    if (!*state->cursor) return false;
    *self = *state->cursor;
    return true;
}

void WithIterator_End(WithIterator* state, CInstance** self, CInstance** other) {
    ZZFree(state->list);
    state->list = nullptr;
    state->cursor = nullptr;
    *self = state->savedSelf;
    *other = state->savedOther;
}
