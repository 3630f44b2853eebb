// The clock the frame loop paces itself by; tests put in their own.
#pragma once
#include <cstdint>

class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Microseconds since the runtime's time base.
    virtual int64_t Now() = 0;
    // Returns after that many microseconds.
    virtual void Sleep(int64_t microseconds) = 0;
};

// The clock in use: the runtime's timing clock unless another was set.
FrameClock& FrameClock_Current();
// Makes the frame loop use the clock; null goes back to the timing clock.
void FrameClock_Use(FrameClock* clock);
