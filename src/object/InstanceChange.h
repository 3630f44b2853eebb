// Changes collected while game code runs and applied after each stage:
// instances whose object changes and instances whose activation changes.
#pragma once
#include <cstdint>

class CInstance;

extern CInstance** g_InstanceChangeArray;
extern int32_t g_InstanceChangeCount;
extern CInstance** g_InstanceActivateArray;
extern int32_t g_InstanceActivateCount;

// New instances waiting for the next UpdateActiveLists (filled while script
// code runs). 
struct DeferredInstanceList {
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Add(CInstance* instance);
};
extern DeferredInstanceList PendingCreates;
