// The profiler: nested timed sections of built-ins and code units.
#pragma once
#include <cstdint>

constexpr int32_t PROFILE_KIND_BUILTIN = 0;
constexpr int32_t PROFILE_KIND_CODE = 1;
// A section of the runner itself, by its section number.
constexpr int32_t PROFILE_KIND_RUNNER = 6;
constexpr int32_t PROFILE_SECTION_SOUND_TICK = 17;

class CProfiler {
public:
    // Opens a section: a built-in by index or a code unit by index.
    void Begin(int32_t kind, int32_t id);
    // Closes the innermost open section.
    void End();
    void SetPaused(bool paused);
    // Stops profiling and writes the dump when one was asked for.
    void Stop();
    // Frees the recorded sections.
    void Free();
};

extern CProfiler g_Profiler;
// Callers open and close sections only while this is set.
extern bool g_ProfilerActive;
