// A game in an endless loop still ends on SIGTERM and SIGINT: the
// interpreter leaves the loop at its next pump and the frame loop stops, so
// the program exits with 128 + the signal's number.
#include "hostile/vm_Game.h"

namespace {

using namespace hostile_vm;

struct StopCase {
    const char* name;
    int signalNumber;
    bool inStep;  // the loop runs in the step event, else at creation
};

class EndlessLoop : public ::testing::TestWithParam<StopCase> {};

TEST_P(EndlessLoop, EndsOnTheSignal) {
    const StopCase& c = GetParam();
    Folder folder;
    Game game;
    const std::string loop = Print("looping") + "top:\npush.d 1\npopz.v\nb top\n";
    if (c.inStep) {
        game.create = Print("created");
        game.step = loop;
    } else {
        game.create = loop;
    }
    ASSERT_TRUE(Place(folder, game));
    // The signal comes once the loop runs (its text is out, a second in).
    // Ending on it shows in the exit code: a loop that ignored it would run
    // into the limit and be killed there. How long the sanitized program's
    // exit takes depends on the machine's load, so it is not timed.
    const RunResult run = RunGame(folder, {}, 180, 1, c.signalNumber, true, "looping");
    ASSERT_FALSE(run.Failed()) << run.Describe();
    EXPECT_EQ(run.exitCode, 128 + c.signalNumber) << run.Describe();
    EXPECT_NE(run.out.find("looping"), std::string::npos) << run.Describe();
    EXPECT_GE(run.afterSignal, 0) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndlessLoop,
                         ::testing::Values(StopCase{"TermAtCreation", SIGTERM, false},
                                           StopCase{"IntAtCreation", SIGINT, false},
                                           StopCase{"TermInStep", SIGTERM, true},
                                           StopCase{"IntInStep", SIGINT, true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
