#include "code/ObjectBase.h"

#include <cstring>
#include <vector>

#include "base/Checked.h"
#include "base/FixedBlocks.h"
#include "base/MemoryManager.h"
#include "code/Code_Variable.h"
#include "code/Variable_List.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"

uint32_t g_MarkPass = 0;
ObjectRegistry g_ObjectRegistry = {nullptr, 0, 0, 0};

namespace {

// ---- Value cell pool ----

// A block of 0x100014 bytes: the link to the next block, then 65,535 cells
// aligned to 16 bytes.
constexpr size_t CELL_BLOCK_BYTES = 0x100014;
constexpr int32_t CELLS_PER_BLOCK = 65535;

struct CellBlock {
    CellBlock* next;
    RValue* first;  // first cell, 16-byte aligned inside the block
};

// A free cell's first 8 bytes hold the next free cell.
struct FreeCell {
    FreeCell* next;
};

struct CellPool {
    CellBlock* blocks = nullptr;
    FreeCell* freeList = nullptr;
    int64_t inUse = 0;
    int64_t free = 0;
    int32_t blockCount = 0;
};
CellPool g_CellPool;

void AddCellBlock() {
    auto* raw = static_cast<uint8_t*>(MEM_ALLOC(CELL_BLOCK_BYTES));
    auto* block = reinterpret_cast<CellBlock*>(raw);
    uintptr_t cells = (reinterpret_cast<uintptr_t>(raw) + sizeof(CellBlock) + 15) & ~uintptr_t(15);
    block->first = reinterpret_cast<RValue*>(cells);
    block->next = g_CellPool.blocks;
    g_CellPool.blocks = block;
    ++g_CellPool.blockCount;
    // Chain the cells so the lowest address is handed out first.
    for (int32_t i = CELLS_PER_BLOCK - 1; i >= 0; --i) {
        auto* cell = reinterpret_cast<FreeCell*>(&block->first[i]);
        cell->next = g_CellPool.freeList;
        g_CellPool.freeList = cell;
    }
    g_CellPool.free += CELLS_PER_BLOCK;
}

bool CellInPool(const RValue* cell) {
    for (CellBlock* b = g_CellPool.blocks; b; b = b->next) {
        if (cell >= b->first && cell < b->first + CELLS_PER_BLOCK) return true;
    }
    return false;
}

void ClearCell(RValue* cell, uint32_t kind) {
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = kind;
}

// ---- Property maps ----

PropertyMap* NewPropertyMap(int32_t capacity) {
    auto* map = static_cast<PropertyMap*>(MEM_ALLOC_CLEAR(sizeof(PropertyMap)));
    map->Init(capacity);
    return map;
}

template <typename Visit>
void ForEachPropertyCell(PropertyMap* map, Visit visit) {
    if (!map) return;
    for (int32_t i = 0; i < map->m_size; ++i) {
        if (PropertyMap::InUse(map->m_slots[i])) visit(map->m_slots[i].value);
    }
}

void FreePropertyMap(PropertyMap*& map) {
    if (!map) return;
    ForEachPropertyCell(map, [](RValue* cell) {
        FreeRValue(*cell);
        ValueCell_Free(cell);
    });
    map->Free();
    MEM_FREE(map);
    map = nullptr;
}

// ---- Slot arrays ----

// Every value becomes an empty one of the kind; kind 5 leaves number 0.
void InitSlots(RValue* slots, int32_t count, uint32_t kind) {
    if (kind == VALUE_UNDEFINED) return;
    for (int32_t i = 0; i < count; ++i) ClearCell(&slots[i], kind);
}

RValue* NewSlots(int32_t count, uint32_t kind) {
    if (count <= 0) return nullptr;
    auto* slots = static_cast<RValue*>(MEM_ALLOC_CLEAR(sizeof(RValue) * (size_t)count));
    InitSlots(slots, count, kind);
    return slots;
}

void FreeSlots(ZZObjectBase* o) {
    for (int32_t i = 0; i < o->slot_count && o->slots; ++i) FreeRValue(o->slots[i]);
    MEM_FREE(o->slots);
    o->slots = nullptr;
    o->slot_count = 0;
    o->slot_capacity = 0;
}

// ---- Object blocks ----

// Every plain object has ZZObjectBase's size, which the size classes would
// round up to 128 bytes. Never destroyed: objects may be deleted at exit.
FixedBlocks& ObjectBlocks() {
    static FixedBlocks* const blocks = new FixedBlocks(sizeof(ZZObjectBase), FIXED_BLOCK_SLOTS);
    return *blocks;
}

// ---- Reuse pool ----

ZZObjectBase* g_ObjectPool = nullptr;

// ---- Marking ----

// Objects reached but not yet scanned. An explicit work list keeps a long
// chain of objects from exhausting the call stack.
std::vector<ZZObjectBase*> g_MarkWork;
bool g_Marking = false;

// Queues the object a value holds unless this pass has marked it: most
// values lead to objects already marked (shared prototypes and methods).
void QueueHeld(const RValue& v) {
    const uint32_t kind = v.Kind();
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v.obj && v.obj->mark_pass != g_MarkPass)
        g_MarkWork.push_back(v.obj);
}

// Marks one object once per pass and queues what it refers to.
void Visit(ZZObjectBase* o, uint8_t* marks, int32_t markCount) {
    if (o->mark_pass == g_MarkPass) return;
    o->mark_pass = g_MarkPass;
    if (o->registry_index >= 0 && o->registry_index < markCount) marks[o->registry_index] = 1;
    if (o->prototype && o->prototype->mark_pass != g_MarkPass) g_MarkWork.push_back(o->prototype);
    ForEachPropertyCell(o->property_map, [](RValue* cell) { QueueHeld(*cell); });
    if (o->variable_list) {
        o->variable_list->ForEachInAnyOrder([](const CVariableList::Node* node) {
            QueueHeld(node->key);
            QueueHeld(node->value);
        });
    }
    for (int32_t i = 0; i < o->slot_count && o->slots; ++i) QueueHeld(o->slots[i]);
}

}  // namespace

// ---- Value cells ----

RValue* ValueCell_Alloc() {
    if (!g_CellPool.freeList) AddCellBlock();
    FreeCell* cell = g_CellPool.freeList;
    g_CellPool.freeList = cell->next;
    --g_CellPool.free;
    ++g_CellPool.inUse;
    return reinterpret_cast<RValue*>(cell);
}

void ValueCell_Free(RValue* cell) {
    if (!cell) return;
    if (!CellInPool(cell)) {
        MEM_FREE(cell);
        return;
    }
    auto* freeCell = reinterpret_cast<FreeCell*>(cell);
    freeCell->next = g_CellPool.freeList;
    g_CellPool.freeList = freeCell;
    ++g_CellPool.free;
    --g_CellPool.inUse;
}

ValueCellPoolStats ValueCell_Stats() { return {g_CellPool.inUse, g_CellPool.free, g_CellPool.blockCount}; }

// ---- Object base ----

void* ZZObjectBase::operator new(size_t size) {
    return size == sizeof(ZZObjectBase) ? ObjectBlocks().Take() : MEM_ALLOC(size);
}

void ZZObjectBase::operator delete(void* block) { ObjectBlocks().Give(block); }

ZZObjectBase::ZZObjectBase(int32_t slotCount, uint32_t defaultKind)
    : default_kind(defaultKind), slot_count(slotCount), slot_capacity(slotCount) {
    if (VariableListMode()) variable_list = new CVariableList();
}

ZZObjectBase::~ZZObjectBase() {
    // An object deleted while still registered must not leave a dangling
    // registry entry for the collector to sweep.
    ObjectRegistry_Remove(this);
    ReleaseVariables();
    delete variable_list;
    variable_list = nullptr;
}

void ZZObjectBase::ReleaseVariables() {
    FreeSlots(this);
    FreePropertyMap(property_map);
}

void ZZObjectBase::ReleasePropertyMap() { FreePropertyMap(property_map); }

RValue* ZZObjectBase::GetVarSlot(int slot) { return GetVarRef(slot); }

RValue* ZZObjectBase::FindOrCreateSlot(int slot) {
    // Key -1 hashes to the empty mark and no script slot is negative.
    if (slot < 0) return nullptr;
    if (!property_map) property_map = NewPropertyMap(PROPERTY_MAP_INITIAL_SIZE);
    int32_t at = property_map->Find(slot);
    if (at >= 0) return property_map->m_slots[at].value;
    RValue* cell = ValueCell_Alloc();
    ClearCell(cell, default_kind);
    property_map->Insert(slot, cell);
    return cell;
}

void ZZObjectBase::ReservePropertyMap(int32_t capacity) {
    if (!property_map) property_map = NewPropertyMap(capacity);
}

RValue* ZZObjectBase::FindOrAddProperty(const char* name) {
    const int32_t slot =
        this == g_pGlobalObject ? Code_Variable_FindGlobal(name) : Code_Variable_FindInstance(name);
    if (slot >= 0 && slot < slot_count) return GetVarRef(slot);
    if (!variable_list) return GetVarRef(Code_Variable_FindOrAddSlot(this, name));
    CVariableList::Node* node = variable_list->FindByName(name);
    if (!node) {
        node = CVariableList::NewNodeByName(name);
        variable_list->Add(node);
        KORVANE_CHECKED_WALK(variable_list->count, variable_list->CheckInvariants());
    }
    return &node->value;
}

namespace {

// The named cell of an extensible object, its old value released and its
// attributes set; null when the object takes no new values.
RValue* PropertyCellFor(ZZObjectBase* o, const char* name, uint32_t propertyFlags) {
    if (!o->IsExtensible()) return nullptr;
    RValue* cell = o->FindOrAddProperty(name);
    if (!cell) return nullptr;
    FreeRValue(*cell);
    cell->flags = propertyFlags;
    return cell;
}

void StoreProperty(ZZObjectBase* o, const char* name, const RValue& value, uint32_t propertyFlags) {
    if (RValue* cell = PropertyCellFor(o, name, propertyFlags)) {
        *cell = value;
        cell->flags = propertyFlags;
    }
}

}  // namespace

void ZZObjectBase::AddPropertyObject(const char* name, ZZObjectBase* value, uint32_t propertyFlags) {
    StoreProperty(this, name, RValue::Object(value), propertyFlags);
}

void ZZObjectBase::AddPropertyBool(const char* name, bool value, uint32_t propertyFlags) {
    StoreProperty(this, name, RValue::Bool(value), propertyFlags);
}

void ZZObjectBase::AddPropertyInt(const char* name, int64_t value, uint32_t propertyFlags) {
    StoreProperty(this, name, RValue::Real((double)value), propertyFlags);
}

void ZZObjectBase::AddPropertyReal(const char* name, double value, uint32_t propertyFlags) {
    StoreProperty(this, name, RValue::Real(value), propertyFlags);
}

void ZZObjectBase::AddPropertyString(const char* name, const char* value, uint32_t propertyFlags) {
    if (RValue* cell = PropertyCellFor(this, name, propertyFlags)) {
        ZZInitString(*cell, value);
        cell->flags = propertyFlags;
    }
}

void ZZObjectBase::AddPropertyPtr(const char* name, void* value, uint32_t propertyFlags) {
    StoreProperty(this, name, RValue::Ptr(value), propertyFlags);
}

void ZZObjectBase::AddPropertyValue(const char* name, const RValue& value, uint32_t propertyFlags) {
    StoreProperty(this, name, value, propertyFlags);
}

void ZZObjectBase::Mark(uint8_t* marks, int32_t markCount) {
    g_MarkWork.push_back(this);
    if (g_Marking) return;  // the running pass scans it
    g_Marking = true;
    while (!g_MarkWork.empty()) {
        ZZObjectBase* o = g_MarkWork.back();
        g_MarkWork.pop_back();
        Visit(o, marks, markCount);
    }
    g_Marking = false;
}


// ---- Registry ----

namespace {

void EnsureRegistry() {
    if (g_ObjectRegistry.entries) return;
    g_ObjectRegistry.capacity = OBJECT_REGISTRY_INITIAL_CAPACITY;
    g_ObjectRegistry.entries = static_cast<ZZObjectBase**>(
        MEM_ALLOC_CLEAR(sizeof(ZZObjectBase*) * (size_t)g_ObjectRegistry.capacity));
}

void GrowRegistry() {
    ObjectRegistry& r = g_ObjectRegistry;
    int32_t grown = r.capacity * 3 / 2;
    // MemRealloc zeroes the new part.
    auto* entries = static_cast<ZZObjectBase**>(MEM_REALLOC(r.entries, sizeof(ZZObjectBase*) * (size_t)grown));
    if (!entries) return;
    r.entries = entries;
    r.capacity = grown;
}

}  // namespace

int32_t ObjectRegistry_Add(ZZObjectBase* object) {
    EnsureRegistry();
    ObjectRegistry& r = g_ObjectRegistry;
    if (r.count >= r.capacity) GrowRegistry();
    int32_t index = r.cursor >= r.capacity ? 0 : r.cursor;
    for (int32_t looked = 0; looked < r.capacity; ++looked) {
        if (!r.entries[index]) {
            r.entries[index] = object;
            ++r.count;
            r.cursor = index;
            return index;
        }
        index = index + 1 == r.capacity ? 0 : index + 1;
    }
    // Only registered objects are counted: one left outside is never removed.
    return -1;
}

void ObjectRegistry_Remove(ZZObjectBase* object) {
    ObjectRegistry& r = g_ObjectRegistry;
    int32_t index = object->registry_index;
    if (index < 0 || index >= r.capacity || r.entries[index] != object) return;
    r.entries[index] = nullptr;
    --r.count;
    r.cursor = index;
    object->registry_index = -1;
}

// ---- Allocation and the reuse pool ----

ZZObjectBase* AllocObjectBase(int32_t slotCount, uint32_t defaultKind, bool withSlots) {
    ZZObjectBase* o = g_ObjectPool;
    if (o) {
        g_ObjectPool = o->pool_next;
        o->pool_next = nullptr;
        if (slotCount > o->slot_capacity) {
            o->slot_capacity = slotCount;
            if (withSlots && o->slots) {
                o->slots = static_cast<RValue*>(MEM_REALLOC(o->slots, sizeof(RValue) * (size_t)slotCount));
            }
        }
        o->slot_count = slotCount;
        o->default_kind = defaultKind;
        o->object_kind = OBJECT_KIND_PLAIN;
        // A reused object starts plain: no class, hook or frozen state of
        // the object it was.
        o->flags = OBJECT_FLAG_EXTENSIBLE;
        o->class_name = nullptr;
        o->own_property_hook = nullptr;
        if (o->slots) InitSlots(o->slots, slotCount, defaultKind);
    } else {
        o = new ZZObjectBase(slotCount, defaultKind);
    }
    // A pooled object made while the run was not in variable-list mode.
    if (VariableListMode() && !o->variable_list) o->variable_list = new CVariableList();
    if (withSlots && !o->slots) {
        o->slots = NewSlots(slotCount, defaultKind);
        o->slot_capacity = slotCount;
    }
    o->registry_index = ObjectRegistry_Add(o);
    return o;
}

void FreeObjectBase(ZZObjectBase* object) {
    if (!object) return;
    ObjectRegistry_Remove(object);
    object->ReleaseVariables();
    if (object->variable_list && object->variable_list->count > 0) object->variable_list->Clear();
    object->prototype = nullptr;
    object->next_scope = nullptr;
    object->pool_next = g_ObjectPool;
    g_ObjectPool = object;
}

void FreeObjectBasePool() {
    while (g_ObjectPool) {
        ZZObjectBase* o = g_ObjectPool;
        g_ObjectPool = o->pool_next;
        delete o;
    }
}
