// The drag-and-drop actions: the 136 rows as start-up enters them, and a
// written game that runs one example of each family through the real
// program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/Code_Function.h"
#include "run/Builtin_Order.h"
#include "run/Function_Action.h"
#include "support/BuiltinCall.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

// Compares the rows that one built-in group enters with a fixed table, then tries the actions
// inside a running game. The second half joins the code of the examples into a single create
// event, writes a game around it and runs that game once. The test then walks the same examples in
// the same order and looks for their lines in the captured output. Because they share one instance
// and one run, state such as the relative flag, the score or a particle type carries over from one
// example to the next.
struct Row {
    const char* name;
    // The number of arguments the row is registered with. For action_execute_script it is 6: the
    // script, then the five values passed to it.
    int argc;
    // Compared with the flag stored in the registered row, which is 0 or 1 throughout this table.
    int flag;
};

// The position in this table is part of the expectation, since row i is compared with registered
// function i. A row added, removed or moved in the group needs the same change here at the same
// place. Both spellings, as in action_fill_color and action_fill_colour, are rows of their own.
const Row kRows[] = {
    {"action_path_old", 3, 0}, {"action_draw_font", 1, 0}, {"action_draw_font_old", 6, 0},
    {"action_fill_color", 1, 0}, {"action_fill_colour", 1, 0}, {"action_line_color", 1, 0},
    {"action_line_colour", 1, 0}, {"action_highscore", 0, 0}, {"action_set_relative", 1, 0}, {"action_move", 2, 0},
    {"action_set_motion", 2, 0}, {"action_set_hspeed", 1, 0}, {"action_set_vspeed", 1, 0},
    {"action_set_gravity", 2, 0}, {"action_set_friction", 1, 0}, {"action_move_point", 3, 0},
    {"action_move_to", 2, 0}, {"action_move_start", 0, 0}, {"action_move_random", 2, 0}, {"action_snap", 2, 0},
    {"action_wrap", 1, 0}, {"action_reverse_xdir", 0, 0}, {"action_reverse_ydir", 0, 0},
    {"action_move_contact", 3, 0}, {"action_bounce", 2, 0}, {"action_path", 4, 0}, {"action_path_end", 0, 0},
    {"action_path_position", 1, 0}, {"action_path_speed", 1, 0}, {"action_linear_step", 4, 0},
    {"action_potential_step", 4, 0}, {"action_kill_object", 0, 0}, {"action_create_object", 3, 0},
    {"action_create_object_motion", 5, 0}, {"action_create_object_random", 6, 0}, {"action_change_object", 2, 0},
    {"action_kill_position", 2, 0}, {"action_set_sprite", 2, 0}, {"action_sprite_set", 3, 0},
    {"action_sprite_transform", 4, 1}, {"action_sprite_color", 2, 1}, {"action_sprite_colour", 2, 1},
    {"action_sound", 2, 0}, {"action_end_sound", 1, 0}, {"action_if_sound", 1, 0}, {"action_another_room", 1, 0},
    {"action_current_room", 0, 0}, {"action_previous_room", 0, 0}, {"action_next_room", 0, 0},
    {"action_if_previous_room", 0, 0}, {"action_if_next_room", 0, 0}, {"action_end_game", 0, 0},
    {"action_restart_game", 0, 0}, {"action_save_game", 1, 0}, {"action_load_game", 1, 0},
    {"action_set_alarm", 2, 0}, {"action_sleep", 2, 0}, {"action_set_timeline", 2, 0},
    {"action_set_timeline_position", 1, 0}, {"action_set_timeline_speed", 1, 0}, {"action_timeline_set", 4, 0},
    {"action_timeline_start", 0, 0}, {"action_timeline_pause", 0, 0}, {"action_timeline_stop", 0, 0},
    {"action_message", 1, 0}, {"action_show_info", 0, 0}, {"action_show_video", 3, 1},
    {"action_replace_sprite", 3, 1}, {"action_replace_sound", 2, 1}, {"action_replace_background", 2, 1},
    {"action_webpage", 1, 1}, {"action_snapshot", 1, 1}, {"action_set_cursor", 2, 1}, {"action_fullscreen", 1, 0},
    {"action_set_caption", 6, 0}, {"action_if_empty", 3, 0}, {"action_if_collision", 3, 0}, {"action_if", 1, 0},
    {"action_if_number", 3, 0}, {"action_if_object", 3, 0}, {"action_if_question", 1, 0}, {"action_if_dice", 1, 0},
    {"action_if_mouse", 1, 0}, {"action_if_aligned", 2, 0}, {"action_if_variable", 3, 0},
    {"action_if_score", 2, 0}, {"action_if_life", 2, 0}, {"action_if_health", 2, 0},
    {"action_execute_script", 6, 0}, {"action_inherited", 0, 0}, {"action_set_score", 1, 0},
    {"action_draw_score", 3, 0}, {"action_highscore_show", 11, 0}, {"action_highscore_clear", 0, 0},
    {"action_set_life", 1, 0}, {"action_draw_life", 3, 0}, {"action_draw_life_images", 3, 0},
    {"action_set_health", 1, 0}, {"action_draw_health", 6, 0}, {"action_partsyst_create", 1, 1},
    {"action_partsyst_destroy", 0, 1}, {"action_partsyst_clear", 0, 1}, {"action_parttype_create_old", 6, 1},
    {"action_parttype_create", 6, 1}, {"action_parttype_color", 6, 1}, {"action_parttype_colour", 6, 1},
    {"action_parttype_life", 3, 1}, {"action_parttype_speed", 6, 1}, {"action_parttype_gravity", 3, 1},
    {"action_parttype_secondary", 5, 1}, {"action_partemit_create", 6, 1}, {"action_partemit_destroy", 1, 1},
    {"action_partemit_burst", 3, 1}, {"action_partemit_stream", 3, 1}, {"action_cd_play", 2, 1},
    {"action_cd_stop", 0, 1}, {"action_cd_pause", 0, 1}, {"action_cd_resume", 0, 1}, {"action_cd_present", 0, 1},
    {"action_cd_playing", 0, 1}, {"action_draw_sprite", 4, 0}, {"action_draw_background", 4, 0},
    {"action_draw_text", 3, 0}, {"action_draw_text_transformed", 6, 1}, {"action_draw_variable", 3, 0},
    {"action_draw_rectangle", 5, 0}, {"action_draw_gradient_hor", 6, 1}, {"action_draw_gradient_vert", 6, 1},
    {"action_draw_ellipse", 5, 0}, {"action_draw_ellipse_gradient", 6, 1}, {"action_draw_line", 4, 0},
    {"action_draw_arrow", 5, 0}, {"action_color", 1, 0}, {"action_colour", 1, 0}, {"action_font", 2, 0},
    {"action_effect", 6, 1},
};

// The function table is global, so it is emptied first. The group's first row then lands at index
// 0 and the indices of the two tables agree.
TEST(ActionRows, TheGroupEntersItsRowsInOrderWithTheirCountsAndFlags) {
    Function_Free();
    RegisterBuiltinGroup("Action..");
    // This must stop the test on a mismatch, because the loop below runs to the registered count
    // and would read past the end of kRows if the group had entered more rows than the table
    // lists.
    ASSERT_EQ(g_Functions.count, (int)std::size(kRows));
    for (int i = 0; i < g_Functions.count; ++i) {
        const RegisteredRow row = RegisteredRowAt(i);
        EXPECT_STREQ(row.name, kRows[i].name) << i;
        EXPECT_EQ(row.argc, kRows[i].argc) << kRows[i].name;
        EXPECT_EQ(row.flag, kRows[i].flag) << kRows[i].name;
        EXPECT_NE(row.routine, nullptr) << kRows[i].name;
    }
    // Empties the global table again so that the rows entered here do not shift the indices of a
    // later test.
    Function_Free();
}

using script::Call;
using script::Do;

// One example per family: the code, then what its printed line must say
// (tag, then the values) or, for a refusal, the message the run reports.
struct Example {
    // Only labels the failure messages; nothing is looked up by it.
    const char* family;
    // Instruction text that runs as one stretch of the shared create event. Code that turns the
    // relative flag on has to turn it off again, or the next example would add its values instead
    // of setting them.
    std::string code;
    std::vector<std::string> printed;  // "tag v1 v2 ..." lines, in order
    // Text that must appear somewhere in the run's output. Null means that no message is checked
    // for this example.
    const char* reported = nullptr;
};

// Each value is source text, either a variable such as self.x or the code of a nested Call. It is
// turned into the instructions that push its result, so the values are worked out when the game
// runs, not when the table is built.
std::string Print(const std::string& tag, const std::vector<std::string>& values) {
    std::vector<std::string> pushes;
    for (const std::string& value : values) pushes.push_back(script::Push(value));
    return PrintLine(tag, pushes);
}

// The probe stands at (100, 50); object 1 has no events.
const std::vector<Example> kExamples = {
    {"relative move",
     Do("action_set_relative", {"1"}) + Do("action_move_to", {"10", "0"}) + Do("event_user", {"0"}) +
         Print("relative", {"self.x", "self.argument_relative"}) + Do("action_set_relative", {"0"}),
     {"inner 0", "relative 110 1"}},
    {"compass",
     Do("action_set_motion", {"90", "2"}) + Do("action_move", {"\"000000000\"", "3"}) +
         Print("still", {"self.speed", "self.direction"}) + Do("action_move", {"\"000010000\"", "3"}) +
         Print("stopped", {"self.speed"}) + Do("action_move", {"\"00001000\"", "3"}),
     {"still 2 90", "stopped 0"},
     "Wrong argument to action_move()."},
    {"instances",
     Do("action_create_object_random", {"-1", "-1", "1", "-1", "5", "6"}) +
         Print("created", {Call("instance_number", {"1"}), Call("action_if_number", {"1", "1", "0"}),
                           Call("action_if_number", {"1", "3", "0"})}),
     {"created 1 1 0"}},
    {"sprite",
     Do("action_sprite_transform", {"2", "3", "45", "1"}) +
         Print("transform", {"self.image_xscale", "self.image_yscale", "self.image_angle"}),
     {"transform -2 3 45"}},
    {"sound", Do("action_sound", {"7", "0"}) + Print("sound", {Call("action_if_sound", {"7"})}), {"sound 0"},
     "Trying to play non-existing sound."},
    {"rooms", Print("rooms", {Call("action_if_previous_room", {}), Call("action_if_next_room", {})}), {"rooms 0 0"}},
    {"timelines",
     Do("action_set_relative", {"1"}) + Do("action_set_timeline_speed", {"2"}) + Do("action_set_relative", {"0"}) +
         Print("timeline", {"self.timeline_speed"}),
     {"timeline 3"}},
    {"captions",
     Do("action_set_caption", {"1", "\"S:\"", "1", "\"L:\"", "0", "\"H:\""}) +
         Print("caption", {"self.caption_lives", "self.show_lives", "self.show_health"}),
     {"caption L: 1 0"}},
    {"tests",
     Print("tests", {Call("action_if_dice", {"1"}), Call("action_if_dice", {"0.5"}), Call("action_if", {"7"}),
                     Call("action_if_variable", {"3", "5", "1"}), Call("action_if_variable", {"3", "5", "4"})}),
     {"tests 1 1 7 1 0"}},
    {"script", Print("script", {Call("action_execute_script", {"0", "1", "2", "3", "4", "5"})}), {"script 10"}},
    {"lives",
     Do("action_set_life", {"3"}) + Do("action_set_life", {"0"}) + Do("action_set_life", {"0"}) +
         Print("lives", {"self.lives"}),
     {"event nolives", "lives 0"}},
    {"health",
     Do("action_set_health", {"5"}) + Do("action_set_relative", {"1"}) + Do("action_set_health", {"-5"}) +
         Do("action_set_relative", {"0"}) + Print("health", {"self.health"}),
     {"event nohealth", "health 0"}},
    {"score",
     Do("action_set_score", {"10"}) + Do("action_set_relative", {"1"}) + Do("action_set_score", {"5"}) +
         Do("action_set_relative", {"0"}) +
         Print("score", {"self.score", Call("action_if_score", {"15", "0"}), Call("action_if_score", {"20", "1"})}),
     {"score 15 1 1"}},
    {"particles",
     Do("action_partemit_burst", {"0", "0", "5"}) + Do("action_parttype_life", {"3", "10", "20"}) +
         Do("action_partemit_create", {"0", "0", "0", "10", "0", "10"}) +
         Do("action_partemit_burst", {"0", "3", "5"}) +
         Print("particles", {Call("part_type_exists", {"0"}), Call("part_particles_count", {"0"})}),
     {"particles 1 5"},
     "The particle emitter must first be created."},
    {"particle slots", Do("action_parttype_life", {"16", "1", "2"}), {},
     "The particle type slot must be between 0 and 15."},
    {"cd", Print("cd", {Call("action_cd_present", {}), Call("action_cd_playing", {})}), {"cd 0 0"}},
    {"drawing", Do("action_draw_sprite", {"-5", "0", "0", "0"}), {}, "Trying to draw a non-existing sprite."},
};

// Builds the game around the examples. The one script adds its fifth argument to the argument
// count, so the script example, which passes 1 to 5, prints 5 + 5 = 10.
WrittenGame ExampleGame() {
    WrittenGame game;
    std::string create;
    // The order of the table becomes the order of execution, which the test relies on when it
    // searches the output forwards.
    for (const Example& example : kExamples) create += example.code;
    // Ends the game once the last example has run, so that the program exits by itself. The popz.v
    // drops the value the call leaves on the stack.
    create += "call.i game_end 0\npopz.v\n";
    WrittenObject probe;
    probe.record.name = "oProbe";
    // The pairs are event type and number: 0, 0 is the create event, and the others are numbers
    // under type 7. Running out of lives raises 6, running out of health raises 9, and event_user
    // with 0 raises 10. That last handler prints argument_relative as 0 although the caller had
    // set it to 1, and the caller sees 1 again afterwards.
    probe.events = {{0, 0, create},
                    {7, 6, Print("event", {"\"nolives\""})},
                    {7, 9, Print("event", {"\"nohealth\""})},
                    {7, 10, Print("inner", {"self.argument_relative"})}};
    WrittenObject target;
    target.record.name = "oTarget";
    // The position in this list is the object index. The probe is 0, which the room's instance
    // names, and the target is 1, which the instances example creates and counts.
    game.objects = {probe, target};
    // Gives argument4 plus the argument count.
    game.scripts = {{"scrArguments", "push.v self argument4\npush.v self argument_count\nadd.v.v\nret.v\n"}};
    RoomRecord room;
    room.name = "rmExamples";
    // Position, object index and instance id. The relative move starts from this x, so adding 10
    // gives the 110 that the first example prints. The id is the one the header gives as its last.
    room.instances = {{100, 50, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    // Holds the built-in variable names that the examples, the event handlers and the script read.
    // An example that reads another built-in variable needs its name added here.
    game.builtinVariables = {"x", "speed", "direction", "argument_relative", "image_xscale", "image_yscale",
                             "image_angle", "timeline_speed", "caption_lives", "show_lives", "show_health",
                             "lives", "health", "score", "argument4", "argument_count"};
    return game;
}

TEST(ActionExamples, EachFamilyBehavesAsItsExampleSays) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(ExampleGame().Write());
    // Several examples cause a reported error on purpose and more code follows them, so a clean
    // exit also shows that a report does not end the run.
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // The search position only moves forward, so a line printed too early, before the line
    // expected ahead of it, is not accepted.
    size_t at = 0;
    for (const Example& example : kExamples) {
        for (const std::string& line : example.printed) {
            // The newline is part of the search, so the last value has to match in full: "score 15
            // 1 1" is not found in a line that ends in 10.
            const size_t found = run.output.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << example.family << ": " << line << "\n" << run.output;
            // After a miss the position stays where it was, so one missing line does not make the
            // lines after it fail as well.
            if (found != std::string::npos) at = found + line.size();
        }
        if (example.reported) {
            // Searched from the start of the output, since the place of a report among the printed
            // lines is not part of the expectation.
            EXPECT_NE(run.output.find(example.reported), std::string::npos) << example.family << "\n" << run.output;
        }
    }
    // The second fall to no lives raises no second event.
    EXPECT_EQ(PrintedRows(run.output, "event").size(), 2u) << run.output;
}

}  // namespace
