#include "base/FrameClock.h"

#include "base/Timing.h"

namespace {

class TimingClock final : public FrameClock {
public:
    int64_t Now() override { return Timing_Time(); }
    // Sleeps on the system timer and spins out the margin, pumping messages.
    void Sleep(int64_t microseconds) override { SleepMicroseconds(microseconds); }
};

TimingClock g_TimingClock;
FrameClock* g_Clock = &g_TimingClock;

}  // namespace

FrameClock& FrameClock_Current() { return *g_Clock; }

void FrameClock_Use(FrameClock* clock) { g_Clock = clock ? clock : &g_TimingClock; }
