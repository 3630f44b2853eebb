// The program run whole in a subprocess, and the entry's routines in-process:
// the start-up trace, the restart loop, "@" unpacking, paths, the window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/GameHeader.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "host/Window.h"
#include "io/TempDirectory.h"
#include "platform/Function_Platform.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/LoadGame.h"
#include "window/GameWindow.h"
#include "support/MainWindowReset.h"
#include "support/ScopedEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder that is the working folder while the test runs.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/korvane-entry-XXXXXX";
        path_ = mkdtemp(pattern);
        // Taken before the change of folder, since the destructor has to lead back to it.
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~TempFolder() {
        // The process steps out of the folder before removing it. The error_code form of
        // remove_all reports a failed removal instead of throwing, which a destructor must not do.
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
    fs::path previous_;
};

// The stream is a temporary, so the file is closed when the statement ends and a program started
// next sees all of it. A string is written by its length, so zero bytes are kept, and an existing
// file is replaced.
void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A file that does not exist reads as an empty string, just like an empty one.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A newline at the end adds no empty line, while empty lines in between are kept: "a\n\nb\n" gives
// three lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the program in the working folder; returns its exit code. The
// program carrying the built-in game runs a game file it is given instead;
// the bare runtime also looks for one beside itself.
int RunKorvane(const std::string& arguments, const char* program = KORVANE_BINARY) {
    // The program's path is quoted, but the arguments are split by the shell, so a test must quote
    // an argument with blanks itself. Both outputs land in the working folder and are overwritten
    // by the next run.
    std::string command = std::string("'") + program + "' " + arguments + " >stdout.txt 2>stderr.txt";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A shell that
    // did not exit normally gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The banner is matched to the character, including the empty first line and the tab and blank
// that end the last one.
const std::vector<std::string> START_TRACE = {
    "",
    "***************************************",
    "*     Zizzle Games Runner v1.0(999)[r32908]    *",
    "***************************************\t ",
};

// A container holding one chunk of an unknown tag: the pre-pass passes it
// over, it has no header, so no built-in group is entered, and the chunk
// walk refuses it.
const std::string UNKNOWN_CHUNK_IMAGE("FORM\x0c\0\0\0ZZZZ\x04\0\0\0\0\0\0\0", 20);
// The steps stand in the order they must run in. The list stops at the unknown chunk, since the
// load fails there; the number in its line is the chunk's length.
const std::vector<std::string> STEPS_AFTER_LOAD = {
    "Get Resolution",
    "Create Window",
    "CreateWindowEx",
    "Init Graphics",
    "GR_D3D_Init()",
    "Enable DwmEnableMMCSS",
    "Create D3D9Ex interface",
    "Enumerate Adapters",
    "Selected Resolution: 1024x768",
    "Prepare to create device",
    "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing",
    "Creating screen render target",
    "Get Device Caps",
    "Graphics initialisation end...",
    "Background_InitTextures()",
    "Sprite_InitTextures()",
    "Font_InitTextures()",
    "IO Init",
    "Process Messages",
    "Splash!",
    "Start Frame",
    "Part Create Textures",
    "Debug Init Remote Interface",
    "VM Init",
    "Create Score Form",
    "Create Load Form",
    "Create Error Form",
    "Do The Work",
    "LoadGameData()",
    "initialise everything!",
    "Process Chunk: ZZZZ   4",
};

// rfind with position 0 can match only at the start of the line, so this counts lines that begin
// with the prefix, not lines that contain it.
int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST(ProgramRun, HeadlessStartTracesEveryStepInOrderAndShutsDownCleanly) {
    TempFolder folder;
    // The string is built with an explicit length of 20, because it holds zero bytes that would
    // otherwise end it.
    WriteFile("game.win", UNKNOWN_CHUNK_IMAGE);
    // The pass shuts down cleanly, and the run still reports that the game
    // could not be loaded.
    EXPECT_EQ(RunKorvane("-headless -game game.win -output trace.txt -debugoutput release.txt"), 1);
    EXPECT_NE(ReadFile("stderr.txt").find("korvane: failed to load the game " + (folder.Path() / "game.win").string() +
                                          ": Failed to load chunk ZZZZ: this chunk is unknown\n"),
              std::string::npos);
    std::vector<std::string> trace = Lines(ReadFile("trace.txt"));
    std::vector<std::string> wanted = START_TRACE;
    // The game is named relative to the working folder, but the trace and the error text give its
    // full path.
    std::string full = (folder.Path() / "game.win").string();
    wanted.push_back("RunnerLoadGame: " + full);
    wanted.push_back("RunnerLoadGame() - " + full);
    wanted.push_back("Reading File " + full);
    // The 20 is the file size: 8 bytes of FORM head, 8 of chunk head and 4 of payload. The length
    // word 0x0c counts the last two.
    wanted.push_back("Loaded File " + full + "(20)");
    wanted.push_back("IFF wad found");
    wanted.insert(wanted.end(), STEPS_AFTER_LOAD.begin(), STEPS_AFTER_LOAD.end());
    // Whole lists are compared, so a step that is missing, added or moved fails the test.
    EXPECT_EQ(trace, wanted);
    EXPECT_NE(ReadFile("release.txt").find("Failed to load the game\n"), std::string::npos);
    EXPECT_EQ(ReadFile("stdout.txt"), "");  // headless prints nothing
}

TEST(ProgramRun, AFileThatCannotBeAnImageIsRefusedFromItsHead) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The first two files fail on the head itself. The third has a proper tag but a wrong length:
    // its word says 5, while 12 bytes less the 8-byte head leave 4.
    const Case cases[] = {
        {"text.win", "hello, world\n", "the file is not a game image (it does not start with a FORM container head)"},
        {"short.win", "FORM", "the file is not a game image (it does not start with a FORM container head)"},
        {"length.win", std::string("FORM\x05\0\0\0ZZZZ", 12),
         "the container's length word says 5 bytes follow its head, but the file holds 4"},
    };
    for (const Case& c : cases) {
        WriteFile(c.name, c.bytes);
        EXPECT_EQ(RunKorvane(std::string("-headless -game ") + c.name + " -output trace.txt -debugoutput release.txt"),
                  1);
        const std::string line =
            "korvane: failed to load the game " + (folder.Path() / c.name).string() + ": " + c.reason + "\n";
        // Compared for equality, so the refusal must be the one thing written to the error output.
        EXPECT_EQ(ReadFile("stderr.txt"), line);
        // Nothing of it is read: the start ends before the pre-pass.
        EXPECT_EQ(Count(Lines(ReadFile("trace.txt")), "Get Resolution"), 0);
        // Removed so that the next case cannot be judged by the trace of this one.
        fs::remove("trace.txt");
    }
}

TEST(ProgramRun, AFileLargerThanAnyImageIsRefusedWithoutReadingIt) {
    TempFolder folder;
    {
        // The inner block closes the stream, so the four bytes are on disk before the file is
        // stretched.
        std::ofstream huge("huge.win", std::ios::binary);
        huge << "FORM";
    }
    // Sparse: three gigabytes that take no room and would take long to read.
    fs::resize_file("huge.win", 3ull << 30);
    // The size in the message is 3 * 2^30 = 3221225472 bytes, which no longer fits a signed 32-bit
    // number.
    EXPECT_EQ(RunKorvane("-headless -game huge.win"), 1);
    EXPECT_EQ(ReadFile("stderr.txt"), "korvane: failed to load the game " + (folder.Path() / "huge.win").string() +
                                          ": the file holds 3221225472 bytes, more than a game image can\n");
}

TEST(ProgramRun, WithoutAGameItSaysSoAndFails) {
    TempFolder folder;
    // The bare program is needed here, because the other one would fall back on the game it
    // carries.
    EXPECT_NE(RunKorvane("-headless", KORVANE_BARE_BINARY), 0);
    EXPECT_NE(ReadFile("stderr.txt").find("no game to run"), std::string::npos);

    EXPECT_NE(RunKorvane("-headless -game missing.win"), 0);
    std::string expected = "Unable to find game!!: " + (folder.Path() / "missing.win").string();
    EXPECT_NE(ReadFile("stderr.txt").find(expected), std::string::npos);
}

TEST(ProgramRun, AnArgumentWithQuotesAndBlanksIsOneGamePath) {
    TempFolder folder;
    WriteFile("b.win", UNKNOWN_CHUNK_IMAGE);
    // The shell's single quotes make this one argument with quotes and blanks inside. b.win
    // exists, so a program that split the text again at its quotes would find a second -game and
    // load that file instead of reporting the odd path.
    EXPECT_NE(RunKorvane("-headless -game 'a.win\" -game \"b.win'"), 0);
    std::string expected = "Unable to find game!!: " + (folder.Path() / "a.win\" -game \"b.win").string() + " (not found)\n";
    EXPECT_NE(ReadFile("stderr.txt").find(expected), std::string::npos) << ReadFile("stderr.txt");
}

TEST(ProgramRun, AnExitFileRunsThePassOnceMore) {
    TempFolder folder;
    WriteFile("first.win", UNKNOWN_CHUNK_IMAGE);
    WriteFile("back.win", UNKNOWN_CHUNK_IMAGE);
    // Neither image loads: both passes run, and the run fails.
    EXPECT_EQ(RunKorvane("-headless -game first.win -exit back.win -output trace.txt -debugoutput release.txt"), 1);
    std::vector<std::string> trace = Lines(ReadFile("trace.txt"));
    EXPECT_EQ(Count(trace, "RunnerLoadGame: "), 2);
    // Of the two passes one names back.win, so the other ran first.win and the exit file was not
    // run twice.
    EXPECT_EQ(Count(trace, "RunnerLoadGame: " + (folder.Path() / "back.win").string()), 1);
    // The second pass goes through the start-up steps again, down to the loading of game data.
    EXPECT_EQ(Count(trace, "Do The Work"), 2);
}

TEST(ProgramRun, UnpacksAtFilesOnlyInTheFolderOfTheFoundGame) {
    TempFolder folder;
    WriteFile("a@b.txt", "mail");
    // No game, a missing game, and a game in another folder: the user's
    // working folder is left as it is.
    RunKorvane("-headless", KORVANE_BARE_BINARY);
    RunKorvane("-headless -game missing.win");
    fs::create_directory("games");
    WriteFile("games/game.win", UNKNOWN_CHUNK_IMAGE);
    // The game is found this time, but its folder is games, so files in the working folder must
    // not be touched.
    RunKorvane("-headless -game games/game.win");
    EXPECT_EQ(ReadFile("a@b.txt"), "mail");
    EXPECT_FALSE(fs::exists("a"));

    // The game found in the working folder was packaged there.
    WriteFile("game.win", UNKNOWN_CHUNK_IMAGE);
    RunKorvane("-headless -game game.win");
    EXPECT_EQ(ReadFile("a/b.txt"), "mail");
    EXPECT_FALSE(fs::exists("a@b.txt"));
}

// One file has a name that may be unpacked; each of the others breaks a single rule and must stay
// where it is. The checks also look for folders that a wrong unpacking would leave behind.
TEST(AtUnpacking, MovesOnlyPlainFilesAndOnlyInsideTheWorkingFolder) {
    TempFolder folder;
    WriteFile("levels@world1@map.txt", "plain");
    WriteFile(".hidden@file.txt", "hidden");
    WriteFile("locked@file.txt", "read-only");
    // Taking away the write permission is what keeps this file from being moved.
    chmod("locked@file.txt", 0444);
    fs::create_directory("folder@name");
    fs::create_symlink("levels@world1@map.txt", "link@target.txt");
    WriteFile("@root.txt", "absolute");
    // Turned into a path, this name would climb out of the working folder.
    WriteFile("up@..@..@escape.txt", "escape");
    WriteFile("a@@b.txt", "empty part");
    WriteFile("trailing@", "no name");
    WriteFile("no-at.txt", "stays");
    fs::create_directories("taken");
    WriteFile("taken/file.txt", "older");
    // Its target is already there, so the file keeps its packed name and the older one its text.
    WriteFile("taken@file.txt", "newer");

    UnpackAtFiles();

    // Each "@" becomes one folder level, so two of them give two nested folders.
    EXPECT_EQ(ReadFile("levels/world1/map.txt"), "plain");
    EXPECT_FALSE(fs::exists("levels@world1@map.txt"));
    for (const char* kept : {".hidden@file.txt", "locked@file.txt", "folder@name", "@root.txt",
                             "up@..@..@escape.txt", "a@@b.txt", "trailing@", "no-at.txt", "taken@file.txt"}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    EXPECT_TRUE(fs::is_symlink("link@target.txt"));
    EXPECT_FALSE(fs::exists("link"));
    EXPECT_FALSE(fs::exists("up"));
    EXPECT_FALSE(fs::exists("hidden"));
    EXPECT_EQ(ReadFile("taken/file.txt"), "older");  // never replaced
}

TEST(EntryPaths, GameDirectoryIsTheGameFilesFolder) {
    struct Case {
        const char* gameFile;
        const char* directory;
    };
    // The name after the last separator is cut off and the result ends in a slash. A backslash
    // counts as a separator too, but the one at the end comes back as a forward slash. A bare file
    // name gives an empty directory.
    const Case cases[] = {
        {"/games/x/data.win", "/games/x/"},
        {"C:\\games\\data.win", "C:\\games/"},
        {"data.win", ""},
    };
    for (const Case& c : cases) {
        MemFree(g_GameFilePath);
        g_GameFilePath = DuplicateString(c.gameFile);
        MemFree(g_GameDirectory);
        // The directory is computed just when it is null; kept from the case before, it would hide
        // the new file path.
        g_GameDirectory = nullptr;
        EXPECT_STREQ(GetGameDirectory(), c.directory) << c.gameFile;
    }
    FreeGameGlobals();
    EXPECT_EQ(g_GameFilePath, nullptr);
    EXPECT_EQ(g_GameDirectory, nullptr);
}

TEST(EntryPaths, ExecutablePathIsThisProgram) {
    // /proc/self/exe is a link to the running program, so it is resolved before the comparison.
    EXPECT_EQ(fs::path(GetExecutablePath()), fs::canonical("/proc/self/exe"));
}

TEST(EntryPaths, SaveAreaIsTheDataFolderAndTheGameName) {
    ScopedEnvironment env;  // later tests and the programs they start keep the real folders
    MemFree(g_SavePrePend);
    // GetSavePrePend keeps its result in this global, so it must be null before each computation
    // the test wants to see.
    g_SavePrePend = nullptr;
    MemFree(g_GameHeader.gameName);  // whatever an earlier test loaded
    g_GameHeader.gameName = nullptr;
    // The empty answer given without a name is not kept: once a name is set, the next call
    // computes the real path with no reset in between.
    EXPECT_STREQ(GetSavePrePend(), "");  // no name yet

    env.Set("XDG_DATA_HOME", "/data/home");
    // The slashes of the name become underscores, so "../My/Game" is one folder under the data
    // folder and not a way out of it.
    g_GameHeader.gameName = DuplicateString("../My/Game");
    EXPECT_STREQ(GetSavePrePend(), "/data/home/.._My_Game/");
    MemFree(g_GameHeader.gameName);
    g_GameHeader.gameName = DuplicateString("Other");
    EXPECT_STREQ(GetSavePrePend(), "/data/home/.._My_Game/");  // computed once

    MemFree(g_SavePrePend);
    g_SavePrePend = nullptr;
    env.Set("XDG_DATA_HOME", nullptr);
    // With XDG_DATA_HOME unset, the path is built from HOME and .local/share.
    env.Set("HOME", "/home/player");
    EXPECT_STREQ(GetSavePrePend(), "/home/player/.local/share/Other/");

    // Leaves neither name nor path behind, since a later test would otherwise be given this save
    // folder.
    MemFree(g_SavePrePend);
    g_SavePrePend = nullptr;
    MemFree(g_GameHeader.gameName);
    g_GameHeader.gameName = nullptr;
}

TEST(TempFolderCleanup, RemovesOnlyTheFilesThisRunCreated) {
    TempFolder folder;
    ScopedEnvironment env;
    // Must be set before InitTempDirectory, which takes its folder from this variable and adds the
    // final slash.
    env.Set("temp", folder.Path().c_str());
    InitTempDirectory();
    EXPECT_EQ(std::string(TempDirectory_Get()), folder.Path().string() + "/");
    WriteFile("ours.tmp", "x");
    WriteFile("theirs.tmp", "y");
    fs::create_directory("our-folder");
    TempDirectory_RecordFile((folder.Path() / "ours.tmp").c_str());
    // A recorded folder is left standing, because the clean-up deletes files only.
    TempDirectory_RecordFile((folder.Path() / "our-folder").c_str());
    // Never created, so the clean-up also has to pass over a record whose file is gone.
    TempDirectory_RecordFile((folder.Path() / "gone.tmp").c_str());
    TempDirectory_Cleanup();
    EXPECT_FALSE(fs::exists("ours.tmp"));
    EXPECT_TRUE(fs::exists("theirs.tmp"));
    EXPECT_TRUE(fs::exists("our-folder"));
}

TEST(GameChange, RebuildsTheCommandLineForTheNextPass) {
    // Clears the flags and the command line between the three cases, so that each result comes
    // from its own call.
    auto reset = [] {
        g_RestartRequested = false;
        g_GameChangeReturns = false;
        MemFree(g_CommandLine);
        g_CommandLine = nullptr;
    };
    reset();
    // GameChangeRestart takes these strings over and nulls the globals, so they must be allocated
    // with DuplicateString, not be literals.
    g_PlayerRunGame = DuplicateString("/g/new game.win");
    g_PlayerReturnGame = DuplicateString("/g/old.win");
    g_PlayerSaveFolder = DuplicateString("/save/new/");
    testing::internal::CaptureStdout();
    GameChangeRestart();
    // Both paths are quoted, which keeps the blank in "new game.win" from splitting it when the
    // line is read again.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-game \"/g/new game.win\" -exit \"/g/old.win\"\n");
    EXPECT_STREQ(g_CommandLine, "-game \"/g/new game.win\" -exit \"/g/old.win\"");
    EXPECT_TRUE(g_RestartRequested);
    EXPECT_TRUE(g_GameChangeReturns);
    EXPECT_STREQ(g_SavePrePend, "/save/new/");
    EXPECT_EQ(g_PlayerRunGame, nullptr);
    EXPECT_EQ(g_PlayerReturnGame, nullptr);

    reset();
    // No game was requested here, just an exit file: the next pass runs it, without -exit and
    // without a way back, and the switch is used up.
    g_RunSwitches.exitGameFile = DuplicateString("/g/back.win");
    ReplaceText(g_GameHeader.gameName, "New");  // an earlier run may have left its name
    GameChangeRestart();
    EXPECT_STREQ(g_CommandLine, "-game \"/g/back.win\"");
    EXPECT_TRUE(g_RestartRequested);
    EXPECT_FALSE(g_GameChangeReturns);
    EXPECT_EQ(g_RunSwitches.exitGameFile, nullptr);
    // The save path and the game's name are emptied, so the next game does not inherit those of
    // the game before it.
    EXPECT_STREQ(g_SavePrePend, "");
    EXPECT_STREQ(g_GameHeader.gameName, "");

    reset();
    GameChangeRestart();  // nothing pending
    EXPECT_FALSE(g_RestartRequested);
    // With neither a requested game nor an exit file, the call changes nothing and the loop would
    // end.
    EXPECT_EQ(g_CommandLine, nullptr);

    MemFree(g_SavePrePend);
    g_SavePrePend = nullptr;
    MemFree(g_GameHeader.gameName);
    g_GameHeader.gameName = nullptr;
}

TEST(GameWindow, ARealWindowIsMadeAndDestroyed) {
    // The game header's display name is read before the window exists; the
    // window shows it.
    Window_SetGameCaption("Header Name");
    CreateMainWindow(320, 240);
    ASSERT_NE(g_MainWindow, nullptr);
    EXPECT_STREQ(Window_GetCaption(), "Header Name");
    Window_SetCaption("My Game", true);
    EXPECT_STREQ(Window_GetCaption(), "My Game");
    // Without a display name the caption falls back to the default text, even though the test had
    // set one of its own.
    Window_SetGameCaption(nullptr);  // a header without a display name
    EXPECT_STREQ(Window_GetCaption(), "Made with Korvane: Atrium");
    DestroyMainWindow();
    EXPECT_EQ(g_MainWindow, nullptr);
    // The flag stays set after the window is gone, which the null pointer alone could not tell
    // from a window never made.
    EXPECT_TRUE(g_MainWindowDestroyed);
    // Puts the window globals back, since the tests after this one run in the same process.
    CloseMainWindowForLaterTests();
    ShutdownGdiplus();
}

TEST(GameWindow, CloseAndQuitEndTheMainLoopAndLaterMessagesWait) {
    // The lambdas below capture nothing, so they convert to plain function pointers.
    struct Case {
        void (*post)();
    };
    const Case cases[] = {
        {[] { Host_PostMessage(WM_CLOSE, 0, 0); }},
        {[] { Host_PostMessage(WM_DESTROY, 0, 0); }},
        {[] { PostQuitToMainWindow(); }},
    };
    for (const Case& c : cases) {
        // Messages left by an earlier case or test would otherwise be pumped first and could end
        // the loop in place of the one under test.
        Host_ClearMessages();
        g_RunState = true;
        c.post();
        PumpMessages();
        EXPECT_FALSE(g_RunState);
    }

    Host_ClearMessages();
    g_RunState = true;
    // Posted first, so the pump stops here and leaves WM_CLOSE in the queue.
    PostQuitToMainWindow();
    Host_PostMessage(WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_FALSE(g_RunState);
    HostMessage waiting;
    ASSERT_TRUE(Host_PeekMessage(waiting));
    EXPECT_EQ(waiting.message, WM_CLOSE);
    // Peeking also takes the message out, so a second call finds the queue empty.
    EXPECT_FALSE(Host_PeekMessage(waiting));
}

TEST(GameGlobals, ResetGivesTheDefaultsAndFreeReleasesTheCaptions) {
    // Set to values other than the defaults, so that the checks show what ResetGameGlobals did and
    // not what was there before.
    g_ScoreBoard.score = 5;
    g_ScoreBoard.lives = 9;
    g_RunState = true;
    ResetGameGlobals();
    EXPECT_EQ(g_ScoreBoard.score, 0);
    EXPECT_EQ(g_ScoreBoard.lives, -1);
    EXPECT_EQ(g_ScoreBoard.health, 100.0);
    EXPECT_FALSE(g_RunState);
    EXPECT_TRUE(g_DrawEnabled && g_ScoreBoard.showScore);
    EXPECT_EQ(g_CursorSprite, -1);
    ASSERT_NE(g_ScoreBoard.captionScore, nullptr);
    // The apostrophe belongs to the text and is counted: "Score: '" has 8 characters.
    EXPECT_STREQ(g_ScoreBoard.captionScore->text, "Score: '");
    EXPECT_EQ(g_ScoreBoard.captionScore->length, 8);
    EXPECT_STREQ(g_ScoreBoard.captionLives->text, "Lives: ");
    EXPECT_STREQ(g_ScoreBoard.captionHealth->text, "Health: ");
    // Frees the captions that the reset allocated and nulls the pointer, so the freed text cannot
    // be reached through it.
    FreeGameGlobals();
    EXPECT_EQ(g_ScoreBoard.captionScore, nullptr);
}

}  // namespace
