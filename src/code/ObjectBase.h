// The base of every script-visible object (instances, the global object and
// script objects): variable storage, the object registry, the reuse pool and
// the collector's mark.
#pragma once
#include <cstdint>

#include "base/InstanceBase.h"
#include "base/OpenHashMap.h"
#include "base/RValue.h"
#include "code/scriptobject/JS_StringObject.h"

class CVariableList;
class ZZObjectBase;

// Variable slot number -> value cell from the shared cell pool.
using PropertyMap = OpenHashMap<int32_t, RValue*, OpenHashIntKey>;
constexpr int32_t PROPERTY_MAP_INITIAL_SIZE = 8;

// [[GetOwnProperty]] of a script object: fills result with the own property
// `name` of object, leaving its kind unset when there is none. Null means the
// first hook up the prototype chain answers.
using OwnPropertyHook = void (*)(ZZObjectBase* object, RValue& result, const char* name);

enum ObjectKind : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,  // slot 0 getter, slot 1 setter
};

// flags bit 0: new properties may be added.
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 1;
// flags bit 1: the object's index properties (a String object's "0" up to
// its length - 1) are not in its variable list yet. Reads through the
// object's hook need no node; whatever walks the list, or looks an index
// name up in it directly, first has them listed (ListIndexProperties), in
// the places they would have had from the start. Boxing a long text so
// stays cheap.
constexpr uint32_t OBJECT_FLAG_UNLISTED_INDICES = 2;

class ZZObjectBase : public CInstanceBase {
public:
    // Not entered in the registry (AllocObjectBase does that).
    ZZObjectBase(int32_t slotCount, uint32_t defaultKind);
    // No slots; new variables start undefined.
    ZZObjectBase() : ZZObjectBase(0, VALUE_UNDEFINED) {}
    ~ZZObjectBase() override;
    ZZObjectBase(const ZZObjectBase&) = delete;
    ZZObjectBase& operator=(const ZZObjectBase&) = delete;

    // Objects come from blocks of their exact size. A subclass of another
    // size lives in the runtime allocator, so a list or map that frees an
    // instance's block without its destructor returns it where it came from.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The value cell of a slot, or null for a negative slot. A slot beyond
    // the slot array lives in the property map like an instance's.
    RValue* GetVarSlot(int slot) override;
    // ToNumber of the object value (JS_Convert.cpp): its valueOf or toString
    // runs; 0 when neither gives a primitive.
    double ToNumber() override;
    RValue* GetVarRef(int slot) {
        if (slots && slot >= 0 && slot < slot_count) return &slots[slot];
        // Most variables sit in their home slot of the map: found without a call.
        if (property_map && property_map->m_slots && slot >= 0) {
            const uint32_t hash = PropertyMap::HashOf(slot);
            const PropertyMap::Slot& home = property_map->m_slots[hash & (uint32_t)property_map->m_mask];
            if (hash != 0 && home.hash == hash) return home.value;
        }
        return FindOrCreateSlot(slot);
    }
    // The property-map cell of the slot, made (of default_kind) when absent.
    RValue* FindOrCreateSlot(int slot);
    // Makes the property map with room for capacity slots (a power of two)
    // when there is none yet, for an object that knows it needs only a few;
    // the first slot made otherwise makes one of PROPERTY_MAP_INITIAL_SIZE.
    void ReservePropertyMap(int32_t capacity);
    bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // The cell of a named variable: its slot when the name has one below
    // slot_count (global names for the global object, instance names for
    // any other), else its node of the variable list, added when missing.
    // An object without a list gives the name a slot instead.
    RValue* FindOrAddProperty(const char* name);
    // Store a value under a name with the given property attributes, the
    // old value released; nothing happens on an object that is not
    // extensible. Ints and reals are stored as reals, strings copied.
    void AddPropertyObject(const char* name, ZZObjectBase* value, uint32_t propertyFlags);
    void AddPropertyBool(const char* name, bool value, uint32_t propertyFlags);
    void AddPropertyInt(const char* name, int64_t value, uint32_t propertyFlags);
    void AddPropertyReal(const char* name, double value, uint32_t propertyFlags);
    void AddPropertyString(const char* name, const char* value, uint32_t propertyFlags);
    void AddPropertyPtr(const char* name, void* value, uint32_t propertyFlags);
    void AddPropertyValue(const char* name, const RValue& value, uint32_t propertyFlags);

    // Collector marking for pass g_MarkPass; marks[registry_index] := 1.
    void Mark(uint8_t* marks, int32_t markCount);

    // Releases every slot and property value, frees the slot array and the
    // property map (FreeObjectBase and the destructor share it).
    void ReleaseVariables();
    // Releases the property map's values and the map alone: the slot count,
    // which says where the object's variables live, stays.
    void ReleasePropertyMap();

    // The 32-bit fields stand in pairs (default_kind beside the base's
    // visit mark) so that no pointer leaves padding before it: 104 bytes
    // instead of 120.
    uint32_t default_kind = VALUE_UNDEFINED;
    RValue* slots = nullptr;
    ZZObjectBase* pool_next = nullptr;
    ZZObjectBase* prototype = nullptr;
    // Next object of a scope chain (the global object's chain, a function's
    // "[[Scope]]"); null when none.
    ZZObjectBase* next_scope = nullptr;
    int32_t slot_count = 0;
    uint32_t flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t slot_capacity = 0;
    uint32_t mark_pass = 0;
    CVariableList* variable_list = nullptr;
    const char* class_name = nullptr;
    int32_t registry_index = -1;
    int32_t object_kind = OBJECT_KIND_PLAIN;
    OwnPropertyHook own_property_hook = nullptr;
    PropertyMap* property_map = nullptr;
};

// Lists the index properties of an object flagged OBJECT_FLAG_UNLISTED_INDICES
// and clears the flag (a String object answers its indices from its text
// until its list is walked).
inline void ListIndexProperties(ZZObjectBase* object) {
    if (object && (object->flags & OBJECT_FLAG_UNLISTED_INDICES)) JS_String_ListIndices(object);
}
// The same before the list is searched for a name that may be an index.
inline void ListIndexPropertiesFor(ZZObjectBase* object, const char* name) {
    if (name && name[0] >= '0' && name[0] <= '9') ListIndexProperties(object);
}

// Pass number of the current collection; an object whose mark_pass equals it
// is already marked.
extern uint32_t g_MarkPass;

// A new or pooled object in the registry; withSlots gives it a slot array.
ZZObjectBase* AllocObjectBase(int32_t slotCount, uint32_t defaultKind, bool withSlots);
// Releases the object's contents, takes it out of the registry, pools it.
void FreeObjectBase(ZZObjectBase* object);
// Shut-down: deletes every pooled object.
void FreeObjectBasePool();

// ---- Object registry: every live object, reused from the search cursor ----

constexpr int32_t OBJECT_REGISTRY_INITIAL_CAPACITY = 128;

struct ObjectRegistry {
    ZZObjectBase** entries;
    int32_t capacity;
    int32_t count;
    int32_t cursor;  // where the next search for a free slot starts
};
extern ObjectRegistry g_ObjectRegistry;

// The object's index, or -1 when no slot is free after growth.
int32_t ObjectRegistry_Add(ZZObjectBase* object);
// Clears the object's slot and its registry_index (no-op when outside).
void ObjectRegistry_Remove(ZZObjectBase* object);

// ---- Value cells of property maps ----

struct ValueCellPoolStats {
    int64_t inUse;
    int64_t free;
    int32_t blocks;
};
RValue* ValueCell_Alloc();
// The cell's value must already be released.
void ValueCell_Free(RValue* cell);
ValueCellPoolStats ValueCell_Stats();
