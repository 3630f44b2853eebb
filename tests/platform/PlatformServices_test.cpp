// The platform group, the Windows-8 group and the push group: every row in
// order, the answers and lines of the services this platform lacks, and the
// local achievement cache file in the save area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/Console.h"
#include "code/Code_Function.h"
#include "io/HTTP_Request.h"
#include "platform/AchievementCache.h"
#include "platform/BuiltinTables.h"
#include "platform/Function_Platform.h"
#include "scriptobject/BuiltinTables.h"
#include "scriptobject/JS_Builtins.h"
#include "room/Room_Draw.h"
#include "window/BuiltinTables.h"
#include "window/GameWindow.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "support/TempGameFolders.h"

namespace {

// Every row as "name argc flag" in the order start-up enters them: the push
// group, the platform group, the Windows-8 group (-1: any count).
constexpr const char* kRows = R"(
push_local_notification 4 0, push_get_first_local_notification 1 0, push_get_next_local_notification 1 0,
push_cancel_local_notification 1 0,
Zizzle_AddVirtualKey 5 0, Zizzle_DeleteVirtualKey 1 0, Zizzle_ShowVirtualKey 1 0, Zizzle_HideVirtualKey 1 0,
virtual_key_add 5 0, virtual_key_delete 1 0, virtual_key_show 1 0, virtual_key_hide 1 0,
Zizzle_LoginAchievements 0 0, Zizzle_LogoutAchievements 0 0, Zizzle_PostAchievement 2 0, Zizzle_PostScore 2 0,
Zizzle_AchievementsAvailable 0 0, achievement_available 0 0, achievement_post_score 2 0, achievement_post 2 0,
achievement_increment 2 0, achievement_event 1 0, achievement_login 0 0, achievement_logout 0 0,
achievement_reset 0 0, achievement_show_achievements 0 0, achievement_show 2 0,
achievement_show_leaderboards 0 0, achievement_load_friends 0 0, achievement_load_leaderboard 4 0,
achievement_get_pic 1 0, achievement_get_info 1 0, achievement_load_progress 0 0,
achievement_send_challenge 5 0, achievement_get_challenges 0 0, achievement_show_challenge_notifications 3 0,
cloud_file_save 2 1, cloud_string_save 2 1, cloud_synchronise 0 1, Zizzle_OpenURL 1 0, Zizzle_OpenURL_ext 2 0,
Zizzle_OpenURL_full 3 0, url_open 1 0, url_open_ext 2 0, url_open_full 3 0, url_get_domain 1 0,
Zizzle_EnableAds 5 0, Zizzle_DisableAds 0 0,
Zizzle_LeaveRating 4 0, ads_enable 3 0, ads_disable 1 0, ads_event 1 0, ads_event_preload 1 0,
ads_get_display_width 1 0, ads_get_display_height 1 0, ads_move 3 0, ads_interstitial_available 0 0,
ads_interstitial_display 0 0, ads_engagement_available 1 0, ads_engagement_launch 1 0,
ads_engagement_active 1 0, ads_setup 2 0, ads_set_reward_callback 1 0, clickable_add 6 0,
clickable_add_ext 8 0, clickable_change 4 0, clickable_change_ext 5 0, clickable_delete 1 0,
clickable_exists 1 0, clickable_set_style 2 0, shop_leave_rating 4 0, Zizzle_GetTimer 0 0,
Zizzle_GetPlatform 0 0, Zizzle_GetDevice 0 0, Zizzle_GetCPUDetails 0 0, Zizzle_GetConfig 0 0, get_timer 0 0,
os_get_config 0 0, os_get_info 0 0, os_get_language 0 0, os_get_region 0 0, os_request_permission 1 0,
os_check_permission 1 0, code_is_compiled 0 0, display_get_dpi_x 0 0, display_get_dpi_y 0 0, display_set_gui_size 2 0,
display_get_gui_width 0 0, display_get_gui_height 0 0, display_set_gui_maximise 2 0,
Zizzle_OF_StartDashboard 0 0, Zizzle_OF_AddAchievement 2 0, Zizzle_OF_AddLeaderboard 3 0,
Zizzle_OF_SendChallenge 3 0, Zizzle_OF_SendInvite 1 0, Zizzle_OF_SendSocial 3 0, Zizzle_OF_SetURL 1 0,
Zizzle_OF_AcceptChallenge 0 0, Zizzle_OF_IsOnline 0 0, Zizzle_OF_SendChallengeResult 2 0, openfeint_start 0 0,
achievement_map_achievement 2 0, achievement_map_leaderboard 3 0, openfeint_send_challenge 3 0,
openfeint_send_invite 1 0, openfeint_send_social 3 0, openfeint_set_url 1 0, openfeint_accept_challenge 0 0,
achievement_login_status 0 0, openfeint_send_result 2 0,
Zizzle_MouseCheckButton 2 0, Zizzle_MouseCheckButtonPressed 2 0, Zizzle_MouseCheckButtonReleased 2 0,
Zizzle_MouseX 1 0, Zizzle_MouseY 1 0, Zizzle_MouseXRaw 1 0, Zizzle_MouseYRaw 1 0, Zizzle_GetTiltX 0 0,
Zizzle_GetTiltY 0 0, Zizzle_GetTiltZ 0 0, Zizzle_IsKeypadOpen 0 0, device_mouse_check_button 2 0,
device_mouse_check_button_pressed 2 0, device_mouse_check_button_released 2 0, device_mouse_x 1 0,
device_mouse_y 1 0, device_mouse_raw_x 1 0, device_mouse_raw_y 1 0, device_mouse_x_to_gui 1 0,
device_mouse_y_to_gui 1 0, device_get_tilt_x 0 0, device_get_tilt_y 0 0, device_get_tilt_z 0 0,
device_is_keypad_open 0 0, facebook_init 0 0, facebook_login 2 0,
facebook_status 0 0, facebook_graph_request 4 0, facebook_dialog 3 0, facebook_logout 0 0,
facebook_user_id 0 0, facebook_accesstoken 0 0, facebook_launch_offerwall 1 0, facebook_post_message 7 0,
facebook_send_invite 5 0, facebook_check_permission 1 0, facebook_request_read_permissions 1 0,
facebook_request_publish_permissions 1 0, Zizzle_OSPauseEvent 0 0, os_is_paused 0 0, window_has_focus 0 0, base64_encode 1 0,
base64_decode 1 0, md5_string_unicode 1 0, md5_string_utf8 1 0, md5_file 1 0, sha1_string_unicode 1 0,
sha1_string_utf8 1 0, sha1_file 1 0, os_is_network_connected 0 0, os_powersave_enable 1 0,
os_lock_orientation 1 0, analytics_event 1 0, analytics_event_ext -1 0, winphone_tile_title 1 0,
winphone_tile_count 1 0, winphone_tile_back_title 1 0, winphone_tile_back_content 1 0,
winphone_tile_back_content_wide 1 0, winphone_tile_front_image 1 0, winphone_tile_front_image_small 1 0,
winphone_tile_front_image_wide 1 0, winphone_tile_back_image 1 0, winphone_tile_back_image_wide 1 0,
winphone_tile_background_color 1 0, winphone_tile_background_colour 1 0, winphone_tile_icon_image 1 0,
winphone_tile_small_icon_image 1 0, winphone_tile_wide_content 2 0, winphone_tile_cycle_images -1 0,
winphone_tile_small_background_image 1 0, kvl_release_mode 1 1, application_surface_draw_enable 1 1,
application_get_position 0 0, application_surface_enable 1 1, application_surface_is_enabled 0 1,
zzg_player_run 4 0, zzg_player_restarted 0 0, zzg_player_launch_args 0 0, extension_stubfunc_real 0 0, extension_stubfunc_string 0 0,
ps4_share_screenshot_enable 1 1, ps4_share_video_enable 1 1, xboxone_get_user_count 0 1, xboxone_get_user 1 1,
xboxone_get_activating_user 1 1, xboxone_user_is_active 1 1, xboxone_user_is_guest 1 1,
xboxone_user_is_signed_in 1 1, xboxone_user_is_remote 1 1, xboxone_gamedisplayname_for_user 1 1,
xboxone_appdisplayname_for_user 1 1, xboxone_user_id_for_user 1 1, xboxone_agegroup_for_user 1 1,
xboxone_gamerscore_for_user 1 1, xboxone_reputation_for_user 1 1, xboxone_user_for_pad 1 1,
xboxone_pad_count_for_user 1 1, xboxone_pad_for_user 2 1, xboxone_sponsor_for_user 2 1,
xboxone_show_account_picker 2 1, xboxone_sprite_add_from_gamerpicture 4 1,
xboxone_show_profile_card_for_user 2 1, xboxone_generate_player_session_id 0 1, xboxone_set_savedata_user 1 1,
xboxone_get_savedata_user 0 1, xboxone_get_file_error 0 1, xboxone_was_terminated 0 1,
xboxone_is_suspending 0 1, xboxone_is_constrained 0 1, xboxone_suspend 0 1, xboxone_show_help 1 1,
xboxone_check_privilege 3 1, xboxone_fire_event -1 1, xboxone_get_stats_for_user -1 1, xboxone_stats_setup 2 1,
xboxone_set_rich_presence 3 1, xboxone_matchmaking_create 4 1, xboxone_matchmaking_find 3 1,
xboxone_matchmaking_start 1 1, xboxone_matchmaking_stop 1 1, xboxone_matchmaking_session_get_users 1 1,
xboxone_matchmaking_session_leave 1 1, xboxone_matchmaking_send_invites 3 1,
xboxone_matchmaking_set_joinable_session 2 1, xboxone_matchmaking_join_invite 4 1,
xboxone_chat_add_user_to_channel 2 1, xboxone_chat_remove_user_from_channel 2 1, xboxone_chat_set_muted 1 1,
xboxone_set_service_configuration_id 1 1, xboxone_read_player_leaderboard 4 1, xboxlive_get_user_count 0 1,
xboxlive_get_user 1 1, xboxlive_get_activating_user 1 1, xboxlive_user_is_active 1 1,
xboxlive_user_is_guest 1 1, xboxlive_user_is_signed_in 1 1, xboxlive_user_is_signing_in 1 1,
xboxlive_user_is_remote 1 1, xboxlive_gamedisplayname_for_user 1 1, xboxlive_appdisplayname_for_user 1 1,
xboxlive_gamertag_for_user -1 1, xboxlive_user_id_for_user 1 1, xboxlive_agegroup_for_user 1 1,
xboxlive_gamerscore_for_user 1 1, xboxlive_reputation_for_user 1 1, xboxlive_user_for_pad 1 1,
xboxlive_pad_count_for_user 1 1, xboxlive_pad_for_user 2 1, xboxlive_sponsor_for_user 2 1,
xboxlive_show_account_picker 2 1, xboxlive_sprite_add_from_gamerpicture 4 1,
xboxlive_show_profile_card_for_user 2 1, xboxlive_generate_player_session_id 0 1,
xboxlive_read_player_leaderboard 4 1, xboxlive_set_savedata_user 1 1, xboxlive_get_savedata_user 0 1,
xboxlive_get_file_error 0 1, uwp_was_terminated 0 1, uwp_is_suspending 0 1, uwp_is_constrained 0 1,
uwp_suspend 0 1, uwp_show_help 1 1, uwp_check_privilege 3 1, xboxlive_fire_event -1 1,
xboxlive_get_stats_for_user -1 1, xboxlive_stats_setup 2 1, xboxlive_set_rich_presence 3 1,
xboxlive_matchmaking_create 4 1, xboxlive_matchmaking_find 3 1, xboxlive_matchmaking_start 1 1,
xboxlive_matchmaking_stop 1 1, xboxlive_matchmaking_session_get_users 1 1,
xboxlive_matchmaking_session_leave 1 1, xboxlive_matchmaking_send_invites 3 1,
xboxlive_matchmaking_set_joinable_session 2 1, xboxlive_matchmaking_join_invite 4 1,
xboxlive_chat_add_user_to_channel 2 1, xboxlive_chat_remove_user_from_channel 2 1, xboxlive_chat_set_muted 2 1,
xboxlive_set_service_configuration_id 1 1, psn_get_leaderboard_score_range 4 1, psn_default_user_name 0 1,
psn_name_for_pad 1 1, psn_unlock_trophy 2 1, psn_init_np_libs 3 1, psn_exit_np_libs 0 1,
psn_get_leaderboard_score 2 1, psn_post_leaderboard_score 3 1, psn_post_leaderboard_score_comment 4 1,
psn_check_np_availability 2 1, psn_tick_error_dialog 0 1, psn_get_friends_scores 4 1, psn_name_for_user 1 1,
psn_default_user 0 1, psn_user_for_pad 1 1, matchmaking_reset_create_params 0 1,
matchmaking_add_create_param 2 1, matchmaking_session_create 2 1, matchmaking_session_get_users 1 1,
matchmaking_session_get_owner 1 1, matchmaking_session_set_closed 1 1, matchmaking_session_set_open 1 1,
matchmaking_reset_find_params 0 1, matchmaking_add_find_param 3 1, matchmaking_session_find 0 1,
matchmaking_session_join 1 1, matchmaking_session_leave 1 1, matchmaking_session_update 1 1,
matchmaking_start 2 1, matchmaking_stop 0 1, matchmaking_send_invites 3 1, matchmaking_tick_invites 0 1,
matchmaking_join_invite 1 1, psn_set_content_restriction 1 1, psn_load_modules 0 1, psn_get_avatar_url 1 1,
psn_get_tus_data 2 1, psn_set_tus_data 4 1, psn_get_tus_variable 2 1, psn_set_tus_variable 3 1,
psn_delete_tus_data 2 1, psn_content_restriction_add 2 1, psn_net_check 1 1, psn_setup_trophies 0 1,
psn_tick 0 1, psn_init_trophy 1 1, psn_np_status 1 1, psn_show_error_dialog 1 1, psn_check_free_space 2 1,
video_open 1 1, video_close 0 1, video_draw 0 1, video_set_volume 1 1,
$ERROR 1 1, ERROR 1 1, testFailed 1 1, @@typeof@@ 1 1, @@new@@ 1 1, @@delete@@ 1 1, @@try_hook@@ 2 1,
@@try_unhook@@ 0 1, @@throw@@ 1 1, @@finish_catch@@ 0 1, @@finish_finally@@ 0 1, @@script_ref@@ 0 1,
@@instanceof@@ 2 1, @@This@@ 0 1, @@Null@@ 0 1, @@Other@@ 0 1, @@GlobalScope@@ 0 1, @@NewKVLArray@@ 0 1,
@@NewArray@@ 0 1, @@NewObject@@ 0 1, @@NewProperty@@ 0 1, @@ForInIterator@@ 0 1, @@ForInIteratorGetNext@@ 0 1,
@@ForInIteratorDelete@@ 0 1, win8_livetile_tile_notification 4 0,
win8_livetile_tile_clear 0 0, win8_livetile_badge_notification 1 0, win8_livetile_badge_clear 0 0,
win8_livetile_queue_enable 1 0, win8_appbar_enable 1 0, win8_appbar_add_element 6 0,
win8_appbar_remove_element 1 0, win8_share_image 3 0, win8_share_screenshot 2 0, win8_share_file 3 0,
win8_share_url 3 0, win8_share_text 3 0, win8_settingscharm_add_entry 2 0,
win8_settingscharm_add_html_entry 3 0, win8_settingscharm_add_xaml_entry 4 0,
win8_settingscharm_set_xaml_property 4 0, win8_settingscharm_get_xaml_property 3 0,
win8_settingscharm_remove_entry 1 0, win8_search_enable 1 0, win8_search_disable 0 0,
win8_search_add_suggestions 1 0, win8_device_touchscreen_available 0 0, win8_secondarytile_pin 8 0,
win8_secondarytile_delete 1 0, win8_secondarytile_badge_notification 2 0, win8_livetile_notification_begin 1 0,
win8_livetile_notification_secondary_begin 2 0, win8_livetile_notification_expiry 1 0,
win8_livetile_notification_tag 1 0, win8_livetile_notification_text_add 1 0,
win8_livetile_notification_image_add 1 0, win8_livetile_notification_end 0 0
)";

class PlatformServices : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        Function_Free();
        // The platform rows and the language's internal rows.
        Platform_PrepareForGame();
        RegisterTables({PlatformBuiltinRows, DeviceInputBuiltinRows, AchievementBuiltinRows, PlatformURLBuiltinRows, HashesBuiltinRows,
                        JSBuiltinRows, JSCallBuiltinRows, JSArrayObjectBuiltinRows, JSErrorBuiltinRows, JSForInBuiltinRows});
    }
    void TearDown() override {
        Function_Free();
        AchievementCache_Clear();
        TempGameFolders::TearDown();
    }

    std::vector<uint8_t> CacheFile() const {
        std::ifstream in(save + "/" + ACHIEVEMENT_CACHE_FILE, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteCacheFile(const std::vector<uint8_t>& bytes) const {
        std::ofstream(save + "/" + ACHIEVEMENT_CACHE_FILE, std::ios::binary)
            .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
};

// A record of the cache file.
void PutRecord(std::vector<uint8_t>& out, uint32_t kind, const std::string& name, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(kind >> (8 * i)));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

TEST_F(PlatformServices, RegistryListsEveryRowInOrder) {
    std::istringstream rows(kRows);
    std::string name;
    int argc = 0, flag = 0, index = 0;
    while (rows >> name >> argc >> flag) {
        if (!rows.eof()) rows.ignore(1);  // the comma
        ASSERT_LT(index, g_Functions.count);
        EXPECT_STREQ(g_Functions.entries[index].name, name.c_str()) << "row " << index + 1;
        EXPECT_EQ(g_Functions.entries[index].argc, argc) << name;
        EXPECT_EQ(g_Functions.entries[index].flag, flag) << name;
        ++index;
    }
    EXPECT_EQ(index, g_Functions.count);
}

struct StubCase {
    const char* name;
    std::vector<RValue> args;
    const char* answer;  // the result as text: a number, "'text'" for a string, "" when left undefined
    const char* line;    // what the release console shows
    const char* error;   // the runtime error reported, or null
};

std::string AnswerText(const RValue& result) {
    if (result.Kind() == VALUE_STRING) return std::string("'") + result.str->text + "'";
    if (result.Kind() == VALUE_REAL) {
        std::ostringstream text;
        text << result.val;
        return text.str();
    }
    return "";
}

TEST_F(PlatformServices, StubsGiveTheirAnswersAndLines) {
    const RValue s = RValue::String("x"), n = RValue::Real(1);
    const StubCase cases[] = {
        {"xboxone_get_user_count", {}, "-1", "", nullptr},
        {"psn_unlock_trophy", {s, n}, "-1", "", nullptr},
        {"video_open", {n}, "-1", "", nullptr},
        {"win8_search_disable", {}, "0", "Windows8 functionality not supported\n", nullptr},
        {"push_local_notification", {n, n, s, s}, "0",
         "Push notification functionality not supported on this platform\n", nullptr},
        {"push_get_first_local_notification", {n}, "-1", "", nullptr},
        {"ads_get_display_width", {RValue::Real(4)}, "0", "", nullptr},
        {"ads_get_display_width", {RValue::Real(5)}, "", "", "Illegal advertising slot number"},
        {"ads_disable", {RValue::Real(-1)}, "", "", "Illegal advertising slot number"},
        {"ads_interstitial_available", {}, "0", "", nullptr},
        {"facebook_status", {}, "'IDLE'", "", nullptr},
        {"facebook_user_id", {}, "''", "", nullptr},
        {"openfeint_accept_challenge", {}, "''", "", nullptr},
        {"code_is_compiled", {}, "1", "", nullptr},
        {"Zizzle_GetDevice", {}, "-1", "", nullptr},
        {"os_check_permission", {s}, "0", "", nullptr},
        {"extension_stubfunc_string", {}, "''", "", nullptr},
        {"winphone_tile_title", {s}, "0", "Windows Phone functionality not supported on this platform\n", nullptr},
        {"winphone_tile_title", {n}, "0", "incorrect arguments to winphone_tile_title( title )\n", nullptr},
        {"winphone_tile_count", {n}, "", "Windows Phone functionality not supported on this platform\n", nullptr},
        {"winphone_tile_cycle_images", std::vector<RValue>(10, s), "0",
         "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n",
         "Illegal argument count"},
        {"analytics_event_ext", {s, s, n, n, n}, "", "", "malformed analytics parameter must be string, number pair"},
        {"analytics_event_ext", {s, s, n, s}, "", "", nullptr},
        {"achievement_post", {s}, "0", "", "Illegal argument count"},
        {"achievement_post", {n, n}, "0", "", "Illegal argument type"},
        {"achievement_post", {s, n}, "0", "", nullptr},
        {"achievement_available", {}, "0", "", nullptr},
        {"os_is_paused", {}, "0", "", nullptr},
    };
    for (const StubCase& c : cases) {
        ErrorTrap errors;
        ReleaseConsoleCapture printed;
        RValue result = CallBuiltin(c.name, c.args);
        EXPECT_EQ(AnswerText(result), c.answer) << c.name;
        EXPECT_EQ(printed.Text(), c.line) << c.name;
        if (c.error)
            EXPECT_TRUE(errors.Says(c.error)) << c.name << ": " << errors.Text();
        else
            EXPECT_FALSE(errors.Raised()) << c.name << ": " << errors.Text();
        FreeRValue(result);
    }
}

TEST_F(PlatformServices, OsIsPausedAnswersOneForTheStepAfterADeactivation) {
    RegisterPauseEvent();
    RegisterPauseEvent();  // twice before a step: still one step
    ReleaseConsoleCapture printed;
    std::vector<double> answers;
    for (int step = 0; step < 3; ++step) {
        Platform_Tick();
        answers.push_back(CallBuiltin("os_is_paused", {}).val);
    }
    EXPECT_EQ(answers, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(printed.Text(), "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(PlatformServices, GuiSizeIsSetUntilMaximiseFollowsTheWindow) {
    EXPECT_EQ(CallBuiltin("display_set_gui_size", {RValue::Real(640), RValue::Real(480)}).val, 0.0);
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).val, 640.0);
    EXPECT_EQ(CallBuiltin("display_get_gui_height", {}).val, 480.0);
    CallBuiltin("display_set_gui_maximise", {RValue::Real(2), RValue::Real(3), RValue::Real(10)});
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).val, Window_GetClientWidth());
    EXPECT_TRUE(g_GuiSettings.maximise);
    EXPECT_EQ(g_GuiSettings.maximiseScaleY, 3.0f);
    EXPECT_EQ(g_GuiSettings.maximiseOffsetX, 10.0f);
    EXPECT_EQ(g_GuiSettings.maximiseOffsetY, GUI_OFFSET_UNSET);
    g_GuiSettings = GuiSettings{};
}

TEST_F(PlatformServices, CloudRowsGiveTheRequestCounterWithoutAdvancingIt) {
    const double first = CallBuiltin("cloud_string_save", {RValue::String("data"), RValue::String("d")}).val;
    EXPECT_EQ(first, AsyncRequestId);
    EXPECT_EQ(CallBuiltin("cloud_string_save", {RValue::String("data"), RValue::String("d")}).val, first);
    EXPECT_EQ(CallBuiltin("cloud_synchronise", {}).val, first);
    std::ofstream(game + "/notes.txt") << "hello";
    EXPECT_EQ(CallBuiltin("cloud_file_save", {RValue::String("notes.txt"), RValue::String("d")}).val, first);
    ReleaseConsoleCapture printed;
    EXPECT_EQ(CallBuiltin("cloud_file_save", {RValue::String("nowhere.txt"), RValue::String("d")}).val, 0.0);
    EXPECT_EQ(printed.Text(), "ERROR!!! :: Failed to open file: nowhere.txt\n");
}

TEST_F(PlatformServices, CacheFileRoundTripsByteForByte) {
    std::vector<uint8_t> file;
    const float half = 1.5f;
    uint32_t bits = 0;
    memcpy(&bits, &half, 4);
    PutRecord(file, 1, "a", 5);
    PutRecord(file, 2, "bb", bits);
    PutRecord(file, 7, "c", 0);
    WriteCacheFile(file);
    AchievementCache_Clear();
    AchievementCache_Load();
    const auto& records = AchievementCache_Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].name, "bb");
    EXPECT_EQ(records[1].value, bits);
    EXPECT_EQ(records[2].kind, 7u);
    WriteCacheFile({});
    Platform_Save();
    EXPECT_EQ(CacheFile(), file);
    std::remove((save + "/" + ACHIEVEMENT_CACHE_FILE).c_str());
    AchievementCache_Clear();
    Platform_Save();
    EXPECT_TRUE(std::ifstream(save + "/" + ACHIEVEMENT_CACHE_FILE).good()) << "an empty list writes an empty file";
    EXPECT_TRUE(CacheFile().empty());
}

TEST_F(PlatformServices, CacheLoadsAtMostItsLimitAndTheWholeRecordsOfADamagedFile) {
    std::vector<uint8_t> file;
    for (int i = 0; i < 2100; ++i) PutRecord(file, 1, "ach" + std::to_string(i), (uint32_t)i);
    WriteCacheFile(file);
    AchievementCache_Clear();
    AchievementCache_Load();
    ASSERT_EQ((int32_t)AchievementCache_Records().size(), ACHIEVEMENT_CACHE_LIMIT);
    EXPECT_EQ(AchievementCache_Records().back().name, "ach2048");
    AchievementCache_Add(1, "more", 1);
    EXPECT_EQ((int32_t)AchievementCache_Records().size(), ACHIEVEMENT_CACHE_LIMIT) << "a full list drops additions";

    // A file cut inside a record keeps the whole records before the cut
    // ("ach0" to "ach9" are 13 bytes each), and a save writes back every byte
    // read, the ones it could not take included.
    const struct { size_t cut; int32_t records; const char* printed; } cuts[] = {
        {file.size() - 2, ACHIEVEMENT_CACHE_LIMIT, ""},
        {13 * 3 + 12, 3, "The achievement cache playerachievementcache.dat holds 3 whole records and 12 bytes of a "
                         "damaged one, which are kept as they are.\n"},
        {3, 0, "The achievement cache playerachievementcache.dat holds 0 whole records and 3 bytes of a "
               "damaged one, which are kept as they are.\n"},
    };
    for (const auto& c : cuts) {
        const std::vector<uint8_t> damaged(file.begin(), file.begin() + (long)c.cut);
        WriteCacheFile(damaged);
        AchievementCache_Clear();
        ReleaseConsoleCapture printed;
        AchievementCache_Load();
        EXPECT_EQ((int32_t)AchievementCache_Records().size(), c.records) << c.cut;
        if (c.records > 0) EXPECT_EQ(AchievementCache_Records().back().name, "ach" + std::to_string(c.records - 1));
        EXPECT_EQ(printed.Text(), c.printed);
        WriteCacheFile({});
        Platform_Save();
        EXPECT_EQ(CacheFile(), damaged) << c.cut;
    }
}

}  // namespace
