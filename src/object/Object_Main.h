// Object definitions: the template each instance is made from, and the table
// of definitions by object index.
#pragma once
#include <cstdint>

class CInstance;

// flags bits.
constexpr uint32_t OBJECT_SOLID = 1;
constexpr uint32_t OBJECT_VISIBLE = 2;
constexpr uint32_t OBJECT_PERSISTENT = 4;
constexpr uint32_t OBJECT_COLLISION_HANDLER = 8;
constexpr uint32_t OBJECT_TAKES_PART_IN_COLLISIONS = 16;

struct ObjectInstanceNode {
    ObjectInstanceNode* next;
    ObjectInstanceNode* previous;
    CInstance* instance;
};

struct ObjectInstanceList {
    ObjectInstanceNode* first = nullptr;
    ObjectInstanceNode* last = nullptr;
    int32_t count = 0;
};

struct ObjectDef {
    explicit ObjectDef(int32_t objectIndex) : index(objectIndex) {}
    ~ObjectDef();
    ObjectDef(const ObjectDef&) = delete;
    ObjectDef& operator=(const ObjectDef&) = delete;

    uint32_t flags = OBJECT_VISIBLE | OBJECT_TAKES_PART_IN_COLLISIONS;
    int32_t sprite = -1;
    int32_t depth = 0;
    int32_t parent = -1;
    int32_t mask = -1;
    char* name = nullptr;
    int32_t index;
    ObjectDef* parentDef = nullptr;
    // Live instances of exactly this object, and of it and its descendants.
    ObjectInstanceList instances;
    ObjectInstanceList descendantInstances;

    // Joins the own list and the descendant lists of this object and its ancestors.
    void AddInstance(CInstance* instance);
    // Leaves those lists; a missing node is skipped.
    void RemoveInstance(CInstance* instance);
};

// Creates the empty object table.
void Object_Init();
// A new definition "__newobject<index>" at the next index; returns the index.
int32_t Object_Add();
// The definition of an index, null when there is none.
ObjectDef* Object_Data(int32_t index);
// Deletes every definition (after the instances are gone).
void Object_Free();

// The name of an object definition, "<undefined>" when there is none.
const char* Object_Name(int index);
// Index of the object of that exact name, -1 when none.
int Object_Find(const char* name);
