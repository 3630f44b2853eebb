// Group save and load of buffers: the group being collected, the start of a
// request, and its work and result during the walk of pending asynchronous
// requests.
#include "io/AsyncMap.h"
#include "io/AsyncSaveLoad.h"

#include <cstring>
#include <string>

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"

namespace {

// Buffers queued for saving or loading collect in the lists of g_Group, and AsyncSaveLoad_Start
// turns a list into one pending request. It starts when the group ends, or at once when no group
// is open. Ownership moves with the list: the entries leave g_Group before the start, the request
// holds them afterwards, and its cleanup frees them. The request's poll routine does all the file
// work in a single call and marks the request done; the completion routine then turns the outcome
// into the result map.
constexpr int GROUP_PATH_ROOM = 1024;
constexpr const char* DEFAULT_GROUP = "default";

// At most one of the two lists is filled at a time, because each queue function refuses an entry
// while the other list has any. AsyncGroup_End relies on this to tell a save group from a load
// group.
struct AsyncGroup {
    char* name = nullptr;  // the open group; null when none
    ASYNC_SAVE_LOAD_ENTRY* saves = nullptr;  // newest first
    ASYNC_SAVE_LOAD_ENTRY* loads = nullptr;
    AsyncGroupOptions options;
};
AsyncGroup g_Group;

// A null part counts as empty: "slot1" and "a.bin" give "slot1/a.bin", while a null folder gives
// "/a.bin".
std::string GroupFileName(const char* folder, const char* fileName) {
    return std::string(folder ? folder : "") + "/" + (fileName ? fileName : "");
}

// The file from the save area when it is there, else from the game's files.
uint8_t* ReadFromEitherArea(const char* name, int* length) {
    // The bytes returned belong to the caller, which releases them with MEM_FREE.
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, length);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, length);
    return nullptr;
}

// The group's name and the file's are joined before the write rule resolves
// them once: a resolved folder given to the rule again would be taken for a
// name under the current directory when the save area lies below it.
void SaveGroup(ASYNC_SAVE_LOAD_REQ_CONTEXT* group) {
    char folder[GROUP_PATH_ROOM];
    // The resolved folder is used only as a test. If it cannot be resolved, every entry fails
    // without a write being tried.
    bool folderOk = LoadSave_SavePath(folder, sizeof folder, group->groupName);
    for (ASYNC_SAVE_LOAD_ENTRY* e = group->entries; e; e = e->next) {
        std::string name = GroupFileName(group->groupName, e->fileName);
        // A failure clears the status but does not end the loop, so the remaining files are still
        // written.
        if (!folderOk || !LoadSave_WriteSaveFile(name.c_str(), e->saveBytes, e->size)) group->status = 0;
    }
}

void LoadGroup(ASYNC_SAVE_LOAD_REQ_CONTEXT* group) {
    for (ASYNC_SAVE_LOAD_ENTRY* e = group->entries; e; e = e->next) {
        std::string name = GroupFileName(group->groupName, e->fileName);
        int length = 0;
        uint8_t* bytes = ReadFromEitherArea(name.c_str(), &length);
        // A file missing from the group's folder is looked for again under its bare name: first
        // "default/a.bin", then "a.bin".
        if (!bytes && e->fileName) bytes = ReadFromEitherArea(e->fileName, &length);
        if (!bytes) {
            group->status = 0;
            continue;
        }
        int end = IBuffer::CopyMemoryToBuffer(e->buffer, bytes, length, 0, e->size, e->offset, true, false, false);
        // A negative end position is the copy's sign of failure. The bytes read are freed either
        // way.
        if (end < 0) group->status = 0;
        MEM_FREE(bytes);
    }
}

// Frees the entries; a load entry's buffer is let go.
void FreeEntries(ASYNC_SAVE_LOAD_ENTRY*& entries) {
    while (ASYNC_SAVE_LOAD_ENTRY* e = entries) {
        // The head moves on before the entry is deleted, and being a reference it leaves the
        // caller's list null at the end. Save entries have no buffer, so they touch no use count.
        entries = e->next;
        if (e->buffer && e->buffer->useCount > 0) --e->buffer->useCount;
        FreeText(e->fileName);
        MEM_FREE(e->saveBytes);
        delete e;
    }
}

void FreeRequest(ASYNC_SAVE_LOAD_REQ_CONTEXT* group) {
    if (!group) return;
    FreeEntries(group->entries);
    FreeText(group->groupName);
    delete group;
}

void AsyncSaveLoad_Cleanup(HTTP_REQ_CONTEXT* request) {
    FreeRequest(static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request->user_data));
    // Cleared so that a second cleanup finds null, which FreeRequest passes over.
    request->user_data = nullptr;
}

// A load group reads either only the game's files or only the save area.
bool LoadSourcesAgree(const ASYNC_SAVE_LOAD_ENTRY* entries) {
    // With two files, a count of 0 or 2 in the game's files passes and a count of 1 is refused. A
    // file found nowhere counts as not being in the game's files, and an empty list passes.
    int files = 0, bundleFiles = 0;
    for (const ASYNC_SAVE_LOAD_ENTRY* e = entries; e; e = e->next) {
        g_ReleaseConsole->Output("LOAD: checking file %s\n", e->fileName);
        ++files;
        if (LoadSave_BundleFileExists(e->fileName)) ++bundleFiles;
    }
    g_ReleaseConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", files, bundleFiles);
    if (bundleFiles > 0 && bundleFiles != files) {
        ZZError("Do not mix buffer loads from bundle and savedata in one group.");
        return false;
    }
    return true;
}

// Links the new entry in front of the given list but leaves the list's head alone; the caller
// stores the result as the new head.
ASYNC_SAVE_LOAD_ENTRY* NewEntry(ASYNC_SAVE_LOAD_ENTRY* next, const char* fileName, int32_t size, int32_t offset) {
    auto* e = new ASYNC_SAVE_LOAD_ENTRY;
    e->next = next;
    e->fileName = DuplicateString(fileName ? fileName : "");
    e->size = size;
    e->offset = offset;
    return e;
}

// strchr also finds the terminating zero, so '\0' would be refused as well; the loop in
// AsyncGroup_Begin stops before reaching it.
bool IsGroupNameCharacter(char c) { return !strchr(" \t\r\n\\/", c); }

}  // namespace

void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request) {
    // The state check keeps the files from being read or written twice if the routine is called
    // again.
    if (!request || request->state == HTTP_REQ_STATE_DONE) return;
    auto* group = (ASYNC_SAVE_LOAD_REQ_CONTEXT*)request->user_data;
    if (group) {
        if (group->isSave)
            SaveGroup(group);
        else
            LoadGroup(group);
    }
    // Done means finished, not succeeded: failures travel in the group's status.
    request->state = HTTP_REQ_STATE_DONE;
}

int32_t AsyncSaveLoad_MakeResult(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map) {
    const auto* group = static_cast<const ASYNC_SAVE_LOAD_REQ_CONTEXT*>(userData);
    *map = AsyncMap_Create({{"id", request->id}, {"status", group ? group->status : 0}, {"error", group ? group->error : 0}});
    return ASYNC_SUBTYPE_SAVE_LOAD;
}

int32_t AsyncSaveLoad_Start(bool isSave, ASYNC_SAVE_LOAD_ENTRY* entries, const char* groupName,
                            bool startedByGroupEnd) {
    if (!isSave && !LoadSourcesAgree(entries)) {
        FreeEntries(entries);
        return -1;
    }
    auto* group = new ASYNC_SAVE_LOAD_REQ_CONTEXT;
    group->isSave = isSave;
    // A copy is needed because AsyncGroup_End frees its own name right after the start.
    group->groupName = DuplicateString(groupName ? groupName : DEFAULT_GROUP);
    group->entries = entries;
    group->startedByGroupEnd = startedByGroupEnd;
    // The request carries the group as its user data until the cleanup frees it. The id returned
    // below is the one the result map reports under "id", which lets a script match the event to
    // its call.
    auto* request =
        new HTTP_REQ_CONTEXT(nullptr, 0, AsyncSaveLoad_MakeResult, AsyncSaveLoad_Cleanup, group, false);
    request->poll = AsyncSaveLoad_Process;
    return request->id;
}

// ---- The group ----

void AsyncGroup_Begin(const char* name) {
    if (g_Group.name) {
        ZZError("only one buffer group at a time");
        return;
    }
    if (!name) name = "";
    for (const char* c = name; *c; ++c) {
        if (!IsGroupNameCharacter(*c)) {
            ZZError("Group name should not contain whitespace or slash characters.");
            return;
        }
    }
    // Stored only after every character has passed, so a refused name opens nothing.
    g_Group.name = DuplicateString(name);
}

int32_t AsyncGroup_QueueSave(IBuffer* buffer, const char* fileName, int32_t offset, int32_t size) {
    if (g_Group.loads) {
        ZZError("mixing async save and loads in the same group");
        return -1;
    }
    ASYNC_SAVE_LOAD_ENTRY* e = NewEntry(g_Group.saves, fileName, size, offset);
    // The extra byte keeps the allocation from being of size 0 when nothing is to be saved. The
    // caller must already have checked that offset and size lie inside the buffer.
    e->saveBytes = (uint8_t*)MEM_ALLOC((size_t)size + 1);
    if (size > 0) memcpy(e->saveBytes, buffer->data + offset, (size_t)size);
    g_Group.saves = e;
    // Inside an open group the entry waits for AsyncGroup_End, so there is no request id to give
    // yet.
    if (g_Group.name) return -1;
    ASYNC_SAVE_LOAD_ENTRY* saves = g_Group.saves;
    // Detached before the start, so g_Group never points at entries that the request owns and will
    // free.
    g_Group.saves = nullptr;
    return AsyncSaveLoad_Start(true, saves, DEFAULT_GROUP, false);
}

int32_t AsyncGroup_QueueLoad(IBuffer* buffer, const char* fileName, int32_t offset, int32_t size) {
    if (g_Group.saves) {
        ZZError("mixing async save and loads in the same group");
        return -1;
    }
    ASYNC_SAVE_LOAD_ENTRY* e = NewEntry(g_Group.loads, fileName, size, offset);
    // The buffer cannot be deleted under the request that loads into it.
    e->buffer = buffer;
    // FreeEntries gives this use back, whether the request has finished, its start was refused or
    // the group was reset.
    ++buffer->useCount;
    g_Group.loads = e;
    if (g_Group.name) return -1;
    ASYNC_SAVE_LOAD_ENTRY* loads = g_Group.loads;
    g_Group.loads = nullptr;
    return AsyncSaveLoad_Start(false, loads, DEFAULT_GROUP, false);
}

int32_t AsyncGroup_End() {
    if (!g_Group.name) {
        ZZError("no matching buffer_group_begin");
        return -1;
    }
    int32_t id = -1;
    if (g_Group.loads || g_Group.saves) {
        const bool isSave = !g_Group.loads;
        ASYNC_SAVE_LOAD_ENTRY* entries = isSave ? g_Group.saves : g_Group.loads;
        g_Group.saves = g_Group.loads = nullptr;
        id = AsyncSaveLoad_Start(isSave, entries, g_Group.name, true);
    } else {
        ZZError("no content in group to save");
    }
    // Reached on every path past the first check, so an empty or refused group is closed too. The
    // next AsyncGroup_Begin depends on the name being null by then.
    FreeText(g_Group.name);
    return id;
}

AsyncGroupOptions& AsyncGroup_Options() { return g_Group.options; }

bool AsyncGroup_AllowWriteLocation(const char* folder) {
    char resolved[GROUP_PATH_ROOM];
    if (!folder || !LoadSave_SavePath(resolved, sizeof resolved, folder) || !LoadSave_InsideSaveArea(resolved))
        return false;
    // A folder the list already matches is not added again, so repeating the option does not make
    // the list grow.
    if (!Whitelist_Match(g_FileAccess.writable, resolved)) Whitelist_Add(&g_FileAccess.writable, resolved, true);
    return true;
}

void AsyncGroup_Reset() {
    FreeText(g_Group.name);
    FreeEntries(g_Group.saves);
    FreeEntries(g_Group.loads);
    FreeText(g_Group.options.subtitle);
    FreeText(g_Group.options.slotTitle);
    // The two texts are freed first, since this assignment overwrites their pointers.
    g_Group.options = AsyncGroupOptions{};
}
