/*
 * Keeps instances in doubly linked lists sorted by depth and finds them by id through one global
 * map. The two are separate: unlinking an instance from a list leaves its map entry in place, and
 * deleting the entry does not touch the list. The disposal mode decides whether taking an instance
 * out also ends its life.
 */
#include "object/InstanceList.h"

#include "base/MemoryManager.h"
#include "object/Instance.h"

InstanceMap g_InstanceMap;

namespace {

void DisposeInstance(CInstance* instance, int mode) {
    if (!instance) return;
    switch (mode) {
    case INSTANCE_DELETE: delete instance; break;
    case INSTANCE_FREE_BLOCK: MEM_FREE(instance); break;
    case INSTANCE_DESTRUCT_AND_FREE:
        instance->~CInstance();
        MEM_FREE(instance);
        break;
    default: break;
    }
}

}  // namespace

// ---- InstanceList ----

void InstanceList::InsertByDepth(CInstance* inst) {
    ++count;
    // The list is ordered by this copy, so a later change of depth does not upset the order until
    // the instance is inserted again.
    inst->sort_depth = inst->depth;
    if (!head) {
        inst->next = inst->previous = nullptr;
        head = tail = inst;
        return;
    }
    // Searches from the tail: inserting 100 into 0, 100, 100, 200 steps over 200 and stops after
    // the second 100.
    CInstance* after = tail;
    while (after && after->sort_depth > inst->depth) after = after->previous;
    if (!after) {
        inst->previous = nullptr;
        inst->next = head;
        head->previous = inst;
        head = inst;
        return;
    }
    inst->previous = after;
    inst->next = after->next;
    if (after->next) after->next->previous = inst;
    else tail = inst;
    after->next = inst;
}

void InstanceList::Unlink(CInstance* inst) {
    // An instance of another list (or of none) is left alone.
    if (inst->previous) {
        // Checks that the neighbour, or the head, really points here, so the count and ends of
        // this list stay right for a stranger.
        if (inst->previous->next != inst) return;
        inst->previous->next = inst->next;
    } else {
        if (head != inst) return;
        head = inst->next;
    }
    if (inst->next) inst->next->previous = inst->previous;
    else tail = inst->previous;
    inst->next = inst->previous = nullptr;
    --count;
}

bool InstanceList::Remove(CInstance* inst, int mode) {
    Unlink(inst);
    // Disposal does not depend on whether Unlink found the instance in this list.
    if (mode == INSTANCE_DELETE || mode == INSTANCE_FREE_BLOCK) DisposeInstance(inst, mode);
    return true;
}

// ---- InstanceMap ----

void InstanceMap::Insert(int32_t id, CInstance* instance) { m_table.Insert(id, instance); }

// The table's disposal modes match ours: instances live in the runtime
// allocator (ZZObjectBase's operator new).
bool InstanceMap::Dispose(int32_t id, int mode) { return m_table.Delete(id, mode); }

bool InstanceMap::Delete(int32_t id) { return m_table.Delete(id, HASH_KEEP_VALUE); }

void InstanceMap::Clear(int mode) { m_table.Clear(mode); }

CInstance* InstanceMap::Find(int32_t id) const { return m_table.Find(id); }

CInstance* InstanceMapIterator::Begin(InstanceMap* m) {
    map = m;
    HashIterator<CInstance> it;
    m->Table().GetIterator(&it);
    bucket = it.bucket;
    node = it.current;
    return node ? node->value : nullptr;
}

CInstance* InstanceMapIterator::Next() {
    // The walk goes on from the stored node, so that node must still be in the map at this call.
    if (bucket < 0 || !node) return nullptr;
    HashIterator<CInstance> it;
    it.bucket = bucket;
    it.current = node;
    it.table = &map->Table();
    CInstance* inst = it.Next();
    bucket = it.bucket;
    node = it.current;
    return inst;
}

CInstance* Instance_FindById(int32_t id) {
    if (id < 0) return nullptr;
    return g_InstanceMap.Find(id);
}

void Instance_FreeAll() { g_InstanceMap.Clear(INSTANCE_DELETE); }
