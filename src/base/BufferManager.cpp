// The buffer table: script handles are slot indices.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"

namespace {

// The run's buffers; a handle is a slot index, an empty slot is null.
struct BufferTable {
    // The table owns the buffers in it: Set, Delete and Clear destroy them with delete, so a
    // pointer from Get is good only until its slot is replaced or cleared.
    IBuffer** slots = nullptr;
    int count = 0;
};
BufferTable g_Buffers;

constexpr int FIRST_TABLE_LENGTH = 32;

}  // namespace

int BufferManager_Length() { return g_Buffers.count; }

// Gives the lowest empty slot without reserving it, so a second call before the slot is filled
// gives the same index. A full table doubles: with 32 buffers it grows to 64 and the answer is 32,
// the first new slot.
int BufferManager_FreeSlot() {
    for (int i = 0; i < g_Buffers.count; ++i)
        if (!g_Buffers.slots[i]) return i;
    int oldCount = g_Buffers.count;
    int newCount = oldCount == 0 ? FIRST_TABLE_LENGTH : oldCount * 2;
    // Grown allocator blocks read as zero: the new slots are empty.
    g_Buffers.slots = (IBuffer**)MEM_REALLOC(g_Buffers.slots, sizeof(IBuffer*) * (size_t)newCount);
    for (int i = oldCount; i < newCount; ++i) g_Buffers.slots[i] = nullptr;
    g_Buffers.count = newCount;
    return oldCount;
}

int BufferManager_Create(int size, int type, int alignment) {
    // Tested before a slot is sought, so a bad type leaves the table as it was.
    if (type < buffer_fixed || type > buffer_vbuffer) {
        ZZError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer");
        return -1;
    }
    int index = BufferManager_FreeSlot();
    if (type == buffer_fast)
        g_Buffers.slots[index] = new Buffer_Fast(size, type, alignment);
    else
        g_Buffers.slots[index] = new Buffer_Standard(size, type, alignment);
    return index;
}

IBuffer* BufferManager_Get(int index) {
    if (index < 0 || index >= g_Buffers.count) return nullptr;
    return g_Buffers.slots[index];
}

// Takes over the buffer only when the index is in range; otherwise the caller still holds it.
void BufferManager_Set(int index, IBuffer* buffer) {
    if (index < 0 || index >= g_Buffers.count) return;
    delete g_Buffers.slots[index];
    g_Buffers.slots[index] = buffer;
}

void BufferManager_Delete(int index) {
    if (index < 0 || index >= g_Buffers.count) return;
    delete g_Buffers.slots[index];
    // An empty slot is handed out again, so an old handle may later name a different buffer.
    g_Buffers.slots[index] = nullptr;
}

void BufferManager_Clear() {
    for (int i = 0; i < g_Buffers.count; ++i) delete g_Buffers.slots[i];
    MEM_FREE(g_Buffers.slots);
    // With the count back at 0, old handles find nothing and the next Create allocates a first
    // table again.
    g_Buffers = BufferTable{};
}
