// set_program_priority: levels -3 to 3 from idle to highest, any other
// level normal. Each level is set in a child process, whose niceness the
// parent reads back; raising the priority needs rights a test does not
// have, so only lowering levels are asked.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/RValue.h"
#include "platform/Function_Desktop.h"

namespace {

// The niceness a child reaches after set_program_priority (level).
int NicenessAfter(int level) {
    const pid_t child = fork();
    if (child == 0) {
        RValue argument = RValue::Real(level), result;
        F_SetProgramPriority(result, nullptr, nullptr, 1, &argument);
        _exit(getpriority(PRIO_PROCESS, 0) + 20);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) - 20 : -100;
}

TEST(ProgramPriority, LowerLevelsLowerThePriorityAndOtherLevelsAreNormal) {
    const int own = getpriority(PRIO_PROCESS, 0);
    const struct {
        int level, niceness;
    } kLevels[] = {{-3, 19}, {-2, 10}, {-1, 5}, {0, 0}, {7, 0}, {-4, 0}};
    for (const auto& row : kLevels) EXPECT_EQ(NicenessAfter(row.level), std::max(row.niceness, own)) << row.level;
}

}  // namespace
