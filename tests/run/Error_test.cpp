/*
 * Drives the error reporting through its globals and checks what comes out: the report text, the
 * abort flags, the pending room request and, in some cases, the exit of the process. ErrorReport
 * tests set up an event or shader failure, raise an error and read the text back from the
 * ErrorTrap. ErrorDialog tests switch headless mode off and answer the dialog from a prepared list
 * of button presses. A fatal error leaves an aborting flag that silences later reports, so loops
 * that raise several errors reset the trap on each pass. The closing tests cover the event and key
 * names.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/EventNames.h"
#include "base/RunFlags.h"
#include "code/Option.h"
#include "debug/Debugger.h"
#include "code/StackTrace.h"
#include "graphics/ShaderCompileFailure.h"
#include "host/Dialog.h"
#include "code/EventState.h"
#include "support/ErrorTrap.h"

namespace {

// Both rules include their newline, so each is 93 characters long. OverlongMessageIsCut counts on
// that when it cuts the frame out of a report by size.
const std::string HASHES = std::string(92, '#') + "\n";
const std::string DASHES = std::string(92, '-') + "\n";

// Frames a headline the way every report lays it out, with the given call chain.
std::string Framed(const std::string& headline, const std::string& calls = "") {
    // The call chain comes last, so a report with no calls ends in the dash line.
    return HASHES + headline + "\n" + HASHES + DASHES + calls;
}

class ErrorReport : public ::testing::Test {
protected:
    // The event and the shader failure are plain globals that a headline is built from, so a value
    // left here would change the headline in the next test.
    void TearDown() override {
        g_CurrentEvent = {0, 0, -1, 0, false};
        g_ShaderCompileFailure = {nullptr, 0};
    }
    ErrorTrap trap;
};

TEST_F(ErrorReport, StepEventReportListsCallsInnermostFirst) {
    // The first two fields are the event type and number: 3 and 0 give " Step Event0". The fourth
    // is a zero-based action index, printed plus one, so 0 reads "action number 1".
    g_CurrentEvent = {3, 0, 5, 0, false};
    // The records link themselves into a chain as they are constructed, so declaration order is
    // call order and the last one declared is the innermost call. A line of -1 means the line is
    // not known, and the report then drops the "(line n)" part.
    StackTraceRecord event("kvl_Object_obj_player_Step_0", 12);
    StackTraceRecord script("kvl_Script_scr_move", 4);
    StackTraceRecord builtin("instance_create", -1);

    ShowRuntimeError("Variable not set", false);

    // The two spaces in "of  Step" are intended: the step event's name starts with a space of its
    // own, as EventNameByTypeAndNumber also expects.
    EXPECT_EQ(trap.Text(),
              Framed("ERROR in\naction number 1\nof  Step Event0\nfor object <undefined>:\n\n\n"
                     "Variable not set",
                     "called from - instance_create\n"
                     "called from - kvl_Script_scr_move (line 4)\n"
                     "called from - kvl_Object_obj_player_Step_0 (line 12)\n"));
    EXPECT_TRUE(trap.Raised());
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);
}

TEST_F(ErrorReport, RecordsUnlinkThemselves) {
    {
        StackTraceRecord outer("outer", 1);
        { StackTraceRecord inner("inner", 2); }
        // Leaving the inner scope has to put the head back to the enclosing record. If a record
        // stayed linked after its scope ended, the next report would walk into a dead stack
        // object.
        EXPECT_EQ(g_StackTraceHead, &outer);
    }
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

// One row of input globals with the headline expected from them. The label only shows up in
// failure output.
struct HeadlineCase {
    const char* label;
    CurrentEventState event;
    ShaderCompileFailure shader;
    const char* message;
    bool fatal;
    const char* headline;
};

TEST_F(ErrorReport, HeadlineByEventKind) {
    // The rows cover the branches of the headline. A time line moment prints its number as the
    // time step. A shader failure picks Vertex for 0 and Fragment for 1, adds a newline after the
    // message and reads "FATAL ERROR" even when the call is not fatal, as the sh_glow row shows.
    // The async row has action index 2, hence "action number 3". A null message leaves the body
    // empty.
    const HeadlineCase cases[] = {
        {"timeline moment", {EVENT_TYPE_TIMELINE_MOMENT, 30, 2, 0, false}, {}, "bad", true,
         "FATAL ERROR in\naction number 1\nat time step30\nof time line <undefined>:\n\n\nbad"},
        {"vertex shader", {EVENT_TYPE_SHADER_FAILURE, 0, -1, 0, false}, {"sh_blur", 0}, "line 3", true,
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_blur\n\n\nline 3\n"},
        {"fragment shader", {EVENT_TYPE_SHADER_FAILURE, 0, -1, 0, false}, {"sh_glow", 1}, "x", false,
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nx\n"},
        {"async event", {7, 62, 0, 2, false}, {}, "oops", false,
         "ERROR in\naction number 3\nof Async Event: HTTP\nfor object <undefined>:\n\n\noops"},
        {"missing message", {1, 0, 0, 0, false}, {}, nullptr, true,
         "FATAL ERROR in\naction number 1\nof Destroy Event\nfor object <undefined>:\n\n\n"},
    };
    for (const HeadlineCase& c : cases) {
        // Needed between rows: the first one is fatal, and the aborting flag it sets would silence
        // the rows after it.
        trap.Reset();
        g_CurrentEvent = c.event;
        g_ShaderCompileFailure = c.shader;
        ShowRuntimeError(c.message, c.fatal);
        EXPECT_EQ(trap.Text(), Framed(c.headline)) << c.label;
        EXPECT_EQ(g_ErrorAborting, c.fatal) << c.label;
    }
}

TEST_F(ErrorReport, OverlongMessageIsCut) {
    std::string message(40000, 'm');
    ShowRuntimeError(message.c_str(), false);
    std::string text = trap.Text();
    // The bound is loose on purpose. It shows that 40000 characters were cut without fixing the
    // exact limit, while the next two checks show that the cut falls in the message and leaves the
    // frame whole at both ends.
    EXPECT_LT(text.size(), 20000u);
    EXPECT_EQ(text.substr(0, HASHES.size()), HASHES);
    EXPECT_EQ(text.substr(text.size() - HASHES.size() - DASHES.size()), HASHES + DASHES);
}

TEST_F(ErrorReport, FatalZZErrorEndsAReturningGame) {
    // ZZError formats its arguments printf-style and is fatal without being told so, unlike
    // ShowRuntimeError, which takes a flag.
    ZZError("index %d out of range", 7);
    EXPECT_NE(trap.Text().find("FATAL ERROR in\n"), std::string::npos);
    EXPECT_NE(trap.Text().find("\n\n\nindex 7 out of range\n"), std::string::npos);
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_END_GAME);
}

TEST_F(ErrorReport, FatalZZErrorEndsTheProcessOtherwise) {
    // The block runs in a child process, so clearing g_GameChangeReturns there does not reach the
    // tests that follow.
    EXPECT_EXIT(
        {
            g_GameChangeReturns = false;
            ZZError("fatal");
        },
        ::testing::ExitedWithCode(1), "");
}

// Before the main loop there is no game to end: the process ends with the
// error exit code and standard error says why.
TEST_F(ErrorReport, FatalErrorBeforeTheMainLoopEndsTheProcessSayingWhy) {
    // With g_RunState false nothing would pick up a room request, so the call has to end the
    // process itself. The last argument is a regular expression matched against standard error,
    // where "#+" stands for the row of hashes.
    EXPECT_EXIT(
        {
            g_GameChangeReturns = false;
            g_RunState = false;
            Error_EndGame("no room to start");
        },
        ::testing::ExitedWithCode(ERROR_EXIT_CODE), "korvane: the game ended with an error:\n#+\nFATAL ERROR");
}

// While the main loop runs, the game ends after the step and the process
// goes on to shut it down.
TEST_F(ErrorReport, FatalErrorInTheMainLoopEndsTheGameAfterTheStep) {
    // Same flag as in the test above, but with g_RunState true the call returns. The game's end is
    // then left as a pending request, which can be checked here without a child process.
    g_GameChangeReturns = false;
    g_RunState = true;
    Error_EndGame("index out of range");
    g_RunState = false;
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_END_GAME);
    EXPECT_TRUE(trap.Says("index out of range"));
}

// Capture mode raises g_ErrorAbort, a different flag from g_ErrorAborting. The second one must
// stay clear, since it would silence later errors and mark the game as ending.
TEST_F(ErrorReport, CaptureOnlyRaisesTheAbortFlag) {
    g_ErrorCapture = true;
    ZZError("watch failed %d", 1);
    g_ErrorCapture = false;
    EXPECT_TRUE(g_ErrorAbort);
    EXPECT_FALSE(trap.Raised());
    EXPECT_EQ(trap.Text(), "");
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);
}

TEST_F(ErrorReport, AbortingSilencesLaterErrorsUntilRestart) {
    // A fatal ShowError asks for ROOM_REQUEST_QUIT, whereas the fatal ZZError above asks for
    // ROOM_REQUEST_END_GAME. Its text also has no frame around it.
    ShowError("first", true);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_QUIT);
    ShowRuntimeError("second", false);
    ShowError("third", false);
    EXPECT_EQ(trap.Text(), "first");

    Error_ClearAborting();
    ShowError("after restart", false);
    EXPECT_EQ(trap.Text(), "after restart");
    EXPECT_FALSE(g_ErrorAborting);
}

// The error dialog answered by a script of button presses.
struct DialogShow {
    std::string text;
    bool ignoreAllowed;
};
// s_presses holds the answers in order and s_shows records what each showing displayed. Both are
// shared with PressNext, which is installed as a plain function, and SetUp empties them.
std::vector<HostErrorButton> s_presses;
std::vector<DialogShow> s_shows;

HostErrorButton PressNext(const char* shownText, bool ignoreAllowed) {
    s_shows.push_back({shownText, ignoreAllowed});
    // The showing is recorded first, so its number is the current size. Once the prepared answers
    // run out the reply is ABORT, which stops a dialog that keeps reopening: with one press
    // listed, a second showing gets ABORT.
    if (s_shows.size() > s_presses.size()) return HostErrorButton::ABORT;
    return s_presses[s_shows.size() - 1];
}

// Runs with a display-side path (not headless) and a scripted dialog.
class ErrorDialog : public ::testing::Test {
protected:
    // Runs after the trap member has been constructed, so headless mode is off by the time the
    // test body starts.
    void SetUp() override {
        g_Headless = false;
        s_presses.clear();
        s_shows.clear();
        Host_SetDialogAnswerForTests(PressNext);
    }
    void TearDown() override {
        Host_SetDialogAnswerForTests(nullptr);
        g_OptionAbortOnAllErrors = false;
        g_ShowErrorMessages = true;
        g_DebuggerConnected = false;
        g_CurrentEvent = {0, 0, -1, 0, false};
    }
    ErrorTrap trap;
};

// What the action printed on standard output (not headless, errors print).
template <class Action>
std::string StdoutOf(Action action) {
    // Capture must be started and collected in pairs, so the action should return normally. Tests
    // that ignore the result still use this to keep the report out of the test output.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

std::string DialogText(const std::string& body) {
    return "\r\n" + std::string(43, '_') + "\r\n" + body;
}

TEST_F(ErrorDialog, TextUsesCrLfLinesAndSpacedTabs) {
    s_presses = {HostErrorButton::IGNORE};
    EXPECT_FALSE(ShowErrorDialog("line1\n\tindented\r\nline3\n\n\nend\n", true));
    ASSERT_EQ(s_shows.size(), 1u);
    // A lone line feed becomes CR LF and an existing CR LF is kept as one break. The three line
    // feeds after "line3" come out as two breaks, and the tab turns into spaces.
    EXPECT_EQ(s_shows[0].text, DialogText("line1\r\n       indented\r\nline3\r\n\r\nend\r\n"));
    EXPECT_EQ(g_ErrorDialog.text, s_shows[0].text);
    EXPECT_TRUE(g_ErrorDialog.ignoreAllowed);
}

TEST_F(ErrorDialog, IgnoreLetsTheGameGoOn) {
    g_CurrentEvent = {3, 0, 0, 0, false};
    s_presses = {HostErrorButton::IGNORE};
    std::string printed = StdoutOf([] { ShowRuntimeError("Variable not set", false); });

    ASSERT_EQ(s_shows.size(), 1u);
    EXPECT_TRUE(s_shows[0].ignoreAllowed);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);
    EXPECT_FALSE(g_ErrorAborting);
    std::string report =
        Framed("ERROR in\naction number 1\nof  Step Event0\nfor object <undefined>:\n\n\nVariable not set");
    EXPECT_EQ(trap.Text(), report);
    // The same report goes three ways: to the trap, to the dialog and, with this prefix and a
    // closing newline, to standard output.
    EXPECT_EQ(printed, "ERROR!!! :: " + report + "\n");
}

TEST_F(ErrorDialog, AbortEndsTheGameWithQuitRequest) {
    s_presses = {HostErrorButton::ABORT};
    StdoutOf([] { ShowRuntimeError("boom", false); });
    EXPECT_EQ(s_shows.size(), 1u);
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_QUIT);
}

TEST_F(ErrorDialog, FatalOrAbortOnAllErrorsOffersNoIgnore) {
    // Each pass has just one reason to withhold Ignore: first the error is fatal with the option
    // off, then it is not fatal with the option on.
    for (bool optionOn : {false, true}) {
        trap.Reset();
        s_shows.clear();
        g_OptionAbortOnAllErrors = optionOn;
        s_presses = {HostErrorButton::IGNORE};  // not offered: the game ends anyway
        StdoutOf([&] { ShowRuntimeError("boom", !optionOn); });
        ASSERT_EQ(s_shows.size(), 1u);
        EXPECT_FALSE(s_shows[0].ignoreAllowed);
        EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_QUIT);
        EXPECT_TRUE(g_ErrorAborting);
    }
}

TEST_F(ErrorDialog, NoErrorsSwitchSkipsTheDialogButStillPrints) {
    g_ShowErrorMessages = false;
    std::string printed = StdoutOf([] { ShowError("quiet", false); });
    EXPECT_TRUE(s_shows.empty());
    EXPECT_EQ(printed, "ERROR!!! :: quiet\n");
    EXPECT_FALSE(g_ErrorAborting);

    g_ShowErrorMessages = true;  // set again when the game image loads
    s_presses = {HostErrorButton::IGNORE};
    StdoutOf([] { ShowError("loud", false); });
    EXPECT_EQ(s_shows.size(), 1u);
}

TEST_F(ErrorDialog, HeadlessPrintsNothingAndNeverAsks) {
    g_Headless = true;
    std::string printed = StdoutOf([] {
        ShowRuntimeError("one", false);
        ShowRuntimeError("two", true);
    });
    EXPECT_TRUE(s_shows.empty());
    EXPECT_EQ(printed, "");
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_QUIT);
}

// False means the game is not to be ended, the same result as pressing Ignore. The text is still
// stored in g_ErrorDialog although the dialog is not shown.
TEST_F(ErrorDialog, ConnectedDebuggerHoldsTheGameInstead) {
    g_DebuggerConnected = true;
    EXPECT_FALSE(ShowErrorDialog("report", true));
    EXPECT_TRUE(s_shows.empty());
    EXPECT_EQ(g_ErrorDialog.text, DialogText("report"));
}

TEST_F(ErrorDialog, ClearLeavesOneBlankAndCopyThenCopiesNothing) {
    Host_SetClipboardText("before");
    // The clipboard may be missing where tests run, so a round trip is tried before anything
    // depends on it.
    if (Host_GetClipboardText() != "before") GTEST_SKIP() << "no clipboard in this environment";

    s_presses = {HostErrorButton::COPY, HostErrorButton::CLEAR, HostErrorButton::COPY,
                 HostErrorButton::ABORT};
    EXPECT_TRUE(ShowErrorDialog("copied", true));
    ASSERT_EQ(s_shows.size(), 4u);
    EXPECT_EQ(s_shows[1].text, DialogText("copied"));  // Copy keeps the dialog open
    // An emptied dialog is shown as a single blank while the stored text is really empty. The
    // second Copy finds nothing to copy, so the clipboard keeps the text of the first one.
    EXPECT_EQ(s_shows[2].text, " ");
    EXPECT_EQ(s_shows[3].text, " ");
    EXPECT_EQ(g_ErrorDialog.text, "");
    EXPECT_EQ(Host_GetClipboardText(), DialogText("copied"));
}

struct NameCase {
    const char* got;
    const char* expected;
};

TEST(EventNames, KnownAndUnknownCodes) {
    struct KeyCase {
        int32_t key;
        const char* expected;
    };
    // Some names are computed from the code: function keys count from 112, so 113 is F2, and
    // keypad digits from 96, so 100 is Keypad-4. The unknown rows try gaps between known codes and
    // a negative one.
    const KeyCase keys[] = {
        {65, "A-key"},    {48, "0-key"},     {113, "F2"},      {100, "Keypad-4"},
        {200, "<unknown>"}, {13, "<Enter>"}, {111, "Keypad /"}, {108, "<unknown>"},
        {-5, "<unknown>"},
    };
    // Formatted key names share one buffer, so each is checked before the next.
    for (const KeyCase& c : keys) EXPECT_STREQ(KeyName(c.key), c.expected) << c.key;

    // These names are all fetched before the first comparison, so a buffer shared between calls,
    // as in KeyName, would break this table. The codes include gaps, such as 35 and 64, the first
    // ones past an end, 26 and 76, and INT_MIN as the extreme.
    const NameCase others[] = {
        {MouseEventName(61), "Mouse Wheel Down"}, {MouseEventName(43), "Joystick 2 Button 8"},
        {MouseEventName(35), "<unknown>"},        {MouseEventName(59), "<unknown>"},
        {OtherEventName(30), "Close Button"},     {OtherEventName(25), "User Defined 15"},
        {OtherEventName(58), "Animation Update"}, {OtherEventName(26), "<unknown>"},
        {AsyncEventName(75), "System Event"},     {AsyncEventName(64), "<unknown>"},
        {AsyncEventName(76), "<unknown>"},        {AsyncEventName(INT_MIN), "<unknown>"},
    };
    for (const NameCase& c : others) EXPECT_STREQ(c.got, c.expected);
}

TEST(EventNames, EventNameByTypeAndNumber) {
    struct Case {
        int32_t type, number;
        const char* expected;
    };
    // Type 7 covers two families, told apart by number: 61 is named as an async event, while 4 and
    // 59 go to the other events, where 59 has no name. Step events append their number, and 3 is
    // out of their range. Key events add " Key" to whatever KeyName gives, hence "A-key Key".
    const Case cases[] = {
        {7, 61, "Async Event: Sound Loaded"},  {3, 1, " Step Event1"},
        {12, 0, "<Unknown Event>"},           {7, 59, "Other Event: <unknown>"},
        {7, 4, "Other Event: Room Start"},    {2, 11, "Alarm Event for alarm 11"},
        {4, 3, " Step Event<undefined>"},     {5, 37, "Keyboard Event for <Left> Key"},
        {9, 65, "Key Press Event for A-key Key"}, {10, 112, "Key Release Event for F1 Key"},
        {6, 10, "Mouse Event for Mouse Enter"}, {0, 0, "Create Event"},
        {8, 0, "Draw Event"},                 {14, 0, "PreCreate Event"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(EventName(c.type, c.number), c.expected) << c.type << "/" << c.number;
    }
}

}  // namespace
