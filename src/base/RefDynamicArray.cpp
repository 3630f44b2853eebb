// Counted two-dimensional arrays, the packed index and copy on write.
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"

ArrayIndexErrorRecord ArrayIndexError;

namespace {

struct Cell { int32_t row, column; };
// Division truncates toward zero, so a negative index can give row 0 with a negative column: -1
// unpacks to row 0, column -1. Callers therefore check both parts.
Cell Unpack(int32_t index) { return {index / ARRAY_ROW_STRIDE, index % ARRAY_ROW_STRIDE}; }

void ClearToUndefined(RValue& v) {
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    v.v64 = 0;
}

void RecordIndexError(const RefDynamicArray* a, Cell c) {
    ArrayIndexError.set = true;
    ArrayIndexError.row = c.row;
    ArrayIndexError.column = c.column;
    ArrayIndexError.rowCount = a ? a->rowCount : 0;
    ArrayIndexError.rowLength =
        (a && c.row >= 0 && c.row < a->rowCount) ? a->rows[c.row].length : -1;
}

// Rows are only added. The block may move, which makes earlier row references stale, and callers
// read the added rows without setting them, so this relies on MemRealloc zeroing new memory.
void GrowRows(RefDynamicArray* a, int32_t rows) {
    if (rows <= a->rowCount) return;
    a->rows = (RefArrayRow*)MemRealloc(a->rows, sizeof(RefArrayRow) * (size_t)rows, __FILE__, __LINE__);
    a->rowCount = rows;
}

void GrowRow(RefArrayRow& row, int32_t length) {
    if (length <= row.length) return;
    row.items = (RValue*)MemRealloc(row.items, sizeof(RValue) * (size_t)length, __FILE__, __LINE__);
    row.length = length;
}

// The owner writes in place even while others share the array; another holder may do so only when
// the count is 1. v.arr must not be null.
bool IsOwnerOrOnlyHolder(const RValue& v) {
    return v.arr->owner == &v || v.arr->refcount == 1;
}

// Gives v an array it may write into in place.
void MakeWritable(RValue& v) {
    if (v.Kind() != VALUE_ARRAY || !v.arr) {
        FreeRValue(v);
        v.flags = 0;
        v.kind = VALUE_ARRAY;
        v.arr = RefDynamicArray_New(&v);
    } else if (!IsOwnerOrOnlyHolder(v)) {
        // The copy call already gives up v's count on the old array, so v.arr is overwritten
        // without a release.
        v.arr = RefDynamicArray_Copy(v.arr, &v);
    }
}

}  // namespace

// Hands over the payload without changing counts or releasing what "to" held, so "to" must hold
// nothing. An owner is recorded by address and so has to follow the move, and clearing "from"
// stops two values from claiming one count.
void MoveRValue(RValue& to, RValue& from) {
    to.v64 = from.v64;
    to.flags = from.flags;
    to.kind = from.kind;
    if (to.Kind() == VALUE_ARRAY && to.arr && (!to.arr->owner || to.arr->owner == &from)) to.arr->owner = &to;
    ClearToUndefined(from);
}

RefDynamicArray* RefDynamicArray_New(RValue* owner) {
    auto* a = (RefDynamicArray*)MemAllocTagged(sizeof(RefDynamicArray), __FILE__, __LINE__, true);
    a->refcount = 1;
    a->owner = owner;
    return a;
}

RefDynamicArray* RefDynamicArray_Copy(RefDynamicArray* old, RValue* owner) {
    if (!old) return nullptr;
    RefDynamicArray* a = RefDynamicArray_New(owner);
    GrowRows(a, old->rowCount);
    for (int32_t r = 0; r < old->rowCount; ++r) {
        const RefArrayRow& from = old->rows[r];
        if (from.length <= 0) continue;
        GrowRow(a->rows[r], from.length);
        for (int32_t c = 0; c < from.length; ++c) a->rows[r].items[c] = from.items[c];
    }
    // Gives up the caller's share. Both callers here copy only when the count is not 1, so a count
    // of 3 becomes 2 and the old array lives on.
    --old->refcount;
    return a;
}

// Turns v into an array first, even when the index then proves negative and null is returned.
// Missing cells are created: row 2, column 3 on an empty array yields three rows, the last with
// four cells. The pointer holds only until that row grows again.
RValue* ArrayElementForWrite(RValue& v, int32_t index) {
    MakeWritable(v);
    Cell c = Unpack(index);
    if (c.row < 0) return nullptr;
    GrowRows(v.arr, c.row + 1);
    if (c.column < 0) return nullptr;
    RefArrayRow& row = v.arr->rows[c.row];
    GrowRow(row, c.column + 1);
    return &row.items[c.column];
}

RValue* ArrayElementPtr(RValue& v, int32_t index) {
    if (v.Kind() == VALUE_UNSET) {
        ZZError("ARRAY argument is unset");
        return nullptr;
    }
    if (v.Kind() != VALUE_ARRAY || !v.arr) return nullptr;
    Cell c = Unpack(index);
    if (c.row < 0 || c.row >= v.arr->rowCount || c.column < 0) return nullptr;
    RefArrayRow& row = v.arr->rows[c.row];
    return c.column < row.length ? &row.items[c.column] : nullptr;
}

bool GetArrayValue(RValue& result, RValue& v, int32_t index) {
    if (v.Kind() != VALUE_ARRAY) {
        if (index != ARRAY_INDEX_WHOLE) ZZError("trying to index a variable which is not an array");
        result = v;
        return true;
    }
    // Makes v the owner before result comes to share the array, so later writes through v stay in
    // place.
    if (v.arr && !v.arr->owner) v.arr->owner = &v;
    if (index == ARRAY_INDEX_WHOLE) {
        result = v;
        return true;
    }
    Cell c = Unpack(index);
    RValue* e = ArrayElementPtr(v, index);
    if (e) {
        result = *e;
        return true;
    }
    RecordIndexError(v.arr, c);
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_REAL;
    result.val = 0.0;
    return false;
}

// Writes into the array as it stands, with no copy-on-write check; AssignArrayValue settles that
// before calling.
void ArraySetValue(RValue& arrayValue, const RValue& value, int32_t index) {
    RefDynamicArray* a = arrayValue.arr;
    if (!a) return;
    // Plain data into an existing cell that holds nothing: nothing grows or is released.
    const Cell at = Unpack(index);
    if (at.row >= 0 && at.row < a->rowCount && at.column >= 0 && at.column < a->rows[at.row].length) {
        RValue& e = a->rows[at.row].items[at.column];
        if (RValue::HoldsNothing(e.Kind()) && RValue::IsPlainData(value.Kind())) {
            e = value;
            return;
        }
    }
    // Copy first: value may live in a row that grows (and moves) below.
    RValue copy(value);
    MemTagPush("Array Set Value");
    Cell c = Unpack(index);
    if (c.row >= 0) GrowRows(a, c.row + 1);
    // A negative column is caught only after the rows may have grown, so index -1 on an empty
    // array leaves one row behind. The pushed tag has to be popped on this exit too.
    if (c.row < 0 || c.column < 0) {
        RecordIndexError(a, c);
        MemTagPop();
        return;
    }
    RefArrayRow& row = a->rows[c.row];
    GrowRow(row, c.column + 1);
    RValue& e = row.items[c.column];
    FreeRValue(e);
    ClearToUndefined(e);
    MoveRValue(e, copy);
    MemTagPop();
}

void AssignArrayValue(RValue& slot, const RValue& value, int32_t index) {
    if (slot.Kind() != VALUE_ARRAY) {
        if (index == ARRAY_INDEX_WHOLE) {
            // Copied before the release because value may be slot itself or live inside what slot
            // holds.
            RValue copy(value);
            FreeRValue(slot);
            ClearToUndefined(slot);
            MoveRValue(slot, copy);
            return;
        }
        FreeRValue(slot);
        slot.flags = 0;
        slot.kind = VALUE_ARRAY;
        slot.arr = nullptr;
    } else if (index == ARRAY_INDEX_WHOLE) {
        // With the source named as owner before sharing, slot copies at its first write while the
        // source keeps writing in place.
        if (value.Kind() == VALUE_ARRAY && value.arr && !value.arr->owner)
            value.arr->owner = const_cast<RValue*>(&value);
        slot = value;
        return;
    }
    if (!slot.arr) {
        slot.arr = RefDynamicArray_New(&slot);
    } else if (!IsOwnerOrOnlyHolder(slot)) {
        slot.arr = RefDynamicArray_Copy(slot.arr, &slot);
    }
    // The slot is the one writer now; recording the source's address instead
    // could later match an unrelated value living at that address.
    if (!slot.arr->owner) slot.arr->owner = &slot;
    ArraySetValue(slot, value, index);
}
