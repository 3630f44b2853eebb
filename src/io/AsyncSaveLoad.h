// Asynchronous save and load of buffers: requests collected, optionally in a
// named group, become one pending asynchronous request that the next
// asynchronous stage carries out and reports as event 72 with the map
// {"id", "status", "error"}.
#pragma once
#include <cstdint>

class IBuffer;

struct ASYNC_SAVE_LOAD_ENTRY {
    ASYNC_SAVE_LOAD_ENTRY* next = nullptr;
    IBuffer* buffer = nullptr;     // load groups: the buffer to load into (held by its use count)
    char* fileName = nullptr;
    uint8_t* saveBytes = nullptr;  // save groups: the bytes copied when queued
    int32_t size = 0;
    int32_t offset = 0;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT {
    bool isSave = false;
    char* groupName = nullptr;  // the group folder
    int32_t status = 1;         // 1 all succeeded, 0 after any failure
    ASYNC_SAVE_LOAD_ENTRY* entries = nullptr;
    int32_t error = 0;  // reported as is; failures only clear status
    bool startedByGroupEnd = false;
};

// The event subtype of a finished group.
constexpr int32_t ASYNC_SUBTYPE_SAVE_LOAD = 72;

struct HTTP_REQ_CONTEXT;
// Process routine of an asynchronous group save or load request.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request);
// Completion routine: the result map and subtype 72.
int32_t AsyncSaveLoad_MakeResult(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map);
// Makes the pending request of the entries (which it takes) and returns its
// id; -1, the entries freed, when a load group mixes the game's files with
// the save area's.
int32_t AsyncSaveLoad_Start(bool isSave, ASYNC_SAVE_LOAD_ENTRY* entries, const char* groupName,
                            bool startedByGroupEnd);

// ---- The group being collected (one per process) ----

// Opens the named group; the errors are fatal and leave it closed.
void AsyncGroup_Begin(const char* name);
// Queues a copy of size bytes from the offset; outside a group the request
// starts at once and its id is the result, inside one the result is -1.
int32_t AsyncGroup_QueueSave(IBuffer* buffer, const char* fileName, int32_t offset, int32_t size);
// Queues a load into the buffer at the offset (size -1: the whole file).
int32_t AsyncGroup_QueueLoad(IBuffer* buffer, const char* fileName, int32_t offset, int32_t size);
// Starts the group's request and closes the group; the request id, or -1.
int32_t AsyncGroup_End();
// Group options that are kept for the rest of the run and change nothing here.
struct AsyncGroupOptions {
    char* subtitle = nullptr;
    char* slotTitle = nullptr;
    bool showDialog = false;
    int32_t padIndex = 0;
    int32_t slotSize = 0;
};
AsyncGroupOptions& AsyncGroup_Options();
// Admits a folder of the save area as an extra write location; false (and
// nothing admitted) for a folder outside it.
bool AsyncGroup_AllowWriteLocation(const char* folder);
// Drops the open group and what it collected (shut-down and tests).
void AsyncGroup_Reset();
