// The workshop, cloud-file, overlay, screenshot and user built-ins as a game
// meets them: written games run by the real program against the fake library,
// and with Steam off.
#include <filesystem>
#include <map>

#include "code/Code_Function.h"
#include "platform/BuiltinTables.h"
#include "platform/Function_Platform.h"
#include "platform/Steam_Main.h"
#include "run/Builtin_Order.h"
#include "steam/SteamGame.h"
#include "support/BuiltinCall.h"

using namespace steam_test;
using script::Call;
using script::Do;
using script::Set;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts the recorded library calls that begin with the prefix. rfind from position 0 can match
// only at the very start of a line, so each comparison adds 0 or 1. Callers end the prefix with a
// space where a longer call name shares it: "ActivateGameOverlay " must not count
// ActivateGameOverlayToStore.
int Count(const SteamRun& run, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : run.calls) n += line.rfind(prefix, 0) == 0;
    return n;
}

// Counts matches over the whole text. The search resumes one character after each hit, so
// overlapping matches count too.
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Gives code text for the written game, not a value: the lookup happens when the game runs it. It
// reads self.async_load, so it belongs in the async event's code.
std::string Key(const char* name) { return Call("ds_map_find_value", {"self.async_load", Str(name)}); }

// Every Steam built-in in its registration order, with its argument count.
const std::vector<std::pair<const char*, int>> kSteamBuiltins = {
    {"steam_activate_overlay", 1}, {"steam_is_overlay_enabled", 0}, {"steam_is_overlay_activated", 0},
    {"steam_get_persona_name", 0}, {"steam_initialised", 0}, {"steam_is_cloud_enabled_for_app", 0},
    {"steam_is_cloud_enabled_for_account", 0}, {"steam_file_persisted", 1}, {"steam_get_quota_total", 0},
    {"steam_get_quota_free", 0}, {"steam_file_write", 3}, {"steam_file_write_file", 2}, {"steam_file_read", 1},
    {"steam_file_delete", 1}, {"steam_file_exists", 1}, {"steam_file_size", 1}, {"steam_file_share", 1},
    {"steam_publish_workshop_file", 4}, {"steam_is_screenshot_requested", 0}, {"steam_send_screenshot", 3},
    {"steam_is_user_logged_on", 0}, {"steam_get_user_steam_id", 0}, {"steam_current_game_language", 1},
    {"steam_available_languages", 1}, {"steam_activate_overlay_browser", 1}, {"steam_activate_overlay_user", 2},
    {"steam_activate_overlay_store", 1}, {"steam_get_user_persona_name", 1}, {"steam_set_achievement", 1},
    {"steam_get_achievement", 1}, {"steam_clear_achievement", 1}, {"steam_set_stat_int", 2},
    {"steam_set_stat_float", 2}, {"steam_set_stat_avg_rate", 3}, {"steam_get_stat_int", 1},
    {"steam_get_stat_float", 1}, {"steam_get_stat_avg_rate", 1}, {"steam_reset_all_stats", 0},
    {"steam_reset_all_stats_achievements", 0}, {"steam_stats_ready", 0}, {"steam_create_leaderboard", 3},
    {"steam_upload_score", 2}, {"steam_download_scores_around_user", 3}, {"steam_download_scores", 3},
    {"steam_download_friends_scores", 1}, {"steam_upload_score_buffer", 3}, {"steam_upload_score_ext", 3},
    {"steam_upload_score_buffer_ext", 4}, {"steam_get_app_id", 0}, {"steam_get_user_account_id", 0},
    {"steam_ugc_download", 2}, {"steam_ugc_create_item", 2}, {"steam_ugc_start_item_update", 2},
    {"steam_ugc_set_item_title", 2}, {"steam_ugc_set_item_description", 2}, {"steam_ugc_set_item_visibility", 2},
    {"steam_ugc_set_item_tags", 2}, {"steam_ugc_set_item_content", 2}, {"steam_ugc_set_item_preview", 2},
    {"steam_ugc_submit_item_update", 2}, {"steam_ugc_get_item_update_progress", 2},
    {"steam_ugc_subscribe_item", 1}, {"steam_ugc_unsubscribe_item", 1}, {"steam_ugc_num_subscribed_items", 0},
    {"steam_ugc_get_subscribed_items", 1}, {"steam_ugc_get_item_install_info", 2},
    {"steam_ugc_get_item_update_info", 2}, {"steam_ugc_request_item_details", 2},
    {"steam_ugc_create_query_user", 4}, {"steam_ugc_create_query_user_ex", 7}, {"steam_ugc_create_query_all", 3},
    {"steam_ugc_create_query_all_ex", 5}, {"steam_ugc_query_set_cloud_filename_filter", 2},
    {"steam_ugc_query_set_match_any_tag", 2}, {"steam_ugc_query_set_search_text", 2},
    {"steam_ugc_query_set_ranked_by_trend_days", 2}, {"steam_ugc_query_add_required_tag", 2},
    {"steam_ugc_query_add_excluded_tag", 2}, {"steam_ugc_query_set_return_long_description", 2},
    {"steam_ugc_query_set_return_total_only", 2}, {"steam_ugc_query_set_allow_cached_response", 2},
    {"steam_ugc_send_query", 1}};

// The Steam rows run in one stretch of their group, Steam started first.
TEST(SteamServices, TheGroupRegistersTheEightyTwoNamesInOrder) {
    // The table is freed before and after, so the rows checked here come from this registration
    // alone and none are left for the next test.
    Function_Free();
    ASSERT_TRUE(RegisterBuiltinGroup("Shaders.."));
    // The order is checked relative to the first Steam name, so rows that the same group registers
    // before it do not matter.
    int first = -1;
    ASSERT_TRUE(Function_Find("steam_activate_overlay", &first));
    // The loop below runs to a fixed 82 and indexes both tables unchecked. These two asserts end
    // the test before it could read past either one, and they also catch a name added to the list
    // without changing the count.
    ASSERT_EQ(kSteamBuiltins.size(), 82u);
    ASSERT_LE(first + 82, g_Functions.count);
    for (int i = 0; i < 82; ++i) {
        EXPECT_STREQ(g_Functions.entries[first + i].name, kSteamBuiltins[i].first) << i;
        EXPECT_EQ(g_Functions.entries[first + i].argc, kSteamBuiltins[i].second) << kSteamBuiltins[i].first;
        EXPECT_EQ(g_Functions.entries[first + i].flag, 0) << kSteamBuiltins[i].first;
    }
    Function_Free();
}

// With no app id every name is there and gives its Steam-off result; those
// that set none leave the caller's value (undefined).
TEST(SteamServices, WithSteamOffEveryBuiltinGivesItsOffResult) {
    // Holds only the exceptions. A name that is not listed here is expected to print -1, as the
    // comparison after the run shows, so a new built-in needs an entry only if its Steam-off
    // result is something else.
    const std::map<std::string, std::string> kOff = {
        {"steam_initialised", "0"},
        {"steam_activate_overlay_browser", "0"},
        {"steam_activate_overlay_user", "0"},
        {"steam_activate_overlay_store", "0"},
        {"steam_get_user_persona_name", "0"},
        {"steam_get_persona_name", ""},
        {"steam_file_read", ""},
        {"steam_current_game_language", ""},
        {"steam_available_languages", ""},
        {"steam_reset_all_stats", "undefined"},
        {"steam_reset_all_stats_achievements", "undefined"},
        {"steam_ugc_start_item_update", "undefined"},
    };
    std::string code;
    // Each built-in is called twice with as many zeros as it takes arguments: once to print its
    // value under "off.<name>" and once to print its type under "kind.<name>". For
    // steam_file_write that means the arguments 0, 0, 0. The labels let the checks find each
    // result by name after the single run.
    for (const auto& [name, argc] : kSteamBuiltins) {
        std::vector<std::string> args(size_t(argc), "0");
        code += Print(std::string("off.") + name, {Call(name, args)}) +
                Print(std::string("kind.") + name, {Call("typeof", {Call(name, args)})});
    }
    // App id 0 is what turns Steam off here; the other tests pass -480.
    const SteamRun run = RunSteamGame(SteamGame(0, {.create = code}));
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_TRUE(run.calls.empty()) << "the library is never loaded";
    for (const auto& [name, argc] : kSteamBuiltins) {
        const auto expected = kOff.find(name);
        const std::string printed = Printed(run.result.output, std::string("off.") + name);
        EXPECT_EQ(printed, expected == kOff.end() ? "-1" : expected->second) << name;
    }
    // These five also print -1, which looks the same whatever number type holds it, so the loop
    // above cannot tell an int64 from a real. The typeof rows settle that.
    for (const char* int64Name : {"steam_get_user_steam_id", "steam_ugc_create_query_user",
                                  "steam_ugc_create_query_user_ex", "steam_ugc_create_query_all",
                                  "steam_ugc_create_query_all_ex"})
        EXPECT_EQ(Printed(run.result.output, std::string("kind.") + int64Name), "int64") << int64Name;
}

// Code that runs only in the second step.
std::string OnSecondStep(const std::string& code) {
    // Compares self.steps with 1 and branches past the code when they differ, so the counter must
    // still be 0 in the first step. The label has a fixed name, so wrapping two pieces of the same
    // event this way would define secondDone twice.
    return "push.v self steps\npush.d 1\nset.d.v eq\nbf secondDone\n" + code + "secondDone:\n";
}

// Fixes the columns that the checks index: 0 is the event type, 1 the result, 2 whether a
// results_list key exists, 3 the number of keys in the map and 4 the whole map as JSON. Changing
// the order here breaks every row.at() below that reads these rows.
std::string EventLine() {
    return Print("ev", {Key("event_type"), Key("result"),
                        Call("ds_map_exists", {"self.async_load", Str("results_list")}),
                        Call("ds_map_size", {"self.async_load"}), Call("json_encode", {"self.async_load"})});
}

// Keeps the order in which the events were printed, and keeps repeats, so a test can compare the
// complete list.
std::vector<std::string> EventTypes(const std::string& output) {
    std::vector<std::string> types;
    for (const auto& row : PrintedRows(output, "ev")) types.push_back(row.at(0));
    return types;
}

// The row of the first event of that type.
std::vector<std::string> Event(const std::string& output, const std::string& type) {
    // Later events of the same type are ignored, so which one comes first matters to the callers.
    // Without a match the row is empty: callers either check its size or use .at(), which throws
    // and so fails the test instead of reading past the end.
    for (const auto& row : PrintedRows(output, "ev"))
        if (row.at(0) == type) return row;
    return {};
}

// Several expected values below come from here. The account id is the low half of steam_id:
// 0xF0000001 is 4026531841, which is above the signed 32-bit range and would print as negative if
// it were handled as signed. Item 7 is subscribed and has a folder, item 8 has neither, and item
// 404 gets result 9 for its details.
const char* const kWorkshopSettings =
    "steam_id=0x01100001F0000001\nsubscribed=7\nstate.7=4\nfolder.7=/nonexistent/workshop/7\n"
    "update_status=7\nscreenshot_requests=2\noverlay_after_open=10\ndetails_result.404=9\n";

// Builds the code of the first step as one string. Each Print has its own label, which the test
// uses to read the values back. The order counts: global.h, global.m, global.l and the queries are
// made before the lines that use them, and global.m is deliberately used again.
std::string WorkshopFirstStep() {
    // array_create fills three places with "a", then place 1 becomes the number 3 and place 2
    // becomes "b". The array is therefore "a", 3, "b", with a value that is not text between two
    // that are.
    std::string code = Set("global.tags", "array_create", {"3", Str("a")}) +
                       Do("array_set", {"global.tags", "1", "3"}) + Do("array_set", {"global.tags", "2", Str("b")});
    code += Set("global.h", "steam_ugc_start_item_update", {"480", Call("int64", {"5005"})});
    code += Print("tags", {Call("steam_ugc_set_item_tags", {"global.h", "global.tags"})});
    code += Set("global.m", "ds_map_create", {});
    // The two lookups read what the first call in the same Print wrote into the map, so the values
    // have to be worked out in the order written. The expected row is 1 7 unknown, where 7 is the
    // update_status setting.
    code += Print("progress", {Call("steam_ugc_get_item_update_progress", {"global.h", "global.m"}),
                               Call("ds_map_find_value", {"global.m", Str("status_code")}),
                               Call("ds_map_find_value", {"global.m", Str("status_string")})});
    // 6 and -1 are refused with 0 and never reach the library; 4 is accepted. The test therefore
    // expects exactly one ActivateGameOverlay call out of three tries.
    code += Print("overlay", {Call("steam_activate_overlay", {"6"}), Call("steam_activate_overlay", {"-1"}),
                              Call("steam_activate_overlay", {"4"})});
    code += Print("user", {Call("steam_get_persona_name", {}), Call("steam_is_user_logged_on", {}),
                           Call("steam_current_game_language", {"0"}), Call("steam_available_languages", {"0"}),
                           Call("steam_is_overlay_enabled", {})});
    code += Print("openers", {Call("steam_activate_overlay_browser", {Str("http://x")}),
                              Call("steam_activate_overlay_user", {Str("steamid"), Call("int64", {"5"})}),
                              Call("steam_activate_overlay_store", {"480"})});
    // Asked twice in a row on purpose. The settings hold two screenshot requests, yet the first
    // answer is 1 and the second 0: reading the answer uses it up, however many requests came in
    // before.
    code += Print("shots", {Call("steam_is_screenshot_requested", {}), Call("steam_is_screenshot_requested", {})});
    code += Print("account", {Call("steam_get_user_account_id", {}), Call("steam_get_app_id", {})});
    code += Print("install", {Call("steam_ugc_get_item_install_info", {Call("int64", {"7"}), "global.m"}),
                              Call("ds_map_find_value", {"global.m", Str("folder")})});
    // global.m still holds the folder of item 7 from the line above. The expected size of 0 shows
    // that a query for an item that is not installed empties the map as well as returning 0, so a
    // game cannot read the previous item's folder by mistake.
    code += Print("noinstall", {Call("steam_ugc_get_item_install_info", {Call("int64", {"8"}), "global.m"}),
                                Call("ds_map_size", {"global.m"})});
    code += Set("global.l", "ds_list_create", {});
    // -1 is no list, so that call must give 0. The next one fills global.l, and the third value
    // reads the item back from it.
    code += Print("subs", {Call("steam_ugc_get_subscribed_items", {"-1"}),
                           Call("steam_ugc_get_subscribed_items", {"global.l"}),
                           Call("ds_list_find_value", {"global.l", "0"})});
    code += Do("steam_ugc_subscribe_item", {Call("int64", {"7"})}) +
            Do("steam_ugc_unsubscribe_item", {Call("int64", {"7"})});
    // The search text "fail" makes this query come back as failed. It has to be sent before
    // global.q2, because the test takes the first ugc_query event to be the failed one.
    code += Set("global.q1", "steam_ugc_create_query_all", {"0", "0", "1"}) +
            Do("steam_ugc_query_set_search_text", {"global.q1", Str("fail")}) +
            Do("steam_ugc_send_query", {"global.q1"});
    code += Set("global.q2", "steam_ugc_create_query_user", {"0", "0", "0", "1"});
    // Any number other than 0 should count as true: 5 goes in and the library is expected to
    // receive 1, on 7002, the handle of the query created second.
    code += Print("any", {Call("steam_ugc_query_set_match_any_tag", {"global.q2", "5"})}) +
            Do("steam_ugc_send_query", {"global.q2"});
    // Pairs paths that are missing with one that exists. game.win is found in the game's own
    // folder, so the preview is accepted and the screenshot gets a handle, while no_folder gives 0
    // and missing.png gives -1.
    code += Print("files", {Call("steam_ugc_set_item_content", {"global.h", Str("no_folder")}),
                            Call("steam_ugc_set_item_preview", {"global.h", Str("game.win")}),
                            Call("steam_send_screenshot", {Str("missing.png"), "10", "20"}),
                            Call("steam_send_screenshot", {Str("game.win"), "10", "20"})});
    code += Do("steam_ugc_create_item", {"480", "0"}) + Do("steam_ugc_submit_item_update", {"global.h", Str("note")});
    // Two requests, one that succeeds and one for item 404, whose result the settings change to 9.
    // The test compares both events in this order.
    code += Do("steam_ugc_request_item_details", {Call("int64", {"5"}), "0"}) +
            Do("steam_ugc_request_item_details", {Call("int64", {"404"}), "0"});
    return code + Print("persona", {Call("steam_get_user_persona_name", {Call("int64", {"76561197960265733"})})});
}

TEST(SteamServices, WorkshopItemsQueriesOverlayAndUser) {
    // The app id is passed as -480, but the library calls and steam_get_app_id show 480, so the
    // sign is not part of the id.
    const SteamRun run = RunSteamGame(
        SteamGame(-480, {.firstStep = WorkshopFirstStep(),
                         .laterSteps = OnSecondStep(Print("active", {Call("steam_is_overlay_activated", {})})),
                         .asyncEvent = EventLine()}),
        kWorkshopSettings);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    const std::string& out = run.result.output;
    EXPECT_EQ(Printed(out, "tags"), "1");
    EXPECT_EQ(Printed(out, "progress"), "1 7 unknown");
    EXPECT_EQ(Printed(out, "overlay"), "0 0 1");
    EXPECT_EQ(Count(run, "ActivateGameOverlay "), 1);
    EXPECT_EQ(run.Count("ActivateGameOverlay OfficialGameGroup"), 1);
    EXPECT_EQ(Printed(out, "active"), "0") << "active, then inactive";
    EXPECT_EQ(Printed(out, "shots"), "1 0");
    // Five values in one row: the name "Fake Player" contains a space itself, then come logged on,
    // the current language, the comma-separated languages and overlay enabled.
    EXPECT_EQ(Printed(out, "user"), "Fake Player 1 english english,german 1");
    EXPECT_EQ(Printed(out, "openers"), "1 1 1");
    EXPECT_TRUE(run.Called("ActivateGameOverlayToWebPage http://x"));
    EXPECT_TRUE(run.Called("ActivateGameOverlayToUser steamid 5"));
    EXPECT_TRUE(run.Called("ActivateGameOverlayToStore 480 0"));
    EXPECT_EQ(Printed(out, "account"), "4026531841 480");
    EXPECT_EQ(Printed(out, "install"), "1 /nonexistent/workshop/7");
    EXPECT_EQ(Printed(out, "noinstall"), "0 0");
    EXPECT_EQ(Printed(out, "subs"), "0 1 7");
    EXPECT_EQ(Printed(out, "any"), "1");
    // The handle 2147483653 is 2147483648 + 5, so it needs the 32nd bit and must be printed
    // unsigned.
    EXPECT_EQ(Printed(out, "files"), "0 1 -1 2147483653");
    EXPECT_TRUE(Has(run.release, "ERROR:failed to find content directory no_folder\n"));
    EXPECT_EQ(Count(run, "AddScreenshotToLibrary /"), 1) << "the found file, by its full path";
    // 1000000138d is the update handle in hex, and its last digits 138d are 5005, the item id
    // given when the update was started. The array had three entries, but the count sent is 2.
    EXPECT_TRUE(run.Called("SetItemTags 1000000138d 2 a,b")) << "the number is skipped";
    EXPECT_TRUE(run.Called("SetMatchAnyTag 7002 1"));
    // The game passes three values and the library receives five: the app id 480 is filled in, and
    // the game's last value, 1, stays last. The user query below gets the account id put in front
    // in the same way, since the game's own first value was 0.
    EXPECT_TRUE(run.Called("CreateQueryAll 0 0 0 480 1"));
    EXPECT_TRUE(run.Called("CreateQueryUser 4026531841 0 0 0 0 480 1"));
    EXPECT_EQ(Count(run, "ReleaseQuery "), 2) << "failed or not, every sent query is released";
    // The start, the installed notification and the install query meet the same folder.
    EXPECT_EQ(Occurrences(run.release, "Adding Workshop Item to whitelist: /nonexistent/workshop/7\n"), 1)
        << run.release;
    EXPECT_TRUE(Has(run.release, "SteamUGC - an item was installed (7)\n"));

    const std::vector<std::string> failed = Event(out, "ugc_query");
    // The columns are indexed directly below, so the test stops here if the event never came.
    ASSERT_GE(failed.size(), 3u) << out;
    EXPECT_EQ(failed[1], "2");
    EXPECT_EQ(failed[2], "0") << "a failed query has no results list";
    // Only the query without the failing text may report result 1. Counting those events makes
    // sure the checks inside the loop ran, since a loop that matches nothing would pass unnoticed.
    int queries = 0;
    for (const auto& row : PrintedRows(out, "ev"))
        if (row.at(0) == "ugc_query" && row.at(1) == "1") {
            ++queries;
            EXPECT_EQ(row.at(2), "1");
            EXPECT_TRUE(Has(out, "Item 9001")) << out;
        }
    EXPECT_EQ(queries, 1);
    for (const char* type : {"ugc_subscribe_item", "ugc_item_subscribed", "ugc_item_installed", "user_persona_name",
                             "ugc_item_unsubscribed"})
        EXPECT_FALSE(Event(out, type).empty()) << type << "\n" << out;
    EXPECT_EQ(Event(out, "ugc_unsubscribe_item").at(1), "2");
    EXPECT_EQ(Event(out, "ugc_create_item").at(1), "1");
    EXPECT_EQ(Event(out, "ugc_update_item").at(1), "0") << "an I/O failure gives result 0";
    // An item's details add its 27 keys (its "result" among them); a missing
    // item's hold only the four of the event.
    std::vector<std::string> sizes;
    // Each entry is "result:number of keys". The event itself has 4 keys and the details bring 27,
    // but "result" is in both, so a found item has 4 + 27 - 1 = 30. Item 404 has result 9 and
    // stays at 4.
    for (const auto& row : PrintedRows(out, "ev"))
        if (row.at(0) == "ugc_item_details") sizes.push_back(row.at(1) + ":" + row.at(3));
    EXPECT_EQ(sizes, (std::vector<std::string>{"1:30", "9:4"}));
}

std::string CloudFirstStep() {
    // The third argument is a length. 3 cuts "abcdef" to "abc", and 100 is more than "ab" has, so
    // only 2 bytes may be written.
    std::string code = Print("write", {Call("steam_file_write", {Str("f.txt"), Str("abcdef"), "3"}),
                                       Call("steam_file_write", {Str("big.txt"), Str("ab"), "100"})});
    // zero.txt is never written by the game; it comes from the settings as ab, a zero byte, then
    // cd. Its size is the full 5 bytes, while reading it as text gives only "ab".
    code += Print("read", {Call("steam_file_read", {Str("f.txt")}), Call("steam_file_size", {Str("f.txt")}),
                           Call("steam_file_size", {Str("big.txt")}), Call("steam_file_read", {Str("zero.txt")}),
                           Call("steam_file_size", {Str("zero.txt")})});
    code += Do("steam_file_write", {Str("pub.dat"), Str("data"), "4"}) +
            Do("steam_file_write", {Str("shot.png"), Str("png"), "3"});
    // Two publishes in the same step. The first is accepted and is still waiting for its shares
    // when the second is tried, so the second gives 0 and logs that one is in progress.
    code += Print("publish",
                  {Call("steam_publish_workshop_file", {Str("pub.dat"), Str("shot.png"), Str("T"), Str("D")}),
                   Call("steam_publish_workshop_file", {Str("pub.dat"), Str(""), Str("T"), Str("D")})});
    code += Print("share", {Call("steam_file_share", {Str("nothing.txt")}), Call("steam_file_share", {Str("f.txt")})});
    const std::string content = Call("int64", {"77"});
    // One name climbs out of the save area, one is an absolute path and one is a plain file name.
    // Only the last may lead to a download.
    code += Print("download", {Call("steam_ugc_download", {content, Str("../../escape.txt")}),
                               Call("steam_ugc_download", {content, Str("/tmp/korvane-steam-escape.txt")}),
                               Call("steam_ugc_download", {content, Str("dl.txt")})});
    return code + Print("quota", {Call("steam_get_quota_total", {}), Call("steam_get_quota_free", {})});
}

// The second step's publish meets the first one still publishing, or idle
// again after a failed share.
TEST(SteamServices, CloudFilesSharesPublishingAndDownloads) {
    struct Case {
        // The settings decide whether the preview file can be shared, and published says whether
        // the first step's publish gets through because of that. The remaining expectations that
        // differ between the two runs follow from this flag.
        const char* settings;
        bool published;
    };
    for (const Case& c : {Case{"cloud.zero.txt=ab\\x00cd\n", true},
                          Case{"cloud.zero.txt=ab\\x00cd\nshare.shot.png=ioerror\n", false}}) {
        const std::string again =
            Call("steam_publish_workshop_file", {Str("pub.dat"), Str(""), Str("T"), Str("D")});
        // The game runs on to step 5 because the second step may start a publish of its own, whose
        // answers arrive only in later steps.
        const SteamRun run = RunSteamGame(
            SteamGame(-480,
                      {.firstStep = CloudFirstStep(),
                       .laterSteps = OnSecondStep(Print("again", {again})),
                       .asyncEvent = Print("ev", {Key("event_type"), Key("result"), Key("dest_filename")}),
                       .lastStep = 5}),
            c.settings);
        ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
        const std::string& out = run.result.output;
        EXPECT_EQ(Printed(out, "write"), "1 1");
        EXPECT_TRUE(run.Called("FileWrite f.txt 3"));
        EXPECT_TRUE(run.Called("FileWrite big.txt 2")) << "never past the text";
        EXPECT_TRUE(run.Called("SetSyncPlatforms f.txt ffffffff"));
        EXPECT_EQ(Printed(out, "read"), "abc 3 2 ab 5") << "the text ends at a zero byte";
        EXPECT_EQ(Printed(out, "publish"), "1 0");
        EXPECT_TRUE(Has(run.release, "Workshop publish already in progress...\n"));
        EXPECT_EQ(Printed(out, "share"), "0 1");
        EXPECT_TRUE(Has(run.release, "File share failed: \"nothing.txt\" does not exist, must write first\n"));
        EXPECT_EQ(Printed(out, "quota"), "1000 600");
        // With sharing working, the first publish is still under way in the second step, so this
        // one gets 0. When sharing shot.png fails, the first has already ended and this one is
        // accepted with 1.
        EXPECT_EQ(Printed(out, "again"), c.published ? "0" : "1");
        // Exactly one of these two calls is made: the first publish with its preview, or the
        // second step's publish, which has none and shows empty brackets. That is why the success
        // line is expected once in both runs.
        EXPECT_EQ(run.Called("PublishWorkshopFile pub.dat [shot.png] 480 T D 0 0 0"), c.published);
        EXPECT_EQ(run.Called("PublishWorkshopFile pub.dat [] 480 T D 0 0 0"), !c.published);
        EXPECT_EQ(Occurrences(run.release, "workshop publish success\n"), 1) << run.release;
        EXPECT_EQ(Has(run.release, "File share failed: IO Failure\n"), !c.published);

        // Only the name inside the save area is downloaded, and only there.
        const std::vector<std::string> downloads = PrintedRows(out, "download").at(0);
        ASSERT_EQ(downloads.size(), 3u);
        EXPECT_EQ(downloads[0], "-1");
        EXPECT_EQ(downloads[1], "-1");
        EXPECT_NE(downloads[2], "-1");
        EXPECT_EQ(Count(run, "DownloadToLocation "), 1);
        EXPECT_FALSE(std::filesystem::exists("/tmp/korvane-steam-escape.txt"));
        // The event row has a different layout in this test: column 2 is dest_filename.
        const std::vector<std::string> event = Event(out, "ugc_download");
        ASSERT_EQ(event.size(), 3u) << out;
        EXPECT_EQ(event[1], "1");
        EXPECT_TRUE(Has(event[2], "/data/") && Has(event[2], "/dl.txt")) << event[2];
        // The event must report the same full path that the library was told to write to. 4d is
        // the content id 77 in hex.
        EXPECT_TRUE(run.Called("DownloadToLocation 4d " + event[2] + " 0"));
    }
}

// A share the library refuses at once ends the publish: it is not left
// waiting, and the next publish is not turned away.
TEST(SteamServices, ARefusedShareEndsThePublish) {
    const std::string publish =
        Call("steam_publish_workshop_file", {Str("pub.dat"), Str(""), Str("T"), Str("D")});
    // The same publish runs twice in one Print, so the second starts right after the first was
    // refused, with no step in between.
    const SteamRun run = RunSteamGame(
        SteamGame(-480, {.firstStep = Do("steam_file_write", {Str("pub.dat"), Str("data"), "4"}) +
                                      Print("publish", {publish, publish})}),
        "share.pub.dat=refuse\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_EQ(Printed(run.result.output, "publish"), "0 0");
    // The printed 0 0 is not enough by itself, because a publish turned away as already in
    // progress also gives 0. Two FileShare calls prove that the second publish really tried again.
    EXPECT_EQ(Count(run, "FileShare pub.dat"), 2);
    EXPECT_FALSE(Has(run.release, "Workshop publish already in progress...\n")) << run.release;
    EXPECT_FALSE(run.Called("PublishWorkshopFile"));
}

TEST(SteamServices, ItemNotificationsOfAnotherAppPostNothing) {
    // notify_app makes the item notifications carry app 999 while the game runs as 480. The answer
    // to the game's own subscribe request must still arrive.
    const SteamRun run = RunSteamGame(
        SteamGame(-480,
                  {.firstStep = Do("steam_ugc_subscribe_item", {Call("int64", {"7"})}), .asyncEvent = EventLine()}),
        "notify_app=999\nfolder.7=/nonexistent/workshop/7\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    // Compares the complete list, so a ugc_item_subscribed or ugc_item_installed event that slips
    // through fails the test. The folder of item 7 is set, so its absence from the log comes from
    // the app check and not from a missing path.
    EXPECT_EQ(EventTypes(run.result.output), std::vector<std::string>{"ugc_subscribe_item"});
    EXPECT_FALSE(Has(run.release, "Adding Workshop Item")) << run.release;
}

// A client without the workshop interface: the start stops there and the
// workshop built-ins answer as the library's refusals do.
TEST(SteamServices, WithoutTheWorkshopInterfaceItsBuiltinsRefuse) {
    const SteamRun run = RunSteamGame(
        SteamGame(-480, {.firstStep = Print("ugc", {Call("steam_ugc_num_subscribed_items", {}),
                                                    Call("steam_ugc_get_item_install_info", {"7", "-1"}),
                                                    Call("steam_ugc_set_item_title", {"1", Str("t")})}) +
                                      Do("steam_ugc_create_item", {"480", "0"}),
                         .asyncEvent = EventLine()}),
        "missing_interface=STEAMUGC_INTERFACE_VERSION007\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_TRUE(Has(run.release, "SteamUGC is NULL, stopping init\n")) << run.release;
    // These are zeros, not the -1 that the same three built-ins give with Steam off: Steam itself
    // did start, and only the workshop part is absent.
    EXPECT_EQ(Printed(run.result.output, "ugc"), "0 0 0");
    // steam_ugc_create_item has nothing to send its request to, so no event may follow, not even
    // one that reports a failure.
    EXPECT_TRUE(EventTypes(run.result.output).empty());
}

}  // namespace
