// The asynchronous events a subsystem posted and the step has not delivered
// yet, read off the pending list as the delivery would see them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/DS_Map.h"
#include "base/RValue.h"
#include "base/Support_Data_Structures.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"

struct PostedAsyncEvent {
    int32_t subtype = -1;
    int32_t buffer = -1;  // the buffer deleted after delivery
    // Each entry as text: a string as it is, a number as printf's %g.
    std::map<std::string, std::string> entries;
    std::map<std::string, double> numbers;
    // A number entry's value, -999 when there is none.
    double operator[](const std::string& key) const {
        auto found = numbers.find(key);
        return found == numbers.end() ? -999 : found->second;
    }
};

// The finished posted events in the order they were posted; the records stay
// on the list (Async_FreePending drops them).
inline std::vector<PostedAsyncEvent> PostedAsyncEvents() {
    std::vector<PostedAsyncEvent> events;
    DsMutexLock lock;
    for (HTTP_REQ_CONTEXT* record = g_AsyncRequests.pending; record; record = record->next) {
        if (record->completion != AsyncEvent_Completion || record->state != HTTP_REQ_STATE_DONE) continue;
        const auto* data = static_cast<const AsyncEventData*>(record->user_data);
        PostedAsyncEvent event{data->subtype, data->buffer, {}, {}};
        if (const CDS_Map* map = DsMap_Get(data->map)) {
            map->ForEach([&](const DsMapElement& e) {
                const std::string key = ValueStringText(e.key);
                if (const char* text = ValueStringText(e.value)) {
                    event.entries[key] = text;
                    return;
                }
                char number[32];
                snprintf(number, sizeof number, "%g", e.value.val);
                event.entries[key] = number;
                event.numbers[key] = e.value.val;
            });
        }
        events.push_back(std::move(event));
    }
    return events;
}
