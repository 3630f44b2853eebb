// The event being run, set around each event and timeline moment.
#pragma once
#include <cstdint>

// Event type of a timeline moment (number = the moment's step, object = the
// timeline index) and of a shader compilation failure.
constexpr int32_t EVENT_TYPE_TIMELINE_MOMENT = 100000;
constexpr int32_t EVENT_TYPE_SHADER_FAILURE = -1;

struct CurrentEventState {
    int32_t type;
    int32_t number;
    int32_t object;
    int32_t action;  // nothing sets it, so it reads 0
    bool relative;   // a drag-and-drop action runs in relative mode
};
extern CurrentEventState g_CurrentEvent;

// Every dispatch pass takes the next value; an instance keeps the value at its
// construction as its create_stamp, so a pass skips instances made during it.
extern uint64_t DispatchCounter;

// Number of PerformEvent calls in progress, and the most that may nest.
extern int32_t g_EventNestingDepth;
constexpr int32_t EVENT_NESTING_LIMIT = 32;
