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

}  // namespace
