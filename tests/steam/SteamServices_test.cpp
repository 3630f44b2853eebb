// The workshop, cloud-file, overlay, screenshot and user built-ins as a game
// meets them: written games run by the real program against the fake library,
// and with Steam off.
#include <filesystem>
#include <map>

#include "code/Code_Function.h"
#include "platform/Function_Platform.h"
#include "steam/SteamGame.h"

using namespace steam_test;
using script::Call;
using script::Do;
using script::Set;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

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

TEST(SteamServices, TheGroupRegistersTheEightyTwoNamesInOrder) {
    Function_Free();
    InitSteamFunctions();
    ASSERT_EQ(kSteamBuiltins.size(), 82u);
    ASSERT_EQ(g_Functions.count, 82);
    for (int i = 0; i < 82; ++i) {
        EXPECT_STREQ(g_Functions.entries[i].name, kSteamBuiltins[i].first) << i;
        EXPECT_EQ(g_Functions.entries[i].argc, kSteamBuiltins[i].second) << kSteamBuiltins[i].first;
        EXPECT_EQ(g_Functions.entries[i].flag, 0) << kSteamBuiltins[i].first;
    }
    Function_Free();
}

// With no app id every name is there and gives its Steam-off result; those
// that set none leave the caller's value (undefined).
TEST(SteamServices, WithSteamOffEveryBuiltinGivesItsOffResult) {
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
    for (const auto& [name, argc] : kSteamBuiltins) {
        std::vector<std::string> args(size_t(argc), "0");
        code += Print(std::string("off.") + name, {Call(name, args)}) +
                Print(std::string("kind.") + name, {Call("typeof", {Call(name, args)})});
    }
    const SteamRun run = RunSteamGame(SteamGame(0, {.create = code}));
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_TRUE(run.calls.empty()) << "the library is never loaded";
    for (const auto& [name, argc] : kSteamBuiltins) {
        const auto expected = kOff.find(name);
        const std::string printed = Printed(run.result.output, std::string("off.") + name);
        EXPECT_EQ(printed, expected == kOff.end() ? "-1" : expected->second) << name;
    }
    for (const char* int64Name : {"steam_get_user_steam_id", "steam_ugc_create_query_user",
                                  "steam_ugc_create_query_user_ex", "steam_ugc_create_query_all",
                                  "steam_ugc_create_query_all_ex"})
        EXPECT_EQ(Printed(run.result.output, std::string("kind.") + int64Name), "int64") << int64Name;
}

}  // namespace
