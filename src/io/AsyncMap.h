// The maps of asynchronous results, and their posting. Every operation that
// finishes outside the step (HTTP transfers, dialogs, buffer group saves and
// loads, audio, gamepads, extension and platform callbacks) hands the game a
// new map built here, posted to the pending list (io/HTTP_Request.h) and
// delivered at the next step as the asynchronous event, async_load naming it.
#pragma once
#include <concepts>
#include <cstdint>
#include <initializer_list>

struct HTTP_REQ_CONTEXT;

// One entry of a result map: a number, or a text where `text` is set.
struct AsyncMapEntry {
    const char* key = nullptr;
    double number = 0;
    const char* text = nullptr;

    AsyncMapEntry() = default;
    template <typename Number>
        requires std::integral<Number> || std::floating_point<Number>
    AsyncMapEntry(const char* name, Number value) : key(name), number(double(value)) {}
    // A null text makes the entry the number 0.
    AsyncMapEntry(const char* name, const char* value) : key(name), text(value) {}
};

// A new map of the entries, in order; an entry whose key is already present
// (or has no key) is passed over. The map is filled before it is published
// in the table, so any thread may build one.
int32_t AsyncMap_Create(const AsyncMapEntry* entries, int32_t count);
int32_t AsyncMap_Create(std::initializer_list<AsyncMapEntry> entries = {});
// The same from count entries given as three arguments each: a key text
// (const char*), a real (double) and a text (const char*, or null for the
// real). The form the extension callbacks receive.
int32_t DsMap_CreateWith(int32_t count, ...);
// Destroys a result map; quietly when the handle names none.
void AsyncMap_Destroy(int32_t map);

// Posts a finished result: the map is delivered at the next step to the
// asynchronous event of the subtype, then destroyed. Any thread.
HTTP_REQ_CONTEXT* Async_PostDsMapEvent(int32_t map, int32_t subtype);
// The same with a game buffer that is deleted after delivery.
HTTP_REQ_CONTEXT* Async_PostDsMapBufferEvent(int32_t map, int32_t buffer, int32_t subtype);

// The record of a posted result (user data of its pending record), and the
// routines that deliver and release it.
struct AsyncEventData {
    int32_t map;
    int32_t subtype;
    int32_t buffer;  // deleted after delivery; -1 for none
};
int32_t AsyncEvent_Completion(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map);
void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* request);
