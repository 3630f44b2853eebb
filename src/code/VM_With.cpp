#include "code/VM_With.h"

#include "base/MemoryManager.h"
#include "code/CodeHooks.h"

namespace {

// The instances to visit, in visiting order reversed: the last one is
// visited first.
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

bool AddVisit(CInstance* instance, void* visits) {
    static_cast<VisitList*>(visits)->Add(instance);
    return true;
}

// All instances of the room, or the object's instances and its descendants',
// then those whose object or activation changed this step and whose object
// is exactly the target.
void Collect(int32_t target, VisitList& visits) {
    g_CodeHooks.instances.forEach(target, WALK_STAGES, AddVisit, &visits);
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
        CInstance* instance = g_CodeHooks.instances.findById(target, true);
        if (!instance) return 0;
        *self = instance;
        *other = state->savedSelf;
        return SinglePass(state);
    }
    if (target < 0 && target != INSTANCE_TARGET_ALL) return 0;

    VisitList visits;
    Collect(target, visits);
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
