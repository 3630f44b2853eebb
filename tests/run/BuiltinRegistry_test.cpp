// Every subsystem's built-ins module hands its table to the one registration
// routine at start-up: a game calls a built-in of each table by name and gets
// its answer (a name the start-up left out would fail the game's load).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WrittenGame.h"

namespace {

struct Call {
    const char* tag;
    std::string pushes;  // the arguments, last first, then the call
    const char* expected;
};

const std::vector<Call> CALLS = {
    // Base's containers, pulled by the registry.
    {"ds_map", "call.i ds_map_create 0\npop.v.v self map\npush.v self map\ncall.i ds_map_size 1", "0"},
    {"ds_grid", "push.d 3\nconv.d.v\npush.d 2\nconv.d.v\ncall.i ds_grid_create 2\npop.v.v self grid\n"
                "push.d 7\nconv.d.v\npush.d 1\nconv.d.v\npush.d 1\nconv.d.v\npush.v self grid\n"
                "call.i ds_grid_set 4\npopz.v\n"
                "push.d 1\nconv.d.v\npush.d 1\nconv.d.v\npush.v self grid\ncall.i ds_grid_get 3",
     "7"},
    {"math", "push.d 3\nconv.d.v\npush.d 2\nconv.d.v\ncall.i power 2", "8"},
    {"date", "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.d 14\nconv.d.v\npush.d 3\n"
             "conv.d.v\npush.d 2021\nconv.d.v\ncall.i date_create_datetime 6\ncall.i date_get_day 1",
     "14"},
    {"graphic", "push.d 3\nconv.d.v\npush.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i make_colour_rgb 3", "197121"},
    {"surface", "push.d 4321\nconv.d.v\ncall.i surface_exists 1", "0"},
    {"camera", "call.i camera_create 0\ncall.i camera_get_view_x 1", "0"},
    {"room", "push.d 0\nconv.d.v\ncall.i room_next 1", "-1"},
    {"game", "push.d 0\nconv.d.v\ncall.i instance_number 1", "1"},
    {"file", "push.s \"no_such_folder\"\nconv.s.v\ncall.i directory_exists 1", "0"},
    {"sound", "push.d 4321\nconv.d.v\ncall.i audio_exists 1", "0"},
    {"physics", "call.i physics_fixture_create 0", "1"},  // fixture ids start at 1
    {"platform", "call.i os_get_config 0", "Release"},
};

WrittenGame CallEveryTable() {
    WrittenGame game;
    game.header.configName = "Release";
    WrittenObject caller;
    caller.record.name = "oCaller";
    std::string code;
    for (const Call& call : CALLS) code += PrintLine(call.tag, {call.pushes});
    code += "call.i game_end 0\npopz.v\n";
    caller.events = {{0, 0, code}};
    game.objects = {caller};
    RoomRecord room;
    room.name = "rmCall";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

TEST(BuiltinRegistry, AGameReachesTheBuiltinsOfEverySubsystemsTable) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(CallEveryTable().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    for (const Call& call : CALLS) {
        const auto rows = PrintedRows(run.output, call.tag);
        ASSERT_EQ(rows.size(), 1u) << call.tag << "\n" << run.output;
        ASSERT_FALSE(rows[0].empty()) << call.tag;
        EXPECT_EQ(rows[0][0], call.expected) << call.tag;
    }
}

}  // namespace
