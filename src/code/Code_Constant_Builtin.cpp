// The script language's built-in constants, registered in a fixed order.
#include <cstdio>

#include "base/RunFlags.h"
#include "code/Code_Constant.h"
#include "code/CodeHooks.h"

namespace {

// One row of a constant table. The value is a double because the script side stores reals; the
// whole numbers listed below are small enough to be held exactly.
struct Constant {
    const char* name;
    double value;
};

// The array is taken by reference so that its length comes from its type, and a row added to a
// table needs no count changed elsewhere. Rows go in from first to last.
template <size_t N>
void AddAll(const Constant (&list)[N]) {
    for (const Constant& c : list) Code_Constant_AddReal(c.name, c.value);
}

// Consecutive values from first upwards, one per name.
template <size_t N>
void AddSeries(const char* const (&names)[N], double first) {
    // A name's position is its value, so inserting or reordering names in a list passed here
    // renumbers those after it; new names belong at the end.
    for (size_t i = 0; i < N; ++i) Code_Constant_AddReal(names[i], first + (double)i);
}

// name<from>..name<to> with values starting at first.
void AddNumbered(const char* prefix, int from, int to, double first, const char* suffix = "") {
    // One buffer serves the whole loop, which works because the table keeps its own copy of the
    // name. A longer name would be cut at 63 characters.
    char name[64];
    // Both ends are included; nothing is added when from is greater than to.
    for (int n = from; n <= to; ++n) {
        snprintf(name, sizeof name, "%s%d%s", prefix, n, suffix);
        // The value counts from the start of the range, not from zero: "vk_f" with 1 to 12 and
        // first 112 gives vk_f5 the value 112 + (5 - 1) = 116.
        Code_Constant_AddReal(name, first + (n - from));
    }
}

// pi as the single-precision float closest to it, widened.
constexpr double kSinglePrecisionPi = (double)3.14159265358979323846f;

// Colours hold red in the lowest byte and blue in the highest of three: c_red is 0x0000FF, and
// c_orange, 0x40A0FF, is red 255, green 160, blue 64. The bm_ names form two overlapping sets,
// simple modes from bm_normal and factors from bm_zero, so bm_add and bm_zero are both 1 and the
// number alone does not tell which was meant.
constexpr Constant kBeforeVersion2Textures[] = {
    {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7},
    {"true", 1}, {"false", 0}, {"pi", kSinglePrecisionPi},
    {"pr_pointlist", 1}, {"pr_linelist", 2}, {"pr_linestrip", 3}, {"pr_trianglelist", 4},
    {"pr_trianglestrip", 5}, {"pr_trianglefan", 6},
    {"c_aqua", 0xFFFF00}, {"c_black", 0}, {"c_blue", 0xFF0000}, {"c_dkgray", 0x404040},
    {"c_fuchsia", 0xFF00FF}, {"c_gray", 0x808080}, {"c_green", 0x008000}, {"c_lime", 0x00FF00},
    {"c_ltgray", 0xC0C0C0}, {"c_maroon", 0x000080}, {"c_navy", 0x800000}, {"c_olive", 0x008080},
    {"c_purple", 0x800080}, {"c_red", 0x0000FF}, {"c_silver", 0xC0C0C0}, {"c_teal", 0x808000},
    {"c_white", 0xFFFFFF}, {"c_yellow", 0x00FFFF}, {"c_orange", 0x40A0FF},
    {"bm_normal", 0}, {"bm_add", 1}, {"bm_max", 2}, {"bm_subtract", 3},
    {"bm_zero", 1}, {"bm_one", 2}, {"bm_src_color", 3}, {"bm_src_colour", 3},
    {"bm_inv_src_color", 4}, {"bm_inv_src_colour", 4}, {"bm_src_alpha", 5}, {"bm_inv_src_alpha", 6},
    {"bm_dest_alpha", 7}, {"bm_inv_dest_alpha", 8}, {"bm_dest_color", 9}, {"bm_dest_colour", 9},
    {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11},
};

// Kept apart from the tables around it because two paths add it: the full registration of a
// version-2 game and the later top-up.
constexpr Constant kVersion2Textures[] = {
    {"tf_point", 0}, {"tf_linear", 1}, {"tf_anisotropic", 2},
    {"mip_off", 0}, {"mip_on", 1}, {"mip_markedonly", 2},
};

// The se_ values are single bits that can be summed: chorus with reverb is 1 + 16 = 17. Horizontal
// and vertical fa_ values both start at 0, so fa_left equals fa_top. The vk_ values from
// vk_backspace up follow the Windows virtual-key codes; vk_enter and vk_return are two names for
// 13.
constexpr Constant kEffectsToKeys[] = {
    {"se_none", 0}, {"se_chorus", 1}, {"se_echo", 2}, {"se_flanger", 4}, {"se_gargle", 8},
    {"se_reverb", 16}, {"se_compressor", 32}, {"se_equalizer", 64},
    {"fa_left", 0}, {"fa_center", 1}, {"fa_right", 2}, {"fa_top", 0}, {"fa_middle", 1}, {"fa_bottom", 2},
    {"mb_any", -1}, {"mb_none", 0}, {"mb_left", 1}, {"mb_right", 2}, {"mb_middle", 3},
    {"vk_nokey", 0}, {"vk_anykey", 1}, {"vk_enter", 13}, {"vk_return", 13}, {"vk_shift", 16},
    {"vk_control", 17}, {"vk_alt", 18}, {"vk_escape", 27}, {"vk_space", 32}, {"vk_backspace", 8},
    {"vk_tab", 9}, {"vk_pause", 19}, {"vk_printscreen", 44}, {"vk_left", 37}, {"vk_right", 39},
    {"vk_up", 38}, {"vk_down", 40}, {"vk_home", 36}, {"vk_end", 35}, {"vk_delete", 46},
    {"vk_insert", 45}, {"vk_pageup", 33}, {"vk_pagedown", 34},
};

// These operator keys lie just above the numpad digits, which end at 105. The left and right
// modifier keys have codes of their own, distinct from the plain vk_shift, vk_control and vk_alt.
constexpr Constant kKeysAfterNumpad[] = {
    {"vk_divide", 111}, {"vk_multiply", 106}, {"vk_subtract", 109}, {"vk_add", 107},
    {"vk_decimal", 110}, {"vk_lshift", 160}, {"vk_lcontrol", 162}, {"vk_lalt", 164},
    {"vk_rshift", 161}, {"vk_rcontrol", 163}, {"vk_ralt", 165},
};

// Numbered by position from 0x8001, so gp_face1 is 0x8001 and the twentieth name, gp_axisrv, is
// 0x8014. The order must therefore stay as it is.
constexpr const char* kGamepadInputs[] = {
    "gp_face1", "gp_face2", "gp_face3", "gp_face4", "gp_shoulderl", "gp_shoulderr", "gp_shoulderlb",
    "gp_shoulderrb", "gp_select", "gp_start", "gp_stickl", "gp_stickr", "gp_padu", "gp_padd",
    "gp_padl", "gp_padr", "gp_axislh", "gp_axislv", "gp_axisrh", "gp_axisrv",
};

// Values are written out since the list is not in numeric order. ev_clean_up is registered for
// both versions, unlike the spelling ev_cleanup.
constexpr Constant kEventTypes[] = {
    {"ev_pre_create", 14}, {"ev_create", 0}, {"ev_destroy", 1}, {"ev_clean_up", 12}, {"ev_step", 3},
    {"ev_alarm", 2}, {"ev_keyboard", 5}, {"ev_mouse", 6}, {"ev_collision", 4}, {"ev_other", 7},
    {"ev_draw", 8}, {"ev_keypress", 9}, {"ev_keyrelease", 10},
};

// ev_cleanup is a second name for 12. ev_gesture also serves as the probe by which
// RegisterVersion2Constants tells whether these names are still in the table.
constexpr Constant kVersion2EventTypes[] = {{"ev_cleanup", 12}, {"ev_gesture", 13}};

// The first joystick's directions end at 19; its buttons are generated separately as 21 to 28.
constexpr Constant kMouseEvents[] = {
    {"ev_left_button", 0}, {"ev_right_button", 1}, {"ev_middle_button", 2}, {"ev_no_button", 3},
    {"ev_left_press", 4}, {"ev_right_press", 5}, {"ev_middle_press", 6}, {"ev_left_release", 7},
    {"ev_right_release", 8}, {"ev_middle_release", 9}, {"ev_mouse_enter", 10}, {"ev_mouse_leave", 11},
    {"ev_global_press", 12}, {"ev_global_release", 13},
    {"ev_joystick1_left", 16}, {"ev_joystick1_right", 17}, {"ev_joystick1_up", 18},
    {"ev_joystick1_down", 19},
};

// Each value is 15 above its counterpart for the first joystick: left is 16 + 15 = 31, and button
// 1 is 21 + 15 = 36.
constexpr Constant kJoystick2Directions[] = {
    {"ev_joystick2_left", 31}, {"ev_joystick2_right", 32}, {"ev_joystick2_up", 33},
    {"ev_joystick2_down", 34},
};

// Not to be confused with ev_global_press and ev_global_release, which are 12 and 13 in the
// earlier mouse table.
constexpr Constant kGlobalMouseEvents[] = {
    {"ev_global_left_button", 50}, {"ev_global_right_button", 51}, {"ev_global_middle_button", 52},
    {"ev_global_left_press", 53}, {"ev_global_right_press", 54}, {"ev_global_middle_press", 55},
    {"ev_global_left_release", 56}, {"ev_global_right_release", 57}, {"ev_global_middle_release", 58},
    {"ev_mouse_wheel_up", 60}, {"ev_mouse_wheel_down", 61},
};

// Values stop at 9 because ev_user0 to ev_user15 take 10 to 25; a new entry here must avoid that
// range.
constexpr Constant kOtherEvents[] = {
    {"ev_outside", 0}, {"ev_boundary", 1}, {"ev_game_start", 2}, {"ev_game_end", 3},
    {"ev_room_start", 4}, {"ev_room_end", 5}, {"ev_no_more_lives", 6}, {"ev_animation_end", 7},
    {"ev_end_of_path", 8}, {"ev_no_more_health", 9},
};

// The step values 0 to 2 repeat those of ev_outside, ev_boundary and ev_game_start, so such a
// number has meaning only together with its event type.
constexpr Constant kStepEvents[] = {
    {"ev_close_button", 30}, {"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2},
};

// Shared by the plain and the global gesture names; a suffix's position is its offset in both
// series. "flick" is at 5, which gives ev_gesture_flick 5 and ev_global_gesture_flick 64 + 5 = 69.
constexpr const char* kGestureSuffixes[] = {
    "tap", "double_tap", "drag_start", "dragging", "drag_end", "flick", "pinch_start",
    "pinch_in", "pinch_out", "pinch_end", "rotate_start", "rotating", "rotate_end",
};

// Some of these numbers also occur among the global gestures, which run from 64 to 76: ev_gui and
// ev_global_gesture_tap are both 64.
constexpr Constant kAsyncToExtensionTypes[] = {
    {"ev_async", 62}, {"ev_dialog", 63}, {"ev_gui", 64}, {"ev_cloud", 67}, {"ev_networking", 68},
    {"ev_steam", 69}, {"ev_social", 70}, {"ev_push_notification", 71}, {"ev_save_load", 72},
    {"ev_audio_recording", 73}, {"ev_audio_playback", 74}, {"ev_system_event", 75},
    {"ty_real", 0}, {"ty_string", 1},
};

constexpr Constant kCallingConventions[] = {{"dll_cdecl", 0}, {"dll_stdcall", 1}};

// The file attributes are bits that can be summed, read-only with hidden being 1 + 2 = 3. They
// share the fa_ prefix with the text alignments but none of their names.
constexpr Constant kFileAttributesAndCursors[] = {
    {"fa_readonly", 1}, {"fa_hidden", 2}, {"fa_sysfile", 4}, {"fa_volumeid", 8},
    {"fa_directory", 16}, {"fa_archive", 32},
    {"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_cross", -3}, {"cr_beam", -4},
    {"cr_size_nesw", -6}, {"cr_size_ns", -7}, {"cr_size_nwse", -8}, {"cr_size_we", -9},
    {"cr_uparrow", -10}, {"cr_hourglass", -11}, {"cr_drag", -12}, {"cr_nodrop", -13},
    {"cr_hsplit", -14}, {"cr_vsplit", -15}, {"cr_multidrag", -16}, {"cr_sqlwait", -17},
    {"cr_no", -18}, {"cr_appstart", -19}, {"cr_help", -20}, {"cr_handpoint", -21},
    {"cr_size_all", -22},
};

// Position is the value: pixel is 0 and snow is 13.
constexpr const char* kParticleShapes[] = {
    "pt_shape_pixel", "pt_shape_disk", "pt_shape_square", "pt_shape_line", "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow",
};

// Numbering restarts at 0 for each group of names, so a value is meaningful only for the setting
// it belongs to.
constexpr Constant kParticleSettings[] = {
    {"ps_distr_linear", 0}, {"ps_distr_gaussian", 1}, {"ps_distr_invgaussian", 2},
    {"ps_shape_rectangle", 0}, {"ps_shape_ellipse", 1}, {"ps_shape_diamond", 2}, {"ps_shape_line", 3},
    {"ps_force_constant", 0}, {"ps_force_linear", 1}, {"ps_force_quadratic", 2},
    {"ps_deflect_vertical", 0}, {"ps_deflect_horizontal", 1},
    {"ps_change_all", 0}, {"ps_change_shape", 1}, {"ps_change_motion", 2},
};

constexpr const char* kEffects[] = {
    "ef_explosion", "ef_ring", "ef_ellipse", "ef_firework", "ef_smoke", "ef_smokeup",
    "ef_star", "ef_spark", "ef_flare", "ef_cloud", "ef_rain", "ef_snow",
};

// phy_joint_angle is 8 and phy_joint_motor_speed is 7 although listed the other way round, which
// is why the values are explicit. The phy_debug_render_ values are bits: shapes with joints is 1 +
// 2 = 3.
constexpr Constant kDisplayAndPhysics[] = {
    {"display_landscape", 0}, {"display_portrait", 1}, {"display_landscape_flipped", 2},
    {"display_portrait_flipped", 3},
    {"phy_joint_anchor_1_x", 0}, {"phy_joint_anchor_1_y", 1}, {"phy_joint_anchor_2_x", 2},
    {"phy_joint_anchor_2_y", 3}, {"phy_joint_reaction_force_x", 4}, {"phy_joint_reaction_force_y", 5},
    {"phy_joint_reaction_torque", 6}, {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7},
    {"phy_joint_motor_torque", 9}, {"phy_joint_max_motor_torque", 10}, {"phy_joint_translation", 11},
    {"phy_joint_speed", 12}, {"phy_joint_motor_force", 13}, {"phy_joint_max_motor_force", 14},
    {"phy_joint_length_1", 15}, {"phy_joint_length_2", 16}, {"phy_joint_damping_ratio", 17},
    {"phy_joint_frequency", 18},
    {"phy_debug_render_shapes", 1}, {"phy_debug_render_joints", 2}, {"phy_debug_render_coms", 4},
    {"phy_debug_render_aabb", 8}, {"phy_debug_render_obb", 16}, {"phy_debug_render_core_shapes", 32},
    {"phy_debug_render_collision_pairs", 64},
};

// Numbered 0 to 6 by position, each clamped model directly after its unclamped form.
constexpr const char* kFalloffModels[] = {
    "audio_falloff_none", "audio_falloff_inverse_distance", "audio_falloff_inverse_distance_clamped",
    "audio_falloff_linear_distance", "audio_falloff_linear_distance_clamped",
    "audio_falloff_exponent_distance", "audio_falloff_exponent_distance_clamped",
};

constexpr Constant kAudioToWorkshop[] = {
    {"audio_old_system", 0}, {"audio_new_system", 1},
    {"audio_mono", 0}, {"audio_stereo", 1}, {"audio_3d", 2},
    {"ov_friends", 0}, {"ov_community", 1}, {"ov_players", 2}, {"ov_settings", 3},
    {"ov_gamegroup", 4}, {"ov_achievements", 5},
    {"lb_sort_none", 0}, {"lb_sort_ascending", 1}, {"lb_sort_descending", 2},
    {"lb_disp_none", 0}, {"lb_disp_numeric", 1}, {"lb_disp_time_sec", 2}, {"lb_disp_time_ms", 3},
    {"ugc_result_success", 1},
    {"ugc_filetype_community", 0}, {"ugc_filetype_microtrans", 1},
    {"ugc_visibility_public", 0}, {"ugc_visibility_friends_only", 1}, {"ugc_visibility_private", 2},
};

// Numbered 0 to 11 by position. The mixed case matters to Code_Constant_Resolve, which wants the
// exact name, but not to Code_Constant_Find.
constexpr const char* kWorkshopQueries[] = {
    "ugc_query_RankedByVote", "ugc_query_RankedByPublicationDate",
    "ugc_query_AcceptedForGameRankedByAcceptanceDate", "ugc_query_RankedByTrend",
    "ugc_query_FavoritedByFriendsRankedByPublicationDate",
    "ugc_query_CreatedByFriendsRankedByPublicationDate", "ugc_query_RankedByNumTimesReported",
    "ugc_query_CreatedByFollowedUsersRankedByPublicationDate", "ugc_query_NotYetRated",
    "ugc_query_RankedByTotalVotesAsc", "ugc_query_RankedByVotesUp", "ugc_query_RankedByTextSearch",
};

constexpr const char* kWorkshopSortOrders[] = {
    "ugc_sortorder_CreationOrderDesc", "ugc_sortorder_CreationOrderAsc", "ugc_sortorder_TitleAsc",
    "ugc_sortorder_LastUpdatedDesc", "ugc_sortorder_SubscriptionDateDesc",
    "ugc_sortorder_VoteScoreDesc", "ugc_sortorder_ForModeration",
};

constexpr const char* kWorkshopLists[] = {
    "ugc_list_Published", "ugc_list_VotedOn", "ugc_list_VotedUp", "ugc_list_VotedDown",
    "ugc_list_WillVoteLater", "ugc_list_Favorited", "ugc_list_Subscribed", "ugc_list_UsedOrPlayed",
    "ugc_list_Followed",
};

// Numbered 0 to 11 by position, independently of the other workshop lists, which also start at 0.
constexpr const char* kWorkshopMatches[] = {
    "ugc_match_Items", "ugc_match_Items_Mtx", "ugc_match_Items_ReadyToUse", "ugc_match_Collections",
    "ugc_match_Artwork", "ugc_match_Videos", "ugc_match_Screenshots", "ugc_match_AllGuides",
    "ugc_match_WebGuides", "ugc_match_IntegratedGuides", "ugc_match_UsableInGame",
    "ugc_match_ControllerBindings",
};

constexpr Constant kTimeZones[] = {{"timezone_local", 0}, {"timezone_utc", 1}};

// Whether the version-2 names are in the table since it was last emptied.
bool s_version2Added = false;

void AddVersion2Textures() { AddAll(kVersion2Textures); }
void AddVersion2EventTypes() { AddAll(kVersion2EventTypes); }

// Joins the prefix with each suffix. The longest result, "ev_global_gesture_" with a twelve-letter
// suffix, has 30 characters and fits the buffer.
void AddGestureEvents(const char* prefix, double first) {
    char name[64];
    for (size_t i = 0; i < sizeof kGestureSuffixes / sizeof *kGestureSuffixes; ++i) {
        snprintf(name, sizeof name, "%s%s", prefix, kGestureSuffixes[i]);
        Code_Constant_AddReal(name, first + (double)i);
    }
}

void AddVersion2GestureEvents() {
    AddGestureEvents("ev_gesture_", 0);
    // Starting at 64 keeps the global series, 64 to 76, clear of the plain one, 0 to 12.
    AddGestureEvents("ev_global_gesture_", 64);
}

}  // namespace

// Safe to call repeatedly for one table: both the flag and the look-up must agree before it
// returns early. The flag alone would stay set after the table is emptied, and the name alone
// could come from a constant the game itself declared.
void RegisterVersion2Constants() {
    if (s_version2Added && Code_Constant_Find("ev_gesture")) return;
    // Here the three groups land at the end of the table, whereas RegisterConstants places them
    // between the others. Look-up by name gives the same values, but positions differ.
    AddVersion2Textures();
    AddVersion2EventTypes();
    AddVersion2GestureEvents();
    s_version2Added = true;
}

// Appends without clearing, so a second call on a filled table would add a second entry for each
// name. The sequence fixes the positions that Code_Constant_GetName and Code_Constant_GetValue
// use.
void RegisterConstants() {
    const bool version2 = g_IsVersion2;
    // Recorded from the same reading that steers the three conditional groups below. When it is
    // false, a later RegisterVersion2Constants adds the names.
    s_version2Added = version2;

    AddAll(kBeforeVersion2Textures);
    if (version2) AddVersion2Textures();
    AddAll(kEffectsToKeys);
    AddNumbered("vk_f", 1, 12, 112);
    AddNumbered("vk_numpad", 0, 9, 96);
    AddAll(kKeysAfterNumpad);
    AddSeries(kGamepadInputs, 0x8001);
    AddAll(kEventTypes);
    if (version2) AddVersion2EventTypes();
    AddAll(kMouseEvents);
    AddNumbered("ev_joystick1_button", 1, 8, 21);
    AddAll(kJoystick2Directions);
    AddNumbered("ev_joystick2_button", 1, 8, 36);
    AddAll(kGlobalMouseEvents);
    AddAll(kOtherEvents);
    AddNumbered("ev_user", 0, 15, 10);
    AddAll(kStepEvents);
    if (version2) AddVersion2GestureEvents();
    AddAll(kAsyncToExtensionTypes);
    // With g_SteamMode set, the two calling-convention names are not added here.
    if (!g_SteamMode) AddAll(kCallingConventions);
    AddAll(kFileAttributesAndCursors);
    AddSeries(kParticleShapes, 0);
    AddAll(kParticleSettings);
    AddSeries(kEffects, 0);
    AddAll(kDisplayAndPhysics);
    AddSeries(kFalloffModels, 0);
    AddAll(kAudioToWorkshop);
    AddSeries(kWorkshopQueries, 0);
    AddSeries(kWorkshopSortOrders, 0);
    AddSeries(kWorkshopLists, 0);
    AddSeries(kWorkshopMatches, 0);
    AddAll(kTimeZones);

    // Comes last so that a platform constant repeating a built-in name is the newer entry and wins
    // the look-up.
    g_CodeHooks.registerPlatformConstants();
}
