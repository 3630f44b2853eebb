// The fixture game from start to game end, run headless as its own program:
// every line it prints, in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct RunResult {
    std::vector<std::string> lines;
    int exitCode = -1;
};

// Runs a fixture program headless; its standard error goes to errorFile
// (or nowhere).
RunResult RunFixture(const char* binary = KORVANE_FIXTURE_BINARY, const std::string& errorFile = "/dev/null") {
    RunResult run;
    // The guard only stops a run that never ends.
    const std::string command = std::string("timeout 120 ") + binary + " -headless 2>" + errorFile;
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

std::string ReadText(const std::string& path) {
    std::string text;
    if (FILE* file = fopen(path.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        fclose(file);
    }
    return text;
}

TEST(FixtureGame, RunsFromTheFirstRoomToGameEnd) {
    const RunResult run = RunFixture();
    const std::vector<std::string> expected = {
        "controller created, alarm 0 in 3 steps",
        "step: frame 1",
        "draw: frame 1",
        "step: frame 2",
        "draw: frame 2",
        "alarm 0 at frame 2",
        "step: frame 3",
        "draw: frame 3",
        "step: frame 4",  // a room change ends the step before the drawing
        "going to the next room",
        "marker sees the controller at frame 4",
        "step: frame 5",
        "draw: frame 5",
        "step: frame 6",
        "draw: frame 6",
        "step: frame 7",
        "ending the game",
    };
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.exitCode, 0);
}

// A room change to a room the game does not have is a fatal error: it is
// reported, the game still ends through room end and game end and the
// shut-down, and the run fails with the error on standard error.
TEST(FixtureGame, AGotoToAMissingRoomEndsTheGameThroughItsEndWithTheError) {
    char errorFile[] = "/tmp/korvane-missing-room-XXXXXX";
    const int fd = mkstemp(errorFile);
    ASSERT_GE(fd, 0);
    close(fd);
    const RunResult run = RunFixture(KORVANE_MISSING_ROOM_BINARY, errorFile);
    const std::string errors = ReadText(errorFile);
    unlink(errorFile);
    const std::vector<std::string> expected = {
        "going to a missing room",
        "create event goes on",
        "room end",
        "game end",
    };
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(errors.find("Unexisting room number: 5"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

// Compiled step events see their own event (an inherited one the parent's)
// at nesting depth 1, a nested event one deeper and the step's state again
// after it; an instance made during the step pass first steps on the next
// frame; a room request drops the rest of the step for all but the
// persistent keeper. The motion update moves what has speed or a force,
// keeps what has none, and moves a body whose speed a step event set.
TEST(FixtureGame, CompiledStepEventsKeepTheirOrderEventStateAndMotion) {
    const RunResult run = RunFixture(KORVANE_STEP_ORDER_BINARY);
    const std::vector<std::string> expected = {
        "frame 1",
        "step 100001: event 0 3 0, depth 1",
        "step 100002: event 0 3 0, depth 1",
        "keeper step 100006: event 5 3 0, depth 1",
        "body 100003: at 11.5,10 from 10,10, speed 1.5",
        "body 100004: at 20,20.5 from 20,20, speed 0.5",
        "body 100005: at 30,40 from 30,40, speed 0",
        "frame 2",
        "step 100001: event 0 3 0, depth 1",
        "user 0 100001: event 0 7 10, depth 2",
        "back in step 100001: event 0 3 0, depth 1",
        "step 100007: event 0 3 0, depth 1",
        "user 0 100007: event 0 7 10, depth 2",
        "back in step 100007: event 0 3 0, depth 1",
        "step 100002: event 0 3 0, depth 1",
        "user 0 100002: event 0 7 10, depth 2",
        "back in step 100002: event 0 3 0, depth 1",
        "keeper step 100006: event 5 3 0, depth 1",
        "body 100003: at 13,10 from 11.5,10, speed 1.5",
        "body 100004: at 20,21.5 from 20,20.5, speed 1",
        "body 100005: at 32,40 from 30,40, speed 2",
        "frame 3",
        "step 100001: event 0 3 0, depth 1",
        "keeper step 100006: event 5 3 0, depth 1",
        "frame 4",
        "keeper step 100006: event 5 3 0, depth 1",
    };
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
