// One frame of the main loop: pacing, frame counting, the step and the
// room request.
#pragma once
#include <cstdint>

// The frame's timing is g_FrameTiming (base/Timing.h).

// Runs one frame; returns the speed in use at its end.
int64_t RoomSpeedSync();
// Frame and step timing start from now; the frame counters from 0.
void FrameLoop_ResetTiming();
// Whether the last frame that ran a step was presented.
bool FrameLoop_LastPresented();
