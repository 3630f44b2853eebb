// "-profiledump NAME PERIOD" profiles a running game into a file of the
// game's save folder, made when the game has none yet, naming the frame's
// sections, the built-ins and the scripts the interpreter called.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/WrittenGame.h"

namespace {

// Builds a game with one room and one oWorker instance whose step event gives the profile a script
// and a built-in to record.
WrittenGame AWorkingGame() {
    WrittenGame game;
    game.header.projectName = "ProfiledGame";
    game.header.lastInstanceId = 100001;
    WrittenObject worker;
    worker.record.name = "oWorker";
    // The create event sets steps to 0 before the step event runs. The step event calls scr_work
    // and drops its result with popz.v, since only the call itself matters here.
    worker.events = {{0, 0, "push.d 0\npop.v.d self steps\n"},
                     {3, 0, "call.i scr_work 0\npopz.v\n" + CountStepsAndEndAt(30)}};
    game.objects = {worker};
    game.scripts = {{"scr_work", "push.d 2\nconv.d.v\ncall.i sqrt 1\nret.v\n"}};
    RoomRecord room;
    room.name = "rmWork";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game;
}

TEST(ProfilerDump, ABareNameIsWrittenIntoTheNewSaveFolderAndNamesWhatRan) {
    GameFolder folder;
    const std::filesystem::path dataHome = folder / "data";
    // XDG_DATA_HOME points at a path this test never creates itself, so a dump found below it
    // shows that the run made the folders.
    const GameFolder::Result run =
        folder.Run(AWorkingGame().Write(), "-profiledump profile.txt 1", "XDG_DATA_HOME='" + dataHome.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    std::filesystem::path dump;
    // A recursive iterator throws on a missing directory. With this check a run that wrote nothing
    // reaches the assertion below, which prints the game's output.
    if (std::filesystem::exists(dataHome))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataHome))
            if (entry.path().filename() == "profile.txt") dump = entry.path();
    ASSERT_FALSE(dump.empty()) << "no dump under " << dataHome << "\n" << run.output;
    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    const std::string report = text.str();
    for (const char* name : {"[Start_Frame]", "[End_Frame]", "[DoAStep]", "kvl_Object_oWorker_Step_0",
                             "kvl_Script_scr_work", "sqrt", "game_end"})
        EXPECT_NE(report.find(name), std::string::npos) << name << " missing from\n" << report;
}

}  // namespace
