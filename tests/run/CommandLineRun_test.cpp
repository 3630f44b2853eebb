// The command line as a person types it, run by the real program: help, a
// switch without its value, a port it cannot listen on, a log file it
// cannot write, a game file given without -game, an unknown switch, a game
// that cannot be found and why, a taken debugger port and a missing
// display are each told on standard error.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/PythonPeer.h"
#include "support/WrittenGame.h"

namespace {

struct Ran {
    int exitCode = -1;
    std::string out, err;
};

// The program run in the folder with the arguments (a shell reads them) and
// the environment text before it.
Ran RunIn(const GameFolder& folder, const std::string& arguments, const std::string& environment = "",
          const char* program = KORVANE_BINARY) {
    const std::string command = "cd '" + folder.Path().string() + "' && " + environment + " timeout -s KILL 300 '" +
                                program + "' " + arguments + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.Read("stdout.txt"), folder.Read("stderr.txt")};
}

// A game that ends in its first step.
std::vector<uint8_t> ShortGame() {
    WrittenGame game;
    game.rooms.push_back(RoomRecord{});
    game.rooms[0].name = "rmShort";
    game.rooms[0].instances = {{0, 0, 0, 100001}};
    WrittenObject ender;
    ender.record.name = "oEnder";
    ender.events = {{3, 0, PrintLine("stepped", {}) + "call.i game_end 0\npopz.v\n"}};
    game.objects = {ender};
    return game.Write();
}

// A game of 40 steps, each printing 60 lines of about 100 characters.
std::vector<uint8_t> WordyGame() {
    WrittenGame game;
    game.rooms.push_back(RoomRecord{});
    game.rooms[0].name = "rmWordy";
    game.rooms[0].speed = 600;
    game.rooms[0].instances = {{0, 0, 0, 100001}};
    WrittenObject talker;
    talker.record.name = "oTalker";
    std::string step = "push.v self steps\npush.d 1\nadd.d.v\npop.v.v self steps\n";
    for (int line = 0; line < 60; ++line) step += PrintLine("wordy " + std::string(90, 'w'), {"push.v self steps"});
    step += "push.v self steps\npush.d 40\nset.d.v ge\nbf going\ncall.i game_end 0\npopz.v\ngoing:\n";
    talker.events = {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, step}};
    game.objects = {talker};
    return game.Write();
}

// The program run in the folder inside a mount namespace of its own (a user
// namespace lets the test mount without privileges), where ro/ is a
// read-only medium and full/ one of 64 KiB. Nothing when no such namespace
// can be had here.
std::optional<Ran> RunOnSmallMedia(const GameFolder& folder, const std::string& arguments) {
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) return std::nullopt;
    std::filesystem::create_directories(folder / "ro");
    std::filesystem::create_directories(folder / "full");
    return RunIn(folder, arguments,
                 "unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs full && mount -t tmpfs -o ro tmpfs ro && exec "
                 "\"$0\" \"$@\"'");
}

// A switch whose file cannot be opened on a read-only medium is refused
// like -output; a write that fails later on a full one (the log cut short,
// the input recording, the memory log) is told once on standard error and
// the game runs to its end.
TEST(CommandLineRun, FilesOnAReadOnlyOrFullMediumAreToldNotLost) {
    GameFolder folder;
    folder.Write("good.win", ShortGame());
    folder.Write("wordy.win", WordyGame());
    struct Refused {
        std::string arguments;
        std::string line;
    };
    const Refused refused[] = {
        {"-headless -game good.win -output ro/out.txt",
         "korvane: cannot open the output file ro/out.txt (Read-only file system)\n"},
        {"-headless -game good.win -record ro/input.bin",
         "korvane: cannot open the input record file ro/input.bin (Read-only file system)\n"},
        {"-headless -game good.win -memlog ro/memory.log",
         "korvane: cannot open the memory log file ro/memory.log (Read-only file system)\n"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.arguments);
        const std::optional<Ran> run = RunOnSmallMedia(folder, c.arguments);
        if (!run) GTEST_SKIP() << "no mount namespace can be had here (unshare -rm fails), so no small medium";
        EXPECT_EQ(run->exitCode, 1);
        EXPECT_EQ(run->err, c.line);
        EXPECT_EQ(run->out, "");
    }
    struct Full {
        std::string arguments;
        std::string line;
    };
    const Full full[] = {
        {"-headless -game wordy.win -output full/out.txt",
         "korvane: cannot write the log file full/out.txt (No space left on device): its lines from here on may be "
         "missing\n"},
        {"-headless -game wordy.win -record full/input.bin",
         "korvane: cannot write the input record file full/input.bin (No space left on device): the recording ends "
         "here\n"},
        {"-headless -game wordy.win -memlog full/memory.log",
         "korvane: cannot write the memory log file full/memory.log (No space left on device): its records from here "
         "on may be missing\n"},
    };
    for (const Full& c : full) {
        SCOPED_TRACE(c.arguments);
        const std::optional<Ran> run = RunOnSmallMedia(folder, c.arguments);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitCode, 0) << run->err;
        EXPECT_EQ(run->err, c.line);
    }
}

TEST(CommandLineRun, MistakesEndTheRunWithOneLineOnStandardError) {
    GameFolder folder;
    folder.Write("good.win", ShortGame());
    struct Case {
        std::string arguments;
        std::string line;  // standard error, whole
    };
    const Case cases[] = {
        {"-headless -game", "korvane: -game needs a game file\n"},
        {"-game -headless", "korvane: -game needs a game file\n"},
        {"-headless -debugger 70001 -game good.win", "korvane: -debugger needs a port from 1 to 65535, not '70001'\n"},
        {"-headless -debugger abc -game good.win", "korvane: -debugger needs a port from 1 to 65535, not 'abc'\n"},
        {"-headless -debugger 0 -game good.win", "korvane: -debugger needs a port from 1 to 65535, not '0'\n"},
        {"-headless -game good.win -debuggerwait", "korvane: -debuggerwait needs a port (a number from 1 to 65535)\n"},
        {"-headless -debuggerannounce 4000 99999 -game good.win",
         "korvane: -debuggerannounce needs a port from 1 to 65535, not '99999'\n"},
        {"-headless -game good.win -output missing/out.txt",
         "korvane: cannot open the output file missing/out.txt (No such file or directory)\n"},
        {"-headless -game good.win -debugoutput missing/log.txt",
         "korvane: cannot open the log file missing/log.txt (No such file or directory)\n"},
        {"-headless -game good.win -output", "korvane: -output needs a file name\n"},
        {"-headless -game good.win -record missing/input.bin",
         "korvane: cannot open the input record file missing/input.bin (No such file or directory)\n"},
        {"-headless -game good.win -record", "korvane: -record needs a file name\n"},
        {"-headless -game good.win -playback absent.bin",
         "korvane: cannot open the playback file absent.bin (No such file or directory)\n"},
        {"-headless -game good.win -memlog missing/memory.log",
         "korvane: cannot open the memory log file missing/memory.log (No such file or directory)\n"},
        {"-headless -game good.win -sleepmargin", "korvane: -sleepmargin needs a number of milliseconds\n"},
        {"-headless good.win",
         "korvane: good.win is not a switch: to run it as the game, give it with -game (korvane -game good.win)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Ran run = RunIn(folder, c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.line);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(CommandLineRun, HelpListsTheSwitchesAndRunsNothing) {
    GameFolder folder;
    const Ran run = RunIn(folder, "--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: korvane [-game <file>]", 0), 0u) << run.out;
    for (const char* line : {"\n  -game <file> ", "\n  -headless ", "\n  -output <file> ", "\n  -debugger <port> ",
                             "\n  -debuggerwait <port> "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
}

// An unknown switch is warned about once and the game runs; words after
// the game file are the game's own parameters and pass in silence.
TEST(CommandLineRun, AnUnknownSwitchIsOneWarningAndTheGameRuns) {
    GameFolder folder;
    folder.Write("good.win", ShortGame());
    const Ran run = RunIn(folder, "-headless -fullscreen -game good.win -output out.txt level2 extra");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "korvane: warning: unknown switch -fullscreen (ignored; korvane --help lists them)\n");
    EXPECT_NE(folder.Read("out.txt").find("stepped\n"), std::string::npos) << folder.Read("out.txt");
}

// "Unable to find game!!" stays, and says why.
TEST(CommandLineRun, AGameThatCannotBeOpenedIsNamedWithTheReason) {
    GameFolder folder;
    std::filesystem::create_directory(folder / "folder.win");
    folder.Write("locked.win", ShortGame());
    std::filesystem::permissions(folder / "locked.win", std::filesystem::perms::none);
    struct Case {
        const char* path;
        std::string reason;
    };
    std::vector<Case> cases = {{"missing.win", "not found"},
                               {"folder.win", "a folder, not a file"},
                               {"/dev/null", "not a regular file"}};
    // The superuser reads any file.
    if (geteuid() != 0) cases.push_back({"locked.win", "permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Ran run = RunIn(folder, std::string("-headless -game ") + c.path);
        const std::string path = c.path[0] == '/' ? c.path : (folder / c.path).string();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "korvane: Unable to find game!!: " + path + " (" + c.reason + ")\n");
    }
    // Not headless, standard output speaks: a missing game is no refused save.
    const Ran run = RunIn(folder, "-game missing.win",
                          "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=/nonexistent/display:9 XDG_RUNTIME_DIR=.");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("korvane: Unable to find game!!: " + (folder / "missing.win").string() + " (not found)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("not allowing save"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("2147483647"), std::string::npos) << run.out;
}

// A debugger port another program holds: standard error says so, which
// -headless leaves open, and the game runs on without the link.
TEST(CommandLineRun, ATakenDebuggerPortIsSaidOnStandardError) {
    GameFolder folder;
    folder.Write("good.win", ShortGame());
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const Ran run = RunIn(folder, "-headless -game good.win -output out.txt -debugger " + port);
    close(holder);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "korvane: the debugger cannot listen on 127.0.0.1:" + port +
                           " (is another program using the port?); the game runs without the debugger\n");
    EXPECT_NE(folder.Read("out.txt").find("stepped\n"), std::string::npos);
}

// Without -headless and with no display to open, the game runs without a
// window and says so once.
TEST(CommandLineRun, WithoutADisplayTheGameSaysOnceThatItHasNoWindow) {
    GameFolder folder;
    folder.Write("good.win", ShortGame());
    // The runtime folder lets the video layer's Wayland attempt fail quietly.
    const Ran run = RunIn(folder, "-game good.win -output out.txt",
                          "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=/nonexistent/display:9 XDG_RUNTIME_DIR=.");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string line = "korvane: no display could be opened: the game runs without a window\n";
    const size_t told = run.err.find(line);
    ASSERT_NE(told, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(line, told + 1), std::string::npos) << run.err;
    EXPECT_NE(folder.Read("out.txt").find("stepped\n"), std::string::npos);
}

// `make run` with no display says in one line that there is none, what it
// runs and how to stop it (the build step left out: the test's program runs).
TEST(CommandLineRun, MakeRunWithoutADisplaySaysWhatRunsAndHowToStopIt) {
    GameFolder folder;
    folder.Write("good.win", ShortGame());
    const std::string game = (folder / "good.win").string();
    const std::string command = "cd '" + folder.Path().string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY make -s --no-print-directory -C '" +
                                KORVANE_TEST_DATA + "/..' -o build run RUN_PROGRAM='" + KORVANE_BINARY +
                                "' RUN_ARGS='-game " + game + "' >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << folder.Read("stderr.txt");
    EXPECT_EQ(folder.Read("stdout.txt"), "no display (DISPLAY and WAYLAND_DISPLAY are unset): running " +
                                             std::string(KORVANE_BINARY) + " -headless -game " + game +
                                             ", with no window, until its game ends (the built-in game never ends "
                                             "by itself); Ctrl-C stops it\n");
}

}  // namespace
