#include "code/scriptobject/JS_Array.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RValue_Getters.h"
#include "code/ObjectBase.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Compare.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_SortCells.h"

namespace {

// Cells made undefined (an element now present) are ordinary elements:
// writable and configurable, as every element writer makes them.
void ClearCells(RValue* cells, uint32_t from, uint32_t to, uint32_t kind) {
    for (uint32_t i = from; i < to; ++i) {
        cells[i].v64 = 0;
        cells[i].flags = kind == VALUE_UNSET ? 0 : JS_ATTR_HIDDEN;
        cells[i].kind = kind;
    }
}

ZZObjectBase* ArrayStore(CInstance* self) {
    ZZObjectBase* object = reinterpret_cast<ZZObjectBase*>(self);
    return JS_HasClass(object, JS_CLASS_ARRAY) ? JS_ElementStore(object) : nullptr;
}

uint32_t ElementCount(const ZZObjectBase* store) { return store ? (uint32_t)store->slot_count : 0; }

int32_t ArgumentInt32(int argc, RValue* args, int index, int32_t absent) {
    return index < argc ? ZZGetInt32(args, index) : absent;
}

// Whether unshift may move every element up and grow the array: it takes
// new elements, and no element or "length" is sealed or frozen.
bool Movable(ZZObjectBase* array, const ZZObjectBase* store) {
    if (!array->IsExtensible() || !JS_Array_ElementsWritable(store)) return false;
    const RValue* length = JS_ReadOwnValue(array, "length");
    if (length && !(length->flags & RVFLAG_WRITABLE)) return false;
    for (int32_t i = 0; i < store->slot_count; ++i) {
        const RValue& cell = store->slots[i];
        if (cell.kind != VALUE_UNSET && !(cell.flags & RVFLAG_CONFIGURABLE)) return false;
    }
    return true;
}

// Whether element index equals searched. An accessor's getter gives its
// value; a getter may change the array, so the cell is looked up afresh.
bool StrictlyEqualAt(ZZObjectBase* array, ZZObjectBase* store, uint32_t index, const RValue& searched) {
    if (index >= ElementCount(store)) return false;
    const RValue& cell = store->slots[index];
    if (!JS_IsAccessorPair(cell)) return JS_StrictEqualityComparison(cell, searched);
    RValue value;
    JS_Array_ReadElement(array, value, cell);
    return !JS_ExceptionPending() && JS_StrictEqualityComparison(value, searched);
}

}  // namespace

void JS_Array_ReadElement(ZZObjectBase* array, RValue& result, const RValue& cell) {
    if (cell.kind == VALUE_UNSET) return FreeAndClearRValue(result);
    if (!JS_IsAccessorPair(cell)) {
        result = cell;
        return;
    }
    // The getter may change the array, and the cell with it.
    RValue pair = cell;
    JS_CallGetter(array, result, pair);
}

ZZObjectBase* JS_ElementStore(ZZObjectBase* object) {
    if (!JS_HasClass(object, JS_CLASS_ARRAY) && !JS_HasClass(object, JS_CLASS_ARGUMENTS)) return nullptr;
    const RValue* cell = JS_PeekSlot(object, 1);
    return cell && cell->Kind() == VALUE_OBJECT ? cell->obj : nullptr;
}

ZZObjectBase* JS_NewElementStore(uint32_t n, uint32_t cellKind) {
    if (n > JS_MAX_ELEMENTS) {
        JS_ThrowRangeError("Invalid array length");
        n = 0;
    }
    ZZObjectBase* store = AllocObjectBase((int32_t)n, cellKind, true);
    ClearCells(store->slots, 0, n, cellKind);
    return store;
}

bool JS_ResizeElementStore(ZZObjectBase* store, uint32_t n, uint32_t cellKind) {
    if (n > JS_MAX_ELEMENTS) {
        JS_ThrowRangeError("Invalid array length");
        return false;
    }
    const uint32_t c = ElementCount(store);
    if (n == c) return true;
    for (uint32_t i = n; i < c; ++i) FreeRValue(store->slots[i]);
    if (n == 0) {
        MEM_FREE(store->slots);
        store->slots = nullptr;
    } else {
        store->slots = static_cast<RValue*>(MEM_REALLOC(store->slots, sizeof(RValue) * (size_t)n));
        ClearCells(store->slots, c, n, cellKind);
    }
    store->slot_count = store->slot_capacity = (int32_t)n;
    return true;
}

bool JS_Array_GetElement(const RValue& objectValue, const RValue& key, RValue& result) {
    if (objectValue.Kind() != VALUE_OBJECT || !objectValue.obj) return false;
    ZZObjectBase* object = objectValue.obj;
    if (JS_HasClass(object, JS_CLASS_ARRAY)) {
        RValue keyCopy = key;
        const int32_t index = key.Kind() == VALUE_REAL ? TruncToInt32(key.val) : ZZGetInt32(&keyCopy, 0);
        ZZObjectBase* store = JS_ElementStore(object);
        if ((uint32_t)index >= ElementCount(store)) FreeAndClearRValue(result);
        else JS_Array_ReadElement(object, result, store->slots[index]);
        return true;
    }
    if (!object->variable_list) return false;
    CVariableList::Node* node = object->variable_list->FindByValue(key);
    if (!node) return false;
    result = node->value;
    return true;
}

void JS_Array_GetOwnProperty(ZZObjectBase* object, RValue& result, const char* name) {
    if (!JS_IsIndexName(name)) return JS_DefaultGetOwnProperty(object, result, name);
    // A hole, or an index at or beyond the length, is no own property: the
    // lookup goes on up the chain and the methods see the element missing.
    ZZObjectBase* store = JS_ElementStore(object);
    const uint32_t index = JS_IndexOfName(name);
    FreeRValue(result);
    result = RValue::Unset();
    if (index >= ElementCount(store)) return;
    const RValue& cell = store->slots[index];
    // An accessor on an index reads as any other: its getter gives the value.
    if (!JS_IsAccessorPair(cell) || JS_ReadingStoredValues()) {
        result = cell;
        return;
    }
    RValue pair = cell;  // the getter may change the array
    JS_CallGetter(object, result, pair);
}

void JS_Array_GetLength(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    FreeRValue(result);
    result = RValue::Real((double)ElementCount(ArrayStore(self)));
}

void JS_Array_SetLength(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !self) return;
    // Freezing clears the writable bit of "length": a frozen array keeps
    // its length, so pushing onto it adds nothing.
    const RValue* length = JS_ReadOwnValue(reinterpret_cast<ZZObjectBase*>(self), "length");
    if (length && !(length->flags & RVFLAG_WRITABLE)) return;
    uint32_t n = ZZGetUint32(args, 0);
    ZZObjectBase* store = ArrayStore(self);
    if (!store) return;
    // Shortening stops above the last element that may not be deleted (a
    // sealed or frozen one), which keeps its place and the length with it.
    for (uint32_t i = ElementCount(store); i > n; --i) {
        const RValue& cell = store->slots[i - 1];
        if (cell.kind != VALUE_UNSET && !(cell.flags & RVFLAG_CONFIGURABLE)) {
            n = i;
            break;
        }
    }
    JS_ResizeElementStore(store, n, VALUE_UNDEFINED);
}

void JS_Array_IsArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FreeRValue(result);
    result = RValue::Bool(argc >= 1 && args[0].Kind() == VALUE_OBJECT && JS_HasClass(args[0].obj, JS_CLASS_ARRAY));
}

void JS_Array_IndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    FreeRValue(result);
    result = RValue::Real(-1);
    ZZObjectBase* store = ArrayStore(self);
    const uint32_t length = ElementCount(store);
    const RValue searched = argc >= 1 ? args[0] : RValue();
    // A negative start finds nothing (it does not count back from the end).
    const int64_t start = ArgumentInt32(argc, args, 1, 0);
    if (length == 0 || start < 0 || start >= (int64_t)length) return;
    for (uint32_t i = (uint32_t)start; i < length && !JS_ExceptionPending(); ++i) {
        if (StrictlyEqualAt(reinterpret_cast<ZZObjectBase*>(self), store, i, searched)) {
            result.val = (double)i;
            return;
        }
    }
}

void JS_Array_LastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    FreeRValue(result);
    result = RValue::Real(-1);
    ZZObjectBase* store = ArrayStore(self);
    const uint32_t length = ElementCount(store);
    if (length == 0) return;
    const RValue searched = argc >= 1 ? args[0] : RValue();
    int64_t start = argc >= 2 ? ArgumentInt32(argc, args, 1, 0) : (int64_t)length - 1;
    // A negative start finds nothing.
    if (start < 0) return;
    if (start >= (int64_t)length) start = length - 1;
    for (int64_t i = start; i >= 0 && !JS_ExceptionPending(); --i) {
        if (StrictlyEqualAt(reinterpret_cast<ZZObjectBase*>(self), store, (uint32_t)i, searched)) {
            result.val = (double)i;
            return;
        }
    }
}

void JS_Array_Unshift(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* store = ArrayStore(self);
    const uint32_t c = ElementCount(store);
    const uint32_t k = argc > 0 ? (uint32_t)argc : 0;
    // Every element moves up and the array grows: one that may not change
    // refuses the whole call, and the array keeps what it held.
    if (store && k > 0 && !Movable(reinterpret_cast<ZZObjectBase*>(self), store))
        return JS_ThrowTypeError("Cannot add elements in front of a sealed or frozen array");
    FreeRValue(result);
    result = RValue::Real((double)c + (double)k);
    if (!store || k == 0) return;
    if (!JS_ResizeElementStore(store, c + k, VALUE_UNSET)) return;
    // A plain move: the moved values keep their references.
    memmove(static_cast<void*>(&store->slots[k]), static_cast<void*>(&store->slots[0]), sizeof(RValue) * c);
    ClearCells(store->slots, 0, k, VALUE_UNDEFINED);
    // The new elements are ordinary ones: writable and configurable, as
    // every other element writer makes them.
    for (uint32_t i = 0; i < k; ++i) {
        store->slots[i] = args[i];
        store->slots[i].flags = JS_ATTR_HIDDEN;
    }
}

bool JS_Array_ElementsWritable(const ZZObjectBase* store) {
    for (int32_t i = 0; i < store->slot_count; ++i) {
        const RValue& cell = store->slots[i];
        if (cell.kind != VALUE_UNSET && !JS_IsAccessorPair(cell) && !(cell.flags & RVFLAG_WRITABLE)) return false;
    }
    return true;
}

namespace {

// Brings the object's variables toward the cache ahead of a read, in four
// steps (4 the earliest), one level a step, each read from what the step
// before brought: the object, then its variable list and property map,
// then the map's slots, then their value cells. Inlined: gcc drops calls
// of a function that only reads and prefetches.
[[gnu::always_inline]] inline void PrefetchVariables(const ZZObjectBase* object, int32_t step) {
    const char* bytes = reinterpret_cast<const char*>(object);
    const PropertyMap* map = step < 4 ? object->property_map : nullptr;
    switch (step) {
        case 4:
            __builtin_prefetch(bytes);
            __builtin_prefetch(bytes + sizeof(ZZObjectBase) - 1);
            break;
        case 3:
            __builtin_prefetch(object->variable_list);
            __builtin_prefetch(map);
            break;
        case 2:
            if (map && map->m_slots) {
                __builtin_prefetch(map->m_slots);
                __builtin_prefetch(map->m_slots + map->m_size - 1);
            }
            break;
        case 1:
            // The few slots of a small object, which most are.
            for (int32_t i = 0; map && map->m_slots && i < map->m_size && i < 8; ++i)
                if (PropertyMap::InUse(map->m_slots[i])) __builtin_prefetch(map->m_slots[i].value);
            break;
        default: break;
    }
}

// Brings what a comparison most likely reads of the value toward the cache
// ahead of it (see JS_SortCells): an object's variables, a string's text.
[[gnu::always_inline]] inline void TouchCompared(const RValue& value, int32_t step) {
    if (value.Kind() == VALUE_OBJECT && value.obj) return PrefetchVariables(value.obj, step);
    if (value.Kind() != VALUE_STRING || !value.str) return;
    if (step == 2) __builtin_prefetch(value.str);
    else if (step == 1) __builtin_prefetch(value.str->text);
}

}  // namespace

int32_t JS_ArrayQuickSort(RValue* cells, int32_t low, int32_t high, void* context, JS_SortCompare compare) {
    // Whole values change places; no reference count moves.
    if (low >= high) return 0;
    return JS_SortCells(
        cells + low, (int64_t)high - low + 1, [&](RValue& a, RValue& b) { return compare(context, &a, &b); },
        [](const RValue& value, int32_t step) { TouchCompared(value, step); }, JS_SORT_EXCEPTION,
        JS_SORT_CONVERSION_FAILED);
}

int32_t JS_SortStatusFromConversion(int32_t status) {
    if (status == 1) return JS_SORT_CONVERSION_FAILED;
    return status == 2 ? JS_SORT_EXCEPTION : 0;
}
