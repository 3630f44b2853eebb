/*
 * Answers a debugger's requests to look into the script containers and to change one element.
 * Debug_WriteContainers and Debug_EditContainer decode the request and pick a getter or setter by
 * container kind, which looks the handle up in g_Ds. Apart from the grid's, the getters share
 * Debug_WritePageHeader, so the position arithmetic lives in one place. A setter's index counts
 * the same way as the matching getter's positions, so a place seen in a page can be sent back as
 * an edit. No cursor is kept between requests: each one names its own start. Both map functions
 * hold the DsMutexLock while they work.
 */
#include "debug/Debug_Containers.h"

#include "base/Console.h"
#include "base/DS_Grid.h"
#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/DS_Priority.h"
#include "base/DS_Queue.h"
#include "base/DS_Stack.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "debug/Debug_Values.h"

// With 120 elements, start 100 gives count 20, start 0 gives 50, and start 130 gives -10, raised
// to 0. With start -1, a container of 50 is sent whole, while one of 51 gives count 0 and only its
// size.
int32_t Debug_WritePageHeader(IBuffer* reply, int32_t size, int32_t& start) {
    int32_t count = 0;
    if (start >= 0) {
        count = size - start;
        if (count > DEBUG_DS_PAGE_ELEMENTS) count = DEBUG_DS_PAGE_ELEMENTS;
        if (count < 0) count = 0;
    } else {
        // Written back through the reference, so the caller's loop begins at the position the
        // count was worked out for.
        start = 0;
        if (size <= DEBUG_DS_PAGE_ELEMENTS) count = size;
    }
    reply->WriteUInt32((uint32_t)size);
    reply->WriteUInt32((uint32_t)count);
    return count;
}

namespace {

// The page of a container whose elements sit at positions 0 to size - 1.
template <typename Element>
void WritePage(IBuffer* reply, int32_t size, int32_t start, Element&& element) {
    // The header call may change start, so it has to come before the loop. Afterwards start + k
    // stays below size, which is why the element callbacks use their position unchecked.
    const int32_t count = Debug_WritePageHeader(reply, size, start);
    for (int32_t k = 0; k < count; ++k) element(start + k);
}

}  // namespace

void GetDSList(IBuffer* reply, int32_t handle, int32_t start) {
    CDS_List* list = g_Ds.lists.Get(handle);
    // The missing mark takes the place of the size word, and no count or elements follow it.
    if (!list) return (void)reply->WriteUInt32(DEBUG_DS_MISSING);
    WritePage(reply, list->Size(), start, [&](int32_t p) { Debug_WriteValue(*list->GetValue(p), reply); });
}

void GetDSStack(IBuffer* reply, int32_t handle, int32_t start) {
    CDS_Stack* stack = g_Ds.stacks.Get(handle);
    if (!stack) return (void)reply->WriteUInt32(DEBUG_DS_MISSING);
    WritePage(reply, stack->Size(), start, [&](int32_t p) { Debug_WriteValue(*stack->FromTop(p), reply); });
}

void GetDSQueue(IBuffer* reply, int32_t handle, int32_t start) {
    CDS_Queue* queue = g_Ds.queues.Get(handle);
    if (!queue) return (void)reply->WriteUInt32(DEBUG_DS_MISSING);
    WritePage(reply, queue->Size(), start, [&](int32_t p) { Debug_WriteValue(*queue->FromHead(p), reply); });
}

void GetDSPriority(IBuffer* reply, int32_t handle, int32_t start) {
    CDS_Priority* queue = g_Ds.priorities.Get(handle);
    if (!queue) return (void)reply->WriteUInt32(DEBUG_DS_MISSING);
    // Each position yields two items, the value and then its priority, though the header counts it
    // as one element.
    WritePage(reply, queue->Size(), start, [&](int32_t p) {
        Debug_WriteValue(queue->ValueAt(p), reply);
        RValue priority = queue->PriorityAt(p);
        // The priority is written as f64, so it must be a real first; the conversion works on a
        // local copy and the queue's own priority keeps its type.
        priority = RValue::Real(RValueToReal(priority));
        reply->Write(buffer_f64, &priority);
    });
}

void GetDSMap(IBuffer* reply, int32_t handle, int32_t start) {
    // Taken before the lookup and held until the last pair is written, so size, count and pairs
    // describe one state of the map.
    DsMutexLock lock;
    CDS_Map* map = g_Ds.maps.Get(handle);
    if (!map) return (void)reply->WriteUInt32(DEBUG_DS_MISSING);
    // Kept for the error line below, because the header call turns a negative start into 0.
    const int32_t requested = start;
    const int32_t count = Debug_WritePageHeader(reply, map->Size(), start);
    if (count <= 0) return;
    int32_t position = 0;
    int32_t written = 0;
    // Pairs are reached by walking, not by index, so the callback counts them. With start 50 and
    // count 20, positions 0 to 49 are skipped, 50 to 69 are written, and the remaining visits
    // return at once.
    map->ForEach([&](const DsMapElement& pair) {
        if (position++ < start || written == count) return;
        Debug_WriteValue(pair.key, reply);
        Debug_WriteValue(pair.value, reply);
        ++written;
    });
    // Reports one line for each pair the header announced but the walk did not deliver; the reply
    // gets nothing in its place.
    for (; written < count; ++written)
        g_ReleaseConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), requested, count);
}

// Here start is a column, not an element position, and the page has three header words instead of
// two.
void GetDSGrid(IBuffer* reply, int32_t handle, int32_t start) {
    CDS_Grid* grid = g_Ds.grids.Get(handle);
    if (!grid) return (void)reply->WriteUInt32(DEBUG_DS_MISSING);
    const int32_t width = grid->Width();
    const int32_t height = grid->Height();
    int32_t first = 0;
    int32_t columns = 0;
    if (start >= 0) {
        // A column outside the grid has no cells to send: none is sent.
        first = start;
        columns = start < width ? 1 : 0;
    } else if ((int64_t)width * height <= DEBUG_DS_GRID_WHOLE_CELLS) {
        // A 20 x 20 grid, 400 cells, goes out whole; 21 x 20 leaves columns at 0 and sends the
        // dimensions alone. The product is taken in 64 bits so that large dimensions cannot
        // overflow it.
        columns = width;
    }
    reply->WriteUInt32((uint32_t)width);
    reply->WriteUInt32((uint32_t)height);
    reply->WriteUInt32((uint32_t)columns);
    for (int32_t x = first; x < first + columns; ++x)
        for (int32_t y = 0; y < height; ++y) Debug_WriteValue(grid->Cell(x, y), reply);
}

// ---- Edits ----

namespace {

// A null element means there is nothing to replace. The list, stack and queue setters do no range
// test of their own and leave that case to this check.
bool Replace(RValue* element, const RValue& value) {
    if (!element) return false;
    *element = value;
    return true;
}

}  // namespace

bool SetDSList(int32_t handle, int32_t index, const RValue& value) {
    CDS_List* list = g_Ds.lists.Get(handle);
    return list && Replace(list->GetValue(index), value);
}

bool SetDSStack(int32_t handle, int32_t index, const RValue& value) {
    CDS_Stack* stack = g_Ds.stacks.Get(handle);
    return stack && Replace(stack->FromTop(index), value);
}

bool SetDSQueue(int32_t handle, int32_t index, const RValue& value) {
    CDS_Queue* queue = g_Ds.queues.Get(handle);
    return queue && Replace(queue->FromHead(index), value);
}

bool SetDSPriority(int32_t handle, int32_t index, const RValue& value) {
    CDS_Priority* queue = g_Ds.priorities.Get(handle);
    // ValueAt's result has its address taken below, which would not come out null for a bad index,
    // so the range must be tested here.
    if (!queue || index < 0 || index >= queue->Size()) return false;
    return Replace(&queue->ValueAt(index), value);
}

bool SetDSMap(int32_t handle, int32_t index, const RValue& value) {
    if (handle < 0 || handle >= g_Ds.maps.count) return false;
    // Must stay held until the return: element points at a value inside the map and is written
    // only after the walk has ended.
    DsMutexLock lock;
    CDS_Map* map = g_Ds.maps.Get(handle);
    if (!map || index < 0 || index >= map->Size()) return false;
    RValue* element = nullptr;
    int32_t position = 0;
    map->ForEach([&](DsMapElement& pair) {
        // Counts pairs in ForEach order, as GetDSMap does, so the index is a page position and not
        // a key.
        if (position++ == index) element = &pair.value;
    });
    return Replace(element, value);
}

bool SetDSGrid(int32_t handle, int32_t x, int32_t y, const RValue& value) {
    CDS_Grid* grid = g_Ds.grids.Get(handle);
    if (!grid || !grid->Contains(x, y)) return false;
    grid->SetValue(x, y, value);
    return true;
}

// ---- Command data ----

void Debug_WriteContainers(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const int32_t count = in.S32();
    // The count is echoed before any entry is read, so a request that ends early gets fewer
    // answers than this word says.
    reply->WriteUInt32((uint32_t)count);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t kind = in.U32();
        const int32_t handle = in.S32();
        const int32_t start = in.S32();
        // Tested after all three words are read and before any is echoed, so an entry cut short
        // leaves no partial answer.
        if (!in.ok) break;  // the request ends before its count
        reply->WriteUInt32(kind);
        reply->WriteUInt32((uint32_t)handle);
        reply->WriteUInt32(start >= 0 ? (uint32_t)start : 0);
        switch (kind) {
            case DEBUG_DS_LIST: GetDSList(reply, handle, start); break;
            case DEBUG_DS_MAP: GetDSMap(reply, handle, start); break;
            case DEBUG_DS_STACK: GetDSStack(reply, handle, start); break;
            case DEBUG_DS_QUEUE: GetDSQueue(reply, handle, start); break;
            case DEBUG_DS_PRIORITY: GetDSPriority(reply, handle, start); break;
            case DEBUG_DS_GRID: GetDSGrid(reply, handle, start); break;
            default: break;  // no page: the echoed words alone
        }
    }
}

void Debug_EditContainer(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const uint32_t kind = in.U32();
    const int32_t handle = in.S32();
    const int32_t i = in.S32();
    // Read for every kind to keep the value at a fixed place in the request; only the grid uses
    // it, as y beside i as x.
    const int32_t j = in.S32();
    const uint32_t valueKind = in.U32();
    RValue value;
    if (valueKind == VALUE_STRING) {
        // The text is read straight from the request, continuing where the five words ended, and
        // only if those were all present.
        char* text = in.ok ? Debug_ReadString(request) : nullptr;
        ZZCreateString(value, text);
        // The text belongs to this function and is released once the string value has been made.
        MemFree(text);
    } else {
        value = RValue::Real(in.Number(buffer_f64));
    }
    bool replaced = false;
    // For a number this also covers the f64 just read, so a request that ends inside it changes no
    // container.
    if (in.ok) {
        switch (kind) {
            case DEBUG_DS_LIST: replaced = SetDSList(handle, i, value); break;
            case DEBUG_DS_MAP: replaced = SetDSMap(handle, i, value); break;
            case DEBUG_DS_STACK: replaced = SetDSStack(handle, i, value); break;
            case DEBUG_DS_QUEUE: replaced = SetDSQueue(handle, i, value); break;
            case DEBUG_DS_PRIORITY: replaced = SetDSPriority(handle, i, value); break;
            case DEBUG_DS_GRID: replaced = SetDSGrid(handle, i, j, value); break;
            default: break;
        }
    }
    // One word is sent on every path; an unknown kind, a missing container and a bad index all
    // give the same 0.
    reply->WriteUInt32(replaced ? 1 : 0);
}
