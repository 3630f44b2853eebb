// The player answers get_string and the login dialog by typing into the
// program's own text-entry window, on an X server of its own.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

#include "graphics/Graphics_Image.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGameOnX.h"
#include "support/XKeys.h"

namespace {

using namespace xrun;
using script::Call;

// The windows' sizes: the game's, and the text-entry window's for an input
// and for a login.
constexpr int INPUT_WIDTH = 400, INPUT_HEIGHT = 150, LOGIN_HEIGHT = 190;

std::string Found(const char* key) {
    return Call("ds_map_find_value", {"self.async_load", std::string("\"") + key + "\""});
}

// Asks at its creation and prints what it got; the step ends the game after
// the answer (or after ten seconds).
std::vector<uint8_t> AskingGame(bool login) {
    WrittenGame game;
    game.builtinVariables = {"async_load"};
    game.header.lastInstanceId = 100001;
    std::string create = "push.d 0\npop.v.d self steps\n";
    if (login) create += Call("get_login_async", {"\"me\"", "\"\""}) + "popz.v\n";
    else create += PrintLine("typed", {Call("get_string", {"\"Your name?\"", "\"Bob\""})}) + "call.i game_end 0\npopz.v\n";
    WrittenObject asker;
    asker.record.name = "oAsker";
    asker.events = {{0, 0, create},
                    {3, 0, CountStepsAndEndAt(600)},
                    {7, 63, PrintLine("login", {Found("status"), Found("username"), Found("password")}) +
                                "call.i game_end 0\npopz.v\n"}};
    game.objects = {asker};
    RoomRecord room;
    room.name = "rmAsk";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game.Write();
}

using xrun::Press;

// Points at the window (the server gives the keyboard to the window under
// the pointer), then presses the keys.
void TypeInto(Display* display, int left, int top, const std::vector<KeySym>& keys) {
    XTestFakeMotionEvent(display, -1, left + 40, top + 20, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (KeySym key : keys) Press(display, key);
}

// Black pixels in the prompt's line: the font drew "Your name?" there.
int DarkPixelsOfThePrompt(Display* display, int left, int top) {
    int dark = 0;
    for (int y = 12; y < 26; ++y)
        for (int x = 12; x < 80; ++x) dark += Near(ScreenPixel(display, left + x, top + y), 0x000000, 40);
    return dark;
}

// The width the dialog's font gives a text: each glyph and a column between.
int TextWidth(const std::string& text) {
    int width = -1;
    for (char c : text) width += GR_BuiltinFontGlyphs()[c - BUILTIN_FONT_FIRST].width + 1;
    return width;
}

// From the first to the last dark column in the label place of the field
// whose box begins at the row.
int LabelInkWidth(Display* display, int left, int top, int fieldTop) {
    int first = -1, last = -1;
    for (int x = 12; x < 12 + 90; ++x)
        for (int y = fieldTop; y < fieldTop + 22; ++y)
            if (Near(ScreenPixel(display, left + x, top + y), 0x000000, 60)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

TEST(TextEntryOnX, TheLoginsFieldsAreLabelledUsernameAndPassword) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    int userLabel = 0, passwordLabel = 0;
    const RunResult run = RunOnX(
        folder, AskingGame(true),
        [&](Display* display, int left, int top) {
            // The window is drawn once its grey shows.
            if (!Near(ScreenPixel(display, left + 4, top + 4), 0xECECEC)) return false;
            // The fields' rows: below three prompt lines, one field and a gap
            // apart; the labels may be drawn a moment after the grey.
            WaitFor([&] {
                userLabel = LabelInkWidth(display, left, top, 12 + 48);
                passwordLabel = LabelInkWidth(display, left, top, 12 + 48 + 30);
                return std::abs(userLabel - TextWidth("Username")) <= 4 &&
                       std::abs(passwordLabel - TextWidth("Password")) <= 4;
            });
            TypeInto(display, left, top, {XK_Escape});
            return true;
        },
        INPUT_WIDTH, LOGIN_HEIGHT);
    ASSERT_TRUE(run.shown) << "no login window appeared\n" << run.output;
    // The font's glyphs can end in a blank column: a few pixels either way.
    EXPECT_NEAR(userLabel, TextWidth("Username"), 4);
    EXPECT_NEAR(passwordLabel, TextWidth("Password"), 4);
    EXPECT_GT(std::abs(userLabel - TextWidth("Name:")), 10) << "the old label";
}

TEST(TextEntryOnX, TypedTextIsTheAnswerOfGetString) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    int promptPixels = 0;
    const RunResult run = RunOnX(
        folder, AskingGame(false),
        [&](Display* display, int left, int top) {
            WaitFor([&] {
                promptPixels = DarkPixelsOfThePrompt(display, left, top);
                return promptPixels > 40;
            });
            // The default is replaced: three backspaces, then the new name.
            TypeInto(display, left, top,
                     {XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_k, XK_a, XK_y, XK_space, XK_7, XK_Return});
            return true;
        },
        INPUT_WIDTH, INPUT_HEIGHT);
    ASSERT_TRUE(run.shown) << "no text-entry window appeared\n" << run.output;
    EXPECT_GT(promptPixels, 40);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "typed"), (std::vector<std::vector<std::string>>{{"kay", "7"}})) << run.output;
}

TEST(TextEntryOnX, TabMovesToTheLoginsPasswordAndEscapeCancels) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    struct Case {
        std::vector<KeySym> keys;
        std::vector<std::string> printed;  // status (the name's length + 1, 0 for none), user name, password
    };
    const Case cases[] = {
        {{XK_Tab, XK_p, XK_w, XK_Return}, {"3", "me", "pw"}},
        {{XK_x, XK_Escape}, {"0", "", ""}},
    };
    for (const Case& c : cases) {
        GameFolder folder;
        const RunResult run = RunOnX(
            folder, AskingGame(true),
            [&](Display* display, int left, int top) {
                TypeInto(display, left, top, c.keys);
                return true;
            },
            INPUT_WIDTH, LOGIN_HEIGHT);
        ASSERT_TRUE(run.shown) << "no login window appeared\n" << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const auto rows = PrintedRows(run.output, "login");
        ASSERT_EQ(rows.size(), 1u) << run.output;
        std::vector<std::string> printed = rows[0];
        printed.resize(3);
        EXPECT_EQ(printed, c.printed) << run.output;
    }
}

}  // namespace
