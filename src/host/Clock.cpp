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
