#include "base/GameSpeedTimer.h"

#include "base/FrameClock.h"
#include "base/GameSpeed.h"
#include "base/RValue.h"

namespace {
// The period's own arithmetic (its rounding is part of game time).
constexpr double MICROSECONDS_PER_SECOND = 1000000.0;
}  // namespace

void GameSpeedTimer::Reset() {
    TotalTime = 0;
    FrameTime = 0;
    Paused = 0;
    LastTime = FixedFPS > 0 ? (uint64_t)FrameClock_Current().Now() : 0;
}

void GameSpeedTimer::SetFPS(double rate) {
    FixedFPS = rate;
    Reset();
}

void GameSpeedTimer::Tick() {
    uint64_t now;
    if (FixedFPS > 0) {
        // The period is truncated once, so game time moves in whole microseconds.
        const int64_t negativePeriod = TruncToInt64(1.0 / FixedFPS * -MICROSECONDS_PER_SECOND);
        now = LastTime - (uint64_t)negativePeriod;
    } else {
        now = (uint64_t)FrameClock_Current().Now();
    }
    FrameTime = (int64_t)(now - LastTime);
    if (!Paused) TotalTime += (uint64_t)FrameTime;
    LastTime = now;
}

double GameSpeedTimer::GetFPS() const {
    if (FixedFPS > 0) return FixedFPS;
    if (FrameTime > 0) return GameSpeed_FramesPerSecondOf((double)FrameTime);
    return GAME_SPEED_FALLBACK;
}
