// Statistics and achievements through the fake library, and every built-in
// of statistics and leaderboards with Steam off.
#include "steam/SteamGame.h"

using namespace steam_test;
using script::Call;

namespace {

// Runs script built-ins inside small games and compares what they return with what the fake
// library recorded and what the release log says. The create event shows the state before the
// statistics have arrived, the first step the state after. StatsCalls gives two of the tests the
// same sequence of changes and reads, so that only the fake's settings differ between their cases.
// The SteamOff tests instead run the kOffCalls table, once with the library missing and once with
// app id 0.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The four changes come first so that the reads after them see the new values. Nine results are
// printed on one line labelled "values"; with nothing refused they are 1 1 1 1 for the changes,
// then 7, 2, 2, 1 and 0 for the reads, the last being a statistic that was never set.
std::string StatsCalls() {
    return Print(
        "values",
        {Call("steam_set_achievement", {Str("ACH_A")}), Call("steam_set_stat_int", {Str("kills"), "7"}),
         Call("steam_set_stat_float", {Str("ratio"), "2.75"}),
         Call("steam_set_stat_avg_rate", {Str("rate"), "3", "1.5"}), Call("steam_get_stat_int", {Str("kills")}),
         Call("steam_get_stat_float", {Str("ratio")}), Call("steam_get_stat_avg_rate", {Str("rate")}),
         Call("steam_get_achievement", {Str("ACH_A")}), Call("steam_get_stat_int", {Str("never_set")})});
}

TEST(SteamStats, ChangesWaitForTheStatsAndOneStoreFollowsTheStep) {
    SteamGameCode code;
    // All three answer 0 and not -1: Steam is running, but its statistics have not been received
    // yet.
    code.create = Print("early", {Call("steam_stats_ready", {}), Call("steam_set_achievement", {Str("EARLY")}),
                                  Call("steam_get_stat_int", {Str("kills")})});
    code.firstStep = Print("ready", {Call("steam_stats_ready", {})}) + StatsCalls();
    const SteamRun run = RunSteamGame(SteamGame(-480, code));
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    const std::string& out = run.result.output;
    EXPECT_EQ(Printed(out, "early"), "0 0 0");
    EXPECT_FALSE(run.Called("SetAchievement EARLY")) << "a change before the stats arrive reaches nothing";
    EXPECT_EQ(Printed(out, "ready"), "1");
    // The float statistic takes the integer part: 2.75 is stored as 2.
    EXPECT_EQ(Printed(out, "values"), "1 1 1 1 7 2 2 1 0");
    // The recorded call shows that the fraction is dropped before the value reaches the library,
    // not when it is read back.
    EXPECT_EQ(run.Count("SetStatFloat ratio 2"), 1);
    EXPECT_EQ(run.Count("UpdateAvgRateStat rate 3 1.5"), 1);
    // Four changes in one step, one store at the end of the next service.
    EXPECT_EQ(run.Count("StoreStats"), 1);
    // The log must show the whole round trip: the statistics received, the store requested, and
    // the library's answer to that store.
    EXPECT_TRUE(Has(run.release, "Received stats and achievements from Steam\n"));
    EXPECT_TRUE(Has(run.release, "StoreStats called\n"));
    EXPECT_TRUE(Has(run.release, "StoreStats - success\n")) << run.release;
}

TEST(SteamStats, NotificationsAndRefusalsAsTheLibrarySendsThem) {
    // One run per case. The printed text starts with the readiness, followed by the nine values of
    // StatsCalls, and stores is the number of StoreStats calls the fake must have recorded.
    struct Case {
        const char* settings;
        const char* printed;  // steam_stats_ready, then the values
        int stores;
        const char* logLine;
    };
    // The fake's app id is 480, so 481 is plainly another game. The long hexadecimal id has 0x1e0,
    // which is 480, in its low 32 bits, so a comparison cut down to the app id would wrongly
    // accept it. In the refusal case the other three changes still cause one store. In the last
    // case the values read back correctly although storing them fails.
    const Case cases[] = {
        // Another game's statistics leave this game's not ready.
        {"stats_game=481\n", "0 0 0 0 0 0 0 0 0 0", 0, nullptr},
        {"stats_game=0x10000000000001e0\n", "0 0 0 0 0 0 0 0 0 0", 0, nullptr},
        {"stats_result=2\n", "0 0 0 0 0 0 0 0 0 0", 0, "RequestStats - failed: 2\n"},
        // A refused change answers 0 and needs no store.
        {"refuse=ACH_A\n", "1 0 1 1 1 7 2 2 0 0", 1, nullptr},
        // A failed store is tried again at every step's end.
        {"store_ok=0\nstore_callback_result=8\n", "1 1 1 1 1 7 2 2 1 0", 3, "StoreStats - some failed to validate\n"},
    };
    for (const Case& c : cases) {
        SteamGameCode code;
        code.firstStep = Print("all", {Call("steam_stats_ready", {})}) + StatsCalls();
        const SteamRun run = RunSteamGame(SteamGame(-480, code), c.settings);
        ASSERT_EQ(run.result.exitCode, 0) << c.settings << run.result.errors;
        const std::string ready = Printed(run.result.output, "all");
        const std::string values = Printed(run.result.output, "values");
        // Readiness is printed under its own label, so the two pieces are joined here to match the
        // single expected string.
        EXPECT_EQ(ready + " " + values, c.printed) << c.settings;
        EXPECT_EQ(run.Count("StoreStats"), c.stores) << c.settings;
        if (c.logLine) {
            EXPECT_TRUE(Has(run.release, c.logLine)) << c.settings << run.release;
        }
    }
}

// One reset is tried too early, in the create event, and two more in the first step, when the
// statistics are there.
TEST(SteamStats, ResetsReachTheLibraryOnlyOnceReadyAndAreStored) {
    SteamGameCode code;
    // popz.v discards the result of the call, since no Print takes it here.
    code.create = Call("steam_reset_all_stats", {}) + "popz.v\n";
    code.firstStep =
        Call("steam_reset_all_stats", {}) + "popz.v\n" + Call("steam_reset_all_stats_achievements", {}) + "popz.v\n";
    const SteamRun run = RunSteamGame(SteamGame(-480, code));
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    // The same reset is called in the create event and again in the first step, so a count of 1
    // proves that the early one never reached the library. The 0 stands for statistics alone, and
    // the 1 below for achievements as well.
    EXPECT_EQ(run.Count("ResetAllStats 0"), 1);
    EXPECT_EQ(run.Count("ResetAllStats 1"), 1);
    // Both resets fall into the same step and share one store.
    EXPECT_EQ(run.Count("StoreStats"), 1);
}

// Every statistics and leaderboard built-in with Steam off: -1, the two
// resets leaving the result alone.
const char* const kOffCalls[][2] = {
    {"steam_set_achievement", "1"},
    {"steam_get_achievement", "1"},
    {"steam_clear_achievement", "1"},
    {"steam_set_stat_int", "2"},
    {"steam_set_stat_float", "2"},
    {"steam_set_stat_avg_rate", "3"},
    {"steam_get_stat_int", "1"},
    {"steam_get_stat_float", "1"},
    {"steam_get_stat_avg_rate", "1"},
    {"steam_stats_ready", "0"},
    {"steam_create_leaderboard", "3"},
    {"steam_upload_score", "2"},
    {"steam_upload_score_ext", "3"},
    {"steam_upload_score_buffer", "3"},
    {"steam_upload_score_buffer_ext", "4"},
    {"steam_download_scores", "3"},
    {"steam_download_scores_around_user", "3"},
    {"steam_download_friends_scores", "1"},
};

// Builds one call for each row of kOffCalls, with as many arguments as the row states: a string
// first, then ones. A count of 3 gives "board", 1, 1. The resets are printed under a separate
// label because their expected result differs.
std::string OffCode() {
    std::vector<std::string> calls;
    for (const auto& [name, argc] : kOffCalls) {
        std::vector<std::string> args = {Str("board")};
        for (int n = 1; n < std::stoi(argc); ++n) args.push_back("1");
        // The list starts out with the string already in it, so a built-in without arguments needs
        // it emptied again.
        if (std::stoi(argc) == 0) args.clear();
        calls.push_back(Call(name, args));
    }
    return Print("off", calls) +
           Print("resets", {Call("steam_reset_all_stats", {}), Call("steam_reset_all_stats_achievements", {})});
}

// The last argument of RunSteamGame, false, runs the game without the fake library, so the load
// itself fails and no built-in has anything to call.
TEST(SteamOff, WithoutTheLibraryTheStartIsLoggedAndEveryBuiltInAnswersOff) {
    const SteamRun run = RunSteamGame(SteamGame(-480, {.create = OffCode()}), "", false);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    std::string expected;
    // One -1 for each row, joined with spaces, so the expectation follows the table when rows are
    // added.
    for (size_t n = 0; n < std::size(kOffCalls); ++n) expected += n ? " -1" : "-1";
    EXPECT_EQ(Printed(run.result.output, "off"), expected);
    // The resets set no result, so the script sees undefined where the other built-ins give -1.
    EXPECT_EQ(Printed(run.result.output, "resets"), "undefined undefined");
    const std::string& log = run.release;
    const size_t loadError = log.find("ERROR: Failed to load steam_api.dll error ");
    const size_t loadFailed = log.find("Failed LoadSteamLib() call: Error loading steam_api.dll\n");
    const size_t initFailed = log.find("SteamInit failed: Error loading steam_api.dll\n");
    ASSERT_NE(loadError, std::string::npos) << log;
    // The two comparisons prove the order of the messages. If the middle one were missing, its
    // position would be npos, the largest value, and the second comparison would fail. A missing
    // last message would pass both, which is why it has a check of its own.
    EXPECT_LT(loadError, loadFailed);
    EXPECT_LT(loadFailed, initFailed);
    EXPECT_NE(initFailed, std::string::npos) << log;
    EXPECT_FALSE(Has(log, "Steam_Shutdown")) << "teardown with Steam off calls nothing";
}

// Here the library is available, so the empty call list shows that app id 0 stops the start before
// anything in it is called.
TEST(SteamOff, WithoutAnAppIdNothingIsLoadedAndEveryBuiltInAnswersOff) {
    const SteamRun run = RunSteamGame(SteamGame(0, {.create = OffCode()}));
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_TRUE(run.calls.empty());
    EXPECT_FALSE(Has(run.release, "Steam_Init"));
    // Five characters cover the first two results, enough to tell that the built-ins answer as
    // they do when Steam is off.
    EXPECT_EQ(Printed(run.result.output, "off").substr(0, 5), "-1 -1");
}

}  // namespace
