// The graphic group's registrar and the edge cases of its built-ins that need
// no device: the 300 rows in order, the texture global scale, the clipping of
// screen_save_part and the shared result builders.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/MemoryManager.h"
#include "graphics/GR_Device.h"
#include "graphics/Function_Graphic.h"
#include "run/Builtin_Order.h"
#include "sprite/Function_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

// gtest builds a new fixture object for each test, so the constructor hands its registration step
// to BuiltinTable anew every time. The tests expect exactly the rows of this one group, so a row
// added by another group would upset both the count and the order.
class GraphicRegistrar : public BuiltinTable {
protected:
    // The group as start-up enters it: the window's rows around the graphic ones.
    GraphicRegistrar() : BuiltinTable([] { RegisterBuiltinGroup("Graphic.."); }) {}
};

// The group's rows, in the order it enters them.
const char* const kGroupOrder[300] = {
    "display_get_width", "display_get_height", "display_get_colordepth", "display_get_frequency",
    "display_get_orientation", "display_set_size", "display_set_colordepth", "display_set_frequency",
    "display_set_all", "display_test_all", "display_reset", "display_mouse_get_x", "display_mouse_get_y",
    "display_mouse_set", "draw_enable_drawevent", "display_get_windows_vertex_buffer_method",
    "display_get_windows_alternate_sync", "display_set_windows_vertex_buffer_method",
    "display_set_windows_alternate_sync", "display_set_ui_visibility", "window_set_visible", "window_get_visible",
    "window_set_fullscreen", "window_get_fullscreen", "window_set_showborder", "window_get_showborder",
    "window_set_showicons", "window_get_showicons", "window_set_stayontop", "window_get_stayontop",
    "window_set_sizeable", "window_get_sizeable", "window_set_caption", "window_get_caption", "window_set_cursor",
    "window_get_cursor", "window_set_color", "window_set_colour", "window_get_color", "window_get_colour",
    "window_set_min_width", "window_set_max_width", "window_set_min_height", "window_set_max_height",
    "window_set_position", "window_set_size", "window_set_rectangle", "window_center", "window_default",
    "window_get_x", "window_get_y", "window_get_width", "window_get_height", "window_get_visible_rects",
    "window_mouse_get_x", "window_mouse_get_y", "window_mouse_set", "window_view_mouse_get_x",
    "window_view_mouse_get_y", "window_view_mouse_set", "window_views_mouse_get_x", "window_views_mouse_get_y",
    "window_views_mouse_set", "screen_save", "screen_save_part", "draw_getpixel", "draw_getpixel_ext",
    "draw_set_color", "draw_set_colour", "draw_set_alpha", "draw_get_color", "draw_get_colour", "draw_get_alpha",
    "make_color", "make_colour", "make_color_rgb", "make_colour_rgb", "make_color_hsv", "make_colour_hsv",
    "color_get_red", "colour_get_red", "color_get_green", "colour_get_green", "color_get_blue", "colour_get_blue",
    "color_get_hue", "colour_get_hue", "color_get_saturation", "colour_get_saturation", "color_get_value",
    "colour_get_value", "merge_color", "merge_colour", "draw_set_blend_mode", "draw_set_blend_mode_ext",
    "draw_set_color_write_enable", "draw_set_colour_write_enable", "draw_set_alpha_test",
    "draw_set_alpha_test_ref_value", "draw_get_alpha_test", "draw_get_alpha_test_ref_value", "draw_clear",
    "draw_clear_alpha", "draw_point", "draw_line", "draw_line_width", "draw_rectangle", "draw_roundrect",
    "draw_roundrect_ext", "draw_triangle", "draw_circle", "draw_ellipse", "draw_arrow", "draw_button",
    "draw_healthbar", "draw_path", "draw_point_color", "draw_point_colour", "draw_line_color", "draw_line_colour",
    "draw_line_width_color", "draw_line_width_colour", "draw_rectangle_color", "draw_rectangle_colour",
    "draw_roundrect_color", "draw_roundrect_colour", "draw_roundrect_color_ext", "draw_roundrect_colour_ext",
    "draw_triangle_color", "draw_triangle_colour", "draw_circle_color", "draw_circle_colour", "draw_ellipse_color",
    "draw_ellipse_colour", "draw_set_circle_precision", "draw_primitive_begin", "draw_primitive_begin_texture",
    "draw_primitive_end", "draw_vertex", "draw_vertex_color", "draw_vertex_colour", "draw_vertex_texture",
    "draw_vertex_texture_color", "draw_vertex_texture_colour", "sprite_get_uvs", "background_get_uvs", "font_get_uvs",
    "sprite_get_texture", "background_get_texture", "font_get_texture", "texture_exists", "texture_set_interpolation",
    "texture_set_interpolation_ext", "texture_set_blending", "texture_set_repeat", "texture_set_repeat_ext",
    "texture_get_width", "texture_get_height", "texture_preload", "texture_set_priority", "texture_global_scale",
    "texture_get_uvs", "draw_set_font", "draw_set_halign", "draw_set_valign", "string_width", "string_height",
    "string_width_ext", "string_height_ext", "draw_text", "draw_text_ext", "draw_text_transformed",
    "draw_text_ext_transformed", "draw_text_color", "draw_text_colour", "draw_text_transformed_color",
    "draw_text_transformed_colour", "draw_text_ext_color", "draw_text_ext_colour", "draw_text_ext_transformed_color",
    "draw_text_ext_transformed_colour", "collision_shape", "draw_self", "draw_sprite", "draw_shape",
    "draw_shape_string", "draw_sprite_ext", "draw_sprite_pos", "draw_sprite_stretched", "draw_sprite_stretched_ext",
    "draw_sprite_part", "draw_sprite_part_ext", "draw_sprite_general", "draw_sprite_tiled", "draw_sprite_tiled_ext",
    "draw_background", "draw_background_ext", "draw_background_stretched", "draw_background_stretched_ext",
    "draw_background_part", "draw_background_part_ext", "draw_background_general", "draw_background_tiled",
    "draw_background_tiled_ext", "shader_enable_corner_id", "tile_get_x", "tile_get_y", "tile_get_left",
    "tile_get_top", "tile_get_width", "tile_get_height", "tile_get_depth", "tile_get_visible", "tile_get_xscale",
    "tile_get_yscale", "tile_get_blend", "tile_get_alpha", "tile_get_background", "tile_set_visible",
    "tile_set_background", "tile_set_region", "tile_set_position", "tile_set_depth", "tile_set_scale",
    "tile_set_blend", "tile_set_alpha", "tile_get_count", "tile_get_id", "tile_get_ids", "tile_get_ids_at_depth",
    "tile_add", "tile_exists", "tile_delete", "tile_layer_hide", "tile_layer_show", "tile_layer_delete",
    "tile_layer_shift", "tile_layer_find", "tile_layer_delete_at", "tile_layer_depth", "surface_create",
    "surface_create_ext", "surface_create_special", "surface_resize", "surface_free", "surface_exists",
    "surface_get_width", "surface_get_height", "surface_get_texture", "surface_set_target", "surface_set_target_ext",
    "surface_reset_target", "draw_surface", "draw_surface_ext", "draw_surface_stretched",
    "draw_surface_stretched_ext", "draw_surface_part", "draw_surface_part_ext", "draw_surface_general",
    "draw_surface_tiled", "draw_surface_tiled_ext", "surface_save", "surface_save_part", "surface_getpixel",
    "surface_getpixel_ext", "surface_copy", "surface_copy_part", "skeleton_animation_set", "skeleton_animation_get",
    "skeleton_animation_mix", "skeleton_animation_set_ext", "skeleton_animation_get_ext",
    "skeleton_animation_get_duration", "skeleton_animation_get_frames", "skeleton_animation_clear",
    "skeleton_skin_set", "skeleton_skin_get", "skeleton_attachment_set", "skeleton_attachment_get",
    "skeleton_attachment_create", "skeleton_collision_draw_set", "skeleton_bone_data_get", "skeleton_bone_data_set",
    "skeleton_bone_state_get", "skeleton_bone_state_set", "draw_skeleton", "draw_skeleton_time",
    "draw_skeleton_instance", "draw_skeleton_collision", "skeleton_animation_list", "skeleton_skin_list",
    "skeleton_slot_data", "skeleton_animation_get_frame", "skeleton_animation_set_frame", "skeleton_get_minmax",
    "skeleton_get_num_bounds", "skeleton_get_bounds", "draw_enable_swf_aa", "draw_set_swf_aa_level",
    "draw_get_swf_aa_level",
};

// A row's name and the argument count it must be entered with. The count can be -1, as for
// window_views_mouse_set, so it has to stay signed.
struct RowCase {
    const char* name;
    int argc;
};

// Checks the order by walking the indexes, then samples argument counts by name. Inserting or
// dropping a row shifts the rows after it, so the first mismatch reported marks the place of the
// change; a deliberate change needs kGroupOrder, its size and both uses of 300 updated together.
TEST_F(GraphicRegistrar, EntersItsRowsInTheGroupsOrder) {
    // Stops the test on a wrong count, since the loop below asks for indexes 0 to 299 whatever the
    // table holds.
    ASSERT_EQ(g_Functions.count, 300);
    for (int i = 0; i < 300; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        // Starts at -2 because -1 is a count a row can really have; a call that left argc unfilled
        // could then not pass for a match.
        int argc = -2;
        uint8_t flag = 0;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        ASSERT_NE(name, nullptr) << i;
        // Compares the characters, not the pointers, as the table and the list need not share
        // their literals.
        EXPECT_STREQ(name, kGroupOrder[i]) << i;
    }
    // Argument counts where the parts of the group meet.
    const RowCase counts[] = {
        {"draw_enable_drawevent", 1}, {"window_views_mouse_set", -1}, {"screen_save_part", 5},
        {"draw_roundrect_ext", 7},    {"draw_healthbar", 11},         {"draw_path", 4},
        {"draw_sprite_general", 16},  {"draw_background_general", 15}, {"shader_enable_corner_id", 1},
        {"tile_add", 8},              {"surface_copy_part", 8},       {"draw_skeleton", 11},
        {"draw_get_swf_aa_level", 0},
    };
    // Goes from name to id and from id to row, so this also shows that the lookup by name lands on
    // the row that holds that name's count.
    for (const RowCase& row : counts) {
        int id = -1;
        // Ends the test if the name is unknown, before an id still at -1 could be used as an
        // index.
        ASSERT_TRUE(Function_Find(row.name, &id)) << row.name;
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = -2;
        uint8_t flag = 0;
        Function_GetByIndex(id, &name, &routine, &argc, &flag);
        EXPECT_EQ(argc, row.argc) << row.name;
    }
}

// Every name is entered once, and each "colour" name has its "color" twin on
// the same routine.
TEST_F(GraphicRegistrar, ColourNamesShareTheirRoutineWithTheColorTwin) {
    // Holds copies of the names as strings, so duplicates are found by their text even when two
    // rows point at different literals.
    std::set<std::string> names;
    int twins = 0;
    for (int i = 0; i < g_Functions.count; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0;
        uint8_t flag = 0;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        // The second part of what insert returns is false when the name was already in the set,
        // which is how a repeated row shows up.
        EXPECT_TRUE(names.insert(name).second) << name;
        std::string text = name;
        size_t at = text.find("colour");
        if (at == std::string::npos) continue;
        // Swaps the six letters of "colour" for "color" and keeps both sides. For
        // draw_set_colour_write_enable the match is at 9, giving "draw_set_" + "color" +
        // "_write_enable". One replacement is enough, as no name in the group holds the word
        // twice.
        std::string twin = text.substr(0, at) + "color" + text.substr(at + 6);
        int twinId = -1;
        // The twin is looked up in the whole table, so it may stand before or after the "colour"
        // row. A missing twin ends the test, because twinId would still be -1.
        ASSERT_TRUE(Function_Find(twin.c_str(), &twinId)) << twin;
        const char* twinName = nullptr;
        TRoutine twinRoutine = nullptr;
        int twinArgc = 0;
        // The flag variable is reused just to fill the parameter; flags are not compared between
        // twins.
        Function_GetByIndex(twinId, &twinName, &twinRoutine, &twinArgc, &flag);
        EXPECT_EQ(twinRoutine, routine) << name;
        EXPECT_EQ(twinArgc, argc) << name;
        ++twins;
    }
    // Keeps the loop from passing on nothing: if the "colour" rows disappeared, the comparisons
    // above would simply not run. Adding a pair to the group means raising this number.
    EXPECT_EQ(twins, 30);
}

// Covers both ways to be refused: 3 is positive but no power of two, while 0 and -2 are not
// positive. 1 is accepted as the zeroth power.
TEST_F(GraphicRegistrar, TextureGlobalScaleTakesOnlyPositivePowersOfTwo) {
    struct Case {
        double scale;
        bool accepted;
    } cases[] = {{4, true}, {3, false}, {0, false}, {-2, false}, {1, true}};
    for (const Case& c : cases) {
        // Made anew for each scale, so an error raised by one case is not counted against the
        // next.
        ErrorTrap trap;
        // Starts from 2, a value that is not among the cases. An accepted 4 or 1 therefore shows
        // as a change, and a refused scale shows as the 2 still standing.
        g_TextureGlobalScale = 2;
        Call("texture_global_scale", {R(c.scale)});
        EXPECT_EQ(trap.Raised(), !c.accepted) << c.scale;
        if (!c.accepted) { EXPECT_TRUE(trap.Says("texture global scale needs to be a positive power of 2 integer")) << c.scale; }
        // A refused scale never reaches the decoders, also when the game goes on.
        EXPECT_EQ(g_TextureGlobalScale, c.accepted ? float(c.scale) : 2.0f) << c.scale;
    }
    // The scale is a global that outlasts the fixture, so the last case's value is not left to
    // chance for later tests.
    g_TextureGlobalScale = 1;
}

// Clips against the edges of a 640 by 480 area. From x -10 a width of 20 ends at 10, so 10 pixels
// remain from x 0; from x 630 it would end at 650 and is cut at 640, again leaving 10. Moving the
// top from -3 to 0 takes 3 off the height of 10.
TEST(ScreenSavePart, ClipsToTheClientArea) {
    // Has to be set before the calls, since ClipToClient takes no area size as an argument.
    g_DeviceState.clientWidth = 640;
    g_DeviceState.clientHeight = 480;
    struct Case {
        int32_t x, y, w, h;
        // The width may be negative: x -10 with width 5 ends at -5, and measured from the clipped
        // left edge 0 that gives -5. A caller must test the sign before using the size.
        ScreenRect want;
    } cases[] = {
        {-10, 0, 20, 5, {0, 0, 10, 5}},
        {-10, 0, 5, 5, {0, 0, -5, 5}},  // nothing left: not written
        {630, 470, 20, 20, {630, 470, 10, 10}},
        {5, -3, 10, 10, {5, 0, 10, 7}},
    };
    for (const Case& c : cases) {
        ScreenRect r = ClipToClient(c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        // A failure prints the case's x here and its y on the next line, which helps to tell the
        // cases apart.
        EXPECT_EQ(r.width, c.want.width) << c.x;
        EXPECT_EQ(r.height, c.want.height) << c.y;
    }
}

TEST(ResultBuilders, MixedArraysHoldStringsWhereTextIsGiven) {
    RValue result;
    // An item with a null text becomes a number and one with a text becomes a string; the 0 beside
    // "box" is then ignored.
    MixedArrayItem items[] = {{2, nullptr}, {0, "box"}, {1.5, nullptr}};
    CreateMixedArray(result, 3, items);
    ASSERT_EQ(result.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayElementPtr(result, 0)->val, 2.0);
    // The kind is settled before the string is followed on the next line, as a number element has
    // no text to point at.
    ASSERT_EQ(ArrayElementPtr(result, 1)->Kind(), uint32_t(VALUE_STRING));
    EXPECT_STREQ(ArrayElementPtr(result, 1)->str->text, "box");
    EXPECT_EQ(ArrayElementPtr(result, 2)->val, 1.5);
    // Index 3 is one past the last of three elements and yields null, so the array was not made
    // larger than asked.
    EXPECT_EQ(ArrayElementPtr(result, 3), nullptr);
}

TEST(ResultBuilders, ValueToTextGivesTheTextFormSizedToIt) {
    // The returned buffer belongs to the caller, who must release it with MEM_FREE. A whole number
    // comes out without a decimal point.
    char* number = ValueToText(RValue::Real(12), 1024);
    EXPECT_STREQ(number, "12");
    MEM_FREE(number);
    RValue text = RValue::String("hello");
    // Four bytes hold three characters and the terminator, while "hello" needs six. The second
    // argument is thus where the buffer starts and not a limit that cuts the text.
    char* copy = ValueToText(text, 4);  // grows past its starting size
    EXPECT_STREQ(copy, "hello");
    MEM_FREE(copy);
}

}  // namespace
