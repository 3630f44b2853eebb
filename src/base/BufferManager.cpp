// The buffer table (script handles are slot indices) and the group save and
// load that the asynchronous request walk drives.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "io/AsyncSaveLoad.h"
#include "io/LoadSave.h"
#include "run/HTTP_Request.h"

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

int BufferManager_CreateFromMemory(void* data, int size, bool ownsData) {
    int index = BufferManager_FreeSlot();
    g_Buffers[index] = Buffer_Standard_FromData(data, size, buffer_fixed, 1, ownsData);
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

// ---- Group save and load ----

namespace {

constexpr int GROUP_PATH_ROOM = 1024;

std::string GroupFileName(const char* folder, const char* fileName) {
    return std::string(folder ? folder : "") + "/" + (fileName ? fileName : "");
}

// The file from the save area when it is there, else from the game's files.
uint8_t* ReadFromEitherArea(const char* name, int* length) {
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, length);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, length);
    return nullptr;
}

void SaveGroup(ASYNC_SAVE_LOAD_REQ_CONTEXT* group) {
    char folder[GROUP_PATH_ROOM];
    bool folderOk = LoadSave_SavePath(folder, sizeof folder, group->groupName);
    for (ASYNC_SAVE_LOAD_ENTRY* e = group->entries; e; e = e->next) {
        std::string name = GroupFileName(folder, e->fileName);
        if (!folderOk || !LoadSave_WriteSaveFile(name.c_str(), e->saveBytes, e->size)) group->status = 0;
    }
}

void LoadGroup(ASYNC_SAVE_LOAD_REQ_CONTEXT* group) {
    for (ASYNC_SAVE_LOAD_ENTRY* e = group->entries; e; e = e->next) {
        std::string name = GroupFileName(group->groupName, e->fileName);
        int length = 0;
        uint8_t* bytes = ReadFromEitherArea(name.c_str(), &length);
        if (!bytes && e->fileName) bytes = ReadFromEitherArea(e->fileName, &length);
        if (!bytes) {
            group->status = 0;
            continue;
        }
        int end = IBuffer::CopyMemoryToBuffer(e->buffer, bytes, length, 0, e->size, e->offset, true, false, false);
        if (end < 0) group->status = 0;
        MEM_FREE(bytes);
    }
}

}  // namespace

void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request) {
    if (!request || request->state == HTTP_REQ_STATE_DONE) return;
    auto* group = (ASYNC_SAVE_LOAD_REQ_CONTEXT*)request->context;
    if (group) {
        if (group->isSave)
            SaveGroup(group);
        else
            LoadGroup(group);
    }
    request->state = HTTP_REQ_STATE_DONE;
}
