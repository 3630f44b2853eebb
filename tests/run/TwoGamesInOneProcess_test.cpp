// Two different games run one after the other in one process: each must see
// only its own state, exactly what it sees when it is the process's only
// game. The reference for each is the real program run fresh on its image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/InProcessGame.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;

// What a game can see of state a run before it might have left: counters of
// ids, instances, globals, resources by name, drawing and timing settings.
std::string ProbeLine() {
    return PrintLine("probe", {"push.v self instance_count",
                               "push.v self room_speed",
                               Call("variable_global_exists", {"\"score\""}),
                               Call("asset_get_index", {"\"oFirst\""}),
                               Call("asset_get_index", {"\"oSecond\""}),
                               Call("asset_get_index", {"\"rmFirst\""}),
                               Call("draw_get_colour", {}),
                               Call("draw_get_alpha", {}),
                               Call("random_get_seed", {}),
                               Call("ds_map_create", {}),
                               Call("ds_list_create", {}),
                               Call("buffer_create", {"16", "1", "1"}),
                               Call("instance_create", {"0", "0", "0"}),
                               Call("instance_number", {"0"}),
                               Call("room_get_name", {"push.v self room\n"}),
                               "push.v self score", "push.v self lives", "push.v self health",
                               "push.v self keyboard_string",
                               Call("ds_grid_create", {"2", "2"}),
                               Call("ds_queue_create", {}),
                               Call("ds_stack_create", {}),
                               Call("ds_priority_create", {}),
                               Call("part_system_create", {}),
                               Call("part_type_create", {}),
                               Call("path_add", {}),
                               Call("mp_grid_create", {"0", "0", "4", "4", "16", "16"}),
                               Call("timeline_add", {}),
                               Call("vertex_create_buffer", {}),
                               Call("audio_emitter_create", {}), Call("window_get_caption", {}),
                               "push.v self keyboard_lastkey", "push.v self mouse_lastbutton"});
}

// Changes every probed setting, so that a run after it would see them.
std::string ChangeEverything() {
    return "push.d 5\npop.v.d global points\n"
           "push.d 15\npop.v.d self room_speed\n" +
           Do("draw_set_colour", {"255"}) + Do("draw_set_alpha", {"0.5"}) + Do("random_set_seed", {"1234"}) +
           Do("ds_map_create", {}) + Do("ds_list_create", {}) + Do("buffer_create", {"8", "1", "1"}) +
           Do("instance_create", {"0", "0", "0"}) + Do("instance_create", {"0", "0", "0"}) +
           "push.d 100\npop.v.d self score\npush.d 2\npop.v.d self lives\npush.d 50\npop.v.d self health\n"
           "push.s \"typed\"\npop.v.s self keyboard_string\n" +
           Do("ds_grid_create", {"2", "2"}) + Do("ds_queue_create", {}) + Do("ds_stack_create", {}) +
           Do("ds_priority_create", {}) + Do("part_system_create", {}) + Do("part_type_create", {}) +
           Do("path_add", {}) + Do("mp_grid_create", {"0", "0", "4", "4", "16", "16"}) + Do("timeline_add", {}) +
           Do("vertex_create_buffer", {}) +
           Do("audio_emitter_create", {}) + Do("window_set_caption", {"\"changed\""}) +
           "push.d 65\npop.v.d self keyboard_lastkey\npush.d 2\npop.v.d self mouse_lastbutton\n";
}

WrittenGame GameNamed(const char* objectName, const char* roomName, int32_t roomSpeed) {
    WrittenGame game;
    game.builtinVariables = {"room_speed", "room", "instance_count", "id", "score", "lives", "health",
                            "keyboard_string", "keyboard_lastkey", "mouse_lastbutton"};
    WrittenObject object;
    object.record.name = objectName;
    // The placed instance probes once and changes everything; instances it
    // creates do nothing.
    object.events = {{0, 0,
                      "push.v self id\npush.d 100001\nset.d.v eq\nbf done\n" + ProbeLine() + ChangeEverything() +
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

TEST(TwoGamesInOneProcess, EachGameSeesOnlyItsOwnState) {
    const std::vector<uint8_t> first = GameNamed("oFirst", "rmFirst", 30).Write();
    const std::vector<uint8_t> second = GameNamed("oSecond", "rmSecond", 45).Write();

    GameFolder freshFirst, freshSecond;
    const GameFolder::Result firstAlone = freshFirst.Run(first);
    const GameFolder::Result secondAlone = freshSecond.Run(second);
    ASSERT_EQ(firstAlone.exitCode, 0) << firstAlone.errors;
    ASSERT_EQ(secondAlone.exitCode, 0) << secondAlone.errors;
    ASSERT_EQ(PrintedRows(firstAlone.output, "probe").size(), 1u) << firstAlone.output;
    ASSERT_NE(firstAlone.output, secondAlone.output);

    // First, second, first again: every run prints what it prints alone.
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

}  // namespace
