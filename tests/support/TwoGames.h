// Two different games run one after the other in one process: each must see
// only its own state, exactly what it sees when it is the process's only
// game. The reference for each is the real program run fresh on its image.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/InProcessGame.h"
#include "support/WrittenGame.h"

// What one area's games probe and then change: `probe` is code that prints
// one line tagged "probe" (see PrintLine), `change` code that changes every
// probed setting, so a run after it would see them; `builtins` the built-in
// variables the two name.
struct TwoGamesProbe {
    std::string probe;
    std::string change;
    std::set<std::string> builtins = {};
    uint32_t optionFlags = 0;  // the header's option flags (variable-list mode for script objects)
};

// A game whose placed instance (100001) probes once, changes everything and
// ends the game; instances it creates do nothing. The two games differ in
// their object's and room's names and their room speed.
inline WrittenGame TwoGamesGame(const TwoGamesProbe& probe, const char* objectName, const char* roomName,
                                int32_t roomSpeed) {
    WrittenGame game;
    game.builtinVariables = probe.builtins;
    game.builtinVariables.insert("id");
    game.header.optionFlags = probe.optionFlags;
    WrittenObject object;
    object.record.name = objectName;
    object.events = {{0, 0,
                      "push.v self id\npush.d 100001\nset.d.v eq\nbf done\n" + probe.probe + probe.change +
                          "call.i game_end 0\npopz.v\ndone:\n"}};
    game.objects = {object};
    RoomRecord room;
    room.name = roomName;
    room.speed = roomSpeed;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

// Runs the first game, the second and the first again in this process, after
// a run of the second; each must print what the program prints running it
// alone.
inline void ExpectEachGameSeesOnlyItsOwn(const TwoGamesProbe& probe) {
    const std::vector<uint8_t> first = TwoGamesGame(probe, "oFirst", "rmFirst", 30).Write();
    const std::vector<uint8_t> second = TwoGamesGame(probe, "oSecond", "rmSecond", 45).Write();

    GameFolder freshFirst, freshSecond;
    const GameFolder::Result firstAlone = freshFirst.Run(first);
    const GameFolder::Result secondAlone = freshSecond.Run(second);
    ASSERT_EQ(firstAlone.exitCode, 0) << firstAlone.errors;
    ASSERT_EQ(secondAlone.exitCode, 0) << secondAlone.errors;
    ASSERT_EQ(PrintedRows(firstAlone.output, "probe").size(), 1u) << firstAlone.output;
    ASSERT_EQ(PrintedRows(secondAlone.output, "probe").size(), 1u) << secondAlone.output;

    // Suites before this one in the process may have made things by calling
    // the modules directly, which no run does; a run's end frees them, so a
    // first run of the second game starts the comparison from a run's end.
    GameFolder clearing;
    ASSERT_EQ(RunGameInProcess(clearing, second), 0) << clearing.Read("out.txt");

    const struct {
        const std::vector<uint8_t>& image;
        const std::string& alone;
    } runs[] = {{first, firstAlone.output}, {second, secondAlone.output}, {first, firstAlone.output}};
    for (const auto& run : runs) {
        GameFolder folder;
        ASSERT_EQ(RunGameInProcess(folder, run.image), 0) << folder.Read("out.txt");
        EXPECT_EQ(folder.Read("out.txt"), run.alone);
    }
}
