// What the workshop, cloud-file and friends sides share: request ids from the
// asynchronous request counter, the result maps they post as Steam events,
// one-shot handlers that post such a map, and local files found in the save
// area or among the game's files.
#pragma once
#include <cstdint>

#include "base/RValue.h"
#include "platform/Steam_Library.h"

// The asynchronous event subtype of Steam results.
constexpr int32_t kSteamEventSubtype = 69;

// The request counter's value, advanced.
int32_t Steam_TakeRequestId();
// Posts the map as a Steam event.
void Steam_PostEvent(int32_t map);
// A new map {"id", "event_type", "result"}; result is 0 after an I/O failure.
int32_t Steam_ResultMap(int32_t id, const char* eventType, int32_t result, bool ioFailure);

// A file present in the save area resolved by the write rule, else one among
// the game's files by the read rule (room bytes); false when neither has it.
bool Steam_FindLocalFile(const char* name, char* out, int room);

// A one-shot handler of a request: posts {"id", "event_type", "result"} and
// whatever its fill routine adds from the record.
template <class Record>
class SteamRequestHandler final : public SteamCallResult<Record> {
public:
    using Fill = void (*)(int32_t map, const Record& record);
    SteamRequestHandler(int32_t callbackId, int32_t id, const char* eventType, Fill fill)
        : SteamCallResult<Record>(callbackId), m_id(id), m_eventType(eventType), m_fill(fill) {}

private:
    bool OnResult(const Record& record, bool ioFailure) override {
        const int32_t map = Steam_ResultMap(m_id, m_eventType, record.result, ioFailure);
        if (m_fill) m_fill(map, record);
        Steam_PostEvent(map);
        return false;
    }
    int32_t m_id;
    const char* m_eventType;
    Fill m_fill;
};

// Takes a request id, binds a new posting handler to the call the operation
// returns, and gives the id.
template <class Record, class... Args>
int32_t Steam_Request(int32_t callbackId, const char* eventType, typename SteamRequestHandler<Record>::Fill fill,
                      SteamInterfaceSlot slot, int operation, Args... args) {
    const int32_t id = Steam_TakeRequestId();
    auto* handler = new SteamRequestHandler<Record>(callbackId, id, eventType, fill);
    handler->Bind(SteamCall<SteamCallHandle>(slot, operation, args...));
    return id;
}

// Calls an operation of the workshop interface.
template <class Result, class... Args>
Result UGC_Call(int operation, Args... args) {
    return SteamCall<Result>(kSteamUGC, operation, args...);
}

// Releases what the result holds and makes it the 64-bit integer i.
inline void Steam_SetInt64(RValue& result, int64_t i) {
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_INT64;
    result.v64 = i;
}
