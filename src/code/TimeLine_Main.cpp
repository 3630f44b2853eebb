/*
 * Holds the loaded game's timelines with their names and answers lookups by index or name.
 * TimeLine_Load empties the table, sizes it from the chunk's count and fills it entry by entry; a
 * failure on the way empties it again, so no half-read table stays. TimeLine_Add and
 * TimeLine_Delete change it afterwards, keeping timelines, names and ownership flags aligned by
 * index.
 */
#include "code/TimeLine_Main.h"

#include <cstdio>
#include <cstring>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "code/ArrayClass.h"
#include "code/TimeLine_Class.h"
#include "code/EventState.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "code/ResourceTable.h"

namespace {

// The loaded game's timelines and their names, parallel; the defaults are
// the table of no game. Names read from the image point into it; names of
// added timelines are owned copies (marked).
struct TimeLineTable {
    cARRAY_CLASS<CTimeLine> timelines;
    const char** names = nullptr;
    bool* nameOwned = nullptr;
};
TimeLineTable s_table;

// Resizes both name arrays but leaves new slots unset, so the caller must fill them before
// FreeOwnedNames can run. Zero frees them and nulls the pointers, which lets the next resize start
// afresh.
void SetNameCount(int32_t n) {
    if (n == 0) {
        MemFree(s_table.names);
        MemFree(s_table.nameOwned);
        s_table.names = nullptr;
        s_table.nameOwned = nullptr;
        return;
    }
    s_table.names = (const char**)MemRealloc(s_table.names, sizeof(char*) * (size_t)n, __FILE__, __LINE__);
    s_table.nameOwned = (bool*)MemRealloc(s_table.nameOwned, sizeof(bool) * (size_t)n, __FILE__, __LINE__);
}

void FreeOwnedNames() {
    for (int32_t i = 0; i < s_table.timelines.count; ++i) {
        if (s_table.nameOwned && s_table.nameOwned[i]) MemFree((void*)s_table.names[i]);
    }
}

void FreeTable() {
    // Names go first, because the loop that frees them is bounded by the timeline count.
    FreeOwnedNames();
    s_table.timelines.Free();
    SetNameCount(0);
}

bool LoadFailed(const char* what, uint32_t index) {
    Chunk_Fail("TMLN", "%s %u lies outside the game image", what, index);
    FreeTable();
    return false;
}

bool ReadPayloadU32(const uint8_t* payload, uint32_t length, uint64_t at, uint32_t* out) {
    if (at + 4 > length) return false;
    memcpy(out, payload + at, 4);
    return true;
}

}  // namespace

void TimeLine_Init() { FreeTable(); }

bool TimeLine_Load(const uint8_t* payload, uint32_t length) {
    FreeTable();
    uint32_t count = 0;
    if (!ReadPayloadU32(payload, length, 0, &count)) return LoadFailed("the chunk's count", 0);
    // A count of 3 needs 4 + 12 = 16 bytes; the 64-bit product keeps a huge count from wrapping
    // past the check.
    if (4 + 4 * (uint64_t)count > length) return LoadFailed("the offset list of timeline", count);
    s_table.timelines.SetLength((int32_t)count);
    SetNameCount((int32_t)count);
    // Every slot gets a value before any entry is read, since LoadFailed may free the table part
    // way and tests each flag.
    for (uint32_t i = 0; i < count; ++i) {
        s_table.names[i] = nullptr;
        s_table.nameOwned[i] = false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        ReadPayloadU32(payload, length, 4 + 4 * (uint64_t)i, &entry);
        // A zero offset leaves a gap: the index stays taken with a null name, so later timelines
        // keep their numbers.
        if (entry == 0) continue;
        uint32_t nameOffset = 0;
        const char* name = nullptr;
        if (!GameImage_ReadU32(entry, &nameOffset) || !GameImage_ReadString(nameOffset, &name)) {
            return LoadFailed("the entry of timeline", i);
        }
        CTimeLine* timeline = new CTimeLine();
        // Stored before it loads, so that a failure leaves it to FreeTable.
        s_table.timelines.items[i] = timeline;
        s_table.names[i] = name;
        if (!timeline->Load(entry)) return LoadFailed("a moment of timeline", i);
    }
    return true;
}

namespace {

struct TimeLineSlots {
    static int32_t Size() { return s_table.timelines.count; }
    static CTimeLine* At(int32_t index) { return s_table.timelines.items[index]; }
    static const char* NameAt(int32_t index) { return s_table.names[index]; }
};
using TimeLines = ResourceTable<TimeLineSlots>;

}  // namespace

int32_t TimeLine_Count() { return TimeLines::Count(); }
bool TimeLine_Exists(int32_t index) { return TimeLines::Exists(index); }
CTimeLine* TimeLine_Data(int32_t index) { return TimeLines::Get(index); }
const char* TimeLine_Name(int32_t index) { return TimeLines::Name(index); }
int32_t TimeLine_Find(const char* name) { return TimeLines::Find(name); }

int TimeLine_Add() {
    // The old count is the new index: with three timelines the name is __newtimeline3 and the name
    // arrays grow to 4.
    int32_t index = s_table.timelines.count;
    char name[64];
    snprintf(name, sizeof name, "__newtimeline%d", index);
    size_t size = strlen(name) + 1;
    char* copy = (char*)MEM_ALLOC(size);
    memcpy(copy, name, size);
    SetNameCount(index + 1);
    s_table.names[index] = copy;
    s_table.nameOwned[index] = true;
    s_table.timelines.Insert(index, new CTimeLine());
    return index;
}

bool TimeLine_Delete(int index) {
    if (!TimeLine_Exists(index)) return false;
    int32_t count = s_table.timelines.count;
    if (s_table.nameOwned[index]) MemFree((void*)s_table.names[index]);
    // With five timelines and index 1, three names and three flags move down. The arrays keep
    // their size, leaving an unused slot at the end until the next SetNameCount.
    memmove(&s_table.names[index], &s_table.names[index + 1], sizeof(char*) * (size_t)(count - 1 - index));
    memmove(&s_table.nameOwned[index], &s_table.nameOwned[index + 1], sizeof(bool) * (size_t)(count - 1 - index));
    s_table.timelines.Delete(index);
    if (s_table.timelines.count == 0) SetNameCount(0);
    return true;
}

bool TimeLine_Prepare() {
    for (int32_t i = 0; i < s_table.timelines.count; ++i) {
        if (!s_table.timelines.items[i]) continue;
        // Set here because CTimeLine::Prepare fills in only the event's type and step.
        g_CurrentEvent.object = i;
        if (!s_table.timelines.items[i]->Prepare()) return false;
    }
    return true;
}

void TimeLine_Free() { FreeTable(); }
