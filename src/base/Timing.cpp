#include "base/Timing.h"

#include "host/Clock.h"
#include "base/LayerHooks.h"

FrameTiming g_FrameTiming;

namespace {
// Set again by Timing_Init; starting here keeps early readers near zero.
int64_t g_timingStart = Host_ClockMicroseconds();
constexpr int64_t MAX_SLEEP_MICROSECONDS = 3000000;
}  // namespace

void Timing_Init() {
    g_timingStart = Host_ClockMicroseconds();
    g_FrameTiming.clockStart = g_timingStart;
}

int64_t Timing_Time() {
    return Host_ClockMicroseconds() - g_timingStart;
}

void Timing_Sleep(int64_t microseconds) {
    if (microseconds <= 0) return;
    if (microseconds > MAX_SLEEP_MICROSECONDS) microseconds = MAX_SLEEP_MICROSECONDS;

    const int64_t start = Timing_Time();
    const int64_t target = start + microseconds;

    // The timer sleep may overshoot by a scheduler tick, so the last
    // sleep-margin milliseconds are spun out instead.
    const int64_t timerMilliseconds = (microseconds - (int64_t)g_FrameTiming.sleepMargin * 1000) / 1000;
    if (timerMilliseconds > 0) Host_SleepMilliseconds(timerMilliseconds);

    for (int64_t now = Timing_Time(); now < target; now = Timing_Time()) {
        if (now < start) break;
        g_BaseHooks.pumpMessages();
    }
}

void SleepMicroseconds(int64_t microseconds) { Timing_Sleep(microseconds); }
