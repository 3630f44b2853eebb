// The host's monotonic clock and plain sleeps.
#pragma once
#include <cstdint>

// Microseconds on a clock that never steps backwards (arbitrary origin).
int64_t Host_ClockMicroseconds();
// Blocks the calling thread for at least the given time; 0 or less returns at once.
void Host_SleepMilliseconds(int64_t milliseconds);

struct tm;

// Whole seconds since 1 January 1970 00:00 UTC on the system's wall clock.
int64_t Host_WallClockSeconds();

// Moments the calendar conversions accept: from 1 January 1970 00:00:00 UTC
// on, as far as the system's 64-bit time functions reach (a year that still
// fits their int field).
constexpr int64_t HOST_CALENDAR_FIRST_SECOND = 0;

// The calendar fields of a moment in local time, or in UTC; false for a
// moment outside the accepted range.
bool Host_BreakDownTime(int64_t seconds, bool utc, tm* fields);
// The moment of calendar fields taken as local time (daylight saving decided
// by the system when the flag is -1) or as UTC. Out-of-range fields are
// normalised (the 32nd of January is the 1st of February) and written back.
// -1 for a moment outside the accepted range.
int64_t Host_ComposeTime(tm* fields, bool utc);
// Whether fields that Host_ComposeTime refused name a moment after the range
// (past what the time functions hold) rather than one before 1970.
bool Host_ComposesAfterRange(const tm* fields, bool utc);
