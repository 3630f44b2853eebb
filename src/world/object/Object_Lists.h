// Per-event object lists: for each (type, subtype) the objects that have or
// inherit a handler, so dispatchers visit only objects that can react; and
// the list of object pairs with collision handlers.
#pragma once
#include <cstdint>

struct ObjectDef;

constexpr int32_t EVENT_LIST_SUBTYPES = 256;
constexpr int32_t EVENT_LIST_KEYS = 15 * EVENT_LIST_SUBTYPES;

// Objects of one key in ascending index; the array survives rebuilds.
struct EventObjectList {
    int32_t capacity;
    int32_t* objects;
};
// Indexed by type * 256 + subtype.
extern uint32_t g_EventObjectCount[EVENT_LIST_KEYS];
extern EventObjectList g_EventObjectList[EVENT_LIST_KEYS];

struct CollisionPair {
    int32_t objectA;  // has or inherits the collision handler
    int32_t objectB;  // the subtype
    ObjectDef* defA;
    ObjectDef* defB;
    uint8_t active;
};
struct CollisionPairList {
    int32_t count;
    int32_t capacity;
    CollisionPair* pairs;
};
extern CollisionPairList g_CollisionPairs;

// Rebuilds every per-event list and the collision pairs.
void ObjectLists_Build();
void ObjectLists_BuildType(int32_t type, int32_t highestSubtype);
void ObjectLists_BuildCollisionPairs();
// Drops the collision pairs that name the object (it is being deleted).
void ObjectLists_ForgetObject(int32_t objectIndex);
// Shut-down: frees the arrays.
void ObjectLists_Free();
// Checked build: every per-event list ascends with no object twice and
// within its capacity, and no two collision pairs join the same objects.
void ObjectLists_CheckInvariants();
