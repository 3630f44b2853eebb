// One frame of the main loop: pacing, frame counting, the step and the
// room request.
#pragma once
#include <cstdint>

// Frame timing (microseconds on the frame clock unless noted).
extern int64_t LastFrameStart;   // when the previous frame's step began
extern int64_t FrameNow;         // start of the current frame
extern int64_t FrameElapsed;     // FrameNow - LastFrameStart
extern int64_t FrameWait;        // the sleep chosen for this frame
extern int32_t FrameSpeed;       // target frames per second of this frame
extern int64_t FrameWallClock;   // calendar seconds of this frame
extern int64_t FpsSecondStart;   // start of the one-second counting window
extern int32_t FramesThisSecond;
extern int32_t Fps;              // frames of the last complete window
extern bool FramePacing;         // the frame sleeps out its period

// Runs one frame; returns the speed in use at its end.
int64_t RoomSpeedSync();
// Frame and step timing start from now; the frame counters from 0.
void FrameLoop_ResetTiming();
// Whether the last frame that ran a step was presented.
bool FrameLoop_LastPresented();
