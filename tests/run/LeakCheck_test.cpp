// The leak check at the end of a sanitized run, made while the GL driver's
// threads are still alive: a block the game's native library allocates and
// forgets is reported, and a run that leaks nothing ends cleanly with no word
// from the checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;

constexpr const char* kLibrary = "ext.so";
constexpr int kLeakedBytes = 12345;

// A game of one object whose creation prints what the library's export
// answers (for the size of the block) and ends the game.
std::vector<uint8_t> CallingGame(const char* exportName) {
    const std::string define =
        Call("external_define", {"\"" + std::string(kLibrary) + "\"", "\"" + std::string(exportName) + "\"", "0", "0", "1", "0"});
    WrittenGame game;
    WrittenObject object;
    object.record.name = "oPlanter";
    object.events = {{0, 0, PrintLine("answer", {Call("external_call", {define, std::to_string(kLeakedBytes)})}) +
                                Do("game_end", {})}};
    game.objects = {object};
    RoomRecord room;
    room.name = "rmPlant";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game.Write();
}

struct Case {
    const char* exportName;
    bool leaks;
};

TEST(LeakCheck, ABlockTheGameForgetsIsReportedAndACleanRunSaysNothing) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check runs in sanitized builds";
#endif
    // The clean run calls an export of the same shape that allocates nothing.
    for (const Case& c : {Case{"plant_leak", true}, Case{"shape_r_r", false}}) {
        GameFolder folder;
        std::filesystem::copy_file(KORVANE_TEST_EXTENSION, folder / kLibrary);
        const GameFolder::Result run = folder.Run(CallingGame(c.exportName), "", "ASAN_OPTIONS=detect_leaks=1:exitcode=86");
        SCOPED_TRACE(std::string(c.exportName) + "\n" + run.errors + run.output);
        EXPECT_EQ(PrintedRows(run.output, "answer"), (std::vector<std::vector<std::string>>{{std::to_string(kLeakedBytes)}}));
        EXPECT_EQ(run.errors.find("not suspended"), std::string::npos);
        EXPECT_EQ(run.errors.find("fatal error"), std::string::npos);
        if (c.leaks) {
            EXPECT_EQ(run.exitCode, 86);
            EXPECT_NE(run.errors.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos);
            EXPECT_NE(run.errors.find("Direct leak of " + std::to_string(kLeakedBytes) + " byte(s) in 1 object(s)"),
                      std::string::npos);
            EXPECT_NE(run.errors.find("plant_leak"), std::string::npos);
        } else {
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.errors.find("LeakSanitizer"), std::string::npos);
        }
    }
}

// A check that does not end (here the copy sleeps after its report, as the
// sanitizer's sleep_before_dying makes it) is stopped at its time limit, and
// the run fails with a word on it rather than passing or waiting on.
TEST(LeakCheck, ACheckThatDoesNotEndIsStoppedAndFailsTheRun) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check runs in sanitized builds";
#endif
    constexpr int kSleepSeconds = 600;
    GameFolder folder;
    std::filesystem::copy_file(KORVANE_TEST_EXTENSION, folder / kLibrary);
    const GameFolder::Result run =
        folder.Run(CallingGame("plant_leak"), "",
                   "KORVANE_LEAK_CHECK_SECONDS=15 ASAN_OPTIONS=detect_leaks=1:exitcode=86:sleep_before_dying=" +
                       std::to_string(kSleepSeconds));
    SCOPED_TRACE(run.errors + run.output);
    EXPECT_EQ(PrintedRows(run.output, "answer"), (std::vector<std::vector<std::string>>{{std::to_string(kLeakedBytes)}}));
    // The report itself may or may not be out by then on a busy machine.
    EXPECT_NE(run.errors.find("The leak check failed: it did not end within 15 s"), std::string::npos);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.seconds, kSleepSeconds);
}

}  // namespace
