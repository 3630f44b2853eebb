#include "debug/Profiler.h"

CProfiler g_Profiler;
bool g_ProfilerActive = false;

// Sections are not recorded until the profiler's dump exists.
void CProfiler::Begin(int32_t kind, int32_t id) {}
void CProfiler::End() {}
void CProfiler::SetPaused(bool paused) {}
void CProfiler::Stop() {}
void CProfiler::Free() {}
