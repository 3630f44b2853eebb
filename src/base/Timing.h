// The runtime's time base, its frame-pacing sleep and the frame loop's timing.
#pragma once
#include <cstdint>

#include "base/GameSpeedTimer.h"

// The frame loop's timing (g_FrameTiming), in microseconds on the frame clock
// unless noted.
struct FrameTiming {
    // Pacing: the frame sleeps out its period; the last sleepMargin
    // milliseconds of a wait are spun instead of slept (10 at start;
    // "-sleepmargin", "@@SleepMargin" and the INI key set it).
    bool pacing = true;
    int32_t sleepMargin = 10;
    // The clock's start (Timing_Init), kept for the random seed; 0 before.
    int64_t clockStart = 0;

    // This frame.
    int32_t targetSpeed = 0;     // target frames per second
    int64_t frameNow = 0;        // start of the current frame
    int64_t lastFrameStart = 0;  // when the previous frame's step began
    int64_t frameElapsed = 0;    // frameNow - lastFrameStart
    int64_t frameWait = 0;       // the sleep chosen for this frame
    int64_t wallClock = 0;       // calendar seconds of this frame
    bool lastPresented = false;  // the last frame that ran a step was presented

    // The measured rate: frames of the last complete one-second window.
    int64_t fpsSecondStart = 0;
    int32_t framesThisSecond = 0;
    int32_t fps = 0;
    // The rate of the last frame's own time (fps_real), taken by the debug
    // overlay's pass over the frame's "Total" marker.
    float fpsReal = 0;

    // The step: microseconds between the starts of the last two steps
    // (delta_time), and the start of the last one.
    int64_t stepDeltaTime = 0;
    int64_t lastStepTime = 0;

    // The game speed of newer game data.
    GameSpeedTimer gameSpeed;
};
extern FrameTiming g_FrameTiming;

// Fixes the start of the clock.
void Timing_Init();
// Microseconds since Timing_Init.
int64_t Timing_Time();
// Returns that many microseconds after the call (at most three seconds):
// sleeps on the system timer, then spins out the margin pumping messages.
void Timing_Sleep(int64_t microseconds);
// Same as Timing_Sleep.
void SleepMicroseconds(int64_t microseconds);
