// The groups start-up enters, each alone, in the order the registry holds
// them: name, argument count and flag of every row.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "run/Builtin_Order.h"
#include "run/Korvane_StartUp.h"

namespace {

// The math group's rows in order of entry: name, argument count, flag.
const char* const EXPECTED_ROWS =
    "is_bool 1 0,is_real 1 0,is_string 1 0,is_array 1 0,is_undefined 1 0,is_int32 1 0,is_int64 1 0,"
    "is_ptr 1 0,is_vec3 1 0,is_vec4 1 0,is_matrix 1 0,typeof 1 0,array_length_1d 1 0,array_length_2d 2 0,"
    "array_height_2d 1 0,array_get 2 0,array_set 3 0,array_set_pre 3 0,array_set_post 3 0,array_get_2D 2 0,"
    "array_set_2D 3 0,array_set_2D_pre 3 0,array_set_2D_post 3 0,array_equals 2 0,array_create -1 0,"
    "array_copy 5 0,random 1 0,random_range 2 0,irandom 1 0,irandom_range 2 0,random_use_old_version 1 0,"
    "random_set_seed 1 0,random_get_seed 0 0,randomize 0 0,randomise 0 0,abs 1 0,round 1 0,floor 1 0,"
    "ceil 1 0,sign 1 0,frac 1 0,sqrt 1 0,sqr 1 0,exp 1 0,ln 1 0,log2 1 0,log10 1 0,sin 1 0,cos 1 0,tan 1 0,"
    "arcsin 1 0,arccos 1 0,arctan 1 0,arctan2 2 0,dsin 1 0,dcos 1 0,dtan 1 0,darcsin 1 0,darccos 1 0,"
    "darctan 1 0,darctan2 2 0,degtorad 1 0,radtodeg 1 0,power 2 0,logn 2 0,min -1 0,max -1 0,min3 3 0,"
    "max3 3 0,mean -1 0,median -1 0,choose -1 0,clamp 3 1,lerp 3 1,real 1 0,string 1 0,int64 1 0,ptr 1 0,"
    "string_format 3 0,chr 1 0,ansi_char 1 0,ord 1 0,string_length 1 0,string_pos 2 0,string_copy 3 0,"
    "string_char_at 2 0,string_ord_at 2 0,string_byte_length 1 0,string_byte_at 2 0,string_set_byte_at 3 0,"
    "string_delete 3 0,string_insert 3 0,string_lower 1 0,string_upper 1 0,string_repeat 2 0,"
    "string_letters 1 0,string_digits 1 0,string_lettersdigits 1 0,string_replace 3 0,"
    "string_replace_all 3 0,string_count 2 0,string_hash_to_newline 1 0,point_distance 4 0,"
    "point_direction 4 0,lengthdir_x 2 0,lengthdir_y 2 0,point_distance_3d 6 0,dot_product 4 0,"
    "dot_product_normalised 4 0,dot_product_normalized 4 0,dot_product_3d 6 0,"
    "dot_product_3d_normalised 6 0,dot_product_3d_normalized 6 0,math_set_epsilon 1 0,"
    "math_get_epsilon 0 0,angle_difference 2 0";

// A layer row as the layer test expects it. The flag has no field because that test expects 1 on
// each of these rows. A function further down bears the same name; it may, since C++ lets a
// function and a struct share a scope, but from there on the plain name means the function, and
// the struct has to be written as "struct Registered".
struct Registered {
    // Compared as text with the registered name, so case and underscores count.
    const char* name;
    // The exact number of arguments. The rows here run from 0 to 8, and none uses the -1 that
    // stands for a free number of arguments in the other tables.
    int argc;
};

// The position in this table is part of what is tested: entry i is compared with the registry row
// i places after layer_get_id. A row added or taken out here shifts all the later ones, and it
// also changes the two counts of 151 and the pair of indexes 52 and 53 that the layer test uses.
// New rows therefore belong at the place where start-up enters them, not at the end by habit.
const Registered kLayerRows[] = {
    {"layer_get_id", 1}, {"layer_get_id_at_depth", 1}, {"layer_get_depth", 1}, {"layer_create", 2},
    {"layer_destroy", 1}, {"layer_destroy_instances", 1}, {"layer_add_instance", 2}, {"layer_has_instance", 2},
    {"layer_set_visible", 2}, {"layer_get_visible", 1}, {"layer_exists", 1}, {"layer_x", 2}, {"layer_y", 2},
    {"layer_get_x", 1}, {"layer_get_y", 1}, {"layer_hspeed", 2}, {"layer_vspeed", 2}, {"layer_get_hspeed", 1},
    {"layer_get_vspeed", 1}, {"layer_script_begin", 2}, {"layer_script_end", 2}, {"layer_shader", 2},
    {"layer_get_script_begin", 1}, {"layer_get_script_end", 1}, {"layer_get_shader", 1},
    {"layer_set_target_room", 1}, {"layer_get_target_room", 0}, {"layer_reset_target_room", 0},
    {"layer_get_all", 0}, {"layer_get_all_elements", 1}, {"layer_get_name", 1}, {"layer_depth", 2},
    {"layer_get_element_layer", 1}, {"layer_get_element_type", 1}, {"layer_element_move", 2},
    {"layer_force_draw_depth", 2}, {"layer_is_draw_depth_forced", 0}, {"layer_get_forced_depth", 0},
    {"layer_background_get_id", 1}, {"layer_background_exists", 2}, {"layer_background_create", 2},
    {"layer_background_destroy", 1}, {"layer_background_visible", 2}, {"layer_background_htiled", 2},
    {"layer_background_vtiled", 2}, {"layer_background_xscale", 2}, {"layer_background_yscale", 2},
    {"layer_background_stretch", 2}, {"layer_background_blend", 2}, {"layer_background_alpha", 2},
    {"layer_background_index", 2}, {"layer_background_speed", 2}, {"layer_background_sprite", 2},
    {"layer_background_change", 2}, {"layer_background_get_visible", 1}, {"layer_background_get_sprite", 1},
    {"layer_background_get_htiled", 1}, {"layer_background_get_vtiled", 1}, {"layer_background_get_xscale", 1},
    {"layer_background_get_yscale", 1}, {"layer_background_get_stretch", 1}, {"layer_background_get_blend", 1},
    {"layer_background_get_alpha", 1}, {"layer_background_get_index", 1}, {"layer_background_get_speed", 1},
    {"layer_sprite_get_id", 2}, {"layer_sprite_exists", 2}, {"layer_sprite_create", 4}, {"layer_sprite_destroy", 1},
    {"layer_sprite_change", 2}, {"layer_sprite_index", 2}, {"layer_sprite_speed", 2}, {"layer_sprite_xscale", 2},
    {"layer_sprite_yscale", 2}, {"layer_sprite_angle", 2}, {"layer_sprite_blend", 2}, {"layer_sprite_alpha", 2},
    {"layer_sprite_x", 2}, {"layer_sprite_y", 2}, {"layer_sprite_get_sprite", 1}, {"layer_sprite_get_index", 1},
    {"layer_sprite_get_speed", 1}, {"layer_sprite_get_xscale", 1}, {"layer_sprite_get_yscale", 1},
    {"layer_sprite_get_angle", 1}, {"layer_sprite_get_blend", 1}, {"layer_sprite_get_alpha", 1},
    {"layer_sprite_get_x", 1}, {"layer_sprite_get_y", 1}, {"instance_activate_layer", 1},
    {"instance_deactivate_layer", 1}, {"layer_tilemap_get_id", 1}, {"layer_tilemap_exists", 2},
    {"layer_tilemap_create", 6}, {"layer_tilemap_destroy", 1}, {"tilemap_tileset", 2}, {"tilemap_x", 2},
    {"tilemap_y", 2}, {"tilemap_set", 4}, {"tilemap_set_at_pixel", 4}, {"tilemap_get_tileset", 1},
    {"tilemap_get_tile_width", 1}, {"tilemap_get_tile_height", 1}, {"tilemap_get_width", 1},
    {"tilemap_get_height", 1}, {"tilemap_get_x", 1}, {"tilemap_get_y", 1}, {"tilemap_get", 3},
    {"tilemap_get_at_pixel", 3}, {"tilemap_get_cell_x_at_pixel", 3}, {"tilemap_get_cell_y_at_pixel", 3},
    {"tilemap_clear", 2}, {"draw_tilemap", 3}, {"draw_tile", 5}, {"tilemap_set_global_mask", 1},
    {"tilemap_get_global_mask", 0}, {"tilemap_set_mask", 2}, {"tilemap_get_mask", 1}, {"tilemap_get_frame", 1},
    {"tile_set_empty", 1}, {"tile_set_index", 2}, {"tile_set_flip", 2}, {"tile_set_mirror", 2},
    {"tile_set_rotate", 2}, {"tile_get_empty", 1}, {"tile_get_index", 1}, {"tile_get_flip", 1},
    {"tile_get_mirror", 1}, {"tile_get_rotate", 1}, {"layer_tile_exists", 2}, {"layer_tile_create", 8},
    {"layer_tile_destroy", 1}, {"layer_tile_change", 2}, {"layer_tile_xscale", 2}, {"layer_tile_yscale", 2},
    {"layer_tile_blend", 2}, {"layer_tile_alpha", 2}, {"layer_tile_x", 2}, {"layer_tile_y", 2},
    {"layer_tile_region", 5}, {"layer_tile_visible", 2}, {"layer_tile_get_sprite", 1},
    {"layer_tile_get_xscale", 1}, {"layer_tile_get_yscale", 1}, {"layer_tile_get_blend", 1},
    {"layer_tile_get_alpha", 1}, {"layer_tile_get_x", 1}, {"layer_tile_get_y", 1}, {"layer_tile_get_region", 1},
    {"layer_tile_get_visible", 1}, {"layer_instance_get_instance", 1},
};

// The resource rows, each with the generations of game data that have it.
enum Generation { All, Below800, From800, V1, V2 };

// One resource row together with the condition under which it is expected. The row is kept as a
// single string so that it can be compared directly with the strings that Registered() builds from
// the registry.
struct ExpectedRow {
    // Must be spelled exactly as Registered() joins the parts: slashes, no spaces, a negative
    // count with its sign, as in "script_execute/-1/0".
    const char* row;  // name/argument count/flag
    // All means the row is expected in each case. The other values test one thing each: Below800
    // and From800 look at the format marker, V1 and V2 at the major version. A row that depended
    // on both could not be written with one value.
    Generation only;
};

// The table is one merged list for all generations, and the order holds after the rows of other
// generations are left out. That is why a name can stand here twice: sprite_add takes 8 arguments
// below 800 and 6 from 800 on, and a single case keeps just one of the two. Going from marker 700
// to 800 swaps 17 rows for 18, and going from major version 1 to 2 swaps 3 rows for 7, so the four
// expected lists differ in length as well as in content.
const ExpectedRow kResourceRows[] = {
    {"sprite_name/1/0", All},
    {"sprite_exists/1/0", All},
    {"sprite_get_name/1/0", All},
    {"sprite_get_number/1/0", All},
    {"sprite_get_width/1/0", All},
    {"sprite_get_height/1/0", All},
    {"sprite_get_transparent/1/0", All},
    {"sprite_get_smooth/1/0", All},
    {"sprite_get_preload/1/0", All},
    {"sprite_get_xoffset/1/0", All},
    {"sprite_get_yoffset/1/0", All},
    {"sprite_get_bbox_mode/1/0", All},
    {"sprite_get_bbox_left/1/0", All},
    {"sprite_get_bbox_right/1/0", All},
    {"sprite_get_bbox_top/1/0", All},
    {"sprite_get_bbox_bottom/1/0", All},
    {"sprite_get_precise/1/0", All},
    {"sprite_collision_mask/9/0", All},
    {"sprite_set_cache_size/2/0", All},
    {"sprite_set_cache_size_ext/3/0", All},
    {"font_set_cache_size/2/0", All},
    {"sprite_get_tpe/2/0", All},
    {"sprite_set_offset/3/1", All},
    {"sprite_set_bbox_mode/2/1", All},
    {"sprite_set_bbox/5/1", All},
    {"sprite_set_precise/2/1", All},
    {"sprite_set_alpha_from_sprite/2/1", All},
    {"sprite_add/8/1", Below800},
    {"sprite_create_from_screen/10/1", Below800},
    {"sprite_add_from_screen/5/1", Below800},
    {"sprite_create_from_surface/11/1", Below800},
    {"sprite_add_from_surface/6/1", Below800},
    {"sprite_replace/9/1", Below800},
    {"sprite_add_alpha/6/1", Below800},
    {"sprite_replace_alpha/7/1", Below800},
    {"sprite_add/6/1", From800},
    {"sprite_create_from_screen/8/1", From800},
    {"sprite_add_from_screen/7/1", From800},
    {"sprite_create_from_surface/9/1", From800},
    {"sprite_add_from_surface/8/1", From800},
    {"sprite_replace/7/1", From800},
    {"sprite_add_sprite/1/1", From800},
    {"sprite_replace_sprite/2/1", From800},
    {"sprite_save_strip/2/1", From800},
    {"sprite_delete/1/1", All},
    {"sprite_duplicate/1/1", All},
    {"sprite_assign/2/1", All},
    {"sprite_merge/2/1", All},
    {"sprite_save/3/1", All},
    {"sprite_prefetch/1/1", All},
    {"sprite_prefetch_multi/1/1", All},
    {"sprite_flush/1/1", All},
    {"sprite_flush_multi/1/1", All},
    {"sprite_set_speed/3/1", V2},
    {"sprite_get_speed_type/1/1", V2},
    {"sprite_get_speed/1/1", V2},
    {"background_name/1/0", All},
    {"background_exists/1/0", All},
    {"background_get_name/1/0", All},
    {"background_get_width/1/0", All},
    {"background_get_height/1/0", All},
    {"background_get_transparent/1/0", All},
    {"background_get_smooth/1/0", All},
    {"background_get_preload/1/0", All},
    {"background_set_alpha_from_background/2/1", All},
    {"background_create_color/4/1", Below800},
    {"background_create_colour/4/1", Below800},
    {"background_replace/5/1", Below800},
    {"background_create_from_screen/7/1", Below800},
    {"background_create_from_surface/8/1", Below800},
    {"background_create_gradient/6/1", Below800},
    {"background_add/4/1", Below800},
    {"background_add_alpha/2/1", Below800},
    {"background_replace_alpha/3/1", Below800},
    {"background_create_color/3/1", From800},
    {"background_create_colour/3/1", From800},
    {"background_replace/4/1", From800},
    {"background_create_from_screen/6/1", From800},
    {"background_create_from_surface/7/1", From800},
    {"background_create_gradient/5/1", From800},
    {"background_add/3/1", From800},
    {"background_add_background/1/1", From800},
    {"background_replace_background/2/1", From800},
    {"background_delete/1/1", All},
    {"background_duplicate/1/1", All},
    {"background_assign/2/1", All},
    {"background_save/2/1", All},
    {"background_prefetch/1/1", All},
    {"background_prefetch_multi/1/1", All},
    {"background_flush/1/1", All},
    {"background_flush_multi/1/1", All},
    {"sound_name/1/0", All},
    {"sound_exists/1/0", All},
    {"sound_get_name/1/0", All},
    {"sound_get_kind/1/0", All},
    {"sound_get_preload/1/0", All},
    {"sound_discard/1/0", All},
    {"sound_restore/1/0", All},
    {"sound_add/3/1", All},
    {"sound_replace/4/1", All},
    {"sound_delete/1/1", All},
    {"audio_delete/1/1", All},
    {"font_name/1/0", All},
    {"font_exists/1/0", All},
    {"font_get_name/1/0", All},
    {"font_get_fontname/1/0", All},
    {"font_get_size/1/0", All},
    {"font_get_bold/1/0", All},
    {"font_get_italic/1/0", All},
    {"font_get_first/1/0", All},
    {"font_get_last/1/0", All},
    {"font_add/6/1", All},
    {"font_add_sprite/4/1", All},
    {"font_add_sprite_ext/4/1", All},
    {"font_replace_sprite/5/1", All},
    {"font_replace_sprite_ext/5/1", All},
    {"font_delete/1/1", All},
    {"font_set_dynamic_texture_size/1/1", All},
    {"font_get_dynamic_texture_size/0/1", All},
    {"script_name/1/0", All},
    {"script_exists/1/0", All},
    {"script_get_name/1/0", All},
    {"script_get_text/1/0", All},
    {"script_execute/-1/0", All},
    {"path_name/1/0", All},
    {"path_exists/1/0", All},
    {"path_get_name/1/0", All},
    {"path_get_length/1/0", All},
    {"path_get_time/2/0", All},
    {"path_get_kind/1/0", All},
    {"path_get_closed/1/0", All},
    {"path_get_precision/1/0", All},
    {"path_get_number/1/0", All},
    {"path_get_point_x/2/0", All},
    {"path_get_point_y/2/0", All},
    {"path_get_point_speed/2/0", All},
    {"path_get_x/2/0", All},
    {"path_get_y/2/0", All},
    {"path_get_speed/2/0", All},
    {"path_set_kind/2/1", All},
    {"path_set_closed/2/1", All},
    {"path_set_precision/2/1", All},
    {"path_add/0/1", All},
    {"path_duplicate/1/1", All},
    {"path_assign/2/1", All},
    {"path_append/2/1", All},
    {"path_delete/1/1", All},
    {"path_add_point/4/1", All},
    {"path_insert_point/5/1", All},
    {"path_change_point/5/1", All},
    {"path_delete_point/2/1", All},
    {"path_clear_points/1/1", All},
    {"path_reverse/1/1", All},
    {"path_mirror/1/1", All},
    {"path_flip/1/1", All},
    {"path_rotate/2/1", All},
    {"path_rescale/3/1", All},
    {"path_shift/3/1", All},
    {"timeline_name/1/0", All},
    {"timeline_exists/1/0", All},
    {"timeline_get_name/1/0", All},
    {"timeline_add/0/1", All},
    {"timeline_delete/1/1", All},
    {"timeline_moment_clear/2/1", All},
    {"timeline_clear/1/1", All},
    {"timeline_moment_add/3/1", All},
    {"timeline_moment_add_script/3/1", All},
    {"timeline_size/1/1", All},
    {"timeline_max_moment/1/1", All},
    {"object_name/1/0", All},
    {"object_exists/1/0", All},
    {"object_get_name/1/0", All},
    {"object_get_sprite/1/0", All},
    {"object_get_solid/1/0", All},
    {"object_get_visible/1/0", All},
    {"object_get_depth/1/0", V1},
    {"object_set_depth/2/1", V1},
    {"object_get_persistent/1/0", All},
    {"object_get_mask/1/0", All},
    {"object_get_parent/1/0", All},
    {"object_get_physics/1/0", All},
    {"object_is_ancestor/2/0", All},
    {"object_set_sprite/2/1", All},
    {"object_set_solid/2/1", All},
    {"object_set_visible/2/1", All},
    {"object_set_persistent/2/1", All},
    {"object_set_mask/2/1", All},
    {"object_set_parent/2/1", All},
    {"object_set_collisions/2/1", All},
    {"object_add/0/1", All},
    {"object_delete/1/1", All},
    {"object_event_clear/3/1", All},
    {"object_event_add/4/1", All},
    {"room_name/1/0", All},
    {"room_exists/1/0", All},
    {"room_get_name/1/0", All},
    {"room_set_width/2/1", All},
    {"room_set_height/2/1", All},
    {"room_set_caption/2/1", All},
    {"room_set_persistent/2/1", All},
    {"room_set_code/2/1", All},
    {"room_set_background_color/3/1", All},
    {"room_set_background_colour/3/1", All},
    {"room_set_background/12/1", All},
    {"room_set_view/16/1", V1},
    {"room_set_viewport/7/1", V2},
    {"room_get_viewport/2/1", V2},
    {"room_set_view_enabled/2/1", All},
    {"room_add/0/1", All},
    {"room_duplicate/1/1", All},
    {"room_assign/2/1", All},
    {"room_instance_add/4/1", All},
    {"room_instance_clear/1/1", All},
    {"room_tile_add/9/1", All},
    {"room_tile_add_ext/12/1", All},
    {"room_tile_clear/1/1", All},
    {"room_get_camera/2/1", V2},
    {"room_set_camera/3/1", V2},
    {"asset_get_index/1/1", All},
    {"asset_get_type/1/1", All},
};

// Turns the whole registry into strings in index order, so that a test can compare it with a list
// of expected rows in one step. It asks for index 0, 1, 2 and so on and stops at the first index
// that yields no name; it does not look at the count. An empty registry gives an empty vector. The
// function hides the struct of the same name from here on.
std::vector<std::string> Registered() {
    std::vector<std::string> rows;
    for (int i = 0;; ++i) {
        // Set to null again on each pass. Were it declared outside the loop, the name of the last
        // row would still be there if the call past the end wrote nothing, and the loop would not
        // stop.
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0;
        uint8_t flag = 0;
        // The call answers through its four pointers. The routine is fetched because the signature
        // asks for it, but it is not part of the string, so a row with a wrong routine is not
        // noticed here.
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        // A null name marks the end. The check has to come before the line below, which would
        // otherwise build a string from a null pointer.
        if (!name) break;
        // The std::string in the middle makes this a string addition; two bare character pointers
        // cannot be added. std::to_string promotes the 8-bit flag to int and so writes a digit,
        // not a character. Name sprite_add with count 6 and flag 1 gives "sprite_add/6/1".
        rows.push_back(name + std::string("/") + std::to_string(argc) + "/" + std::to_string(flag));
    }
    return rows;
}

// Every row as "name argc flag" in the order start-up enters them: the push
// group, the platform group, the Windows-8 group (-1: any count).
constexpr const char* kPlatformRows = R"(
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

// The registry is global state shared by all tests of the program, so the fixture empties it on
// both sides: Enter before a group goes in, TearDown after the test. The fixture does not look
// after the version settings. A test that changes g_IsVersion2, the major version or the format
// marker has to put them back itself.
class BuiltinGroupOrder : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so rows entered by a test that stopped early do not reach
    // the next one.
    void TearDown() override { Function_Free(); }
    // Brings the registry to the state in which it holds one group and nothing else. It returns
    // void because ASSERT_TRUE needs that, and a failed assertion returns from Enter, not from the
    // test that called it: the test carries on, and its own checks then report against a registry
    // without the expected rows.
    static void Enter(const char* group) {
        // Without this the group would be appended to rows left by an earlier call, and neither
        // index 0 nor the total count would belong to the group. The resource test relies on it,
        // as it calls Enter four times in one test.
        Function_Free();
        // The group is chosen by its text, two dots included. An unknown text makes the call
        // return false, as the last test checks.
        ASSERT_TRUE(RegisterBuiltinGroup(group)) << group;
    }
};

// Rebuilds the whole group as one line of text in the form of the table above and compares once. A
// missing, extra or swapped row, a different count and a different flag all show up as a
// difference between two strings.
TEST_F(BuiltinGroupOrder, TheMathGroupRegistersEveryRowInOrderWithCountAndFlag) {
    // The versions are left as they are here, unlike in the resource test: the expected rows of
    // this group are one fixed list.
    Enter("Math..");
    std::string actual;
    // Reads the entries directly, up to the count, so the text also shows rows that were entered
    // beyond the expected ones.
    for (int i = 0; i < g_Functions.count; ++i) {
        // The comma goes before each row except the first, so 116 rows have 115 commas and none
        // trails at the end, just as in the expected text, which has no space after a comma
        // either.
        if (i) actual += ",";
        std::ostringstream row;
        // The cast makes the flag print as a number. A character-sized value sent to a stream is
        // written as a character, and flag 0 would put a zero byte into the text instead of "0".
        // The row for clamp comes out as "clamp 3 1".
        row << g_Functions.entries[i].name << " " << g_Functions.entries[i].argc << " " << (int)g_Functions.entries[i].flag;
        actual += row.str();
    }
    // Both sides are compared by content, since one of them is a std::string.
    EXPECT_EQ(actual, EXPECTED_ROWS);
    // Says how far off the count is when the text differs, which is hard to see in two long lines.
    // The number has to be changed together with the expected text.
    EXPECT_EQ(g_Functions.count, 116);
}

// Checks each row on its own, so a failure names the row and the part that differs. The table
// holds names and counts only; the flags follow a rule in the loop, and each routine only has to
// be there.
TEST_F(BuiltinGroupOrder, TheFileGroupRegistersItsSeventyThreeRowsInOrder) {
    Enter("File..");
    const std::vector<std::pair<const char*, int>> rows = {
        {"file_bin_open", 2}, {"file_bin_rewrite", 1}, {"file_bin_close", 1}, {"file_bin_position", 1},
        {"file_bin_size", 1}, {"file_bin_seek", 2}, {"file_bin_read_byte", 1}, {"file_bin_write_byte", 2},
        {"file_text_open_from_string", 1}, {"file_text_open_read", 1}, {"file_text_open_write", 1},
        {"file_text_open_append", 1}, {"file_text_close", 1}, {"file_text_read_string", 1},
        {"file_text_read_real", 1}, {"file_text_readln", 1}, {"file_text_eof", 1}, {"file_text_eoln", 1},
        {"file_text_write_string", 2}, {"file_text_write_real", 2}, {"file_text_writeln", 1},
        {"file_open_read", 1}, {"file_open_write", 1}, {"file_open_append", 1}, {"file_close", 0},
        {"file_read_string", 0}, {"file_read_real", 0}, {"file_readln", 0}, {"file_eof", 0},
        {"file_write_string", 1}, {"file_write_real", 1}, {"file_writeln", 0}, {"file_exists", 1},
        {"file_delete", 1}, {"file_rename", 2}, {"file_copy", 2}, {"directory_exists", 1}, {"directory_create", 1},
        {"directory_destroy", 1}, {"file_find_first", 2}, {"file_find_next", 0}, {"file_find_close", 0},
        {"file_attributes", 2}, {"filename_name", 1}, {"filename_path", 1}, {"filename_dir", 1},
        {"filename_drive", 1}, {"filename_ext", 1}, {"filename_change_ext", 2}, {"execute_program", 3},
        {"execute_shell", 2}, {"parameter_count", 0}, {"parameter_string", 1}, {"environment_get_variable", 1},
        {"ini_open_from_string", 1}, {"ini_open", 1}, {"ini_close", 0}, {"ini_read_string", 3},
        {"ini_read_real", 3}, {"ini_write_string", 3}, {"ini_write_real", 3}, {"ini_key_exists", 2},
        {"ini_section_exists", 1}, {"ini_key_delete", 2}, {"ini_section_delete", 1}, {"http_post_string", 2},
        {"http_get", 1}, {"http_get_file", 2}, {"http_request", 4}, {"json_encode", 1}, {"json_decode", 1},
        {"zip_unzip", 2}, {"load_csv", 1}};
    // Guards the loop below, which reads rows[i] up to index 72. With a shorter table it would
    // read past the end, so this has to stop the test and not merely report.
    ASSERT_EQ(rows.size(), 73u);
    // Enter emptied the registry first, so the count is that of this group alone. Extra rows at
    // the end fail here, because the loop would not reach them.
    ASSERT_EQ(g_Functions.count, 73);
    for (int i = 0; i < 73; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        // Minus two is a count no row in the table has; minus one would not do, as it is a real
        // value elsewhere, meaning a free number of arguments. If the call leaves the variable
        // untouched, the comparison fails.
        int argc = -2;
        // Nine serves the same end for the flag, where both 0 and 1 are expected values.
        uint8_t flag = 9;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        // Compares the characters of the two names, not their addresses. The index is printed
        // because the name itself may be the wrong part.
        EXPECT_STREQ(name, rows[i].first) << i;
        EXPECT_EQ(argc, rows[i].second) << name;
        // Index 72 is the last row, load_csv, and it alone carries flag 1 in this group. A row
        // inserted before it moves that index, so the 72 has to move with the table.
        EXPECT_EQ(flag, i == 72 ? 1 : 0) << name;
        // A name without a routine could be looked up but would have nothing to call.
        EXPECT_NE(routine, nullptr) << name;
    }
}

// The layer rows close the last group, from layer_get_id on.
TEST_F(BuiltinGroupOrder, TheLayerRowsEnterTheirNamesInOrderWithTheirCountsAndFlag) {
    // Kept so that the global can be put back; the fixture does not do it.
    const bool version2 = g_IsVersion2;
    // Raised just for the entering of the group and put back before the first check. An ASSERT
    // further down leaves the test at once, and with the reset placed after it the flag would stay
    // raised for later tests.
    g_IsVersion2 = true;
    Enter("Zizzle..");
    g_IsVersion2 = version2;
    // Index of the first layer row. The group holds other rows before it, so the loop works from
    // this offset instead of from 0.
    int first = -1;
    // Has to be an ASSERT: if the name is not found, the index is of no use to the subtraction and
    // the look-ups below.
    ASSERT_TRUE(Function_Find("layer_get_id", &first));
    // Keeps the literal 151 in the loop in step with the table, whose size the compiler works out
    // from its rows.
    ASSERT_EQ(std::size(kLayerRows), 151u);
    // The rows from layer_get_id to the end of the registry number exactly 151. This is what
    // proves that the layer rows come last in the group: one row entered after them would make it
    // 152.
    ASSERT_EQ(g_Functions.count - first, 151);
    for (int i = 0; i < 151; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = -2;
        // Starts at 0, the value that is not expected here, so a call that leaves the flag
        // unwritten fails the check for 1.
        uint8_t flag = 0;
        // Row i of the table against row first + i of the registry, so one missing row in the
        // middle shows as a run of wrong names from that place on.
        Function_GetByIndex(first + i, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, kLayerRows[i].name) << i;
        EXPECT_EQ(argc, kLayerRows[i].argc) << kLayerRows[i].name;
        EXPECT_EQ(flag, 1) << kLayerRows[i].name;
        EXPECT_NE(routine, nullptr) << kLayerRows[i].name;
    }
    // One routine under two names.
    auto routineAt = [](int index) {
        // Fetches just the routine, though the call fills in all four values. If nothing is
        // written the result is null, but the loop above has already checked that each of the 151
        // rows has a routine, so two nulls cannot pass as a match unnoticed.
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0;
        uint8_t flag = 0;
        Function_GetByIndex(index, &name, &routine, &argc, &flag);
        return routine;
    };
    // Counted from layer_get_id as 0, place 52 is layer_background_sprite and place 53 is
    // layer_background_change. Both names have to lead to the same routine, so a change to one is
    // a change to the other. The numbers follow the table and shift with any row put in before
    // them.
    EXPECT_EQ(routineAt(first + 52), routineAt(first + 53));
}

// The resource group for each generation of game data.
TEST_F(BuiltinGroupOrder, EachGenerationListsItsResourceRowsInOrder) {
    // Three globals describe the generation, and the loop overwrites all of them for each case.
    // They are saved once before the loop, not within it, where the second pass would save the
    // values of the first.
    const int32_t marker = g_LoadedImage.formatMarker;
    const uint32_t major = g_GameHeader.majorVersion;
    const bool version2 = g_IsVersion2;
    // The two properties that the expected rows depend on. They are independent of each other, so
    // the four cases are each marker with each major version.
    struct Case {
        // 700 stands for data below the limit and 800 is the limit itself, which belongs to the
        // newer side: the conditions are "below 800" and "800 or more".
        int32_t marker;
        uint32_t major;
    } cases[] = {{700, 1}, {700, 2}, {800, 1}, {800, 2}};
    for (const Case& c : cases) {
        // The settings have to be in place before Enter, since the rows are chosen while the group
        // is being entered. Changing them afterwards would leave the registry as it is.
        g_LoadedImage.formatMarker = c.marker;
        g_GameHeader.majorVersion = c.major;
        // Derived from the major version so that the two cannot contradict each other: 1 gives
        // false, 2 gives true.
        g_IsVersion2 = c.major >= 2;
        // Empties the registry before entering, so the rows of the case before do not pile up in
        // front.
        Enter("Resource..");
        std::vector<std::string> expected;
        for (const ExpectedRow& row : kResourceRows) {
            // Decides whether the row belongs to the current case. With marker 700 and major
            // version 1, "sprite_add/8/1" is wanted and "sprite_add/6/1" is not,
            // "object_get_depth/1/0" is wanted and "sprite_set_speed/3/1" is not. With marker 800
            // and major version 2 all four answers turn round.
            bool wanted = row.only == All || (row.only == Below800 && c.marker < 800) ||
                          (row.only == From800 && c.marker >= 800) || (row.only == V1 && c.major < 2) ||
                          (row.only == V2 && c.major >= 2);
            // Appending keeps the order of the table, which is the order the registry has to show.
            if (wanted) expected.push_back(row.row);
        }
        // The vectors are equal only if length, order and each string agree. This is an EXPECT on
        // purpose-bound ground: a failed ASSERT would leave the test before the globals are put
        // back below, and the remaining cases would not run.
        EXPECT_EQ(Registered(), expected) << "marker " << c.marker << ", major version " << c.major;
    }
    // Reached even when a case fails, because neither an EXPECT nor the ASSERT inside Enter ends
    // this test.
    g_LoadedImage.formatMarker = marker;
    g_GameHeader.majorVersion = major;
    g_IsVersion2 = version2;
}

// The platform rows sit in one run of the registry, from the push rows on.
TEST_F(BuiltinGroupOrder, ThePlatformRowsRunInOrderFromThePushRows) {
    // Saved because this test fixes the version for the duration of start-up.
    const uint32_t major = g_GameHeader.majorVersion;
    const bool version2 = g_IsVersion2;
    // Both version settings are changed together, so that they agree on version 1 while the
    // functions are entered.
    g_GameHeader.majorVersion = 1;
    g_IsVersion2 = false;
    // Enter is not used here, as it brings in one group. The registry is emptied by hand and then
    // filled by the full start-up, so that the groups are seen in the order in which they follow
    // each other.
    Function_Free();
    InitKVLFunctions();
    // Put back straight after the rows are in and before the first ASSERT, so an early end of the
    // test cannot leave version 1 set.
    g_GameHeader.majorVersion = major;
    g_IsVersion2 = version2;
    // The table begins with a line break and its rows are wrapped at will. Reading with >> skips
    // spaces and line breaks alike, so the layout of the table does not matter.
    std::istringstream rows(kPlatformRows);
    std::string name;
    int argc = 0, flag = 0, index = -1;
    // The platform rows do not start at index 0 in a full registry, so their start is looked up by
    // the name of the first row. The test stops if that name is missing, since the index is used
    // to read the entries.
    ASSERT_TRUE(Function_Find("push_local_notification", &index));
    // Stays at the start while index moves on, so that a message can give the place of the row
    // within the table.
    const int first = index;
    // Takes three fields at a time. Names such as @@typeof@@ or $ERROR hold no spaces, so each is
    // read in one piece. The loop ends when no further name can be read, or at a row that does not
    // fit the pattern; the last check of the test notices the second case.
    while (rows >> name >> argc >> flag) {
        // Reading the flag stops at the comma behind it. Left in the stream, the comma would be
        // taken as the next name, the count would then meet letters, and the loop would end after
        // one row. After the last row there is a line break in place of a comma, and dropping that
        // does no harm.
        if (!rows.eof()) rows.ignore(1);  // the comma
        // Checked before the entry is read: with fewer rows registered than the table lists, the
        // index would run past the filled entries.
        ASSERT_LT(index, g_Functions.count);
        // The place is counted from 1: for the first row index equals first, which gives "row 1".
        EXPECT_STREQ(g_Functions.entries[index].name, name.c_str()) << "row " << index - first + 1;
        EXPECT_EQ(g_Functions.entries[index].argc, argc) << name;
        EXPECT_EQ(g_Functions.entries[index].flag, flag) << name;
        // Moves through the registry in step with the table, so the rows have to be adjacent; a
        // foreign row in between fails by name.
        ++index;
    }
    // The run ends where the layer rows begin.
    ASSERT_LT(index, g_Functions.count);
    // Closes the run from the other side. One more platform row in the registry than in the table,
    // or a table row that could not be read and ended the loop early, leaves index on a name other
    // than this one.
    EXPECT_STREQ(g_Functions.entries[index].name, "layer_get_id");
}

// Calls the registration directly, since Enter treats a refusal as a failure. The registry is
// emptied first, so that a count of 0 afterwards shows that the refused call added no row.
TEST_F(BuiltinGroupOrder, AnUnknownGroupEntersNothing) {
    Function_Free();
    EXPECT_FALSE(RegisterBuiltinGroup("Nothing.."));
    EXPECT_EQ(g_Functions.count, 0);
}

}  // namespace
