/*
 * Holds the tables behind every container handle, guards them with one mutex, compares two values
 * and turns values into hex text and back. Writing runs from DsWriteValueArray through WriteValue
 * into a CStream, recursing into nested arrays, and the stream's bytes then become hex digits.
 * Reading goes the other way: the leading header picks a record mode, which is handed down to the
 * nested records. Counts found in a text are checked against the bytes left before blocks of that
 * size are allocated, and a record that fails is released and left undefined.
 */
#include "base/Support_Data_Structures.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "base/DS_Grid.h"
#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/DS_Priority.h"
#include "base/DS_Queue.h"
#include "base/DS_Stack.h"
#include "base/Error.h"
#include "base/Support_Stream.h"
#include "base/Thread.h"

DsContainers g_Ds;

namespace {

// Slot by slot, each emptied before its container goes, so a container whose
// release reaches others through the table finds no freed one there.
template <typename T>
void FreeTable(DsTable<T>& table) {
    for (int32_t i = 0; i < table.count; ++i) {
        T* container = table.items[i];
        if (!container) continue;
        table.Release(i);
        delete container;
    }
    MemFree(table.items);
    // With count, capacity and firstFree back at 0, the next AllocIndex makes a block of 16 slots
    // and hands out 0.
    table = DsTable<T>{};
}

}  // namespace

// The lock covers the whole teardown. It is re-entrant, so a destructor that takes it again on
// this thread does not block.
void Ds_FreeAll() {
    DsMutexLock lock;
    FreeTable(g_Ds.maps);
    FreeTable(g_Ds.lists);
    FreeTable(g_Ds.stacks);
    FreeTable(g_Ds.queues);
    FreeTable(g_Ds.grids);
    FreeTable(g_Ds.priorities);
    g_Ds.precision = DS_DEFAULT_PRECISION;
}

// The answer holds only while the mutex does. A caller that goes on to use the container must hold
// DsMutex around both steps.
bool DsExists(int32_t kind, int32_t handle) {
    DsMutexLock lock;
    switch (kind) {
    case DS_KIND_MAP: return g_Ds.maps.Get(handle) != nullptr;
    case DS_KIND_LIST: return g_Ds.lists.Get(handle) != nullptr;
    case DS_KIND_STACK: return g_Ds.stacks.Get(handle) != nullptr;
    case DS_KIND_QUEUE: return g_Ds.queues.Get(handle) != nullptr;
    case DS_KIND_GRID: return g_Ds.grids.Get(handle) != nullptr;
    case DS_KIND_PRIORITY: return g_Ds.priorities.Get(handle) != nullptr;
    default: return false;
    }
}

// ---- "DsMutex" ----

namespace {
// Made on first use; the language makes that first use race-free.
Mutex& TheDsMutex() {
    static Mutex m("DsMutex");
    return m;
}
}  // namespace

void DsMutex_Enter() { TheDsMutex().Lock(); }
void DsMutex_Leave() { TheDsMutex().Unlock(); }
DsMutexLock::DsMutexLock() { DsMutex_Enter(); }
DsMutexLock::~DsMutexLock() { DsMutex_Leave(); }

// ---- CompareRValues ----

namespace {

// Compares instead of subtracting, because the difference of two far-apart 64-bit numbers can
// overflow.
int Sign(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// With a tolerance of 1e-10, 0.1 + 0.2 equals 0.3, as they differ by about 6e-17. A NaN fails both
// tests and gives 1, so it equals nothing, itself included.
int CompareReals(double a, double b, double tolerance) {
    double d = a - b;
    if (std::fabs(d) <= tolerance) return 0;
    return d < 0 ? -1 : 1;
}

// Both sides are already rounded to float, so the integer 16777217 equals the real 16777216 even
// at tolerance 0: a float has 24 bits of precision.
int CompareAsFloats(float a, float b, double tolerance) {
    float d = a - b;
    if (std::fabs(d) <= tolerance) return 0;
    return d < 0 ? -1 : 1;
}

// A null record is unequal to everything, while a null text counts as empty. One empty text
// against a filled one gives 1 in either order, so only two filled texts are ordered by strcmp.
int CompareStrings(const RValue& a, const RValue& b) {
    if (!a.str || !b.str) return 1;
    const char* ta = a.str->text ? a.str->text : "";
    const char* tb = b.str->text ? b.str->text : "";
    if (!*ta && !*tb) return 0;
    if (!*ta || !*tb) return 1;
    int c = strcmp(ta, tb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsRealOrBool(uint32_t k) { return k == VALUE_REAL || k == VALUE_BOOL; }
bool IsInteger(uint32_t k) { return k == VALUE_INT32 || k == VALUE_INT64; }
int64_t IntegerOf(const RValue& v) { return v.Kind() == VALUE_INT32 ? v.v32 : v.v64; }

}  // namespace

int CompareRValues(const RValue* pa, const RValue* pb, double tolerance) {
    const RValue& a = *pa;
    const RValue& b = *pb;
    const uint32_t ka = a.Kind(), kb = b.Kind();

    if (IsRealOrBool(ka) && IsRealOrBool(kb)) return CompareReals(a.val, b.val, tolerance);
    if (ka == VALUE_REAL && kb == VALUE_INT32) return CompareAsFloats((float)a.val, (float)b.v32, tolerance);
    if (ka == VALUE_INT32 && kb == VALUE_REAL) return CompareAsFloats((float)a.v32, (float)b.val, tolerance);
    // Against a 64-bit integer the real loses its fraction and the tolerance plays no part: 2.9
    // against 2 gives 0 here, but 1 when the 2 is a 32-bit integer.
    if (ka == VALUE_REAL && kb == VALUE_INT64) return Sign(TruncToInt64(a.val), b.v64);
    if (ka == VALUE_INT64 && kb == VALUE_REAL) return Sign(a.v64, TruncToInt64(b.val));
    if (IsInteger(ka) && IsInteger(kb)) return Sign(IntegerOf(a), IntegerOf(b));
    if (ka == VALUE_INT32 && kb == VALUE_BOOL) return Sign(a.v32, TruncToInt32(b.val));
    if (ka == VALUE_BOOL && kb == VALUE_INT32) return Sign(TruncToInt32(a.val), b.v32);
    if (ka == VALUE_INT64 && kb == VALUE_BOOL) return Sign(a.v64, TruncToInt64(b.val));
    if (ka == VALUE_BOOL && kb == VALUE_INT64) return Sign(TruncToInt64(a.val), b.v64);
    if (ka == VALUE_STRING && kb == VALUE_STRING) return CompareStrings(a, b);
    // Arrays are equal by identity: two separate arrays with the same elements give 1.
    if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return (a.arr && a.arr == b.arr) ? 0 : 1;
    if (ka == VALUE_PTR && kb == VALUE_PTR) {
        uintptr_t pa2 = (uintptr_t)a.ptr, pb2 = (uintptr_t)b.ptr;
        return pa2 == pb2 ? 0 : (pa2 < pb2 ? 1 : -1);
    }
    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;
    // Pairs without a rule are never equal. A real on the left comes first, so a real against a
    // string gives -1 and the string against the real gives 1.
    return ka == VALUE_REAL ? -1 : 1;
}

// ---- Value records ----

namespace {

// Arrays nest through their elements; a record deeper than this is refused
// (reading) or written as an empty array (writing, which also ends a cycle
// of an array that holds itself).
constexpr int kMaxArrayDepth = 512;

// A record is a 4-byte kind word and then its payload: 12 bytes for a real, 4 for undefined. An
// unsupported kind gets the word alone, and ReadCurrent takes no payload for it either, so the
// records after it stay in step.
void WriteRecord(CStream* s, const RValue& v, int depth) {
    s->WriteInteger((int32_t)v.kind);
    switch (v.kind) {
    case VALUE_REAL:
    case VALUE_BOOL: s->WriteReal(v.val); break;
    case VALUE_STRING: s->WriteString(v.str ? v.str->text : nullptr); break;
    case VALUE_ARRAY: {
        const RefDynamicArray* a = v.arr;
        // A row count of 0 is also what ReadArray accepts at the depth limit, so a text cut off
        // here can still be read back.
        if (!a || depth >= kMaxArrayDepth) { s->WriteInteger(0); break; }
        s->WriteInteger(a->rowCount);
        for (int32_t r = 0; r < a->rowCount; ++r) {
            const RefArrayRow& row = a->rows[r];
            s->WriteInteger(row.length);
            for (int32_t c = 0; c < row.length; ++c) WriteRecord(s, row.items[c], depth + 1);
        }
        break;
    }
    case VALUE_PTR: s->WriteInt64((int64_t)(intptr_t)v.ptr); break;
    case VALUE_UNDEFINED: break;
    case VALUE_INT32: s->WriteInteger(v.v32); break;
    case VALUE_INT64: s->WriteInt64(v.v64); break;
    default: g_ReleaseConsole->Output("Attempting to WriteValue for unsupported type %d\n", (int)v.kind); break;
    }
}

void SetUndefined(RValue& v) {
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    v.v64 = 0;
}

// Makes v a string of the text (an empty text for null); frees the text.
void TakeText(RValue& v, char* text) {
    ZZInitString(v, text ? text : "");
    MemFree(text);
}

bool ReadRecord(RValue& v, CStream* s, int mode, int depth);

// Any failure returns at once and leaves the half-built array in v, where ReadRecord releases it.
// That is why v.arr starts as null and why the array is attached before its rows are filled.
bool ReadArray(RValue& v, CStream* s, int mode, int depth) {
    v.arr = nullptr;
    int32_t rows = s->ReadInteger();
    if (rows <= 0) return !s->Overran();
    // A row takes at least the 4 bytes of its length, so 1000 rows with 100 bytes left are refused
    // before the allocation.
    if (depth >= kMaxArrayDepth || !CountFits(s, rows, 4)) return false;
    RefDynamicArray* a = RefDynamicArray_New(&v);
    v.arr = a;
    // Zeroed, so rows not reached yet are empty if the array has to be released early.
    a->rows = static_cast<RefArrayRow*>(MemAllocTagged(sizeof(RefArrayRow) * (size_t)rows, __FILE__, __LINE__, true));
    a->rowCount = rows;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t length = s->ReadInteger();
        if (length <= 0) continue;
        if (!CountFits(s, length, 4)) return false;
        RefArrayRow& row = a->rows[r];
        // The elements must start zeroed: ReadRecord releases the old value of its target before
        // it fills it.
        row.items = static_cast<RValue*>(MemAllocTagged(sizeof(RValue) * (size_t)length, __FILE__, __LINE__, true));
        row.length = length;
        for (int32_t c = 0; c < length; ++c)
            if (!ReadRecord(row.items[c], s, mode, depth + 1)) return false;
    }
    return !s->Overran();
}

// Kinds whose zero payload is a sound value, kept by the older records.
bool HoldsNoReference(uint32_t kind) {
    switch (kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_UNDEFINED: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL:
    case VALUE_STRING: case VALUE_ARRAY: case VALUE_PTR:
        return true;
    default:
        return false;
    }
}

// The payload reads are not checked one by one. A short read gives zero bytes and marks the
// stream, and the mark is looked at once at the end.
bool ReadCurrent(RValue& v, CStream* s, int depth) {
    switch (v.kind) {
    case VALUE_REAL:
    case VALUE_BOOL: v.val = s->ReadReal(); break;
    case VALUE_STRING: { char* t; s->ReadString(t); TakeText(v, t); break; }
    case VALUE_ARRAY: return ReadArray(v, s, DS_READ_CURRENT, depth);
    case VALUE_PTR: v.v64 = s->ReadInt64(); break;
    case VALUE_UNDEFINED: break;
    case VALUE_INT32: v.v32 = s->ReadInteger(); break;
    case VALUE_INT64: v.v64 = s->ReadInt64(); break;
    default:
        g_ReleaseConsole->Output("Attempting to ReadValue for unsupported type %d\n", (int)v.kind);
        SetUndefined(v);
        break;
    }
    return !s->Overran();
}

// In this form just reals, strings and arrays carry a payload. For the other kinds nothing is read
// after the kind word, so an integer comes out as 0.
bool ReadOldHeader(RValue& v, CStream* s, int depth) {
    switch (v.kind) {
    case VALUE_REAL: v.val = s->ReadReal(); break;
    case VALUE_STRING: { char* t; s->ReadString(t); TakeText(v, t); break; }
    case VALUE_ARRAY: return ReadArray(v, s, DS_READ_OLD_HEADER, depth);
    default:
        // The kind word stays with an empty payload, unless an empty payload
        // would make it refer to something.
        if (!HoldsNoReference(v.kind)) SetUndefined(v);
        break;
    }
    return !s->Overran();
}

// A legacy record holds a real and then a string whatever its kind. The real is read to move past
// it.
bool ReadLegacy(RValue& v, CStream* s) {
    s->ReadReal();
    char* t;
    s->ReadString(t);
    v.flags = 0;
    TakeText(v, t);
    return !s->Overran();
}

// The target must already be a valid value, since it is released first. The kind is set before the
// payload is read, so that on failure FreeRValue knows what was partly built.
bool ReadRecord(RValue& v, CStream* s, int mode, int depth) {
    FreeRValue(v);
    SetUndefined(v);
    v.kind = (uint32_t)s->ReadInteger();
    // The kind word is incomplete here, so the value is reset without being released by it.
    if (s->Overran()) { SetUndefined(v); return false; }
    bool ok;
    switch (mode) {
    case DS_READ_LEGACY: ok = ReadLegacy(v, s); break;
    case DS_READ_OLD_HEADER: ok = ReadOldHeader(v, s, depth); break;
    default: ok = ReadCurrent(v, s, depth); break;
    }
    if (!ok) {
        FreeRValue(v);
        SetUndefined(v);
    }
    return ok;
}

}  // namespace

void WriteValue(CStream* stream, const RValue* value) { WriteRecord(stream, *value, 0); }

bool ReadValue(RValue* value, CStream* stream, int mode) { return ReadRecord(*value, stream, mode, 0); }

// The legacy 16 are the kind word (4), the real (8) and the length of an empty string (4); the
// other forms can end after the kind word.
int32_t MinRecordBytes(int mode) { return mode == DS_READ_LEGACY ? 16 : 4; }

// The 64-bit count keeps the product from overflowing: 2147483647 records of 16 bytes do not fit
// in 32 bits.
bool CountFits(CStream* stream, int64_t count, int32_t minBytes) {
    return count >= 0 && count * minBytes <= stream->Remaining();
}

char* DsStreamToText(CStream& stream) {
    char* text = nullptr;
    stream.ToHexString(text);
    return text;
}

// On success the stream stands just behind the header, ready for the caller to read what follows.
// Asking for the legacy form does not waive the header check.
int DsOpenText(CStream& stream, const char* text, int32_t header, int32_t oldHeader, bool legacy) {
    stream.FromHexString(text);
    const int32_t found = stream.ReadInteger();
    if (found != header && found != oldHeader) return -1;
    if (legacy) return DS_READ_LEGACY;
    return found == oldHeader ? DS_READ_OLD_HEADER : DS_READ_CURRENT;
}

// Two reals give 4 + 4 + 2 * 12 = 32 bytes, thus 64 hex digits.
char* DsWriteValueArray(int32_t header, const RValue* items, int32_t count) {
    CStream s(0);
    s.WriteInteger(header);
    s.WriteInteger(count);
    for (int32_t i = 0; i < count; ++i) WriteValue(&s, &items[i]);
    char* text = nullptr;
    s.ToHexString(text);
    return text;
}

void DsFreeValueArray(RValue* items, int32_t count) {
    for (int32_t i = 0; i < count; ++i) FreeRValue(items[i]);
    MemFree(items);
}

void DsReportRefusedSize(uint64_t bytes) {
    char text[96];
    snprintf(text, sizeof text, "Out of Memory allocating %llu bytes", (unsigned long long)bytes);
    ShowRuntimeError(text, false);
}

bool DsGrowSlots(RValue*& items, int64_t wanted) {
    // A negative count becomes 0 before the conversion to unsigned, where it would turn into a
    // huge size.
    const uint64_t bytes = (uint64_t)std::max<int64_t>(wanted, 0) * sizeof(RValue);
    if (wanted > INT32_MAX) {
        DsReportRefusedSize(bytes);
        return false;
    }
    auto* grown = static_cast<RValue*>(MemRealloc(items, (size_t)bytes, __FILE__, __LINE__));
    // Null is a refusal only when bytes were asked for. items is replaced after this test, so a
    // refused growth leaves the caller's array in place.
    if (!grown && bytes > 0) {
        DsReportRefusedSize(bytes);
        return false;
    }
    items = grown;
    return true;
}

// items and count are set only on success, so the caller's own values survive a refused text. A
// count of 0 succeeds with a null block.
bool DsReadValueArray(const char* text, int32_t header, int32_t oldHeader, bool legacy, RValue*& items,
                      int32_t& count) {
    CStream s(0);
    s.FromHexString(text);
    int32_t found = s.ReadInteger();
    if (found != header && found != oldHeader) return false;
    int mode = legacy ? DS_READ_LEGACY : (found == oldHeader ? DS_READ_OLD_HEADER : DS_READ_CURRENT);
    int32_t n = s.ReadInteger();
    if (s.Overran() || !CountFits(&s, n, MinRecordBytes(mode))) return false;
    // Zeroed so that a failure can release all n slots: if record 3 of 10 is damaged, the later
    // ones are still plain zeros.
    RValue* read = n > 0 ? static_cast<RValue*>(MemAllocTagged(sizeof(RValue) * (size_t)n, __FILE__, __LINE__, true))
                         : nullptr;
    for (int32_t i = 0; i < n; ++i) {
        if (!ReadValue(&read[i], &s, mode)) {
            DsFreeValueArray(read, n);
            return false;
        }
    }
    items = read;
    count = n;
    return true;
}
