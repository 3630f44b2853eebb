// The buffer table: script handles are slot indices.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"

namespace {

IBuffer** g_Buffers = nullptr;
int g_BufferCount = 0;

constexpr int FIRST_TABLE_LENGTH = 32;

}  // namespace

int BufferManager_Length() { return g_BufferCount; }

int BufferManager_FreeSlot() {
    for (int i = 0; i < g_BufferCount; ++i)
        if (!g_Buffers[i]) return i;
    int oldCount = g_BufferCount;
    int newCount = oldCount == 0 ? FIRST_TABLE_LENGTH : oldCount * 2;
    // Grown allocator blocks read as zero: the new slots are empty.
    g_Buffers = (IBuffer**)MEM_REALLOC(g_Buffers, sizeof(IBuffer*) * (size_t)newCount);
    for (int i = oldCount; i < newCount; ++i) g_Buffers[i] = nullptr;
    g_BufferCount = newCount;
    return oldCount;
}

int BufferManager_Create(int size, int type, int alignment) {
    if (type < buffer_fixed || type > buffer_vbuffer) {
        ZZError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer");
        return -1;
    }
    int index = BufferManager_FreeSlot();
    if (type == buffer_fast)
        g_Buffers[index] = new Buffer_Fast(size, type, alignment);
    else
        g_Buffers[index] = new Buffer_Standard(size, type, alignment);
    return index;
}

IBuffer* BufferManager_Get(int index) {
    if (index < 0 || index >= g_BufferCount) return nullptr;
    return g_Buffers[index];
}

void BufferManager_Set(int index, IBuffer* buffer) {
    if (index < 0 || index >= g_BufferCount) return;
    delete g_Buffers[index];
    g_Buffers[index] = buffer;
}

void BufferManager_Delete(int index) {
    if (index < 0 || index >= g_BufferCount) return;
    delete g_Buffers[index];
    g_Buffers[index] = nullptr;
}

void BufferManager_Clear() {
    for (int i = 0; i < g_BufferCount; ++i) delete g_Buffers[i];
    MEM_FREE(g_Buffers);
    g_Buffers = nullptr;
    g_BufferCount = 0;
}
