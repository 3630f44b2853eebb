// The game speed of newer game data: a fixed rate, or one measured from the
// real time between frames.
#pragma once
#include <cstdint>

struct GameSpeedTimer {
    uint64_t TotalTime = 0;  // game time in microseconds; stands still while paused
    uint64_t LastTime = 0;   // time of the last tick
    uint8_t Paused = 0;
    double FixedFPS = 0;     // 0 or less: measured from real time
    int64_t FrameTime = 0;   // length of the last tick

    // Game time back to 0; the next tick counts from now (fixed rate) or
    // from the clock's start (measured).
    void Reset();
    void SetFPS(double rate);
    // Advances by one frame: one period at a fixed rate, the real time since
    // the last tick otherwise.
    void Tick();
    // The fixed rate, else the measured one, else 30.
    double GetFPS() const;
};

// The game's timer is g_FrameTiming.gameSpeed (base/Timing.h).
