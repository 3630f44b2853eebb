#include "io/HTTP_Request.h"

#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/Support_Data_Structures.h"

HTTP_REQ_CONTEXT* PendingAsyncList = nullptr;
int32_t AsyncRequestId = 0;

constexpr int32_t ASYNC_SUBTYPE_HTTP = 62;

int32_t AsyncMap_Create() { return CreateDsMap(); }

// Quietly: the delivery drops the map named by async_load and the posted
// record's cleanup drops the same handle again, and a producer may have
// posted a handle that was never a map. Neither is the script's error, and a
// report would raise the error dialog while "DsMutex" holds every worker.
void AsyncMap_Destroy(int32_t map) { DestroyDsMap(map); }

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* requestName, int32_t bufferSize, HTTP_COMPLETION_ROUTINE done,
                                   HTTP_CLEANUP_ROUTINE clean, void* userData, bool append)
    : completion(done), cleanup(clean), user_data(userData), buffer_size(bufferSize) {
    DsMutexLock lock;
    if (requestName) name = DuplicateString(requestName);
    if (bufferSize > 0) {
        buffer = (uint8_t*)MEM_ALLOC((size_t)bufferSize);
        memset(buffer, 0xFF, (size_t)bufferSize);
    }
    if (append && PendingAsyncList) {
        HTTP_REQ_CONTEXT* last = PendingAsyncList;
        while (last->next) last = last->next;
        last->next = this;
    } else {
        next = PendingAsyncList;
        PendingAsyncList = this;
    }
    id = AsyncRequestId++;
    map = AsyncMap_Create();
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    MEM_FREE(buffer);
    FreeText(name);
    if (map != -1) {
        DsMutexLock lock;
        AsyncMap_Destroy(map);
        map = -1;
    }
}

HTTP_REQ_CONTEXT* Async_PostDsMapBufferEvent(int32_t map, int32_t bufferHandle, int32_t subtype) {
    auto* data = (AsyncEventData*)MEM_ALLOC(sizeof(AsyncEventData));
    *data = AsyncEventData{map, subtype, bufferHandle};
    // Held until it is deleted after the event: deleted earlier, its slot
    // could go to a buffer of the game's that the clean-up would then delete.
    if (IBuffer* held = BufferManager_Get(bufferHandle)) ++held->useCount;
    DsMutexLock lock;  // the record is finished before the delivery can see it
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEvent_Completion, AsyncEvent_Cleanup, data, true);
    record->state = HTTP_REQ_STATE_DONE;
    return record;
}

HTTP_REQ_CONTEXT* Async_PostDsMapEvent(int32_t map, int32_t subtype) { return Async_PostDsMapBufferEvent(map, -1, subtype); }

int32_t AsyncEvent_Completion(HTTP_REQ_CONTEXT*, void* userData, int32_t* map) {
    const auto* data = static_cast<const AsyncEventData*>(userData);
    *map = data->map;
    return data->subtype;
}

void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* request) {
    auto* data = static_cast<AsyncEventData*>(request->user_data);
    if (!data) return;
    if (data->map >= 0) AsyncMap_Destroy(data->map);
    if (IBuffer* held = BufferManager_Get(data->buffer)) {
        if (held->useCount > 0) --held->useCount;
        BufferManager_Delete(data->buffer);
    }
    MEM_FREE(data);
    request->user_data = nullptr;
}

void HTTP_REQ_CONTEXT::ParseHeaders(const char* headers) {
    if (!headers) return;
    DsMutexLock lock;
    CDS_Map* own = DsMap_Get(map);
    if (!own) return;
    static constexpr char kLineEnd[] = "\r\n";
    static constexpr char kSeparator[] = ": ";
    const std::string_view text(headers);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(kLineEnd, start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 2;
        const size_t colon = line.find(kSeparator);
        if (colon == std::string_view::npos) continue;
        const std::string key(line.substr(0, colon));
        const std::string value(line.substr(colon + 2));
        own->AddRealOrString(key.c_str(), 0, value.c_str());
    }
}

int32_t Async_HttpProgressMap(HTTP_REQ_CONTEXT* request, void*, int32_t* map) {
    *map = DsMap_CreateWith(5, "id", (double)request->id, nullptr, "status", 1.0, nullptr, "url", 0.0,
                            request->name ? request->name : "", "contentLength", (double)request->content_length,
                            nullptr, "sizeDownloaded", (double)request->received, nullptr);
    return ASYNC_SUBTYPE_HTTP;
}

void Async_FreePending() {
    DsMutexLock lock;
    while (HTTP_REQ_CONTEXT* record = PendingAsyncList) {
        PendingAsyncList = record->next;
        // Undelivered, but what the producer handed over is still released.
        if (record->cleanup) record->cleanup(record);
        delete record;
    }
}
