// Dialogs, the interaction registrar and the high-score table: the list a
// game's function table holds for both data versions, the stubs' texts, the
// table's order and file, and a written game that asks the player (answers
// scripted) and keeps its scores between two runs of the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/WrittenGame.h"
#include "run/Builtin_Order.h"
#include "window/Function_Interaction.h"
#include "window/HighScore.h"

namespace {

// ---- The registrar ----

std::vector<std::string> Names(const char* spaced) {
    // Stream extraction splits on any run of blanks, so the row lists below can be broken over
    // several literals as long as each piece ends in a space before the next; without that space
    // two rows would fuse into one.
    std::vector<std::string> names;
    std::stringstream in(spaced);
    for (std::string name; in >> name;) names.push_back(name);
    return names;
}

// Each entry is "name:argc", in the order of registration. These 19 rows are the ones ExpectedRows
// gives flag 1; the other lists get flag 0.
const char* const SPLASH_ROWS =
    "splash_set_caption:1 splash_set_fullscreen:1 splash_set_border:1 splash_set_size:2 splash_set_adapt:1 "
    "splash_set_top:1 splash_set_color:1 splash_set_main:1 splash_set_scale:1 splash_set_cursor:1 "
    "splash_set_interrupt:1 splash_set_stop_key:1 splash_set_stop_mouse:1 splash_show_video:2 splash_show_image:2 "
    "splash_show_text:2 show_image:3 show_video:3 show_text:4";
// These 62 rows follow the splash rows for both data versions. Order counts as much as content,
// because the test compares whole vectors.
const char* const MIDDLE_ROWS =
    "show_message:1 show_question:1 show_message_async:1 show_question_async:1 show_error:2 show_info:0 "
    "load_info:1 highscore_show:1 highscore_set_background:1 highscore_set_border:1 highscore_set_font:3 "
    "highscore_set_strings:3 highscore_set_colors:3 highscore_show_ext:7 highscore_clear:0 highscore_add:2 "
    "highscore_add_current:0 highscore_value:1 highscore_name:1 draw_highscore:4 show_message_ext:4 "
    "message_background:1 message_button:1 message_alpha:1 message_text_font:4 message_button_font:4 "
    "message_input_font:4 message_mouse_color:1 message_input_color:1 message_position:2 message_size:2 "
    "message_caption:2 show_menu:2 show_menu_pos:4 get_integer:2 get_integer_async:2 get_string:2 "
    "get_string_async:2 get_login_async:2 get_color:1 get_open_filename:2 get_save_filename:2 "
    "get_open_filename_ext:4 get_save_filename_ext:4 get_directory:1 get_directory_alt:2 keyboard_get_numlock:0 "
    "keyboard_set_numlock:1 keyboard_key_press:1 keyboard_key_release:1 keyboard_set_map:2 keyboard_get_map:1 "
    "keyboard_unset_map:0 keyboard_check:1 keyboard_check_pressed:1 keyboard_check_released:1 "
    "keyboard_check_direct:1 mouse_check_button:1 mouse_check_button_pressed:1 mouse_check_button_released:1 "
    "mouse_wheel_up:0 mouse_wheel_down:0";
// These 14 rows are expected for older data alone, and they sit between the middle and the last
// rows, so for version 2 the last rows move up.
const char* const JOYSTICK_ROWS =
    "joystick_exists:1 joystick_direction:1 joystick_name:1 joystick_axes:1 joystick_buttons:1 joystick_has_pov:1 "
    "joystick_check_button:2 joystick_xpos:1 joystick_ypos:1 joystick_zpos:1 joystick_rpos:1 joystick_upos:1 "
    "joystick_vpos:1 joystick_pov:1";
const char* const LAST_ROWS =
    "keyboard_clear:1 mouse_clear:1 io_clear:0 io_handle:0 device_mouse_dbclick_enable:0 keyboard_wait:0 "
    "mouse_wait:0 browser_input_capture:1 gpio_set:2 gpio_clear:1 gpio_get:1 gpio_set_mode:2 F_GPIO_Set_Function:2";

// "name:argc:flag" of every row the registrar enters.
std::vector<std::string> RegisteredRows(bool version2) {
    // The version flag is a global that the registrar depends on, so it is saved here and put back
    // before returning; otherwise later tests in the process would run under the wrong data
    // version.
    const bool saved = g_IsVersion2;
    g_IsVersion2 = version2;
    // The function table is shared too. Emptying it first makes index 0 the first row of this
    // group, and emptying it again at the end leaves nothing behind for other tests.
    Function_Free();
    RegisterBuiltinGroup("Interaction..");
    std::vector<std::string> rows;
    for (int i = 0;; ++i) {
        // Reset on each pass, so that a null name after the call marks the end of the table. The
        // index alone has no upper bound.
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0;
        uint8_t flag = 0;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        if (!name) break;
        // The name is copied into a string here, before the table that supplied it is freed.
        rows.push_back(std::string(name) + ":" + std::to_string(argc) + ":" + std::to_string(flag));
    }
    Function_Free();
    g_IsVersion2 = saved;
    return rows;
}

// Newer data ends the group with the gesture settings.
const char* const GESTURE_ROWS =
    "gesture_drag_time:1 gesture_get_drag_time:0 gesture_double_tap_time:1 gesture_get_double_tap_time:0 "
    "gesture_rotate_time:1 gesture_get_rotate_time:0 gesture_drag_distance:1 gesture_get_drag_distance:0 "
    "gesture_flick_speed:1 gesture_get_flick_speed:0 gesture_double_tap_distance:1 "
    "gesture_get_double_tap_distance:0 gesture_pinch_distance:1 gesture_get_pinch_distance:0 "
    "gesture_pinch_angle_towards:1 gesture_get_pinch_angle_towards:0 gesture_pinch_angle_away:1 "
    "gesture_get_pinch_angle_away:0 gesture_rotate_angle:1 gesture_get_rotate_angle:0 "
    "gesture_tap_count:1 gesture_get_tap_count:0";

// Builds the rows in the same "name:argc:flag" form as RegisteredRows: "show_info:0" with flag 0
// becomes "show_info:0:0". The order of the add calls is the expected order of registration.
std::vector<std::string> ExpectedRows(bool version2) {
    std::vector<std::string> rows;
    auto add = [&](const char* spaced, int flag) {
        for (const std::string& row : Names(spaced)) rows.push_back(row + ":" + std::to_string(flag));
    };
    add(SPLASH_ROWS, 1);
    add(MIDDLE_ROWS, 0);
    if (!version2) add(JOYSTICK_ROWS, 0);
    add(LAST_ROWS, 0);
    if (version2) add(GESTURE_ROWS, 0);
    return rows;
}

TEST(InteractionRegistrar, EntersItsRowsInOrderForBothDataVersions) {
    for (const bool version2 : {false, true}) {
        const std::vector<std::string> rows = RegisteredRows(version2);
        // The literal totals check the lists themselves: 19 + 62 + 14 + 13 = 108 rows for older
        // data. Version 2 drops the 14 joystick rows, leaving 94, and gains 22 gesture rows. A row
        // added to the registrar needs both its list and this total changed.
        EXPECT_EQ(rows.size(), version2 ? 94u + 22u : 108u);
        EXPECT_EQ(rows, ExpectedRows(version2)) << "version 2: " << version2;
    }
}

// ---- Stubs ----

class InteractionBuiltins : public BuiltinTable {
protected:
    // Hands the fixture base the registration step, so the table under test holds the interaction
    // group that the stubs belong to.
    InteractionBuiltins() : BuiltinTable([] { RegisterBuiltinGroup("Interaction.."); }) {}
};

// Calls each stub by name and compares the exact console text, spelling included, along with the
// kind and value of the result. The texts are expected as the stubs print them, so correcting a
// word on one side alone fails the test.
TEST_F(InteractionBuiltins, StubsPrintTheirTextAndGiveANeutralResult) {
    struct Case {
        const char* name;
        const char* text;
        const char* result;  // "untouched", a number, or "''" for the empty string
    };
    const Case cases[] = {
        {"show_info", "show_info(str) not supported\n", "untouched"},
        {"load_info", "load_info(str) not supported\n", "0"},
        {"show_message_ext", "show_message_ext(str,but1,but2,but3) not impleneted\n", "1"},
        {"message_size", "message_size(w,h)not impleneted\n", "untouched"},
        {"message_caption", "message_caption(show,str) not impleneted\n", "untouched"},
        {"show_menu_pos", "show_menu_pos(X,Y,str,default) not implemented.\n", "0"},
        {"get_color", "get_color(def) is not implemented\n", "0"},
        {"get_directory_alt", "get_directory_alt(capt,root) not implemented.\n", "''"},
    };
    for (const Case& c : cases) {
        // One capture per case, so that the text compared is what this call printed and not what
        // earlier cases left.
        ReleaseConsoleCapture console;
        // Every stub gets the single argument 255 whatever its row declares, for example 0
        // arguments for show_info and 4 for show_menu_pos.
        const RValue result = CallReals(c.name, {255});
        EXPECT_EQ(console.Text(), c.text) << c.name;
        if (std::string(c.result) == "untouched") {
            // An undefined kind is how a stub that sets no result shows up here.
            EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED) << c.name;
        } else if (std::string(c.result) == "''") {
            // The kind is asserted, not just expected, because the next line follows the string
            // pointer, which has meaning for a string result only.
            ASSERT_EQ(result.Kind(), (uint32_t)VALUE_STRING) << c.name;
            EXPECT_STREQ(result.str->text, "") << c.name;
        } else {
            ASSERT_EQ(result.Kind(), (uint32_t)VALUE_REAL) << c.name;
            EXPECT_EQ(result.val, std::stod(c.result)) << c.name;
        }
    }
}

// ---- The high-score table ----

std::string Word(uint32_t value) {
    // Gives the four bytes of a value with the lowest first, independent of the host's byte order:
    // 257 becomes 01 01 00 00.
    std::string out;
    for (int i = 0; i < 4; ++i) out += (char)((value >> (8 * i)) & 0xFF);
    return out;
}

// Builds one table entry as the file stores it: name length, name, padding to a multiple of four,
// score. The length excludes the padding. "bob" takes 4 + 3 + 1 + 4 = 12 bytes.
std::string Record(const std::string& name, int32_t score) {
    std::string out = Word((uint32_t)name.size()) + name;
    // The outer remainder turns a padding of 4 into 0, so "abcd" and "<nobody>" get none, while
    // "bob" gets one byte of 0xF0.
    out.append((4 - name.size() % 4) % 4, (char)0xF0);
    // The cast keeps the bits of a negative score, so -5 is stored as FB FF FF FF.
    return out + Word((uint32_t)score);
}

class HighScores : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings and the table outlive a single test, so both are reset before each one.
        HighScore_ResetSettings();
        HighScore_Clear();
    }
    // Shows a place, counted from 1, as "name=score". A null name becomes "(none)", since building
    // a string from a null pointer is undefined.
    std::string Place(int place) {
        const char* name = HighScore_Name(place);
        return std::string(name ? name : "(none)") + "=" + std::to_string(HighScore_Value(place));
    }
    // The process id keeps test processes running side by side from writing to the same file.
    std::string path_ = std::filesystem::temp_directory_path() / ("korvane-hiscore-" + std::to_string(getpid()));
    void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(HighScores, AnEqualScoreGoesBelowAndOneNotAboveTheTenthIsDropped) {
    HighScore_Add("ann", 50);
    HighScore_Add("bob", 70);
    HighScore_Add("cat", 50);
    EXPECT_EQ(Place(1), "bob=70");
    EXPECT_EQ(Place(2), "ann=50");
    EXPECT_EQ(Place(3), "cat=50");
    EXPECT_EQ(Place(4), "<nobody>=0");
    // Three entries are in already, so seven more fill places 4 to 10 and push out the last
    // "<nobody>".
    for (int i = 0; i < 7; ++i) HighScore_Add("low", 1);
    HighScore_Write(path_.c_str());  // clears the changed flag
    // A score of 0 is not above the 1 in tenth place, so the table stays as it is and the changed
    // flag, cleared by the write, must stay clear.
    HighScore_Add("zero", 0);
    EXPECT_FALSE(HighScore_Changed());
    EXPECT_EQ(Place(10), "low=1");
}

TEST_F(HighScores, TheFileHoldsTheMagicItsLengthAndPaddedRecords) {
    HighScore_Add("ann", 50);
    HighScore_Add("bob", 70);
    // Sets a place directly, without sorting: -5 stays third, above the zeros of the unused
    // places.
    HighScore_SetEntry(3, "abcd", -5);
    // The second word is a placeholder for the length, which cannot be known until all the records
    // are appended.
    std::string expected = "HISC" + Word(0) + Record("bob", 70) + Record("ann", 50) + Record("abcd", -5);
    for (int place = 4; place <= 10; ++place) expected += Record("<nobody>", 0);
    // The stored length covers the whole file, header included: 8 + 3 * 12 + 7 * 16 = 156 bytes.
    // Overwriting in place leaves the size unchanged, so each pass computes the same word.
    for (int i = 0; i < 4; ++i) expected[4 + i] = Word((uint32_t)expected.size())[i];
    ASSERT_TRUE(HighScore_Write(path_.c_str()));
    std::ifstream in(path_, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected);

    // Emptied first, so the places checked below can come from the file alone.
    HighScore_Clear();
    HighScore_Read(path_.c_str());
    EXPECT_EQ(Place(1), "bob=70");
    EXPECT_EQ(Place(3), "abcd=-5");
}

TEST_F(HighScores, ADamagedFileLoadsAsTheEmptyTable) {
    HighScore_Add("ann", 50);
    const std::string good = HighScore_FileBytes();
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string longName = good;
    // Offset 8, after the magic and the length word, holds the name length of the first record.
    // The file's size and stored length stay right, so the name limit is what this case exercises.
    longName.replace(8, 4, Word(257));
    const Case cases[] = {
        {"foreign magic", "HISK" + good.substr(4)},
        {"length beyond the file", good.substr(0, good.size() - 1)},
        {"a name longer than 256 bytes", longName},
        {"four bytes", "HISC"},
    };
    for (const Case& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back.
        std::ofstream(path_, std::ios::binary) << c.bytes;
        HighScore_Clear();
        HighScore_Read(path_.c_str());
        EXPECT_EQ(Place(1), "<nobody>=0") << c.what;
        EXPECT_FALSE(HighScore_Changed()) << c.what;
    }
}

TEST_F(HighScores, AFailedWriteIsReportedAndKeepsTheChangePending) {
    HighScore_Add("ann", 50);
    // No directory can be created under /proc, so this write fails even for a privileged user.
    EXPECT_FALSE(HighScore_Write("/proc/korvane-no/hiscore.dat"));
    EXPECT_TRUE(HighScore_Changed()) << "the next save tries again";
    // A table that cannot replace the old file leaves it whole.
    std::filesystem::create_directories(path_ + "-dir/hiscore.dat/inside");
    // The target is a directory with something in it, which a file cannot replace. The checks
    // below require that its content survives and that no ".new" file is left beside it.
    EXPECT_FALSE(HighScore_Write((path_ + "-dir/hiscore.dat").c_str()));
    EXPECT_TRUE(std::filesystem::exists(path_ + "-dir/hiscore.dat/inside"));
    EXPECT_FALSE(std::filesystem::exists(path_ + "-dir/hiscore.dat.new"));
    // TearDown removes path_ alone, so this extra directory has to be cleared here.
    std::filesystem::remove_all(path_ + "-dir");
}

// ---- A written game asks the player ----

std::string Str(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }
// std::to_string writes six decimals, so 42 is pushed as 42.000000.
std::string Num(double value) { return "push.d " + std::to_string(value) + "\nconv.d.v\n"; }
// A call with its arguments given first to last.
std::string CallOf(const std::string& name, std::vector<std::string> args) {
    std::string code;
    // Arguments are pushed last to first, leaving the first on top of the stack. A nested CallOf
    // ends without a line break, so one is added where needed; reading back() requires that no
    // argument is an empty string.
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += *it + (it->back() == '\n' ? "" : "\n");
    return code + "call.i " + name + " " + std::to_string(args.size());
}
// Drops the call's result, so that a call made for its effect leaves the stack balanced.
std::string Statement(const std::string& call) { return call + "\npopz.v\n"; }
// Code that looks up one key of the async_load map, for use in the dialog event.
std::string Found(const char* key) {
    return CallOf("ds_map_find_value", {"push.v self async_load\n", Str(key)});
}

// Builds the game whose create event makes all the calls. Their order is a contract with the test:
// the script's answers are consumed one by one, so adding, removing or moving a dialog here shifts
// every later answer.
WrittenGame AskingGame() {
    WrittenGame game;
    game.builtinVariables = {"async_load"};
    game.header.displayName = "Asker";
    std::string create = "push.d 0\npop.v.d self steps\n";
    create += PrintLine("string", {CallOf("get_string", {Str("Your name?"), Num(42)})});
    create += PrintLine("bytes", {CallOf("string_byte_length", {CallOf("get_string", {Str("Long?"), Str("")})})});
    for (int i = 0; i < 3; ++i) create += PrintLine("integer", {CallOf("get_integer", {Str("How many?"), Num(1)})});
    create += PrintLine("question", {CallOf("show_question", {Str("Again#or not?")})});
    create += Statement(CallOf("show_message", {Str("Hello")}));
    // These three messages, two logins and one string request return the ids 0 to 5 at once; their
    // answers arrive later through the dialog event.
    for (int i = 0; i < 3; ++i) create += PrintLine("queued", {CallOf("show_message_async", {Str("one of three")})});
    create += PrintLine("queued", {CallOf("get_login_async", {Str("me"), Str("")})});
    create += PrintLine("queued", {CallOf("get_login_async", {Str(""), Str("")})});
    create += PrintLine("queued", {CallOf("get_string_async", {Str("Long?"), Str("")})});
    create += Statement(CallOf("highscore_add", {Str("ann"), Num(50)}));
    create += Statement(CallOf("highscore_add", {Str("bob"), Num(70)}));
    create += PrintLine("best", {CallOf("highscore_name", {Num(1)}), CallOf("highscore_value", {Num(1)})});

    WrittenObject asker;
    asker.record.name = "oAsker";
    asker.events = {
        {0, 0, create},
        {3, 0, CountStepsAndEndAt(12)},
        {7, 63, PrintLine("dialog", {Found("id"), Found("status"), Found("result"), Found("value"),
                                     Found("username"), Found("password")})},
    };
    game.objects = {asker};
    RoomRecord room;
    room.name = "rmAsk";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    // Matches the id of the one instance placed in the room above.
    game.header.lastInstanceId = 100001;
    return game;
}

// Picks the lines that start with the tag and a blank, and returns the rest of each: with the tag
// "queued", the line "queued 3" gives "3". Order is kept, so callers can compare sequences.
std::vector<std::string> LinesWith(const std::string& output, const std::string& tag) {
    std::vector<std::string> lines;
    std::stringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(tag + " ", 0) == 0) lines.push_back(line.substr(tag.size() + 1));
    }
    return lines;
}

TEST(DialogGame, ScriptedAnswersReachTheGameAndTheQueueShowsOneDialogAtATime) {
    GameFolder folder;
    const std::string longAnswer(9000, 'x');  // longer than any fixed answer buffer
    // One line per dialog, in the order asked: two strings, three integers with "!" as the
    // cancelled one, five bare "=" for the question, the blocking message and the three queued
    // messages, then two logins and the queued string. A login answer holds the name and password
    // separated by '#'.
    std::ofstream(folder / "answers.txt") << "=Ann Lee\n=\xC3\xA9" << longAnswer
                                          << "\n=12abc\n=abc\n!\n=\n=\n=\n=\n=\n=#pw\n=bob#xy\n=\xC3\xA9t\xC3\xA9\n";
    // The data directory is redirected into the test's folder, so the scores land where the test
    // can find them and not among the user's own files.
    const std::string environment = "KORVANE_DIALOG_SCRIPT='" + (folder / "answers.txt").string() +
                                    "' XDG_DATA_HOME='" + (folder / "data").string() + "'";
    const GameFolder::Result run = folder.Run(AskingGame().Write(), "", environment);
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    EXPECT_EQ(LinesWith(run.output, "string"), std::vector<std::string>{"Ann Lee"});
    // The accented letter takes two bytes in UTF-8, so 2 + 9000 = 9002 shows that the long answer
    // arrived uncut.
    EXPECT_EQ(LinesWith(run.output, "bytes"), std::vector<std::string>{"9002"});
    // "12abc" gives its leading number, "abc" gives 0, and the cancelled dialog gives undefined.
    EXPECT_EQ(LinesWith(run.output, "integer"), (std::vector<std::string>{"12", "0", "undefined"}));
    EXPECT_EQ(LinesWith(run.output, "question"), std::vector<std::string>{"1"});
    EXPECT_EQ(LinesWith(run.output, "queued"), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(LinesWith(run.output, "best"), std::vector<std::string>{"bob 70"});
    const std::vector<std::string> dialogs = LinesWith(run.output, "dialog");
    // Asserted because the lines below index up to dialogs[5]. Each line holds id, status, result,
    // value, username and password, with undefined for a key the map lacks.
    ASSERT_EQ(dialogs.size(), 6u) << run.output;
    EXPECT_EQ(dialogs[0], "0 1 undefined undefined undefined undefined");
    EXPECT_EQ(dialogs[2], "2 1 undefined undefined undefined undefined");
    EXPECT_EQ(dialogs[3], "3 0 undefined undefined  pw");  // an empty user name
    EXPECT_EQ(dialogs[4], "4 4 undefined undefined bob xy");
    EXPECT_EQ(dialogs[5], "5 1 \xC3\xA9t\xC3\xA9 0 undefined undefined");

    // Nobody saw the messages: a headless run prints them on standard error.
    EXPECT_NE(run.errors.find("Hello\n"), std::string::npos) << run.errors;
    // Counts the occurrences, since each of the three queued messages must be printed exactly
    // once.
    size_t printed = 0;
    for (size_t at = run.errors.find("one of three\n"); at != std::string::npos;
         at = run.errors.find("one of three\n", at + 1))
        ++printed;
    EXPECT_EQ(printed, 3u) << run.errors;
    EXPECT_EQ(run.errors.find("Again"), std::string::npos) << "a question is no message";

    // What was shown: the window caption as title, the default as text, and
    // in legacy data '#' as a line break.
    const std::string shown = folder.Read("answers.txt.shown");
    EXPECT_NE(shown.find("input|Asker|Your name?|42\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("question|Asker|Again^or not?|\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("login|Login||me\n"), std::string::npos) << shown;

    // The scores were written at shut-down and are read by the next run.
    std::string saved;
    // Searched recursively, so the test does not depend on which subdirectory the game saves to.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "data")) {
        if (entry.path().filename() == "hiscore.dat") saved = entry.path().string();
    }
    ASSERT_FALSE(saved.empty());
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    // Skips the magic and the length word, 8 bytes in all. The best score comes first, and its
    // record is 12 bytes long.
    EXPECT_EQ(bytes.substr(8, 12), Record("bob", 70));
}

}  // namespace
