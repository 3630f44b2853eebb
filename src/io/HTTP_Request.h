// Asynchronous requests (HTTP transfers, group save and load) that the frame
// walks while they are pending; a done request hands its result map to the
// script as an asynchronous event.
#pragma once
#include <cstdint>

struct HTTP_REQ_CONTEXT;
typedef void (*HTTP_PROCESS_ROUTINE)(HTTP_REQ_CONTEXT* request);

constexpr int32_t HTTP_REQ_STATE_DONE = 7;

struct HTTP_REQ_CONTEXT {
    int32_t state = 0;
    // Called by the walk of pending requests while the state is not done.
    HTTP_PROCESS_ROUTINE process = nullptr;
    // The request kind's own record (for example ASYNC_SAVE_LOAD_REQ_CONTEXT).
    void* context = nullptr;
    // Handle of the map delivered to the script once the request is done.
    int32_t resultMap = -1;
};
