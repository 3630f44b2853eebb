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

struct Registered {
    const char* name;
    int argc;
};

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

struct ExpectedRow {
    const char* row;  // name/argument count/flag
    Generation only;
};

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

std::vector<std::string> Registered() {
    std::vector<std::string> rows;
    for (int i = 0;; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0;
        uint8_t flag = 0;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        if (!name) break;
        rows.push_back(name + std::string("/") + std::to_string(argc) + "/" + std::to_string(flag));
    }
    return rows;
}

class BuiltinGroupOrder : public ::testing::Test {
protected:
    void TearDown() override { Function_Free(); }
    static void Enter(const char* group) {
        Function_Free();
        ASSERT_TRUE(RegisterBuiltinGroup(group)) << group;
    }
};

TEST_F(BuiltinGroupOrder, TheMathGroupRegistersEveryRowInOrderWithCountAndFlag) {
    Enter("Math..");
    std::string actual;
    for (int i = 0; i < g_Functions.count; ++i) {
        if (i) actual += ",";
        std::ostringstream row;
        row << g_Functions.entries[i].name << " " << g_Functions.entries[i].argc << " " << (int)g_Functions.entries[i].flag;
        actual += row.str();
    }
    EXPECT_EQ(actual, EXPECTED_ROWS);
    EXPECT_EQ(g_Functions.count, 116);
}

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
    ASSERT_EQ(rows.size(), 73u);
    ASSERT_EQ(g_Functions.count, 73);
    for (int i = 0; i < 73; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = -2;
        uint8_t flag = 9;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, rows[i].first) << i;
        EXPECT_EQ(argc, rows[i].second) << name;
        EXPECT_EQ(flag, i == 72 ? 1 : 0) << name;
        EXPECT_NE(routine, nullptr) << name;
    }
}

// The layer rows close the last group, from layer_get_id on.
TEST_F(BuiltinGroupOrder, TheLayerRowsEnterTheirNamesInOrderWithTheirCountsAndFlag) {
    const bool version2 = g_IsVersion2;
    g_IsVersion2 = true;
    Enter("Zizzle..");
    g_IsVersion2 = version2;
    int first = -1;
    ASSERT_TRUE(Function_Find("layer_get_id", &first));
    ASSERT_EQ(std::size(kLayerRows), 151u);
    ASSERT_EQ(g_Functions.count - first, 151);
    for (int i = 0; i < 151; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = -2;
        uint8_t flag = 0;
        Function_GetByIndex(first + i, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, kLayerRows[i].name) << i;
        EXPECT_EQ(argc, kLayerRows[i].argc) << kLayerRows[i].name;
        EXPECT_EQ(flag, 1) << kLayerRows[i].name;
        EXPECT_NE(routine, nullptr) << kLayerRows[i].name;
    }
    // One routine under two names.
    auto routineAt = [](int index) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0;
        uint8_t flag = 0;
        Function_GetByIndex(index, &name, &routine, &argc, &flag);
        return routine;
    };
    EXPECT_EQ(routineAt(first + 52), routineAt(first + 53));
}

// The resource group for each generation of game data.
TEST_F(BuiltinGroupOrder, EachGenerationListsItsResourceRowsInOrder) {
    const int32_t marker = g_LoadedImage.formatMarker;
    const uint32_t major = g_GameHeader.majorVersion;
    const bool version2 = g_IsVersion2;
    struct Case {
        int32_t marker;
        uint32_t major;
    } cases[] = {{700, 1}, {700, 2}, {800, 1}, {800, 2}};
    for (const Case& c : cases) {
        g_LoadedImage.formatMarker = c.marker;
        g_GameHeader.majorVersion = c.major;
        g_IsVersion2 = c.major >= 2;
        Enter("Resource..");
        std::vector<std::string> expected;
        for (const ExpectedRow& row : kResourceRows) {
            bool wanted = row.only == All || (row.only == Below800 && c.marker < 800) ||
                          (row.only == From800 && c.marker >= 800) || (row.only == V1 && c.major < 2) ||
                          (row.only == V2 && c.major >= 2);
            if (wanted) expected.push_back(row.row);
        }
        EXPECT_EQ(Registered(), expected) << "marker " << c.marker << ", major version " << c.major;
    }
    g_LoadedImage.formatMarker = marker;
    g_GameHeader.majorVersion = major;
    g_IsVersion2 = version2;
}

TEST_F(BuiltinGroupOrder, AnUnknownGroupEntersNothing) {
    Function_Free();
    EXPECT_FALSE(RegisterBuiltinGroup("Nothing.."));
    EXPECT_EQ(g_Functions.count, 0);
}

}  // namespace
