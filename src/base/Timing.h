// The runtime's time base and its frame-pacing sleep.
#pragma once
#include <cstdint>

// Milliseconds of a wait that Timing_Sleep spends spinning instead of sleeping
// (10 at start; "-sleepmargin", "@@SleepMargin" and the INI key set it).
extern int32_t g_SleepMargin;
// The clock's start, kept again for the random seed.
extern int64_t g_TimingStartCopy;

// Fixes the start of the clock.
// Microseconds between the starts of the last two steps (delta_time), and
// the start of the last one; the step keeps them.
extern int64_t StepDeltaTime;
extern int64_t LastStepTime;

void Timing_Init();
// Microseconds since Timing_Init.
int64_t Timing_Time();
// Returns that many microseconds after the call (at most three seconds):
// sleeps on the system timer, then spins out the margin pumping messages.
void Timing_Sleep(int64_t microseconds);
// Same as Timing_Sleep.
void SleepMicroseconds(int64_t microseconds);
