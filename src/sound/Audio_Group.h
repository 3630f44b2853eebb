// Audio groups: sets of sounds kept in their own files and loaded on request.
// Group 0 is the default group and is always loaded.
#pragma once
#include <cstdint>

class CAudioGroupTable {
public:
    static bool IsLoaded(int32_t group);
    // Once a frame, first step of the engine's tick.
    static void Tick();
    // Frees every group.
    static void Clear();
};
