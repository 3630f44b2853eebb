// A game run that crashes says so in words a player understands.
#include <gtest/gtest.h>

#include "support/WrittenGame.h"

namespace {

// A game that says it is running and then runs until stopped.
WrittenGame ARunningGame() {
    WrittenGame game;
    game.header.lastInstanceId = 100001;
    WrittenObject runner;
    runner.record.name = "oRunner";
    runner.events = {{0, 0, PrintLine("running", {"push.d 1\nconv.d.v"})}};
    game.objects = {runner};
    RoomRecord room;
    room.name = "rmRun";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game;
}

TEST(Crash, ACrashedRunTellsThePlayerWhatHappened) {
    struct Case {
        const char* signal;
        const char* cause;
    };
    for (const Case& c : {Case{"SEGV", "it touched memory it does not own"},
                          Case{"FPE", "a calculation failed (such as a division by zero)"}}) {
        GameFolder folder;
        // Once the game has started, the program gets the signal a crash
        // would raise.
        const std::string crash =
            std::string("for i in $(seq 600); do grep -q running out.txt 2>/dev/null && break; sleep 0.1; done; "
                        "kill -") +
            c.signal + " $pid";
        const GameFolder::Result run = folder.Run(ARunningGame().Write(), "", "", crash);
        EXPECT_EQ(run.exitCode, 1) << c.signal;
        const std::string message = std::string("korvane: the game crashed and had to stop: ") + c.cause + ".\n";
        EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
        EXPECT_EQ(run.output.find("unit tests"), std::string::npos);
    }
}

}  // namespace
