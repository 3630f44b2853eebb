// Dates and times: a date-time value counts days since 30 December 1899
// 00:00, its fraction being the time of day; it denotes an instant, and its
// calendar fields follow the time zone setting (local time or UTC).
#pragma once
#include <cstdint>
#include <ctime>

// The value of 1 January 1970 00:00 UTC.
constexpr double DATE_UNIX_EPOCH_DAYS = 25569.0;

// The time zone setting: false local time (the default), true UTC. Only
// date_set_timezone changes it; it lasts across game restarts, not into
// the next run (Date_ResetTimezone).
extern bool g_DateUseUTC;
void Date_ResetTimezone();

// Whole seconds since 1970 of a value, truncated toward zero; a value out of
// range gives the most negative number, which no calendar accepts.
int64_t Date_ValueToSeconds(double value);
// The value of a second count; the half second keeps it inside its second.
double Date_SecondsToValue(int64_t seconds);

// The present moment in calendar fields by the time zone setting (the
// current_year ... current_second variables read it).
tm Date_CurrentTime();
bool IsLeapYear(int64_t year);
// The year at least 1970, the month 1 to 12 and the day within the month.
bool DateIsValid(int64_t day, int64_t month, int64_t year);
// Seconds since the start of that year (month 1 to 12); 0 for a negative year.
int64_t SecondsOfYear(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
