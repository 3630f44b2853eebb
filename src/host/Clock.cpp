#include "host/Clock.h"

#include <cerrno>
#include <ctime>

int64_t Host_ClockMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void Host_SleepMilliseconds(int64_t milliseconds) {
    if (milliseconds <= 0) return;
    timespec left{(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000};
    // A signal cuts the sleep short; carry on with what is left.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int64_t Host_WallClockSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec;
}

namespace {
bool InCalendarRange(int64_t seconds) { return seconds >= HOST_CALENDAR_FIRST_SECOND; }
}  // namespace

bool Host_ComposesAfterRange(const tm* fields, bool utc) {
    tm copy = *fields;
    errno = 0;
    const time_t t = utc ? timegm(&copy) : mktime(&copy);
    // Only a year too large for the time functions overflows them.
    return t == (time_t)-1 && errno == EOVERFLOW && fields->tm_year > 70;
}

bool Host_BreakDownTime(int64_t seconds, bool utc, tm* fields) {
    if (!InCalendarRange(seconds)) return false;
    const time_t t = (time_t)seconds;
    return (utc ? gmtime_r(&t, fields) : localtime_r(&t, fields)) != nullptr;
}

int64_t Host_ComposeTime(tm* fields, bool utc) {
    errno = 0;
    const time_t t = utc ? timegm(fields) : mktime(fields);
    // -1 is also a valid moment (one second before 1970), but that lies
    // outside the range anyway.
    if (t == (time_t)-1 || !InCalendarRange((int64_t)t)) return -1;
    return (int64_t)t;
}
