// A second game in the process sees none of the first one's drawing, sound
// and window state: the surfaces, models, vertex formats, backgrounds, play
// queues and virtual keys it made, and the settings it changed.
#include <gtest/gtest.h>

#include "support/ScriptCalls.h"
#include "support/TwoGames.h"

namespace {

using script::Call;
using script::Do;

// Makes a format with a position only. The calls must run in this order, since begin opens the
// format that add_position extends and end closes it. The last one is a Call, not a Do, so the new
// format's handle stays on the stack and the whole text can stand as one argument of PrintLine.
std::string NewVertexFormat() {
    return Do("vertex_format_begin", {}) + Do("vertex_format_add_position", {}) + Call("vertex_format_end", {});
}

TwoGamesProbe MediaState() {
    TwoGamesProbe probe;
    probe.builtins = {"cursor_sprite", "font_texture_page_size"};
    // A getter here has to name the same index as its setter in the change: gain 0, key 65 and
    // gamepad 0 appear in both. A leaked key map would print 66 for key 65, and a leaked GUI size
    // 100 and 50. shader_current is read although the change sets no shader.
    probe.probe = PrintLine("probe", {Call("surface_exists", {"0"}),
                                      Call("surface_create", {"8", "8"}),
                                      Call("d3d_model_create", {}),
                                      NewVertexFormat(),
                                      Call("background_create_colour", {"8", "8", "255"}),
                                      Call("virtual_key_add", {"0", "0", "8", "8", "65"}),
                                      Call("audio_create_play_queue", {"4", "44100", "0"}),
                                      Call("audio_get_master_gain", {"0"}),
                                      Call("draw_get_alpha_test", {}),
                                      Call("draw_get_alpha_test_ref_value", {}),
                                      Call("draw_get_swf_aa_level", {}),
                                      Call("shader_current", {}),
                                      Call("application_surface_is_enabled", {}),
                                      Call("display_get_gui_width", {}),
                                      Call("display_get_gui_height", {}),
                                      Call("d3d_transform_stack_empty", {}),
                                      Call("matrix_get", {"2"}),
                                      Call("font_get_dynamic_texture_size", {}),
                                      "push.v self font_texture_page_size",
                                      "push.v self cursor_sprite",
                                      Call("window_get_colour", {}),
                                      Call("window_get_cursor", {}),
                                      Call("window_get_showborder", {}),
                                      Call("window_get_sizeable", {}),
                                      Call("keyboard_get_map", {"65"}),
                                      Call("gamepad_get_axis_deadzone", {"0"})});
    // NewVertexFormat leaves its handle on the stack, and popz.v drops it because nothing uses it
    // here. The transform push has no matching pop, so the stack is left non-empty, and the
    // translation set after it also changes the transform in force; the probe reads the two
    // separately. The virtual key uses 66 where the probe's uses 65, but what the probe prints is
    // the handle, which a leftover key would shift.
    probe.change =
        Do("surface_create", {"8", "8"}) + Do("d3d_model_create", {}) + NewVertexFormat() + "popz.v\n" +
        Do("background_create_colour", {"8", "8", "255"}) + Do("virtual_key_add", {"0", "0", "8", "8", "66"}) +
        Do("audio_create_play_queue", {"4", "44100", "0"}) + Do("audio_set_master_gain", {"0", "0.5"}) +
        Do("draw_set_alpha_test", {"1"}) + Do("draw_set_alpha_test_ref_value", {"100"}) +
        Do("draw_set_swf_aa_level", {"0.5"}) + Do("application_surface_enable", {"0"}) +
        Do("display_set_gui_size", {"100", "50"}) + Do("d3d_transform_stack_push", {}) +
        Do("d3d_transform_set_translation", {"1", "2", "3"}) + Do("font_set_dynamic_texture_size", {"512"}) +
        "push.d 512\npop.v.d self font_texture_page_size\n"
        "push.d 3\npop.v.d self cursor_sprite\n" +
        Do("window_set_colour", {"255"}) + Do("window_set_cursor", {"1"}) + Do("window_set_showborder", {"0"}) +
        Do("window_set_sizeable", {"1"}) + Do("keyboard_set_map", {"65", "66"}) +
        Do("gamepad_set_axis_deadzone", {"0", "0.3"});
    return probe;
}

TEST(TwoGamesMedia, EachGameSeesOnlyItsOwnMediaState) { ExpectEachGameSeesOnlyItsOwn(MediaState()); }

}  // namespace
