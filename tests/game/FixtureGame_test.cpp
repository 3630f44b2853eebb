// The fixture game from start to game end, run headless as its own program:
// every line it prints, in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct RunResult {
    std::vector<std::string> lines;
    int exitCode = -1;
};

RunResult RunFixture() {
    RunResult run;
    // The guard only stops a run that never ends.
    const std::string command = std::string("timeout 120 ") + KORVANE_FIXTURE_BINARY + " -headless 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        run.lines.push_back(text);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(FixtureGame, RunsFromTheFirstRoomToGameEnd) {
    const RunResult run = RunFixture();
    const std::vector<std::string> expected = {
        "controller created, alarm 0 in 3 steps",
        "step: frame 1",
        "step: frame 2",
        "alarm 0 at frame 2",
        "step: frame 3",
        "step: frame 4",
        "going to the next room",
        "marker sees the controller at frame 4",
        "step: frame 5",
        "step: frame 6",
        "step: frame 7",
        "ending the game",
    };
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
