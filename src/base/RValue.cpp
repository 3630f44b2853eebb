// Value copy and release, kind names and value hashing.
#include "base/RValue.h"

#include <cmath>
#include <cstring>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/PendingStack.h"
#include "base/InstanceBase.h"

#include "base/Hashes.h"

namespace {

void FreeArrayRecord(RefDynamicArray* a);

// Arrays freed while another array is being freed wait for the outermost
// release: arrays nested to any depth free without deep recursion.
thread_local PendingStack<RefDynamicArray*> t_dyingArrays;

// Releases one array reference held by v, freeing the array at its last one.
void ReleaseArray(RValue& v) {
    RefDynamicArray* a = v.arr;
    if (!a) return;
    v.arr = nullptr;
    --a->refcount;
    if (a->owner == &v) a->owner = nullptr;
    if (a->refcount > 0) return;
    t_dyingArrays.Run(a, FreeArrayRecord);
}

void FreeArrayRecord(RefDynamicArray* a) {
    for (int32_t r = 0; r < a->rowCount; ++r) {
        RefArrayRow& row = a->rows[r];
        for (int32_t c = 0; c < row.length; ++c) {
            RValue& e = row.items[c];
            uint32_t k = e.Kind();
            if (k >= VALUE_STRING && k <= VALUE_VEC3) FreeRValue(e);
            e.flags = 0;
            e.kind = VALUE_UNDEFINED;
            e.v64 = 0;
        }
        MemFree(row.items);
        row.items = nullptr;
        row.length = 0;
    }
    MemFree(a->rows);
    MemFree(a);
}

void CopyPayload(RValue& to, const RValue& from) {
    to.flags = from.flags;
    to.kind = from.kind;
    switch (from.Kind()) {
    case VALUE_REAL:
    case VALUE_INT64:
    case VALUE_BOOL:
        to.v64 = from.v64;
        break;
    case VALUE_STRING:
        to.str = from.str;
        if (to.str) to.str->AddRef();
        break;
    case VALUE_ARRAY:
        to.arr = from.arr;
        if (to.arr) {
            ++to.arr->refcount;
            if (!to.arr->owner) to.arr->owner = &to;
        }
        break;
    case VALUE_PTR:
        // One value deletes an owned object: a copy only refers to it, or
        // releasing both would delete it twice.
        to.flags &= ~RVFLAG_OWNS_OBJECT;
        to.v64 = from.v64;
        break;
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_ITERATOR:
        to.v64 = from.v64;
        break;
    default:
        to.v64 = 0;
        break;
    }
}

}  // namespace


void FreeRValue(RValue& v) {
    switch (v.Kind()) {
    case VALUE_STRING:
        v.str = ReleaseRefString(v.str);
        break;
    case VALUE_ARRAY:
        ReleaseArray(v);
        break;
    case VALUE_PTR:
        if ((v.flags & RVFLAG_OWNS_OBJECT) && v.ptr) {
            // The object is gone: keep no pointer to it.
            CInstanceBase* o = static_cast<CInstanceBase*>(v.ptr);
            v.ptr = nullptr;
            delete o;
        }
        break;
    default:
        break;
    }
}

void FreeAndClearRValue(RValue& v) {
    FreeRValue(v);
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    v.v64 = 0;
}

void RValue::CopyCounted(const RValue& other) { CopyPayload(*this, other); }

void RValue::Release() { FreeRValue(*this); }

RValue& RValue::AssignCounted(const RValue& other) {
    if (this == &other) return *this;
    // Take the new reference before dropping the old, so assigning an element
    // of the array this value holds stays safe.
    RValue old;
    old.v64 = v64; old.flags = flags; old.kind = kind;
    if (Kind() == VALUE_ARRAY && arr && arr->owner == this) arr->owner = &old;
    v64 = 0;
    CopyPayload(*this, other);
    FreeRValue(old);
    old.kind = VALUE_UNDEFINED;
    // Released first, as the rule reads, the old content would have left the
    // array without owner before the copy: the target then takes it.
    if (Kind() == VALUE_ARRAY && arr && !arr->owner) arr->owner = this;
    return *this;
}

RValue RValue::String(const char* text) {
    RValue v;
    ZZInitString(v, text);
    return v;
}

const char* KindName(uint32_t kind) {
    static const char* const names[] = {
        "number", "string", "array", "ptr", "vec3", "undefined", "object", "int32",
        "vec4", "vec44", "int64", "accessor", "null", "bool", "iterator"};
    kind &= KIND_MASK;
    return kind < sizeof names / sizeof names[0] ? names[kind] : "unknown";
}

const char* KindName(const RValue& v) { return KindName(v.kind); }

int32_t RValueHash(const RValue& v) {
    switch (v.Kind()) {
    case VALUE_REAL:
        return TruncToInt32(v.val);
    case VALUE_STRING:
        return v.str && v.str->text ? (int32_t)Crc32String(v.str->text) : 0;
    case VALUE_ARRAY:
        return v.arr ? (int32_t)(uintptr_t)v.arr->rows : 0;
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_UNSET:
        ZZError("HASH argument is unset");
        return v.v32;
    default:
        return v.v32;
    }
}
