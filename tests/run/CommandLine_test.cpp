// The command line: tokens, every switch, the settings' reset and survival.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "code/Code_Main.h"
#include "code/VM_Exec.h"
#include "io/Network.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_Main.h"
#include "window/Input_Record.h"

namespace {

// Copies the parsed token list out of the globals, so a test can compare count, order and text in
// one vector comparison.
std::vector<std::string> Tokens() {
    std::vector<std::string> list;
    for (int i = 0; i < g_TokenCount; ++i) list.emplace_back(g_CommandTokens[i]);
    return list;
}

// Maps a null pointer to a visible marker, because building a std::string from null is undefined.
// It also keeps an unset setting apart from an empty one: after a bare "-game" the path is "", not
// "(null)".
std::string Text(const char* text) { return text ? text : "(null)"; }

// Takes the pointer by reference so the global itself becomes null after the free. Otherwise the
// next Restore would free the same block again.
void ClearText(char*& slot) {
    MemFree(slot);
    slot = nullptr;
}

// Puts every surviving setting back to its process-start value.
class CommandLineTest : public ::testing::Test {
protected:
    // Restoring before the test as well as after it means that state left behind by earlier code
    // can't decide a result.
    void SetUp() override { Restore(); }
    void TearDown() override {
        Restore();
        CommandLine_FreeTokens();
    }
    // Tests with a table of lines also call this between rows, since several settings outlive a
    // parse.
    static void Restore() {
        ClearText(g_GameFilePath);
        ResetRunSwitches();
        ClearText(g_InputRecordFile);
        ClearText(g_LaunchArgument);
        g_ShowErrorMessages = true;
        g_TraceExecution = false;
        g_ExternalCallsDisabled = g_NetworkDebug = g_CompressTextures = false;
        // The expected margins in the tests are 4, 0 and 3, so a value of 10 left over from here
        // shows that the switch did nothing.
        g_FrameTiming.sleepMargin = 10;
        Console_SetOutputFile(nullptr);
        Console_SetDebugOutputFile(nullptr);
        Console_EnableDebugConsole(false);
    }
};

// A quote may open in the middle of a token: in a"b c"d e the blank inside the quotes is kept and
// the quotes are dropped, giving "ab cd" and then "e". An empty pair of quotes still makes a
// token, a line of blanks makes none, and an unclosed quote runs to the end of the line.
TEST_F(CommandLineTest, TokensSplitOnBlanksAndControlBytesQuotesJoinAndVanish) {
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    // The literals carry C++ escaping on top of the command line's own. The last row reaches the
    // parser as a\"b "c\\" d, where the escaped quote joins the first token and the pair of
    // backslashes leaves one before the closing quote.
    const Case cases[] = {
        {"/opt/korvane  -game\tgame.win", {"/opt/korvane", "-game", "game.win"}},
        {"-game \"my games/the game.win\"", {"-game", "my games/the game.win"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"\" x", {"", "x"}},
        {"   ", {}},
        {"x \"unterminated quote", {"x", "unterminated quote"}},
        {"caf\xc3\xa9 \"caf\xc3\xa9\"", {"caf", "caf\xc3\xa9"}},  // unquoted non-ASCII bytes separate
        {"C:\\games\\a.win \\\\server\\", {"C:\\games\\a.win", "\\\\server\\"}},  // plain backslashes
        {"a\\\"b \"c\\\\\" d", {"a\"b", "c\\", "d"}},  // \" is a quote; \\" a backslash, then the quote
    };
    // No restore is needed between rows, because each parse of a non-null line replaces the token
    // list and nothing else is compared.
    for (const Case& c : cases) {
        ParseCommandLine(c.line);
        EXPECT_EQ(Tokens(), c.tokens) << c.line;
    }
}

TEST_F(CommandLineTest, EverySwitchSetsItsSetting) {
    struct Case {
        const char* line;
        // A lambda without captures converts to this plain function pointer. It runs after the
        // parse and reads the globals at that moment.
        bool (*holds)();
    };
    const Case cases[] = {
        {"-trace", [] { return g_TraceExecution; }},
        {"-ext", [] { return g_SkipExtensionCalls; }},
        {"-noerrors", [] { return !g_ShowErrorMessages; }},
        {"-oldexec", [] { return !g_CodeExecutionEnabled; }},
        {"-noaudio", [] { return g_SoundOff; }},
        {"-inawindow", [] { return g_InAWindow; }},
        {"-game a.win", [] { return Text(g_GameFilePath) == "a.win"; }},
        {"-exit b.win", [] { return Text(g_RunSwitches.exitGameFile) == "b.win"; }},
        {"-dir somewhere -trace", [] { return g_TraceExecution; }},
        {"-record rec.bin", [] { return g_RecordInput && !g_PlaybackInput && Text(g_InputRecordFile) == "rec.bin"; }},
        {"-steam", [] { return g_ExternalCallsDisabled; }},
        {"-software", [] { return g_RunSwitches.softwareVertexProcessing; }},
        {"-intel", [] { return g_RunSwitches.intelManualClears && g_RunSwitches.intelRenderWorkaround; }},
        {"-audiodebug", [] { return g_DebugOverlayFlags == 16; }},
        {"-networkdebug", [] { return g_NetworkDebug; }},
        {"-vanillaGFX", [] { return g_RunSwitches.vanillaGraphics; }},
        {"-playback p.bin", [] { return g_PlaybackInput && !g_RecordInput && Text(g_InputRecordFile) == "p.bin"; }},
        {"-output", [] { return g_RunSwitches.logToFile; }},
        {"-debugoutput", [] { return g_RunSwitches.debugLogToFile; }},
        {"-headless", [] { return g_Headless && g_RunSwitches.exitAfterFirstRoomCreation && g_RunSwitches.noSplash; }},
        {"-profiledump prof.txt 30", [] { return Text(g_RunSwitches.profileDumpFile) == "prof.txt" && g_RunSwitches.profileDumpPeriod == 30; }},
        {"kvplayer://abc/", [] { return Text(g_LaunchArgument) == "abc"; }},
        {"kvplayer:xyz", [] { return Text(g_LaunchArgument) == "xyz"; }},
        {"kvplayer:", [] { return Text(g_LaunchArgument) == ""; }},
        {"-sleepmargin 4", [] { return g_FrameTiming.sleepMargin == 4 && g_RunSwitches.sleepMarginFromCommandLine; }},
        {"-sleepmargin fast", [] { return g_FrameTiming.sleepMargin == 0 && g_RunSwitches.sleepMarginFromCommandLine; }},
        {"-multivb", [] { return g_RunSwitches.vertexBufferMethodFixed && !g_RunSwitches.singleVertexBuffer; }},
        {"-novb", [] { return g_RunSwitches.vertexBufferMethodFixed && g_RunSwitches.noVertexBuffers; }},
        {"-compresstextures", [] { return g_CompressTextures; }},
        {"-manualvsync", [] { return g_RunSwitches.manualVSync; }},
        {"-nodirectinput", [] { return g_RunSwitches.noDirectInput; }},
        {"-debug", [] { return g_DebugOverlayFlags == 2; }},
    };
    for (const Case& c : cases) {
        // Without this a row could pass on leftovers: tracing set by the first row would survive
        // and satisfy the "-dir" row too.
        Restore();
        ParseCommandLine(c.line);
        EXPECT_TRUE(c.holds()) << c.line;
    }
    // An empty line on restored settings shows the defaults, so the "-headless" and "-oldexec"
    // rows can't hold merely because the flags start that way.
    Restore();
    ParseCommandLine("");
    EXPECT_FALSE(g_Headless);
    EXPECT_TRUE(g_CodeExecutionEnabled);
}

TEST_F(CommandLineTest, SwitchesMatchWholeTokensCaseSensitively) {
    // The first switch differs only in case, and the other two only begin with a switch's name. A
    // prefix or case-blind comparison would set the path or the trace flag here.
    ParseCommandLine("-Game x.win -gamex -trace2");
    EXPECT_EQ(g_GameFilePath, nullptr);
    EXPECT_FALSE(g_TraceExecution);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"-Game", "x.win", "-gamex", "-trace2"}));
}

// Reading a switch's argument does not remove it from the list, so the tokens remain a full copy
// of the line.
TEST_F(CommandLineTest, SwitchArgumentsStayInTheTokenList) {
    ParseCommandLine("prog -game g.win -profiledump d.txt 5 -headless");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"prog", "-game", "g.win", "-profiledump", "d.txt", "5", "-headless"}));
}

// Switches act from left to right, so their order changes the outcome. Starting from 0, "-debug
// -audiodebug" gives 2 + 16 = 18, while the reverse order ends at 2 because the assignment
// discards the 16.
TEST_F(CommandLineTest, PrecedenceBetweenSwitches) {
    struct Case {
        const char* line;
        int32_t overlay;
    };
    // "-debug" assigns, "-audiodebug" adds, and "-debug" needs no game yet.
    const Case cases[] = {
        {"-audiodebug -debug", 2},
        {"-debug -audiodebug", 18},
        {"-game g.win -debug", 0},
        {"-debug -game g.win", 2},
    };
    for (const Case& c : cases) {
        // Drops the game path of the row before, so the last row meets "-debug" with no game named
        // yet.
        Restore();
        ParseCommandLine(c.line);
        EXPECT_EQ(g_DebugOverlayFlags, c.overlay) << c.line;
    }

    Restore();
    ParseCommandLine("-record r.bin -playback p.bin");  // one file for both
    // Neither switch turns the other off. They share one file name, so the later one replaces it.
    EXPECT_TRUE(g_RecordInput && g_PlaybackInput);
    EXPECT_EQ(Text(g_InputRecordFile), "p.bin");

    Restore();
    ParseCommandLine("-game first.win -game second.win");
    EXPECT_EQ(Text(g_GameFilePath), "second.win");
}

TEST_F(CommandLineTest, ASwitchAtTheEndGetsAnEmptyArgument) {
    // A missing argument reads as empty text rather than null, and empty text converts to the
    // number 0.
    ParseCommandLine("-game");
    EXPECT_EQ(Text(g_GameFilePath), "");
    ParseCommandLine("-sleepmargin");
    EXPECT_EQ(g_FrameTiming.sleepMargin, 0);
}

TEST_F(CommandLineTest, SomeSettingsResetEveryParseOthersSurviveIt) {
    // The second line repeats none of these switches, so whatever is still set after it has
    // survived a parse rather than been set again.
    ParseCommandLine("-noaudio -inawindow -ext -oldexec -record r -audiodebug -headless -trace -sleepmargin 3");
    ParseCommandLine("-game next.win");
    EXPECT_FALSE(g_SoundOff);
    EXPECT_FALSE(g_InAWindow);
    EXPECT_FALSE(g_SkipExtensionCalls);
    EXPECT_TRUE(g_CodeExecutionEnabled);
    EXPECT_FALSE(g_RecordInput);
    EXPECT_EQ(g_DebugOverlayFlags, 0);
    EXPECT_TRUE(g_Headless);
    EXPECT_TRUE(g_TraceExecution);
    EXPECT_EQ(g_FrameTiming.sleepMargin, 3);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"-game", "next.win"}));

    // A null line resets the per-parse settings and keeps the token list.
    ParseCommandLine("-noaudio");
    ParseCommandLine(nullptr);
    EXPECT_FALSE(g_SoundOff);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"-noaudio"}));
}

TEST_F(CommandLineTest, OverLongTokensAndLinesAreCutNotOverflowed) {
    // Three times the token size, so the text can't fit however the quotes are counted. One place
    // in the buffer goes to the terminator, which leaves COMMAND_TOKEN_SIZE - 1 characters.
    std::string huge(3 * COMMAND_TOKEN_SIZE, 'x');
    ParseCommandLine(("-game \"" + huge + "\" -trace").c_str());
    ASSERT_NE(g_GameFilePath, nullptr);
    EXPECT_EQ(std::string(g_GameFilePath), std::string(COMMAND_TOKEN_SIZE - 1, 'x'));
    // The excess is dropped up to the closing quote instead of spilling into another token, so the
    // next switch is still recognised.
    EXPECT_TRUE(g_TraceExecution);

    std::string many;
    // Numbered words show which tokens were kept: the first COMMAND_TOKEN_MAX of them, so the last
    // one stored is "w" followed by COMMAND_TOKEN_MAX - 1.
    for (int i = 0; i < COMMAND_TOKEN_MAX + 50; ++i) many.append("w").append(std::to_string(i)).append(" ");
    many += "-noaudio";
    ParseCommandLine(many.c_str());
    EXPECT_EQ(g_TokenCount, COMMAND_TOKEN_MAX);
    EXPECT_EQ(Tokens().back(), std::string("w").append(std::to_string(COMMAND_TOKEN_MAX - 1)));
    EXPECT_TRUE(g_SoundOff);  // switches past the list's end still act
}

TEST_F(CommandLineTest, ArgumentsJoinIntoALineThatParsesBackToThem) {
    const char* argv[] = {"/opt/k v/korvane", "-game", "a b.win", "", "caf\xc3\xa9", "plain", nullptr};
    // The count of 6 leaves out the closing null. The returned line belongs to the caller, who
    // releases it with MemFree.
    char* line = BuildCommandLine(6, const_cast<char**>(argv));
    // Quotes go only around arguments that would not survive bare: those with a blank, the empty
    // one and the one with non-ASCII bytes, which separate tokens outside quotes.
    EXPECT_STREQ(line, "\"/opt/k v/korvane\" -game \"a b.win\" \"\" \"caf\xc3\xa9\" plain");
    ParseCommandLine(line);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"/opt/k v/korvane", "-game", "a b.win", "", "caf\xc3\xa9", "plain"}));
    MemFree(line);
}

TEST_F(CommandLineTest, QuotesAndBackslashesInAnArgumentReachTheParseWhole) {
    // The third argument would read as two "-game" switches if its quotes went in unescaped. Those
    // ending in a backslash must not let it swallow a closing quote.
    const std::vector<std::string> arguments = {
        "korvane", "-game", "a.win\" -game \"b.win", "say \"hi\"", "\"", "\\", "ends\\", "both \\\" \\\\",
        "C:\\games\\x.win", "tab\there", "\\\\\"",
    };
    std::vector<char*> argv;
    // These pointers refer to the strings' own storage, so the arguments must stay unchanged until
    // the line is built.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    char* line = BuildCommandLine((int)argv.size(), argv.data());
    ParseCommandLine(line);
    EXPECT_EQ(Tokens(), arguments) << line;
    // The last "-game" on a line wins, so a split argument would leave b.win here.
    EXPECT_EQ(Text(g_GameFilePath), "a.win\" -game \"b.win");  // one game, named whole
    MemFree(line);
}

}  // namespace
