// A run in the test's own process catches SIGTERM and SIGINT only while it
// runs: a signal then ends that run, and afterwards the process has its own
// handling back and runs the next game whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/Environment.h"
#include "support/InProcessGame.h"
#include "support/Patience.h"
#include "support/WrittenGame.h"

namespace {

std::atomic<int> g_stopSignalsSeenByTheTest{0};

extern "C" void CountStopSignalForTheTest(int) { ++g_stopSignalsSeenByTheTest; }

// The handler the process has for the signal now.
void (*StopSignalHandlerNow(int signalNumber))(int) {
    struct sigaction now = {};
    sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

// A game whose placed instance prints "ran 1" and ends the game; with
// `endless`, its creation code prints "looping 1" and loops for ever before
// that, and with `seconds`, it runs that long first.
std::vector<uint8_t> StopSignalGame(bool endless, int seconds = 0) {
    std::string create = endless ? PrintLine("looping", {"push.d 1\nconv.d.v"}) + "forever:\nb forever\n" : "";
    if (seconds > 0)
        create += "lasting:\ncall.i get_timer 0\npush.d " + std::to_string(seconds * 1000000) + "\nset.d.v lt\nbt lasting\n";
    create += PrintLine("ran", {"push.d 1\nconv.d.v"}) + "call.i game_end 0\npopz.v\n";
    WrittenGame game;
    WrittenObject object;
    object.record.name = "oStopProbe";
    object.events = {{0, 0, create}};
    game.objects = {object};
    RoomRecord room;
    room.name = "rmStopProbe";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game.Write();
}

// Puts the process's own handlers back when the test ends.
class StopSignalsInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction counting = {};
        counting.sa_handler = CountStopSignalForTheTest;
        sigemptyset(&counting.sa_mask);
        for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &counting, &m_before[i]);
        g_stopSignalsSeenByTheTest = 0;
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &m_before[i], nullptr);
    }

    static constexpr int kSignals[2] = {SIGTERM, SIGINT};
    struct sigaction m_before[2] = {};
};

TEST_F(StopSignalsInProcess, ASignalEndsOnlyTheRunItCameInAndTheProcessGetsItsHandlersBack) {
    for (const int signalNumber : kSignals) {
        SCOPED_TRACE(signalNumber);
        // The signal is sent once the run has caught it and the game loops: a
        // signal during a start-up slower than the stop grace (a busy machine)
        // would rightly end the whole process.
        GameFolder looping;
        std::thread sender([signalNumber, &looping] {
            const bool caught = patience::Eventually(
                [&] {
                    return StopSignalHandlerNow(signalNumber) != CountStopSignalForTheTest &&
                           !PrintedRows(looping.Read("out.txt"), "looping").empty();
                },
                std::chrono::milliseconds(10));
            if (caught) kill(getpid(), signalNumber);
        });
        const int stopped = RunGameInProcess(looping, StopSignalGame(true));
        sender.join();
        EXPECT_EQ(stopped, 128 + signalNumber) << looping.Read("out.txt");
        EXPECT_TRUE(PrintedRows(looping.Read("out.txt"), "ran").empty()) << looping.Read("out.txt");

        // The process handles the signal as it did before the run.
        EXPECT_EQ(StopSignalHandlerNow(signalNumber), CountStopSignalForTheTest);
        const int seen = g_stopSignalsSeenByTheTest;
        kill(getpid(), signalNumber);
        EXPECT_TRUE(patience::Eventually([&] { return g_stopSignalsSeenByTheTest == seen + 1; },
                                         std::chrono::milliseconds(10)));

        // The next run is not ended by the signal the last one answered, nor
        // held to that signal's grace (the first time, it runs longer than
        // the two graces the last run's shut-down took a step in and did not).
        GameFolder whole;
        const int seconds = signalNumber == kSignals[0] ? 2 * STOP_SIGNAL_GRACE_SECONDS + 1 : 0;
        ASSERT_EQ(RunGameInProcess(whole, StopSignalGame(false, seconds)), 0) << whole.Read("out.txt");
        EXPECT_EQ(PrintedNumbers(whole.Read("out.txt"), "ran"), std::vector<double>{1}) << whole.Read("out.txt");
    }
}

}  // namespace
