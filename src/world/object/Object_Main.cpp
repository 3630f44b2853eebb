/*
 * Holds the table of object definitions: reads them from the game image, links them to their
 * parents, finds event handlers along the ancestry and keeps, for each definition, lists of its
 * own and its descendants' instances. Handler lookup follows the parent index, while the instance
 * lists follow the parentDef pointer, so whatever changes one must keep the other in step. Joins
 * are numbered, and two stamps taken from that number tell how far an instance's record of its
 * listing can be relied on. Object_Load must precede Object_Prepare; InstanceIterator walks the
 * resulting lists to resolve a script target.
 */
#include "world/object/Object_Main.h"

#include "code/InstanceTargets.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/EventState.h"
#include "code/Event_Class.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Lists.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "code/ResourceTable.h"

// Set when a loaded sprite word carries the mark bit, and cleared by Object_Free.
bool g_ObjectSpriteMarked = false;

// Goes up once for each node Remove gives back and once for each non-empty list Clear empties, so
// a changed value means that nodes went back to the store, not how many.
uint64_t g_ObjectInstanceNodesFreed = 0;
// Goes up whenever a handler lookup could start to give another answer: a slot handed out, a
// parent changed, a definition added, deleted or freed. A result kept from a lookup holds only
// while this number stands still.
uint64_t g_HandlerChanges = 0;

namespace {

// The run's object definitions.
struct ObjectTable {
    // Definitions by object index; an index may hold null.
    std::vector<ObjectDef*> objects;
    // Definitions deleted while the game runs: one of their events may be the
    // code running now (object_delete from the object's own event), so they
    // are freed with the rest at the end.
    std::vector<ObjectDef*> retired;
};
ObjectTable g_ObjectTable;

// Joins of the object lists so far; a listing is current after the last
// emptying of every list, and its place known after the last rearranging.
uint64_t g_Joins = 0;
// After 10 joins an emptying stores 10 here. Instances with order 10 or less are then out of the
// lists, and the next join, number 11, is current again, without a visit to any instance.
uint64_t g_ListsEmptiedAt = 0;
uint64_t g_ListsRearrangedAt = 0;

// The comparison is strict because the stamp equals the order of the last join before the
// emptying.
bool ListingCurrent(const CInstance* instance) {
    return instance->listed_object && instance->listed_order > g_ListsEmptiedAt;
}

// Covers the joins made so far: Object_ListPlace answers Unknown for them until the instance joins
// again.
void ListsRearranged() { g_ListsRearrangedAt = g_Joins; }

// Raises both stamps together, so the rearranged stamp never falls behind the emptied one.
void ListsEmptied() { g_ListsEmptiedAt = g_ListsRearrangedAt = g_Joins; }

// Whether ancestor is def or one of the definitions above it by the links
// the lists follow.
bool WithinLine(const ObjectDef* def, const ObjectDef* ancestor) {
    // The bound ends the walk even if the links form a ring.
    size_t steps = g_ObjectTable.objects.size() + 1;
    for (; def && steps-- > 0; def = def->parentDef)
        if (def == ancestor) return true;
    return false;
}

constexpr uint32_t kSpriteMarkBit = 0x80000000u;
constexpr uint32_t kSpriteIndexBits = 0x70000000u;
constexpr uint32_t kPhysicsFromVersion = 6;
constexpr uint32_t kFrictionFromVersion = 9;
constexpr float kDefaultFriction = 0.2f;
constexpr uint32_t kEventKeySubtypes = 256;

// The nodes of the instance lists come from blocks of many, handed out in
// order and taken back on a free list: the nodes of instances made one after
// another lie together, so a walk along a list does not wait on each node.
class NodeStore {
public:
    ObjectInstanceNode* Take() {
        // The node given back last goes out first. Its fields still hold old values, so Append
        // sets all three.
        if (m_free) {
            ObjectInstanceNode* node = m_free;
            m_free = node->next;
            return node;
        }
        // Only the newest block has unused nodes, so one counter is enough. Growing m_blocks moves
        // the pointers to the blocks and not the nodes, which keeps their addresses for as long as
        // the store lives.
        if (m_blocks.empty() || m_used == kBlockNodes) {
            m_blocks.push_back(std::make_unique<ObjectInstanceNode[]>(kBlockNodes));
            m_used = 0;
        }
        return &m_blocks.back()[m_used++];
    }
    // Overwrites next with the free list's link, so a caller walking a list must read next
    // beforehand, as Clear does.
    void Give(ObjectInstanceNode* node) {
        node->next = m_free;
        m_free = node;
    }

private:
    static constexpr size_t kBlockNodes = 1024;
    std::vector<std::unique_ptr<ObjectInstanceNode[]>> m_blocks;
    size_t m_used = 0;
    ObjectInstanceNode* m_free = nullptr;
};
NodeStore g_Nodes;

// Makes no check for duplicates: an instance appended twice has two nodes and needs two removals.
void Append(ObjectInstanceList& list, CInstance* instance) {
    ObjectInstanceNode* node = g_Nodes.Take();
    node->instance = instance;
    node->next = nullptr;
    node->previous = list.last;
    if (list.last) list.last->next = node;
    else list.first = node;
    list.last = node;
    ++list.count;
}

// Searches from the front and takes out only the first node of the instance, so the cost grows
// with the list. An instance that is not listed changes nothing, not even the counters.
void Remove(ObjectInstanceList& list, CInstance* instance) {
    for (ObjectInstanceNode* node = list.first; node; node = node->next) {
        if (node->instance != instance) continue;
        if (node->previous) node->previous->next = node->next;
        else list.first = node->next;
        if (node->next) node->next->previous = node->previous;
        else list.last = node->previous;
        --list.count;
        ++g_ObjectInstanceNodesFreed;
        g_Nodes.Give(node);
        return;
    }
}

void Clear(ObjectInstanceList& list) {
    if (list.first) ++g_ObjectInstanceNodesFreed;
    while (list.first) {
        ObjectInstanceNode* next = list.first->next;
        g_Nodes.Give(list.first);
        list.first = next;
    }
    list.last = nullptr;
    list.count = 0;
}

// Like its siblings below, leaves the output untouched when the word cannot be read.
bool ReadI32(uint64_t at, int32_t* out) {
    uint32_t word = 0;
    if (!GameImage_ReadU32(at, &word)) return false;
    *out = (int32_t)word;
    return true;
}

bool ReadF32(uint64_t at, float* out) {
    uint32_t word = 0;
    if (!GameImage_ReadU32(at, &word)) return false;
    // Copies the bits, since a cast would convert the integer's value instead.
    memcpy(out, &word, sizeof word);
    return true;
}

bool ReadFlag(uint64_t at, uint8_t* out) {
    uint32_t word = 0;
    if (!GameImage_ReadU32(at, &word)) return false;
    *out = word != 0;
    return true;
}

// The cast turns a negative parent into a huge number, so one comparison refuses -1 as well as
// indexes that are too large.
bool IsParentIndex(int32_t parent) { return (uint32_t)parent <= OBJECT_MAX_INDEX; }

// The definition of a parent index; null for "none" or an absent object.
ObjectDef* ParentOf(const ObjectDef* def) {
    // Goes by the index and not by parentDef, so it also works before the links are made. Once a
    // parent is deleted its slot is null and this answers null.
    return IsParentIndex(def->parent) ? Object_Data(def->parent) : nullptr;
}

// The subtype has no upper limit here, because GetEvent compares it with the table's own count.
bool ValidEventArgument(int32_t type, int32_t subtype) {
    if (type >= 0 && type < OBJECT_EVENT_TYPES && subtype >= 0) return true;
    ShowRuntimeError("Invalid event argument", true);
    return false;
}

// Calls visit on the object and each ancestor, nearest first, until it
// returns non-null. The walk is bounded by the table size, so a cycle made
// at run time cannot hold it forever.
template <typename Visit>
CEvent* WalkAncestry(ObjectDef* start, Visit visit) {
    size_t steps = g_ObjectTable.objects.size() + 1;
    for (ObjectDef* def = start; def && steps-- > 0; def = ParentOf(def))
        if (CEvent* found = visit(def)) return found;
    return nullptr;
}

bool ReportLoadError(const char* message) { return Chunk_Fail("OBJT", "%s", message); }

}  // namespace

// --- ObjectDef ---

ObjectDef::ObjectDef(int32_t objectIndex) : index(objectIndex) { Clear(); }

ObjectDef::~ObjectDef() {
    // Clear leaves the physics points alone, so they are freed separately.
    Clear();
    MEM_FREE(points);
}

// Drops the name, the events and this definition's own list nodes. Nodes in the lists of its
// ancestors stay, so a definition with listed instances has to be taken out of those first or
// freed along with them.
void ObjectDef::Clear() {
    sprite = parent = mask = -1;
    flags = OBJECT_VISIBLE | OBJECT_TAKES_PART_IN_COLLISIONS;
    depth = 0;
    parentDef = nullptr;
    MEM_FREE(name);
    name = nullptr;
    for (ObjectEventTable& table : events) {
        for (int32_t i = 0; i < table.count; ++i) delete table.events[i];
        MEM_FREE(table.events);
        table = ObjectEventTable{};
    }
    // Testing this one list is enough: AddInstance puts an instance of the object itself into both
    // lists.
    if (descendantInstances.first) ListsRearranged();
    ::Clear(instances);
    ::Clear(descendantInstances);
}

// The old name is freed before text is copied, so text must not point into it. A null text leaves
// the object unnamed.
void ObjectDef::SetName(const char* text) {
    MEM_FREE(name);
    name = text ? DuplicateString(text) : nullptr;
}

// The entry's first word is the name reference, which Object_Load resolves, so reading starts at
// offset 4. The name has to be set after this call, because Clear frees it. On failure the
// definition is left partly filled.
bool ObjectDef::Load(uint32_t at) {
    Clear();
    uint32_t spriteWord = 0;
    uint8_t visible = 0, solid = 0, persistent = 0;
    if (!GameImage_ReadU32(at + 4, &spriteWord) || !ReadFlag(at + 8, &visible) || !ReadFlag(at + 12, &solid) ||
        !ReadI32(at + 16, &depth) || !ReadFlag(at + 20, &persistent) || !ReadI32(at + 24, &parent) ||
        !ReadI32(at + 28, &mask))
        return false;
    // A marked word such as 0x80000005 has none of the index bits set: the flag is raised and the
    // sprite becomes 5. For 0xFFFFFFFF those bits are set, so the word stays whole and becomes -1,
    // no sprite.
    if ((spriteWord & kSpriteIndexBits) == 0) {
        if (spriteWord & kSpriteMarkBit) g_ObjectSpriteMarked = true;
        spriteWord &= ~kSpriteMarkBit;
    }
    sprite = (int32_t)spriteWord;
    // Only the three flags read from the image are replaced; the collision flag set by Clear
    // survives.
    flags = (flags & ~(OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT)) | (solid ? OBJECT_SOLID : 0) |
            (visible ? OBJECT_VISIBLE : 0) | (persistent ? OBJECT_PERSISTENT : 0);

    uint32_t next = at + 32;
    // Below version 6 there is no physics block, and the events follow directly at offset 32.
    if (g_LoadedImage.bytecodeVersion >= (int32_t)kPhysicsFromVersion && !LoadPhysics(next, &next)) return false;
    return LoadEvents(next);
}

// Reports through next where the events begin. With 3 points in a version 9 image, the points
// start at offset 48 and the events at 48 + 3 * 8 = 72; before version 9 the points start at 36
// and the events at 60.
bool ObjectDef::LoadPhysics(uint32_t at, uint32_t* next) {
    uint32_t count = 0;
    if (!ReadFlag(at, &usesPhysics) || !ReadFlag(at + 4, &sensor) || !ReadI32(at + 8, &shape) ||
        !ReadF32(at + 12, &density) || !ReadF32(at + 16, &restitution) || !ReadI32(at + 20, &group) ||
        !ReadF32(at + 24, &linearDamping) || !ReadF32(at + 28, &angularDamping) || !GameImage_ReadU32(at + 32, &count))
        return false;
    uint64_t pointsAt = at + 36;
    if (g_LoadedImage.bytecodeVersion >= (int32_t)kFrictionFromVersion) {
        if (!ReadF32(at + 36, &friction) || !ReadFlag(at + 40, &awake) || !ReadFlag(at + 44, &kinematic)) return false;
        pointsAt = at + 48;
    } else {
        friction = kDefaultFriction;
        awake = 1;
        kinematic = 0;
    }
    // Each point takes 8 bytes: a count the image cannot hold is refused
    // before anything is allocated.
    if (pointsAt + (uint64_t)count * 8 > GameImage_Size()) return false;
    MEM_FREE(points);
    points = nullptr;
    pointCount = (int32_t)count;
    if (count) points = static_cast<float*>(MEM_ALLOC(sizeof(float) * 2 * count));
    for (uint32_t i = 0; i < count * 2; ++i)
        if (!ReadF32(pointsAt + 4ull * i, &points[i])) return false;
    *next = (uint32_t)(pointsAt + 8ull * count);
    return true;
}

// The layout is three levels deep: a type count with one list offset per type, then an entry count
// with one offset per entry, then the subtype word with the event's data right after it.
bool ObjectDef::LoadEvents(uint32_t at) {
    uint32_t typeCount = 0;
    if (!GameImage_ReadU32(at, &typeCount)) return false;
    // Types beyond the table's size are ignored rather than refused, as events has no place for
    // them.
    if (typeCount > (uint32_t)OBJECT_EVENT_TYPES) typeCount = OBJECT_EVENT_TYPES;
    for (uint32_t type = 0; type < typeCount; ++type) {
        uint32_t listAt = 0, entryCount = 0;
        if (!GameImage_ReadU32(at + 4 + 4ull * type, &listAt) || !GameImage_ReadU32(listAt, &entryCount)) return false;
        for (uint32_t e = 0; e < entryCount; ++e) {
            uint32_t entryAt = 0, subtype = 0;
            if (!GameImage_ReadU32(listAt + 4 + 4ull * e, &entryAt) || !GameImage_ReadU32(entryAt, &subtype))
                return false;
            // A subtype is a key code or button below 256, or an object index,
            // which needs its own offset word in the image: anything larger is
            // corrupt data and must not size a table.
            if (subtype >= kEventKeySubtypes && subtype >= GameImage_Size()) return false;
            CEvent*& slot = EventSlot((int32_t)type, (int32_t)subtype);
            // An entry that repeats a subtype loads into the event already there, so the first one
            // is not leaked.
            if (!slot) slot = new CEvent();
            if (!slot->Load(entryAt + 4)) return false;
        }
    }
    return true;
}

// The reference points into the array and holds only until a larger subtype of the same type makes
// it grow. With a count of 3, asking for subtype 7 grows it to 8 and sets slots 3 to 7 to null.
// The caller may write through the reference, so each call counts as a handler change. The type
// must already be in range.
CEvent*& ObjectDef::EventSlot(int32_t type, int32_t subtype) {
    ++g_HandlerChanges;
    ObjectEventTable& table = events[type];
    if (subtype >= table.count) {
        table.events = static_cast<CEvent**>(MEM_REALLOC(table.events, sizeof(CEvent*) * (size_t)(subtype + 1)));
        for (int32_t i = table.count; i <= subtype; ++i) table.events[i] = nullptr;
        table.count = subtype + 1;
    }
    return table.events[subtype];
}

// Stops at the first event that fails, leaving g_CurrentEvent on it. The object field is the
// caller's to set, as Object_Prepare does.
bool ObjectDef::PrepareEvents() {
    for (int32_t type = 0; type < OBJECT_EVENT_TYPES; ++type) {
        for (int32_t subtype = 0; subtype < events[type].count; ++subtype) {
            CEvent* event = events[type].events[subtype];
            if (!event) continue;
            g_CurrentEvent.type = type;
            g_CurrentEvent.number = subtype;
            if (!event->Prepare()) return false;
        }
    }
    return true;
}

CEvent* ObjectDef::GetEvent(int32_t type, int32_t subtype) {
    if (!ValidEventArgument(type, subtype)) return nullptr;
    const ObjectEventTable& table = events[type];
    if (subtype >= table.count) return nullptr;
    CEvent* event = table.events[subtype];
    // An event without a name counts as missing, so the lookup goes on to the parent.
    return event && event->name ? event : nullptr;
}

// For type 4 the subtype is an object index, and the other object's ancestors count too. If A has
// parent P and B has parent Q, asking A about B tries A with B, P with B, A with Q, then P with Q.
// An exact match anywhere in the own line therefore wins over a nearer handler for an ancestor of
// the other object.
CEvent* ObjectDef::FindInheritedEvent(int32_t type, int32_t subtype) {
    auto own = [type](int32_t sub) { return [type, sub](ObjectDef* def) { return def->GetEvent(type, sub); }; };
    if (CEvent* found = WalkAncestry(this, own(subtype))) return found;
    if (type != 4) return nullptr;
    ObjectDef* other = subtype >= 0 ? Object_Data(subtype) : nullptr;
    if (!other) return nullptr;
    return WalkAncestry(ParentOf(other), [&](ObjectDef* ancestor) { return WalkAncestry(this, own(ancestor->index)); });
}

// Unlike FindInheritedEvent, it matches the given subtype only and does not try the other object's
// ancestors for type 4.
bool ObjectDef::HasEvent(int32_t type, int32_t subtype) {
    return WalkAncestry(this, [&](ObjectDef* def) { return def->GetEvent(type, subtype); }) != nullptr;
}

bool ObjectDef::HasAncestor(int32_t objectIndex) {
    // WalkAncestry stops at a non-null event pointer; this marker serves as one and is never
    // dereferenced. The walk starts at the parent, so in a chain without a cycle an object is not
    // its own ancestor.
    static CEvent* const kFound = reinterpret_cast<CEvent*>(1);
    return WalkAncestry(ParentOf(this), [&](ObjectDef* def) { return def->index == objectIndex ? kFound : nullptr; });
}

// Puts the instance at the end of this object's own list and of the descendant list of this object
// and each ancestor, so a descendant list includes the object's own instances. With parents 5, 3,
// 1, an instance of 5 gets four nodes.
void ObjectDef::AddInstance(CInstance* instance) {
    // Listed twice, it stands twice in some lists.
    if (ListingCurrent(instance)) ListsRearranged();
    // Object_ListPlace answers from these two fields without searching a list.
    instance->listed_object = this;
    instance->listed_order = ++g_Joins;
    Append(instances, instance);
    size_t steps = g_ObjectTable.objects.size() + 1;
    for (ObjectDef* def = this; def && steps-- > 0; def = def->parentDef) Append(def->descendantInstances, instance);
}

void ObjectDef::RemoveInstance(CInstance* instance) {
    if (ListingCurrent(instance)) {
        const ObjectDef* joined = instance->listed_object;
        // The order stays current, so a null object reads as a known absence.
        if (joined == this) instance->listed_object = nullptr;
        // Some of its lists lose it, some keep it.
        else if (WithinLine(joined, this) || WithinLine(this, joined)) ListsRearranged();
    }
    Remove(instances, instance);
    size_t steps = g_ObjectTable.objects.size() + 1;
    // Follows the links as they are now, so they must still be the ones the instance was added
    // through. That is why SetParent and Object_Delete move the nodes themselves when they change
    // a link.
    for (ObjectDef* def = this; def && steps-- > 0; def = def->parentDef) Remove(def->descendantInstances, instance);
}

// Moves this object's whole group of instances from the old ancestors' lists to the new ones. Its
// own two lists do not change, so they can be walked while the others are edited.
void ObjectDef::SetParent(int32_t parentIndex) {
    ++g_HandlerChanges;
    if (descendantInstances.first) ListsRearranged();
    auto eachAncestor = [this](auto visit) {
        size_t steps = g_ObjectTable.objects.size() + 1;
        for (ObjectDef* def = parentDef; def && steps-- > 0; def = def->parentDef) visit(def);
    };
    // Must run before parentDef changes, since the old ancestors can be reached only through the
    // old link.
    for (ObjectInstanceNode* n = descendantInstances.first; n; n = n->next)
        eachAncestor([n](ObjectDef* a) { Remove(a->descendantInstances, n->instance); });
    // Every negative index is stored as -1. An index without a definition is kept, but gives a
    // null link.
    parent = parentIndex < 0 ? -1 : parentIndex;
    parentDef = ParentOf(this);
    // The instances go to the end of the new ancestors' lists, behind those already there, in this
    // list's order.
    for (ObjectInstanceNode* n = descendantInstances.first; n; n = n->next)
        eachAncestor([n](ObjectDef* a) { Append(a->descendantInstances, n->instance); });
}

// --- The object table ---

void Object_Init() { Object_Free(); }

// The checks on the chunk's size come before Object_Free, so a truncated header leaves the
// previous table in place. A later failure leaves the new table partly loaded.
bool Object_Load(const uint8_t* payload, uint32_t length) {
    if (length < 4 || !IsWADPointer(payload) || !IsWADPointer(payload + length))
        return ReportLoadError("Object chunk is truncated");
    auto base = (uint64_t)(payload - g_LoadedImage.data);
    uint32_t count = 0;
    GameImage_ReadU32(base, &count);
    // Computed in 64 bits so that a huge count cannot wrap. Ten objects need 4 + 40 = 44 bytes.
    if (4ull + 4ull * count > length) return ReportLoadError("Object chunk is truncated");
    Object_Free();
    g_ObjectTable.objects.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entryAt = 0;
        GameImage_ReadU32(base + 4 + 4ull * i, &entryAt);
        // An absent object keeps its null slot, so later indexes still match the image.
        if (entryAt == 0) continue;
        auto* def = new ObjectDef((int32_t)i);
        // Stored before loading, so that Object_Free also releases a definition whose load fails.
        g_ObjectTable.objects[i] = def;
        uint32_t nameRef = 0;
        const char* text = nullptr;
        if (!GameImage_ReadU32(entryAt, &nameRef) || !GameImage_ReadString(nameRef, &text) || !def->Load(entryAt)) {
            char message[96];
            snprintf(message, sizeof message, "Object %u: entry is truncated", i);
            return ReportLoadError(message);
        }
        def->SetName(text);
    }
    return Object_LinkParents();
}

// Runs after Object_Load, readies each definition's events and then links the parents again.
bool Object_Prepare() {
    g_DebugConsole->Output("Preparing %d objects:\n", (int)g_ObjectTable.objects.size());
    for (ObjectDef* def : g_ObjectTable.objects) {
        if (!def) continue;
        g_DebugConsole->Output("\tObjects %d: %s\n", def->index, def->name ? def->name : "");
        g_CurrentEvent.object = def->index;
        if (!def->PrepareEvents()) return false;
    }
    return Object_LinkParents();
}

bool Object_LinkParents() {
    ++g_HandlerChanges;
    // New links leave the listed instances in the lists of the old ones.
    ListsRearranged();
    // Colours: 0 not seen, 1 on the chain being walked, 2 known to end.
    std::vector<uint8_t> state(g_ObjectTable.objects.size(), 0);
    for (ObjectDef* start : g_ObjectTable.objects) {
        // A chain known to end is not walked again, so all the chains together take time in line
        // with the table's size.
        if (!start || state[(size_t)start->index] == 2) continue;
        ObjectDef* def = start;
        while (def && state[(size_t)def->index] == 0) {
            state[(size_t)def->index] = 1;
            def = ParentOf(def);
        }
        // Stopping at colour 1 means the walk met its own chain. With 2 and 4 as each other's
        // parents, starting at 2 colours both 1 and returns to 2. Stopping at null or colour 2
        // means the chain ends.
        if (def && state[(size_t)def->index] == 1) {
            char message[160];
            snprintf(message, sizeof message, "Object %s (%d) is its own ancestor: the parents form a cycle",
                     def->name ? def->name : "", def->index);
            return ReportLoadError(message);
        }
        for (def = start; def && state[(size_t)def->index] == 1; def = ParentOf(def)) state[(size_t)def->index] = 2;
    }
    // Links are written only once every chain is known to end, so a cycle leaves parentDef as it
    // was.
    for (ObjectDef* def : g_ObjectTable.objects)
        if (def)
            if (ObjectDef* p = ParentOf(def)) def->parentDef = p;
    return true;
}

namespace {

// An object's slot is its index; its name is its own.
struct ObjectSlots {
    static int32_t Size() { return int32_t(g_ObjectTable.objects.size()); }
    static ObjectDef* At(int32_t index) { return g_ObjectTable.objects[size_t(index)]; }
    // Dereferences the slot, so it may be asked only about an index that holds a definition.
    static const char* NameAt(int32_t index) { return g_ObjectTable.objects[size_t(index)]->name; }
};
using Objects = ResourceTable<ObjectSlots>;

}  // namespace

int32_t Object_Count() { return Objects::Count(); }
bool Object_Exists(int32_t index) { return Objects::Exists(index); }
ObjectDef* Object_Data(int32_t index) { return Objects::Get(index); }
const char* Object_Name(int32_t index) { return Objects::Name(index); }
int32_t Object_Find(const char* name) { return Objects::Find(name); }

// Relies on the flags that ObjectLists_BuildCollisionPairs sets, so the pairs must have been built
// first.
bool Object_AnyCollisionHandler() {
    for (int32_t index = 0, count = Object_Count(); index < count; ++index) {
        const ObjectDef* def = Object_Data(index);
        if (def && (def->flags & OBJECT_COLLISION_HANDLER)) return true;
    }
    return false;
}

int32_t Object_Add() {
    ++g_HandlerChanges;
    // The new index is the table's size, so the slot of a deleted object is not used again and an
    // old index cannot come to mean another object.
    auto index = (int32_t)g_ObjectTable.objects.size();
    auto* def = new ObjectDef(index);
    char name[32];
    snprintf(name, sizeof name, "__newobject%d", index);
    def->SetName(name);
    g_ObjectTable.objects.push_back(def);
    return index;
}

// Takes the object out of the table but keeps its memory until Object_Free. Children keep their
// parent index, which now finds an empty slot, so both kinds of walk end at them.
bool Object_Delete(int32_t index) {
    ++g_HandlerChanges;
    ObjectDef* gone = Object_Data(index);
    if (!gone) return false;
    if (gone->descendantInstances.first) ListsRearranged();
    // Its instances and those of its descendants leave the lists above it,
    // because the links through it are cut below.
    for (ObjectInstanceNode* n = gone->descendantInstances.first; n; n = n->next)
        for (ObjectDef* a = gone->parentDef; a; a = a->parentDef) Remove(a->descendantInstances, n->instance);
    // An instance that already points to another definition is left alone.
    for (ObjectInstanceNode* n = gone->instances.first; n; n = n->next)
        if (n->instance->object == gone) n->instance->object = nullptr;
    for (ObjectDef* def : g_ObjectTable.objects)
        if (def && def->parentDef == gone) def->parentDef = nullptr;
    // The pairs hold pointers to the definitions, so they have to go along with the slot.
    ObjectLists_ForgetObject(index);
    g_ObjectTable.objects[(size_t)index] = nullptr;
    g_ObjectTable.retired.push_back(gone);
    return true;
}

// Empties the lists without touching the instances: their records expire through the stamps.
void Object_ClearInstanceLists() {
    for (ObjectDef* def : g_ObjectTable.objects) {
        if (!def) continue;
        Clear(def->instances);
        Clear(def->descendantInstances);
    }
    ListsEmptied();
}

// The order of the tests matters, as an emptying also raises the rearranged stamp: testing that
// first would turn a known absence into Unknown. Present means the target is the joined object or
// one of its ancestors.
ObjectListPlace Object_ListPlace(const CInstance* instance, const ObjectDef* target) {
    // Never listed, or listed before every list was emptied.
    if (instance->listed_order <= g_ListsEmptiedAt) return ObjectListPlace::Absent;
    if (instance->listed_order <= g_ListsRearrangedAt) return ObjectListPlace::Unknown;
    if (!instance->listed_object) return ObjectListPlace::Absent;
    return WithinLine(instance->listed_object, target) ? ObjectListPlace::Present : ObjectListPlace::Absent;
}

void Object_Free() {
    ++g_HandlerChanges;
    // Each destructor gives back its own nodes and does not follow parentDef, so the definitions
    // can go in any order.
    for (ObjectDef* def : g_ObjectTable.objects) delete def;
    for (ObjectDef* def : g_ObjectTable.retired) delete def;
    g_ObjectTable = ObjectTable{};
    g_ObjectSpriteMarked = false;  // a flag of the image the definitions came from
    g_CollisionPairs.count = 0;  // its pairs named the definitions
    ListsEmptied();
}

// --- InstanceIterator ---

void InstanceIterator::Init(int32_t t, CInstance* self, CInstance* other) {
    *this = InstanceIterator{};
    target = t;
    // Here -1 is self, -2 other and -3 the room's active instances. From FIRST_INSTANCE_ID up the
    // target is one instance's id, and below that an object index.
    if (t == -1 || t == -2) {
        stage = -1;
        single = t == -1 ? self : other;
    } else if (t == -3) {
        stage = -2;
        roomInstance = g_pCurrentRoom ? g_pCurrentRoom->activeInstances.head : nullptr;
    } else if (t >= FIRST_INSTANCE_ID) {
        stage = -1;
        single = Instance_FindById(t);
    } else if ((object = Object_Data(t))) {
        node = object->descendantInstances.first;
        // Without listed instances the walk starts at the pending arrays, since a null from stage
        // 0 would end the caller's loop.
        stage = node ? 0 : 1;
    }
}

// Not a plain getter: in stages 1 and 2 it moves pending on to the next match and may change the
// stage. Next then only steps past that match, so the two are called in turn.
CInstance* InstanceIterator::Current() {
    switch (stage) {
        case -2: return roomInstance;
        case -1: return single;
        case 0: return node ? node->instance : nullptr;
        case 1:
            for (; pending < g_InstanceChangeCount; ++pending)
                if (g_InstanceChangeArray[pending]->object_index == target) return g_InstanceChangeArray[pending];
            stage = 2;
            // The second array is searched from its start.
            pending = 0;
            [[fallthrough]];
        case 2:
            for (; pending < g_InstanceActivateCount; ++pending)
                if (g_InstanceActivateArray[pending]->object_index == target) return g_InstanceActivateArray[pending];
            stage = 3;
            return nullptr;
        default: return nullptr;
    }
}

// Reads the link from the current node or instance, so that one must still be in its list when
// this is called: a node given back has its next overwritten.
void InstanceIterator::Next() {
    switch (stage) {
        case -2: roomInstance = roomInstance ? roomInstance->next : nullptr; break;
        case -1: single = nullptr; break;
        case 0:
            node = node ? node->next : nullptr;
            // Moves on as soon as the list runs out, so the following Current looks at the pending
            // arrays instead of returning null.
            if (!node) stage = 1;
            break;
        case 1:
        case 2: ++pending; break;
        default: break;
    }
}
