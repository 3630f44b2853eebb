// The event that is running: set around each event and timeline moment and
// restored afterwards; error reports and the event_* variables read it.
#pragma once
#include <cstdint>

struct CurrentEventState {
    int32_t type = 0;
    int32_t number = 0;  // the subtype; a timeline moment's step
    int32_t object = 0;  // the object index; a timeline's index for a moment
    int32_t action = 0;  // nothing sets it
    bool relative = false;  // a drag-and-drop action runs in relative mode
};

extern CurrentEventState g_CurrentEvent;
