/*
 * Fills the per-event object arrays and the collision pair list by asking each definition, through
 * FindInheritedEvent, whether it or an ancestor handles the event. A rebuild resets counts and
 * appends again, so the arrays keep their capacity until ObjectLists_Free. The lists are
 * snapshots: a later change of handlers or parents shows only after the next rebuild, while
 * ObjectLists_ForgetObject edits the pairs in place. Building the pairs also sets
 * OBJECT_COLLISION_HANDLER on the definitions involved.
 */
#include "world/object/Object_Lists.h"

#include <algorithm>
#include <unordered_set>

#include "base/Checked.h"
#include "base/MemoryManager.h"
#include "world/object/Collision.h"
#include "world/object/Event.h"
#include "world/object/Object_Main.h"

uint32_t g_EventObjectCount[EVENT_LIST_KEYS];
EventObjectList g_EventObjectList[EVENT_LIST_KEYS];
CollisionPairList g_CollisionPairs;

namespace {

constexpr int32_t kGrowBy = 5;

// Type 3 with subtype 2 gives 3 * 256 + 2 = 770. A subtype of 256 or more would land in the next
// type's range, so callers stay below EVENT_LIST_SUBTYPES.
int32_t Key(int32_t type, int32_t subtype) { return type * EVENT_LIST_SUBTYPES + subtype; }

void AppendObject(int32_t key, int32_t objectIndex) {
    EventObjectList& list = g_EventObjectList[key];
    uint32_t& count = g_EventObjectCount[key];
    // With 5 objects and a capacity of 5, the sixth append first makes room for 10.
    if ((int32_t)count >= list.capacity) {
        list.capacity += kGrowBy;
        list.objects = static_cast<int32_t*>(MEM_REALLOC(list.objects, sizeof(int32_t) * (size_t)list.capacity));
    }
    list.objects[count++] = objectIndex;
}

void ClearType(int32_t type) {
    for (int32_t s = 0; s < EVENT_LIST_SUBTYPES; ++s) g_EventObjectCount[Key(type, s)] = 0;
}

void BuildKey(int32_t type, int32_t subtype) {
    // Walking the indexes upwards gives the strictly ascending order that
    // ObjectLists_CheckInvariants demands.
    for (int32_t i = 0; i < Object_Count(); ++i) {
        ObjectDef* def = Object_Data(i);
        if (def && def->FindInheritedEvent(type, subtype)) AppendObject(Key(type, subtype), i);
    }
}

void AppendPair(int32_t a, int32_t b, ObjectDef* defA, ObjectDef* defB) {
    CollisionPairList& list = g_CollisionPairs;
    if (list.count >= list.capacity) {
        list.capacity += kGrowBy;
        list.pairs = static_cast<CollisionPair*>(MEM_REALLOC(list.pairs, sizeof(CollisionPair) * (size_t)list.capacity));
    }
    list.pairs[list.count++] = CollisionPair{a, b, defA, defB, 1};
}

// The unordered pair {low, high} as one key.
uint64_t PairKey(int32_t a, int32_t b) { return ((uint64_t)(uint32_t)std::min(a, b) << 32) | (uint32_t)std::max(a, b); }

bool EveryObjectUsesPhysics() {
    for (int32_t i = 0; i < Object_Count(); ++i) {
        ObjectDef* def = Object_Data(i);
        if (def && !def->usesPhysics) return false;
    }
    return true;
}

}  // namespace

void ObjectLists_BuildType(int32_t type, int32_t highestSubtype) {
    // Empties all 256 subtypes, so those above highestSubtype stay empty rather than keep an
    // earlier build's objects.
    ClearType(type);
    for (int32_t s = 0; s <= highestSubtype && s < EVENT_LIST_SUBTYPES; ++s) BuildKey(type, s);
    KORVANE_CHECKED_CALL(ObjectLists_CheckInvariants());
}

void ObjectLists_Build() {
    ObjectLists_BuildType(EVENT_CREATE, 0);
    ObjectLists_BuildType(EVENT_DESTROY, 0);
    ObjectLists_BuildType(EVENT_ALARM, 12);
    ObjectLists_BuildType(EVENT_STEP, 16);
    // Collision subtypes are object indexes, which can pass 255, so this type gets no per-object
    // lists, only the pairs built at the end.
    ClearType(EVENT_COLLISION);
    ObjectLists_BuildType(EVENT_KEYBOARD, 255);
    ObjectLists_BuildType(EVENT_MOUSE, 128);
    ObjectLists_BuildType(EVENT_OTHER, 128);
    ObjectLists_BuildType(EVENT_DRAW, 0);
    ObjectLists_BuildType(EVENT_KEYPRESS, 255);
    ObjectLists_BuildType(EVENT_KEYRELEASE, 255);
    ObjectLists_BuildType(EVENT_GESTURE, 128);
    ObjectLists_BuildType(EVENT_PRE_CREATE, 0);
    ObjectLists_BuildCollisionPairs();
}

void ObjectLists_BuildCollisionPairs() {
    g_CollisionPairs.count = 0;
    // When this is false only the handler flags are set, and the pair list stays empty.
    const bool storePairs = EveryObjectUsesPhysics() || !Collision_IndexOn();
    std::unordered_set<uint64_t> seen;
    const int32_t count = Object_Count();
    for (int32_t i = 0; i < count; ++i) {
        ObjectDef* a = Object_Data(i);
        if (!a) continue;
        for (int32_t j = 0; j < count; ++j) {
            if (!a->FindInheritedEvent(EVENT_COLLISION, j)) continue;
            ObjectDef* b = Object_Data(j);
            if (!storePairs) {
                if (b) {
                    a->flags |= OBJECT_COLLISION_HANDLER;
                    b->flags |= OBJECT_COLLISION_HANDLER;
                }
                continue;
            }
            // Handlers on both sides make one pair: with 2 and 5 handling each other, (2, 5) is
            // stored at i = 2 and the same key turns up again at i = 5. The flags can be skipped
            // there, as the first visit set them on both.
            if (!seen.insert(PairKey(i, j)).second) continue;
            a->flags |= OBJECT_COLLISION_HANDLER;
            if (b) b->flags |= OBJECT_COLLISION_HANDLER;
            AppendPair(i, j, a, b);
        }
    }
    KORVANE_CHECKED_CALL(ObjectLists_CheckInvariants());
}

void ObjectLists_ForgetObject(int32_t objectIndex) {
    CollisionPairList& list = g_CollisionPairs;
    int32_t kept = 0;
    // kept never passes k, so the surviving pairs move down in place and keep their order.
    for (int32_t k = 0; k < list.count; ++k)
        if (list.pairs[k].objectA != objectIndex && list.pairs[k].objectB != objectIndex) list.pairs[kept++] = list.pairs[k];
    list.count = kept;
    KORVANE_CHECKED_CALL(ObjectLists_CheckInvariants());
}

void ObjectLists_CheckInvariants() {
    for (int32_t k = 0; k < EVENT_LIST_KEYS; ++k) {
        const EventObjectList& list = g_EventObjectList[k];
        const int32_t count = (int32_t)g_EventObjectCount[k];
        KORVANE_INVARIANT(count <= list.capacity);
        for (int32_t i = 1; i < count; ++i) KORVANE_INVARIANT(list.objects[i - 1] < list.objects[i]);
    }
    const CollisionPairList& pairs = g_CollisionPairs;
    KORVANE_INVARIANT(pairs.count <= pairs.capacity);
    std::unordered_set<uint64_t> seen;
    for (int32_t k = 0; k < pairs.count; ++k) {
        const bool first = seen.insert(PairKey(pairs.pairs[k].objectA, pairs.pairs[k].objectB)).second;
        KORVANE_INVARIANT(first);
    }
}

void ObjectLists_Free() {
    for (int32_t k = 0; k < EVENT_LIST_KEYS; ++k) {
        MEM_FREE(g_EventObjectList[k].objects);
        // Back to a null array with capacity zero, so a later build allocates afresh.
        g_EventObjectList[k] = EventObjectList{};
        g_EventObjectCount[k] = 0;
    }
    MEM_FREE(g_CollisionPairs.pairs);
    g_CollisionPairs = CollisionPairList{};
}
