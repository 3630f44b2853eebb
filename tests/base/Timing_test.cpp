/*
 * Checks the microsecond clock and sleep, and the reading of environment variables as UTF-8.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "base/EnvironmentVariable.h"
#include "base/MemoryManager.h"
#include "base/Timing.h"

namespace {
// Reads the standard clock directly, not through Timing_Time. steady_clock never runs backwards,
// so a change of the system time cannot shorten the measured span.
int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

TEST(Timing, ClockMovesForward) {
    Timing_Init();
    const int64_t a = Timing_Time();
    const int64_t b = Timing_Time();
    EXPECT_GE(a, 0);
    // Two reads may fall in the same microsecond, so equal is accepted.
    EXPECT_GE(b, a);
}

TEST(Timing, SleepLastsAtLeastTheWait) {
    Timing_Init();
    const int64_t waits[] = {16667, 5000, 1};
    for (int64_t wait : waits) {
        const int64_t before = SteadyMicroseconds();
        Timing_Sleep(wait);
        EXPECT_GE(SteadyMicroseconds() - before, wait) << wait;
    }
    // Zero and negative waits only have to return.
    Timing_Sleep(0);
    Timing_Sleep(-5);
}

TEST(Environment, ReadsVariablesAsUtf8) {
    setenv("KORVANE_TEST_VAR", "caf\xC3\xA9 \xE2\x82\xAC", 1);
    char* value = GetEnvironmentVariableUTF8("KORVANE_TEST_VAR");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "caf\xC3\xA9 \xE2\x82\xAC");
    MemFree(value);
    unsetenv("KORVANE_TEST_VAR");
    // A variable that is not set gives null, and so does a null name.
    EXPECT_EQ(GetEnvironmentVariableUTF8("KORVANE_TEST_VAR"), nullptr);
    EXPECT_EQ(GetEnvironmentVariableUTF8(nullptr), nullptr);
}
