// The Steam start as a game meets it: the app id of the game header, the
// library loaded (the fake) or missing, and the shut-down.
#include <filesystem>
#include <fstream>

#include "steam/SteamGame.h"

using namespace steam_test;
using script::Call;

namespace {

// Each test builds a small game, runs it through RunSteamGame and judges the run from outside: by
// the release log in run.release, the script's printed output in run.result.output, and the lines
// the fake library recorded in run.calls. Lines passed after the game are settings for the fake,
// which make it refuse or withhold something. The first test looks at the app id file next to the
// game binary, a path shared by all its runs, so it removes the file around each one. The other
// tests use -480, because a negative id starts Steam without writing that file.
const std::filesystem::path kAppIdFile = std::filesystem::path(KORVANE_BINARY).parent_path() / "steam_appid.txt";

// A file that cannot be opened reads as empty text, so a missing app id file shows up as a failed
// comparison with "250" and not as an exception.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

// Zero keeps Steam off, a positive id starts it and writes the file, and a negative id starts it
// with the absolute value and leaves the file alone: -250 is logged as appId 250.
TEST(SteamStart, TheHeaderAppIdDecidesStartAndTheAppIdFile) {
    struct Case {
        int32_t appId;
        bool started;
        const char* fileAfter;  // null: the file is not written
        const char* logLine;
    };
    const Case cases[] = {
        {0, false, nullptr, nullptr},
        {250, true, "250", "steamfile:"},
        {-250, true, nullptr, "Steam being initialised with appId 250\n"},
    };
    for (const Case& c : cases) {
        // Without this, the file written by the 250 case would still be there for the -250 case
        // and fail its check that none exists. Removing a file that is absent is not an error.
        std::filesystem::remove(kAppIdFile);
        // The create event runs before the statistics arrive, so a started Steam prints 0 here,
        // while -1 means Steam is off.
        const SteamRun run =
            RunSteamGame(SteamGame(c.appId, {.create = Print("ready", {Call("steam_stats_ready", {})})}));
        const std::string& out = run.release;
        ASSERT_EQ(run.result.exitCode, 0) << c.appId << run.result.errors;
        EXPECT_EQ(Has(out, "LoadSteamLib and _steamInit both ok\n"), c.started) << c.appId << out;
        EXPECT_EQ(run.Called("InitSafe"), c.started) << c.appId;
        EXPECT_FALSE(run.Called("Init\n")) << "SteamAPI_Init is looked up, never called";
        EXPECT_EQ(run.Called("Shutdown"), c.started) << c.appId;
        EXPECT_EQ(Printed(run.result.output, "ready"), c.started ? "0" : "-1") << c.appId;
        if (c.logLine) {
            EXPECT_TRUE(Has(out, c.logLine)) << c.appId << out;
        }
        if (c.fileAfter) {
            // The whole content is compared, so a trailing newline or a space in the file would
            // fail the test.
            EXPECT_EQ(ReadAll(kAppIdFile), c.fileAfter);
        } else {
            EXPECT_FALSE(std::filesystem::exists(kAppIdFile)) << c.appId;
        }
    }
    std::filesystem::remove(kAppIdFile);
}

// Checks two sequences from one run: the interface versions requested from the fake, and the log
// lines from start to shut-down. The handler counts at the end come from the line the fake records
// inside SteamAPI_Shutdown.
TEST(SteamStart, EveryInterfaceIsAskedForInOrderAndTheSidesStartInOrder) {
    // The fake calls the warning hook while it is being set, so the text has to appear in the log
    // straight after the hook's own line and before the statistics start.
    const SteamRun run = RunSteamGame(SteamGame(-480, {}), "warning=careful now\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    std::vector<std::string> asked;
    // rfind with position 0 matches only at the start of the line. The prefix is 10 characters
    // long, so "interface SteamUser018" leaves "SteamUser018".
    for (const std::string& line : run.calls)
        if (line.rfind("interface ", 0) == 0) asked.push_back(line.substr(10));
    // The vectors are compared whole, so an extra, repeated or reordered request fails as surely
    // as an absent one.
    const std::vector<std::string> expected = {"SteamUser018",
                                               "SteamFriends015",
                                               "SteamUtils007",
                                               "SteamMatchMaking009",
                                               "SteamMatchMakingServers002",
                                               "STEAMUSERSTATS_INTERFACE_VERSION011",
                                               "STEAMAPPS_INTERFACE_VERSION007",
                                               "SteamNetworking005",
                                               "STEAMREMOTESTORAGE_INTERFACE_VERSION013",
                                               "STEAMSCREENSHOTS_INTERFACE_VERSION002",
                                               "STEAMHTTP_INTERFACE_VERSION002",
                                               "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001",
                                               "SteamController003",
                                               "STEAMUGC_INTERFACE_VERSION007",
                                               "STEAMAPPLIST_INTERFACE_VERSION001",
                                               "STEAMMUSIC_INTERFACE_VERSION001",
                                               "STEAMMUSICREMOTE_INTERFACE_VERSION001",
                                               "STEAMHTMLSURFACE_INTERFACE_VERSION_003",
                                               "STEAMINVENTORY_INTERFACE_V001",
                                               "STEAMVIDEO_INTERFACE_V001"};
    EXPECT_EQ(asked, expected);
    const std::string& out = run.release;
    // The position from which the next log line is searched. It only moves forward, so the lines
    // must come in this order, though others may stand between them.
    size_t at = 0;
    for (const char* line :
         {"Steam_Init\n", "Steam - SteamAPI_InitSafe\n", "Steam - SteamClient()->SetWarningMessageHook()\n",
          "careful now", "Steam - Steam_UserStats_Init()\n", "Steam - Steam_RemoteStorage_Init()\n",
          "Steam - Steam_Screenshots_Init()\n", "Steam - Steam_Friends_Init()\n", "Steam - Steam_UGC_Init()\n",
          "g_bSteamInitialised being set to true", "Steam_Init\n", "LoadSteamLib and _steamInit both ok\n",
          "Steam_Shutdown\n"}) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << "\n" << out;
        // One past the start of the match is enough to keep the second "Steam_Init" from finding
        // the first one again.
        at = found + 1;
    }
    // Every handler the run bound was released before the library went.
    EXPECT_EQ(run.Count("handlers left 0 0"), 1) << run.result.output;
}

// The fake records the request for the statistics interface and then answers null. The start must
// still succeed, with the remaining interfaces never requested.
TEST(SteamStart, AMissingInterfaceEndsTheFillingAndTheStartGoesOn) {
    const SteamRun run =
        RunSteamGame(SteamGame(-480, {.firstStep = Print("set", {Call("steam_set_achievement", {Str("A")})})}),
                     "missing_interface=STEAMUSERSTATS_INTERFACE_VERSION011\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    // This is the interface requested directly after the statistics in the full order, so its
    // absence shows that the filling stopped there.
    EXPECT_FALSE(run.Called("interface STEAMAPPS_INTERFACE_VERSION007"));
    EXPECT_TRUE(Has(run.release, "LoadSteamLib and _steamInit both ok\n"));
    EXPECT_EQ(Printed(run.result.output, "set"), "0");  // the statistics never arrive
}

// With init_safe=0 the library loads and its initialisation answers false, which is a different
// failure from a library that cannot be loaded.
TEST(SteamStart, ARefusedInitialisationLeavesSteamOff) {
    const SteamRun run =
        RunSteamGame(SteamGame(-480, {.create = Print("ready", {Call("steam_stats_ready", {})})}), "init_safe=0\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    const std::string& out = run.release;
    EXPECT_TRUE(Has(out, "SteamAPI_InitSafe() failed\n")) << out;
    EXPECT_TRUE(Has(out, "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"));
    // The loading itself worked, so the message for a failed load must not appear next to the one
    // for the failed initialisation.
    EXPECT_FALSE(Has(out, "Failed LoadSteamLib() call"));
    EXPECT_EQ(Printed(run.result.output, "ready"), "-1");
    // A start that did not succeed must not be followed by a shut-down call into the library.
    EXPECT_FALSE(run.Called("Shutdown"));
}

}  // namespace
