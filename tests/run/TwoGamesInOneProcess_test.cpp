// A second game in the process sees none of the first one's state: its
// counters of ids, instances, globals, resources by name, containers,
// buffers and settings the first one changed.
#include <gtest/gtest.h>

#include "support/ScriptCalls.h"
#include "support/TwoGames.h"

namespace {

using script::Call;
using script::Do;

// Returns a pair of scripts as assembly text, one that prints state and one that disturbs it.
// Nothing runs here. The two halves go together: a new entry in the change shows nothing unless
// the probe prints a value that it would alter.
TwoGamesProbe RunWideState() {
    TwoGamesProbe probe;
    // Lists the variables that the two scripts address through self. points is stored as a plain
    // global, so it is not among them.
    probe.builtins = {"room_speed", "room", "instance_count", "score", "lives", "health",
                      "keyboard_string", "keyboard_lastkey", "mouse_lastbutton"};
    // The creation calls are here for the handle they return. If a fresh game's first map is 0,
    // one map left behind makes ds_map_create print 1. The probe therefore adds state itself, and
    // moving instance_create past instance_count or instance_number can change the counts printed.
    probe.probe = PrintLine("probe", {"push.v self instance_count",
                                      "push.v self room_speed",
                                      Call("variable_global_exists", {"\"points\""}),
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
                                      Call("audio_emitter_create", {}),
                                      Call("window_get_caption", {}),
                                      "push.v self keyboard_lastkey", "push.v self mouse_lastbutton"});
    // A value set here has to differ from the one a fresh game starts with, or a leak would print
    // the same text: alpha becomes 0.5 because drawing normally starts at 1. Two instances are
    // made, so leftovers would raise instance_count by 2. Numbers are stored with push.d and
    // pop.v.d, while keyboard_string holds text and needs push.s and pop.v.s.
    probe.change =
        "push.d 5\npop.v.d global points\n"
        "push.d 15\npop.v.d self room_speed\n" +
        Do("draw_set_colour", {"255"}) + Do("draw_set_alpha", {"0.5"}) + Do("random_set_seed", {"1234"}) +
        Do("ds_map_create", {}) + Do("ds_list_create", {}) + Do("buffer_create", {"8", "1", "1"}) +
        Do("instance_create", {"0", "0", "0"}) + Do("instance_create", {"0", "0", "0"}) +
        "push.d 100\npop.v.d self score\npush.d 2\npop.v.d self lives\npush.d 50\npop.v.d self health\n"
        "push.s \"typed\"\npop.v.s self keyboard_string\n" +
        Do("ds_grid_create", {"2", "2"}) + Do("ds_queue_create", {}) + Do("ds_stack_create", {}) +
        Do("ds_priority_create", {}) + Do("part_system_create", {}) + Do("part_type_create", {}) +
        Do("path_add", {}) + Do("mp_grid_create", {"0", "0", "4", "4", "16", "16"}) + Do("timeline_add", {}) +
        Do("vertex_create_buffer", {}) + Do("audio_emitter_create", {}) +
        Do("window_set_caption", {"\"changed\""}) +
        "push.d 65\npop.v.d self keyboard_lastkey\npush.d 2\npop.v.d self mouse_lastbutton\n";
    return probe;
}

// All of this state shares one probe line, so a failure has to be traced back to the argument
// whose value differs.
TEST(TwoGamesInOneProcess, EachGameSeesOnlyItsOwnState) { ExpectEachGameSeesOnlyItsOwn(RunWideState()); }

}  // namespace
