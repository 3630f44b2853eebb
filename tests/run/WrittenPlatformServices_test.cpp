// A written game run by the program reaches the platform group's service
// rows through the registry: a console service answers -1, an achievement
// post and the cloud rows answer as this platform does, and the achievement
// cache left in the save area by an earlier run is kept and written back at
// shut-down, a damaged one with every byte it held.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;

std::string ControlCreate() {
    return PrintLine("services", {Call("xboxone_get_user_count", {}), Call("psn_unlock_trophy", {"\"t\"", "1"}),
                                  Call("achievement_post", {"\"ach\"", "50"}), Call("achievement_available", {}),
                                  Call("facebook_status", {}), Call("code_is_compiled", {})}) +
           PrintLine("cloud", {Call("cloud_string_save", {"\"data\"", "\"d\""}),
                               Call("cloud_string_save", {"\"data\"", "\"d\""}),
                               Call("cloud_file_save", {"\"nowhere.txt\"", "\"d\""})}) +
           PrintLine("digest", {Call("md5_string_utf8", {"\"abc\""})}) + "call.i game_end 0\npopz.v\n";
}

std::vector<uint8_t> OneRoomGame(const std::string& create) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::vector<ScriptedObject> objects = {{"oControl", false, {{0, 0, create}}}};
    RoomRecord room;
    room.name = "rmPlatform";
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

std::vector<uint8_t> PlatformGame() { return OneRoomGame(ControlCreate()); }

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cache file in the save area under data, or an empty path.
std::filesystem::path CacheFileUnder(const std::filesystem::path& data) {
    if (!std::filesystem::exists(data)) return {};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.path().filename() == "playerachievementcache.dat") return entry.path();
    return {};
}

TEST(WrittenPlatformServices, ServiceRowsAnswerAndTheCacheSurvivesTheRun) {
    GameFolder folder;
    const std::string environment = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
    // The first run finds no cache and leaves an empty one.
    const GameFolder::Result first = folder.Run(PlatformGame(), "", environment);
    ASSERT_EQ(first.exitCode, 0) << first.errors << first.output;
    EXPECT_NE(first.output.find("services -1 -1 0 0 IDLE 1\n"), std::string::npos) << first.output;
    const auto cloud = PrintedRows(first.output, "cloud");
    ASSERT_EQ(cloud.size(), 1u) << first.output;
    EXPECT_EQ(cloud[0][0], cloud[0][1]) << "the request counter is read, not advanced";
    EXPECT_EQ(cloud[0][2], "0");
    EXPECT_NE(first.output.find("digest 900150983cd24fb0d6963f7d28e17f72\n"), std::string::npos) << first.output;
    const std::filesystem::path cache = CacheFileUnder(folder / "data");
    ASSERT_FALSE(cache.empty()) << "written at shut-down";
    EXPECT_TRUE(ReadAll(cache).empty());

    // A record left by an earlier run is read and written back unchanged.
    const std::vector<uint8_t> record = {1, 0, 0, 0, 'a', 'c', 'h', 0, 5, 0, 0, 0};
    std::ofstream(cache, std::ios::binary).write((const char*)record.data(), (std::streamsize)record.size());
    const GameFolder::Result second = folder.Run(PlatformGame(), "", environment);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_EQ(ReadAll(cache), record);

    // A damaged one is written back with every byte read, never shorter.
    std::ofstream(cache, std::ios::binary).write((const char*)record.data(), 6);
    const GameFolder::Result third = folder.Run(PlatformGame(), "", environment);
    ASSERT_EQ(third.exitCode, 0) << third.errors;
    EXPECT_EQ(ReadAll(cache), std::vector<uint8_t>(record.begin(), record.begin() + 6));
}

// The first game reports the player and surface rows, then on its first
// pass asks for a change to the second game, which hands back to it.
std::string FirstGameCreate() {
    return PrintLine("player", {Call("zzg_player_restarted", {}), Call("zzg_player_launch_args", {}),
                                Call("application_surface_is_enabled", {})}) +
           Do("application_surface_enable", {"0"}) + Do("kvl_release_mode", {"1"}) +
           PrintLine("surface", {Call("application_surface_is_enabled", {}), Call("device_mouse_raw_x", {"11"}),
                                 Call("device_mouse_x_to_gui", {"10"}), Call("device_get_tilt_x", {})}) +
           Call("zzg_player_restarted", {}) + "push.d 0\nset.d.v eq\nbf again\n" +
           Do("zzg_player_run", {"\"second.win\"", "\"slot\"", "0", "0"}) + "b done\nagain:\n" +
           Do("game_end", {}) + "done:\n";
}

TEST(WrittenPlatformServices, PlayerRunChangesGameAndComesBack) {
    GameFolder folder;
    folder.Write("second.win", OneRoomGame(PrintLine("second", {Call("zzg_player_restarted", {})}) + Do("game_end", {})));
    const std::string environment = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
    const GameFolder::Result run = folder.Run(OneRoomGame(FirstGameCreate()), "kvplayer:abc", environment);
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const auto player = PrintedRows(run.output, "player");
    ASSERT_EQ(player.size(), 2u) << run.output;
    EXPECT_EQ(player[0], (std::vector<std::string>{"0", "abc", "1"}));
    EXPECT_EQ(player[1][0], "1") << "the first game runs again after the second";
    EXPECT_EQ(PrintedRows(run.output, "second"), (std::vector<std::vector<std::string>>{{"1"}})) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "surface")[0], (std::vector<std::string>{"0", "0", "undefined", "0"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "data")) << "the second game's save folder lies in the save area";
}

}  // namespace
