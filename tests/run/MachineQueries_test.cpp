// A game asks about the machine through the os_* variables and built-ins,
// and gets this machine's answers.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdio>

#include "support/WrittenGame.h"

namespace {

// Builds a game of one instance whose create event prints a labelled line for each query and then
// ends the game, so a single run gives the whole set of answers. Variables are pushed by name; the
// functions in the list are called with no arguments.
WrittenGame AskEverything() {
    WrittenGame game;
    game.header.configName = "Release";
    game.builtinVariables = {"os_type", "os_device", "os_version", "os_browser", "browser_width", "browser_height"};
    WrittenObject asker;
    asker.record.name = "oAsker";
    std::string code;
    for (const auto& name : game.builtinVariables) code += PrintLine(name, {"push.v self " + name});
    for (const char* name : {"os_get_language", "os_get_region", "os_get_config", "display_get_dpi_x",
                             "display_get_dpi_y", "os_is_network_connected", "Zizzle_GetConfig",
                             "window_get_width"})
        code += PrintLine(name, {std::string("call.i ") + name + " 0"});
    // The information map: its size and the first adapter's name.
    code += "call.i os_get_info 0\npop.v.v self info\n";
    code += PrintLine("os_get_info", {"push.v self info\ncall.i ds_map_size 1"});
    // Arguments are pushed last first: the key, then the map.
    code += PrintLine("video_adapter_0_name",
                      {"push.s \"video_adapter_0_name\"\nconv.s.v\npush.v self info\ncall.i ds_map_find_value 2"});
    code += "call.i game_end 0\npopz.v\n";
    asker.events = {{0, 0, code}};
    game.objects = {asker};
    RoomRecord room;
    room.name = "rmAsk";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

std::string Answer(const std::string& output, const std::string& name) {
    const auto rows = PrintedRows(output, name);
    return rows.size() == 1 && !rows[0].empty() ? rows[0][0] : "<none>";
}

TEST(MachineQueries, AGameReadsEveryOsRowAndGetsThisMachinesAnswers) {
    GameFolder folder;
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are emptied; da_DK.UTF-8 must then
    // split into "da" and "DK".
    const GameFolder::Result run = folder.Run(AskEverything().Write(), "", "LC_ALL= LC_MESSAGES= LANG=da_DK.UTF-8");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const std::string& out = run.output;

    EXPECT_EQ(Answer(out, "os_type"), "0");  // os_windows: the platform the games target
    EXPECT_EQ(Answer(out, "os_device"), "-1");
    EXPECT_EQ(Answer(out, "os_browser"), "-1");
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    int major = 0, minor = 0;
    ASSERT_EQ(sscanf(system.release, "%d.%d", &major, &minor), 2);
    // The version packs the kernel's major and minor numbers into one: release 5.15 gives 5 *
    // 65536 + 15 = 327695.
    EXPECT_EQ(std::stod(Answer(out, "os_version")), major * 65536.0 + minor);
    EXPECT_EQ(Answer(out, "browser_width"), Answer(out, "window_get_width"));
    EXPECT_GT(std::stod(Answer(out, "browser_width")), 0);
    EXPECT_GT(std::stod(Answer(out, "browser_height")), 0);

    EXPECT_EQ(Answer(out, "os_get_language"), "da");
    EXPECT_EQ(Answer(out, "os_get_region"), "DK");
    EXPECT_EQ(Answer(out, "os_get_config"), "Release");
    EXPECT_EQ(Answer(out, "Zizzle_GetConfig"), "Release");
    EXPECT_GT(std::stod(Answer(out, "display_get_dpi_x")), 0);
    EXPECT_GT(std::stod(Answer(out, "display_get_dpi_y")), 0);
    const std::string connected = Answer(out, "os_is_network_connected");
    EXPECT_TRUE(connected == "0" || connected == "1") << connected;

    // Five keys for each display adapter; the first one is named.
    const double keys = std::stod(Answer(out, "os_get_info"));
    // At least one adapter must be listed; two would give 10 keys.
    EXPECT_GE(keys, 5);
    EXPECT_EQ((int)keys % 5, 0);
    const std::string adapter = Answer(out, "video_adapter_0_name");
    EXPECT_TRUE(adapter != "<none>" && adapter != "undefined") << adapter;
}

}  // namespace
