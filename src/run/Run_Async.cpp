#include "run/Run_Async.h"

#include "base/Support_Data_Structures.h"
#include "code/EventState.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "run/Run_Event.h"

namespace {

constexpr int32_t FIRST_ASYNC_SUBTYPE = 60;

// Raises the event of the subtype with async_load naming the map, then
// drops the map: it lives only during its event.
void Deliver(int32_t subtype, int32_t map) {
    g_AsyncLoad = map;
    if (subtype >= FIRST_ASYNC_SUBTYPE) PerformAsyncEvent(subtype);
    if (g_AsyncLoad >= 0) AsyncMap_Destroy(g_AsyncLoad);
    g_AsyncLoad = -1;
}

}  // namespace

void HandleAsyncEvents() {
    ReapHttpThreads();
    // The lock is held through the events it raises (it is re-entrant), so
    // workers wait while scripts use maps.
    DsMutexLock lock;
    HTTP_REQ_CONTEXT* previous = nullptr;
    for (HTTP_REQ_CONTEXT* record = g_AsyncRequests.pending; record;) {
        HTTP_REQ_CONTEXT* next = record->next;
        if (!record->active) {
            previous = record;
            record = next;
            continue;
        }
        if (record->poll) record->poll(record);
        if (record->state == HTTP_REQ_STATE_PROGRESS) {
            g_AsyncLoad = -1;
            if (record->completion) {
                int32_t map = -1;
                const int32_t subtype = Async_HttpProgressMap(record, record->user_data, &map);
                Deliver(subtype, map);
            }
        } else if (record->state == HTTP_REQ_STATE_DONE) {
            // Events may post or finish records: the walk starts again.
            if (previous) {
                previous->next = next;
            } else {
                g_AsyncRequests.pending = next;
            }
            g_AsyncLoad = -1;
            if (record->completion) {
                int32_t map = -1;
                const int32_t subtype = record->completion(record, record->user_data, &map);
                Deliver(subtype, map);
            }
            if (record->cleanup) record->cleanup(record);
            delete record;
            previous = nullptr;
            record = g_AsyncRequests.pending;
            continue;
        }
        previous = record;
        record = next;
    }
}
