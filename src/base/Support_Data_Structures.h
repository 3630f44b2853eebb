// What every script container shares: the six handle tables, the container
// mutex "DsMutex", the container precision, the comparison of two values and
// the value records of the containers' text form.
#pragma once
#include <cstdint>

#include "base/MemoryManager.h"
#include "base/RValue.h"

class CStream;
class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

// Container kinds as scripts name them (ds_type_*).
enum DsKind : int32_t {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// One table per kind: a handle is a slot index; an emptied slot is null and
// is handed out again, lowest first. The table grows 16 slots at a time
// until it holds 128, then by an eighth.
template <typename T>
struct DsTable {
    int32_t capacity = 0;
    T** items = nullptr;
    int32_t count = 0;  // handles 0 to count - 1 have been handed out
    // Every slot below this one is taken: the search for the lowest empty
    // slot starts here, so making many containers stays linear. Slots are
    // emptied only through Release, which keeps this true.
    int32_t firstFree = 0;

    // The container of a handle, or null for one outside the table or emptied.
    T* Get(int32_t handle) const {
        return (handle >= 0 && handle < count) ? items[handle] : nullptr;
    }

    int32_t AllocIndex() {
        for (int32_t i = firstFree; i < count; ++i)
            if (!items[i]) return firstFree = i, i;
        if (count >= capacity) {
            // 16 slots at a time while small; an eighth of the table once it
            // is large, so a program with many containers grows it in
            // amortised constant time.
            capacity = count + (capacity / 8 > 16 ? capacity / 8 : 16);
            items = static_cast<T**>(MemRealloc(items, sizeof(T*) * (size_t)capacity, __FILE__, __LINE__));
        }
        firstFree = count;
        return count++;
    }

    // Empties a slot (the caller deletes the container) for reuse.
    void Release(int32_t handle) {
        items[handle] = nullptr;
        if (handle < firstFree) firstFree = handle;
    }
};

constexpr double DS_DEFAULT_PRECISION = 1e-8;

// The containers of one run and their precision: every handle a game holds
// names a slot here. Nothing of it outlives the run (Ds_FreeAll).
struct DsContainers {
    DsTable<CDS_Map> maps;
    DsTable<CDS_List> lists;
    DsTable<CDS_Stack> stacks;
    DsTable<CDS_Queue> queues;
    DsTable<CDS_Grid> grids;
    DsTable<CDS_Priority> priorities;
    // The tolerance within which containers take two numbers to be equal.
    double precision = DS_DEFAULT_PRECISION;
};
extern DsContainers g_Ds;

// Destroys every container the run made and leaves the tables as a new run
// finds them: its first handles are 0 again.
void Ds_FreeAll();

// True when the kind is 1 to 6 and the handle names a live container.
bool DsExists(int32_t kind, int32_t handle);

// Holds "DsMutex" (re-entrant, made on first use) for a scope.
class DsMutexLock {
public:
    DsMutexLock();
    ~DsMutexLock();
    DsMutexLock(const DsMutexLock&) = delete;
    DsMutexLock& operator=(const DsMutexLock&) = delete;
};
void DsMutex_Enter();
void DsMutex_Leave();


// The script-wide tolerance within which reals count as equal (comparison
// operators, array_equals, property lookups by value); math_set_epsilon
// changes it for the rest of the run (Math_ResetEpsilon as a run ends).
inline constexpr double MATH_EPSILON_DEFAULT = 1e-10;
inline double g_MathEpsilon = MATH_EPSILON_DEFAULT;

// Three-way comparison by kind pair: -1, 0 (equal) or 1.
int CompareRValues(const RValue* a, const RValue* b, double tolerance);

// How ReadValue reads a record: the current form, the legacy form a script
// asks for, or the form of the older headers (x01).
enum DsReadMode : int {
    DS_READ_CURRENT = 0,
    DS_READ_LEGACY = 1,
    DS_READ_OLD_HEADER = 2,
};

void WriteValue(CStream* stream, const RValue* value);
// False when the record runs past the end of the stream or announces more
// than the stream holds; the value is then undefined.
bool ReadValue(RValue* value, CStream* stream, int mode);
// The fewest bytes a record of the mode takes: bounds counts read from text.
int32_t MinRecordBytes(int mode);
// True when a count read from the stream could be followed by that many
// records of at least minBytes each.
bool CountFits(CStream* stream, int64_t count, int32_t minBytes);

// The text of a container kept as a header, a count and count values; the
// caller frees the text.
char* DsWriteValueArray(int32_t header, const RValue* items, int32_t count);
// Reads such a text into a new allocator block of exactly count values, for
// the current header or the older one. False, with nothing made, for any
// other header or for a text that is damaged or announces more than it holds.
bool DsReadValueArray(const char* text, int32_t header, int32_t oldHeader, bool legacy, RValue*& items,
                      int32_t& count);
// Releases count values and frees their block.
void DsFreeValueArray(RValue* items, int32_t count);
// The allocator's ceiling for one block, which bounds every container's slots.
constexpr uint64_t kDsMaxSlotBytes = (uint64_t)4 << 30;
// Grows an item array to `wanted` slots (new slots read as the number 0).
// False, with the array as it was and a non-fatal out-of-memory error shown,
// when the count passes the 32-bit range or the allocator refuses the block:
// a script-chosen size must never end the game or leave a null array.
bool DsGrowSlots(RValue*& items, int64_t wanted);
// The error DsGrowSlots shows, for other growth paths that refuse a size.
void DsReportRefusedSize(uint64_t bytes);

// The same as a new allocator text, which the caller frees.
char* DsStreamToText(CStream& stream);
// Decodes a container text into the stream and reads its header: the
// ReadValue mode of its records (legacy when asked, the older form for the
// older header), or -1 for any other header.
int DsOpenText(CStream& stream, const char* text, int32_t header, int32_t oldHeader, bool legacy);
