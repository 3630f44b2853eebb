/*
 * Turns a script target into live instances and hands them one by one to a visitor callback,
 * passing over destroyed and deactivated ones. ForEach picks the source from the target's value:
 * the current room's active list, one instance by id, or an object's descendant list followed,
 * when the flags ask, by instances waiting in the change arrays. A Walk carries the visitor, the
 * count and the duplicate check through whichever path runs, and a visitor that returns false ends
 * it. Callers reach these functions through the table from Instance_Walker.
 */
#include "world/object/InstanceWalk.h"

#include <algorithm>
#include <vector>

#include "code/CodeHooks.h"
#include "code/InstanceTargets.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

bool IsLive(const CInstance* instance) { return instance && !instance->destroyed && !instance->deactivated; }

// The object of the instance is the target or one of its descendants.
bool IsOfObject(const CInstance* instance, int32_t objectIndex) {
    for (const ObjectDef* def = Object_Data(instance->object_index); def; def = def->parentDef)
        if (def->index == objectIndex) return true;
    return false;
}

bool WaitingMatches(const CInstance* instance, int32_t objectIndex, uint32_t flags) {
    if (!IsLive(instance)) return false;
    return (flags & WALK_EXACT) ? instance->object_index == objectIndex : IsOfObject(instance, objectIndex);
}

// A destroyed instance is hidden in either case; a deactivated one is still returned unless
// activeOnly is set.
CInstance* FindById(int32_t id, bool activeOnly) {
    CInstance* instance = Instance_FindById(id);
    if (!instance || instance->destroyed) return nullptr;
    return activeOnly && instance->deactivated ? nullptr : instance;
}

// Visits in turn and stops when a visit says so; counts the visits.
class Walk {
public:
    Walk(uint32_t flags, bool (*visit)(CInstance*, void*), void* context)
        : m_unique((flags & WALK_UNIQUE) != 0), m_visit(visit), m_context(context) {}
    // False once the walk is to stop. The lists hold each instance once, so
    // only an instance waiting in a change list can have been met before.
    bool Visit(CInstance* instance, bool waiting = false) {
        if (m_unique) {
            // Returns true, since a duplicate must not end the walk, and leaves it uncounted. With
            // A and B from the object's list and then B and C waiting, B is passed over and the
            // count is 3.
            if (waiting && std::find(m_seen.begin(), m_seen.end(), instance) != m_seen.end()) return true;
            m_seen.push_back(instance);
        }
        ++m_count;
        return m_visit(instance, m_context);
    }
    int32_t Count() const { return m_count; }

private:
    bool m_unique;
    bool (*m_visit)(CInstance*, void*);
    void* m_context;
    std::vector<CInstance*> m_seen;
    int32_t m_count = 0;
};

void WalkRoom(Walk& walk) {
    CInstance* instance = g_pCurrentRoom ? g_pCurrentRoom->activeInstances.head : nullptr;
    while (instance) {
        // Read before the visit, which may unlink this instance and change its links.
        CInstance* next = instance->next;
        if (IsLive(instance) && !walk.Visit(instance)) return;
        instance = next;
    }
}

bool WalkWaiting(Walk& walk, CInstance** items, int32_t count, int32_t objectIndex, uint32_t flags) {
    // The count was copied at the call, so entries a visit adds to the array are not reached by
    // this loop.
    for (int32_t i = 0; items && i < count; ++i) {
        if (WaitingMatches(items[i], objectIndex, flags) && !walk.Visit(items[i], true)) return false;
    }
    return true;
}

void WalkObject(Walk& walk, int32_t objectIndex, uint32_t flags) {
    if (const ObjectDef* def = Object_Data(objectIndex)) {
        ObjectInstanceNode* node = def->descendantInstances.first;
        while (node) {
            ObjectInstanceNode* next = node->next;
            if (IsLive(node->instance) && !walk.Visit(node->instance)) return;
            node = next;
        }
    }
    // A false result means the visitor asked to stop, so the activation array must not be walked
    // either.
    if ((flags & WALK_OBJECT_CHANGES) &&
        !WalkWaiting(walk, g_InstanceChangeArray, g_InstanceChangeCount, objectIndex, flags))
        return;
    if (flags & WALK_ACTIVATION_CHANGES)
        WalkWaiting(walk, g_InstanceActivateArray, g_InstanceActivateCount, objectIndex, flags);
}

int32_t ForEach(int32_t target, uint32_t flags, bool (*visit)(CInstance*, void*), void* context) {
    // The room's list holds each instance once: nothing to look up there.
    Walk walk(target == INSTANCE_TARGET_ALL ? flags & ~WALK_UNIQUE : flags, visit, context);
    if (target == INSTANCE_TARGET_ALL) {
        WalkRoom(walk);
    } else if (target >= FIRST_INSTANCE_ID) {
        // Ids are tested before object indices because an id would also pass the test for >= 0. A
        // negative target other than INSTANCE_TARGET_ALL visits nothing and gives 0.
        if (CInstance* instance = FindById(target, true)) walk.Visit(instance);
    } else if (target >= 0) {
        WalkObject(walk, target, flags);
    }
    // Includes the visit that stopped the walk, as Visit counts before it calls the visitor.
    return walk.Count();
}

const char* ObjectNameOf(CInstance* instance) { return Object_Name(instance->object_index); }

int32_t ObjectIndexOf(CInstance* instance) { return instance ? instance->object_index : -1; }

}  // namespace

const char* Object_NameOrNull(int32_t objectIndex) {
    const ObjectDef* def = Object_Data(objectIndex);
    return def ? def->name : nullptr;
}

const InstanceWalker& Instance_Walker() {
    // The entries are positional and must keep the order of InstanceWalker's fields.
    static const InstanceWalker walker = {FindById, ForEach, ObjectNameOf, ObjectIndexOf};
    return walker;
}
