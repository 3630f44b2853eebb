// Group save and load of buffers, driven by the walk of pending asynchronous
// requests.
#include "io/AsyncSaveLoad.h"

#include <string>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"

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
