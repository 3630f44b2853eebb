// Readable names of events, keys and event numbers, as error reports show
// them. The formatted names live in shared buffers: main thread only, valid
// until the next call.
#pragma once
#include <cstdint>

const char* EventName(int32_t type, int32_t number);
// By virtual key code.
const char* KeyName(int32_t key);
const char* MouseEventName(int32_t number);
const char* OtherEventName(int32_t number);
const char* AsyncEventName(int32_t number);
