// The host's monotonic clock and plain sleeps.
#pragma once
#include <cstdint>

// Microseconds on a clock that never steps backwards (arbitrary origin).
int64_t Host_ClockMicroseconds();
// Blocks the calling thread for at least the given time; 0 or less returns at once.
void Host_SleepMilliseconds(int64_t milliseconds);
