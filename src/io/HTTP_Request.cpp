/*
 * Keeps the asynchronous requests on one linked list. Constructing a record links it into
 * g_AsyncRequests.pending and gives it an id and a map; ParseHeaders fills that map, while a
 * progress report gets a separate one. The destructor frees what a record owns but does not unlink
 * it, so a listed record must come off the list before it is deleted, as Async_FreePending does.
 */
#include "io/HTTP_Request.h"

#include "io/AsyncMap.h"

#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/Support_Data_Structures.h"

AsyncRequests g_AsyncRequests;

constexpr int32_t ASYNC_SUBTYPE_HTTP = 62;

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* requestName, int32_t bufferSize, HTTP_COMPLETION_ROUTINE done,
                                   HTTP_CLEANUP_ROUTINE clean, void* userData, bool append)
    : completion(done), cleanup(clean), user_data(userData), buffer_size(bufferSize) {
    DsMutexLock lock;
    if (requestName) name = DuplicateString(requestName);
    if (bufferSize > 0) {
        buffer = (uint8_t*)MEM_ALLOC((size_t)bufferSize);
        memset(buffer, 0xFF, (size_t)bufferSize);
    }
    // An empty list takes the other branch even with append, since head and tail are then the same
    // place.
    if (append && g_AsyncRequests.pending) {
        HTTP_REQ_CONTEXT* last = g_AsyncRequests.pending;
        while (last->next) last = last->next;
        last->next = this;
    } else {
        next = g_AsyncRequests.pending;
        g_AsyncRequests.pending = this;
    }
    id = g_AsyncRequests.nextId++;
    map = AsyncMap_Create();
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    MEM_FREE(buffer);
    FreeText(name);
    // A default-constructed record still has -1 here and owns no map.
    if (map != -1) {
        DsMutexLock lock;
        AsyncMap_Destroy(map);
        map = -1;
    }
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
        // A last line without a line end puts start two past the text, which ends the loop.
        start = end + 2;
        const size_t colon = line.find(kSeparator);
        // The first separator splits the line: "A: b: c" gives key "A" and value "b: c", while
        // "A:b" has none and is skipped.
        if (colon == std::string_view::npos) continue;
        const std::string key(line.substr(0, colon));
        const std::string value(line.substr(colon + 2));
        own->AddRealOrString(key.c_str(), 0, value.c_str());
    }
}

int32_t Async_HttpProgressMap(HTTP_REQ_CONTEXT* request, void*, int32_t* map) {
    *map = AsyncMap_Create({{"id", request->id},
                            {"status", 1},
                            {"url", request->name ? request->name : ""},
                            {"contentLength", request->content_length},
                            {"sizeDownloaded", request->received}});
    return ASYNC_SUBTYPE_HTTP;
}

void Async_FreePending() {
    DsMutexLock lock;
    while (HTTP_REQ_CONTEXT* record = g_AsyncRequests.pending) {
        g_AsyncRequests.pending = record->next;
        // Undelivered, but what the producer handed over is still released.
        if (record->cleanup) record->cleanup(record);
        // The destructor takes "DsMutex" again while this function holds it, so the lock has to be
        // re-entrant.
        delete record;
    }
    g_AsyncRequests = AsyncRequests{};  // a new run numbers its requests from 0
}
