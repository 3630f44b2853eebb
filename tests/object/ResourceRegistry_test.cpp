// The resource built-ins through the registry, as scripts call them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/BuiltinTables.h"
#include "object/Function_ResourceObject.h"
#include "base/Console.h"
#include "base/RValue.h"
#include "code/Code_Constant.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/GameImageFixture.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Class.h"
#include "code/TimeLine_Main.h"
#include "code/VM_Arguments.h"
#include "object/Object_Main.h"
#include "object/Path_Main.h"
#include "room/BuiltinTables.h"
#include "sprite/BuiltinTables.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"

namespace {

// ---- The registry for each generation of game data ----

enum Generation { All, Below800, From800, V1, V2 };

struct ExpectedRow {
    const char* row;  // name/argument count/flag
    Generation only;
};

const ExpectedRow kRows[] = {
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

TRoutine RoutineOf(const char* name) {
    int id = -1;
    const char* found = nullptr;
    TRoutine routine = nullptr;
    int argc = 0;
    uint8_t flag = 0;
    if (Function_Find(name, &id)) Function_GetByIndex(id, &found, &routine, &argc, &flag);
    return routine;
}

class ResourceRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        m_marker = g_LoadedImage.formatMarker;
        m_major = g_GameHeader.majorVersion;
    }
    void TearDown() override {
        Function_Free();
        g_LoadedImage.formatMarker = m_marker;
        g_GameHeader.majorVersion = m_major;
    }
    int32_t m_marker = 0;
    uint32_t m_major = 0;
};

}  // namespace

TEST_F(ResourceRegistry, EachGenerationListsItsRowsInOrder) {
    struct Case {
        int32_t marker;
        uint32_t major;
    } cases[] = {{700, 1}, {700, 2}, {800, 1}, {800, 2}};
    for (const Case& c : cases) {
        Function_Free();
        g_LoadedImage.formatMarker = c.marker;
        g_GameHeader.majorVersion = c.major;
        RegisterTables({SpriteResourceBuiltinRows, ResourceBuiltinRows, ResourceAssetsBuiltinRows, PathBuiltinRows, ResourceObjectBuiltinRows, RoomResourceBuiltinRows});
        std::vector<std::string> expected;
        for (const ExpectedRow& row : kRows) {
            bool wanted = row.only == All || (row.only == Below800 && c.marker < 800) ||
                          (row.only == From800 && c.marker >= 800) || (row.only == V1 && c.major < 2) ||
                          (row.only == V2 && c.major >= 2);
            if (wanted) expected.push_back(row.row);
        }
        EXPECT_EQ(Registered(), expected) << "marker " << c.marker << ", major version " << c.major;
    }
}

TEST_F(ResourceRegistry, TwinNamesShareOneRoutine) {
    g_LoadedImage.formatMarker = 800;
    g_GameHeader.majorVersion = 2;
    RegisterTables({SpriteResourceBuiltinRows, ResourceBuiltinRows, ResourceAssetsBuiltinRows, PathBuiltinRows, ResourceObjectBuiltinRows, RoomResourceBuiltinRows});
    const char* twins[][2] = {
        {"background_flush", "background_prefetch"},
        {"background_flush_multi", "background_prefetch_multi"}, {"sound_delete", "audio_delete"},
        {"font_name", "font_get_name"},              {"script_name", "script_get_name"},
        {"path_name", "path_get_name"},              {"timeline_name", "timeline_get_name"},
        {"object_name", "object_get_name"},          {"room_name", "room_get_name"},
        {"room_set_background_color", "room_set_background_colour"},
    };
    for (auto& pair : twins) {
        ASSERT_NE(RoutineOf(pair[0]), nullptr) << pair[0];
        EXPECT_EQ(RoutineOf(pair[0]), RoutineOf(pair[1])) << pair[0];
    }
    EXPECT_NE(RoutineOf("sprite_prefetch"), RoutineOf("sprite_flush"));
}
