// Object definitions: the template each instance is made from, and the table
// of definitions by object index.
#pragma once
#include <cstdint>

class CEvent;
class CInstance;

// flags bits.
constexpr uint32_t OBJECT_SOLID = 1;
constexpr uint32_t OBJECT_VISIBLE = 2;
constexpr uint32_t OBJECT_PERSISTENT = 4;
constexpr uint32_t OBJECT_COLLISION_HANDLER = 8;
constexpr uint32_t OBJECT_TAKES_PART_IN_COLLISIONS = 16;

// Event types 0..14 each have a table indexed by subtype.
constexpr int32_t OBJECT_EVENT_TYPES = 15;
// Parent indices outside 0..OBJECT_MAX_INDEX mean "no parent".
constexpr uint32_t OBJECT_MAX_INDEX = 99999;

struct ObjectInstanceNode {
    ObjectInstanceNode* next;
    ObjectInstanceNode* previous;
    CInstance* instance;
};

// Rises whenever a node of an object's instance list is freed: a walk that
// looks ahead along a list may follow its look-ahead only while this stays.
extern uint64_t g_ObjectInstanceNodesFreed;

struct ObjectInstanceList {
    ObjectInstanceNode* first = nullptr;
    ObjectInstanceNode* last = nullptr;
    int32_t count = 0;
};

// The handlers of one event type by subtype; entries may be null.
struct ObjectEventTable {
    int32_t count = 0;
    CEvent** events = nullptr;
};

struct ObjectDef {
    explicit ObjectDef(int32_t objectIndex);
    ~ObjectDef();
    ObjectDef(const ObjectDef&) = delete;
    ObjectDef& operator=(const ObjectDef&) = delete;

    // Back to the defaults: no name, no events, no instances (physics kept).
    void Clear();
    // Reads an object entry at an absolute image offset; false when the entry
    // or a record it points to lies outside the image.
    bool Load(uint32_t entryOffset);
    void SetName(const char* text);  // copies

    bool PrepareEvents();
    // Own handler at (type, subtype) that has code, else null.
    CEvent* GetEvent(int32_t type, int32_t subtype);
    // Own or nearest ancestor's handler; collisions also match the other
    // object's ancestors.
    CEvent* FindInheritedEvent(int32_t type, int32_t subtype);
    // Own or an ancestor's handler (no collision rule).
    bool HasEvent(int32_t type, int32_t subtype);
    // Whether objectIndex is a parent, grandparent ... of this object.
    bool HasAncestor(int32_t objectIndex);

    // parent := parentIndex and the parent link to its definition (none for a
    // negative index or one without a definition); the live instances of
    // this object and its descendants move to the new ancestors' lists.
    void SetParent(int32_t parentIndex);

    // Joins the own list and the descendant lists of this object and its ancestors.
    void AddInstance(CInstance* instance);
    // Leaves those lists; a missing node is skipped.
    void RemoveInstance(CInstance* instance);

    uint32_t flags = OBJECT_VISIBLE | OBJECT_TAKES_PART_IN_COLLISIONS;
    int32_t sprite = -1;
    int32_t depth = 0;
    int32_t parent = -1;
    int32_t mask = -1;
    char* name = nullptr;
    int32_t index;
    // Physics body settings.
    uint8_t usesPhysics = 0;
    uint8_t sensor = 0;
    int32_t shape = 0;  // 0 circle; 1, 2 given by points
    int32_t group = 0;
    float density = 0;
    float restitution = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0;
    uint8_t awake = 0;
    uint8_t kinematic = 0;
    int32_t pointCount = 0;
    float* points = nullptr;  // {x, y} pairs, owned
    ObjectDef* parentDef = nullptr;
    ObjectEventTable events[OBJECT_EVENT_TYPES];
    // Live instances of exactly this object, and of it and its descendants.
    ObjectInstanceList instances;
    ObjectInstanceList descendantInstances;

private:
    bool LoadPhysics(uint32_t at, uint32_t* next);
    bool LoadEvents(uint32_t at);
    CEvent*& EventSlot(int32_t type, int32_t subtype);
};

// Whether the descendant list of target holds the instance, told without a
// walk from the object it joined last (listed_object); its place there
// follows listed_order. Unknown once the lists were rearranged otherwise
// since it joined (a parent changed under live instances, a partial
// removal): walk the list then.
enum class ObjectListPlace { Absent, Present, Unknown };
ObjectListPlace Object_ListPlace(const CInstance* instance, const ObjectDef* target);

// Set when an object's sprite word carried the debug mark (bit 31).
extern bool g_ObjectSpriteMarked;

// Creates the empty object table.
void Object_Init();
// Builds the table from the OBJT chunk payload. False, with a reported
// error, when the chunk or a record it points to is truncated, or when the
// parents form a cycle.
bool Object_Load(const uint8_t* payload, uint32_t length);
bool Object_Prepare();
// Sets each definition's parent definition. False, with a reported error,
// when an object is its own ancestor; the links of that cycle stay unset.
bool Object_LinkParents();
// Number of object indices (image objects plus added ones).
int32_t Object_Count();
// Rises whenever a definition, an event table or a parent link changes: a
// handler looked up once stays good while this stays the same.
extern uint64_t g_HandlerChanges;
inline uint64_t Object_HandlerChanges() { return g_HandlerChanges; }
bool Object_Exists(int32_t index);
// The definition of an index, null when there is none.
ObjectDef* Object_Data(int32_t index);
// The name of an object definition, "<undefined>" when there is none.
const char* Object_Name(int32_t index);
// Index of the object of that exact name, -1 when none.
int32_t Object_Find(const char* name);
// Whether some definition has or inherits a collision handler
// (OBJECT_COLLISION_HANDLER), read from the flags as they are now.
bool Object_AnyCollisionHandler();
// A new definition "__newobject<index>" at the next index; returns the index.
int32_t Object_Add();
// Removes and deletes a definition; its children lose their parent link and
// its instances their definition. The count is not lowered.
bool Object_Delete(int32_t index);
// Empties both instance lists of every definition.
void Object_ClearInstanceLists();
// Deletes every definition (after the instances are gone).
void Object_Free();

// Visits the instances of a target: an object index with its descendants,
// -1 self, -2 other, -3 all, or an instance id (100000 and up).
struct InstanceIterator {
    void Init(int32_t target, CInstance* self, CInstance* other);
    CInstance* Current();
    void Next();

    ObjectInstanceNode* node = nullptr;
    CInstance* roomInstance = nullptr;
    ObjectDef* object = nullptr;
    CInstance* single = nullptr;
    int32_t target = 0;
    // -2 room list, -1 single instance, 0 descendants, 1 object changes,
    // 2 activation changes, 3 done.
    int32_t stage = 3;
    int32_t pending = 0;
};
