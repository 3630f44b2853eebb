// A second game in the process sees none of the first one's services: the
// request numbers of its asynchronous work, its sockets and file handles,
// the action particle system and the settings of its network and overlay.
#include <gtest/gtest.h>

#include "support/ScriptCalls.h"
#include "support/TwoGames.h"

namespace {

using script::Call;
using script::Do;

TwoGamesProbe ServicesState() {
    TwoGamesProbe probe;
    probe.probe = PrintLine("probe", {Call("cloud_synchronise", {}),
                                      Call("network_create_socket", {"0"}),
                                      Call("file_text_open_write", {"\"probe.txt\""}),
                                      Call("file_bin_open", {"\"probe.bin\"", "1"}),
                                      Call("os_is_paused", {}),
                                      Call("part_system_create", {}),
                                      Call("cloud_synchronise", {})});
    probe.change = Do("buffer_save_async", {Call("buffer_create", {"8", "1", "1"}), "\"async.bin\"", "0", "8"}) +
                   Do("buffer_async_group_begin", {"\"kept\""}) +
                   Do("network_create_socket", {"0"}) + Do("network_set_config", {"0", "1"}) +
                   Do("file_text_open_write", {"\"left.txt\""}) + Do("file_bin_open", {"\"left.bin\"", "1"}) +
                   Do("ini_open", {"\"left.ini\""}) + Do("file_find_first", {"\"*\"", "0"}) +
                   Do("action_partsyst_create", {"0"}) + Do("show_debug_overlay", {"1"});
    return probe;
}

TEST(TwoGamesServices, EachGameSeesOnlyItsOwnServices) { ExpectEachGameSeesOnlyItsOwn(ServicesState()); }

}  // namespace
