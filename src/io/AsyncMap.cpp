#include "io/AsyncMap.h"

#include <cstdarg>
#include <vector>

#include "base/DS_Map.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "io/HTTP_Request.h"

int32_t AsyncMap_Create(const AsyncMapEntry* entries, int32_t count) {
    CDS_Map* map = new CDS_Map();
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].key) map->AddRealOrString(entries[i].key, entries[i].number, entries[i].text);
    }
    return AllocDsMapIndex(map);
}

int32_t AsyncMap_Create(std::initializer_list<AsyncMapEntry> entries) {
    return AsyncMap_Create(entries.begin(), int32_t(entries.size()));
}

int32_t DsMap_CreateWith(int32_t count, ...) {
    std::vector<AsyncMapEntry> entries(size_t(count > 0 ? count : 0));
    va_list arguments;
    va_start(arguments, count);
    for (AsyncMapEntry& entry : entries) {
        entry.key = va_arg(arguments, const char*);
        entry.number = va_arg(arguments, double);
        entry.text = va_arg(arguments, const char*);
    }
    va_end(arguments);
    return AsyncMap_Create(entries.data(), int32_t(entries.size()));
}

// Quietly: the delivery drops the map named by async_load and the posted
// record's cleanup drops the same handle again, and a producer may have
// posted a handle that was never a map. Neither is the script's error, and a
// report would raise the error dialog while "DsMutex" holds every worker.
void AsyncMap_Destroy(int32_t map) { DestroyDsMap(map); }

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
