// SIGTERM and SIGINT end the real program whatever its game waits on: a
// modal message and the runtime's error dialog (on an X server of their
// own), a built-in that never returns, a debugger's hold at a breakpoint
// and the wait for a debugger before the first room. Each ends with exit
// code 128 + the signal; a game that ignored the signal would run into the
// test's limit instead. The game's dialogs end with it, leaving no process
// behind that holds its output. Closing the window releases a game the
// debugger holds, ends a game stuck in a loop, and ends each as closing
// ends a game nobody holds.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/PythonPeer.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"
#include "support/XServer.h"

namespace {

using script::Call;
using script::Do;

constexpr int kWidth = 320, kHeight = 240;

// One instance whose first step prints "ready" and then runs the wait
// given; later steps count on (a debugger's breakpoint goes there). Its
// game-end event prints "ended".
std::vector<uint8_t> WaitingGame(const std::string& wait) {
    WrittenGame game;
    game.header.majorVersion = 2;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    RoomRecord room;
    room.name = "rmWaiting";
    room.speed = 60;
    room.width = kWidth;
    room.height = kHeight;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    WrittenObject waiter;
    waiter.record.name = "oWaiter";
    const std::string count = "push.v self steps\npush.d 1\nadd.d.v\npop.v.v self steps\n";
    waiter.events = {{0, 0, "push.d 0\npop.v.d self steps\n"},
                     {3, 0, OnFirstStep(PrintLine("ready", {}) + wait) + count},
                     {7, 3, PrintLine("ended", {})}};
    game.objects = {waiter};
    return game.Write();
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The program started in the folder through a shell that becomes it, its
// standard output and error in stdout.txt and stderr.txt.
pid_t StartGame(const GameFolder& folder, const std::vector<uint8_t>& image, const std::string& arguments,
                const std::vector<std::pair<std::string, std::string>>& environment) {
    folder.Write("game.win", image);
    const std::string command = "cd '" + folder.Path().string() + "' && exec '" + KORVANE_BINARY +
                                "' -game game.win -output out.txt " + arguments + " >stdout.txt 2>stderr.txt";
    return xrun::Spawn("/bin/sh", {"-c", command}, xrun::EnvironmentWith(environment));
}

bool FileHolds(const GameFolder& folder, const std::string& name, const std::string& text) {
    return folder.Read(name).find(text) != std::string::npos;
}

// kvdebug holding the game at the step event's first instruction, its
// standard input kept open until the file "release" exists or the folder
// has gone.
void HoldWithKvdebug(const GameFolder& folder, int port) {
    const std::string commands = "{ printf 'break kvl_Object_oWaiter_Step_0 0\\nwait\\n'; for i in $(seq 1800); do "
                                 "[ -f release ] || [ ! -f game.win ] && break; sleep 0.1; done; }";
    const std::string line = "cd '" + folder.Path().string() + "' && ( " + commands + " | " +
                             KvdebugOnceListening(port, ">kvdebug.txt 2>&1") + " ) </dev/null >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(line.c_str()), 0);
}

// Lets kvdebug go (it then leaves) when the test ends.
struct Release {
    const GameFolder& folder;
    ~Release() { std::ofstream(folder / "release"); }
};

enum class Place { X_SERVER, HEADLESS };

struct Wait {
    const char* name;
    Place place;
    std::string code;  // what the first step runs after "ready"
    bool debugger;  // kvdebug holds the game at its step
    bool awaitDebugger;  // -debuggerwait, and no debugger comes
};

std::vector<Wait> Waits() {
    const std::string library = Quoted("ext.so");
    return {
        {"AModalMessage", Place::X_SERVER, Do("show_message", {Quoted("waiting")}), false, false},
        {"TheErrorDialog", Place::X_SERVER, Do("show_error", {Quoted("waiting"), "0"}), false, false},
        {"ABuiltinThatNeverReturns", Place::HEADLESS,
         Do("external_call", {Call("external_define", {library, Quoted("wait_forever"), "0", "0", "0"})}), false,
         false},
        {"ADebuggerHold", Place::HEADLESS, "", true, false},
        {"TheWaitForADebugger", Place::HEADLESS, "", false, true},
    };
}

struct StopCase {
    Wait wait;
    int signalNumber;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.wait.name << " " << c.signalNumber; }

class StopSignal : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, EndsTheGameWithItsExitCode) {
    const StopCase& c = GetParam();
    GameFolder folder;
    std::filesystem::copy_file(KORVANE_TEST_EXTENSION, folder / "ext.so");
    Release release{folder};
    xrun::XServer server;
    std::vector<std::pair<std::string, std::string>> environment = {{"ALSOFT_DRIVERS", "null"},
                                                                    {"ASAN_OPTIONS", "detect_leaks=0"}};
    std::string arguments;
    if (c.wait.place == Place::X_SERVER) {
        const std::string xvfb = xrun::FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(server.Start(xvfb, 640, 480));
        environment.insert(environment.end(), {{"DISPLAY", server.name}, {"SDL_VIDEODRIVER", "x11"}});
    } else {
        arguments = "-headless";
        environment.push_back({"SDL_VIDEODRIVER", "offscreen"});
    }
    const int port = FreePort();
    if (c.wait.debugger) arguments += " -debugger " + std::to_string(port);
    if (c.wait.awaitDebugger) arguments += " -debuggerwait " + std::to_string(port);
    const pid_t game = StartGame(folder, WaitingGame(c.wait.code), arguments, environment);
    ASSERT_GT(game, 0);
    if (c.wait.debugger) HoldWithKvdebug(folder, port);

    // Waiting where it was asked to: then the signal.
    const bool waiting = xrun::WaitFor([&] {
        if (c.wait.debugger) return FileHolds(folder, "kvdebug.txt", "held at kvl_Object_oWaiter_Step_0+0\n");
        if (c.wait.awaitDebugger) return FileHolds(folder, "out.txt", "...Waiting for debugger to connect...");
        return FileHolds(folder, "out.txt", "ready");
    });
    EXPECT_TRUE(waiting) << folder.Read("out.txt") << folder.Read("stderr.txt") << folder.Read("kvdebug.txt");
    kill(game, c.signalNumber);
    EXPECT_EQ(xrun::ExitCode(game), 128 + c.signalNumber)
        << folder.Read("stderr.txt") << folder.Read("out.txt") << folder.Read("kvdebug.txt");
    EXPECT_EQ(folder.Read("stderr.txt").find("Sanitizer"), std::string::npos) << folder.Read("stderr.txt");
}

std::vector<StopCase> StopCases() {
    std::vector<StopCase> cases;
    for (const Wait& wait : Waits())
        for (int signalNumber : {SIGTERM, SIGINT}) cases.push_back({wait, signalNumber});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Waits, StopSignal, ::testing::ValuesIn(StopCases()),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.wait.name) +
                                    (info.param.signalNumber == SIGTERM ? "Term" : "Int");
                         });

// The processes the program started, over all its threads.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;) children.push_back(child);
    }
    return children;
}

// Whether the process still runs (a zombie has ended).
bool Runs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z';
}

// Whether the pipe reaches its end (every writer closed it) within the
// patience, reading away what comes meanwhile.
bool ReachesItsEnd(int readEnd) {
    char bytes[4096];
    return xrun::WaitFor([&] {
        pollfd ready{readEnd, POLLIN, 0};
        while (poll(&ready, 1, 0) > 0)
            if (read(readEnd, bytes, sizeof bytes) <= 0) return true;
        return false;
    });
}

// Whether a viewable top-level window other than the game's own is on the
// screen: a dialog's. (The message box first tries a window drawn by a copy
// of the game, which without the server's fonts gives up at once, and then
// runs the desktop's dialog program: a child of the game is not yet a box.)
bool DialogWindowShown(Display* display) {
    return xrun::FindViewableWindow(display, [](const XWindowAttributes& a) {
               return !(a.width == kWidth && a.height == kHeight);
           }) != None;
}

struct DialogCase {
    const char* name;
    std::string code;  // what the first step runs after "ready"; empty: the game file is missing
};

// Each dialog on an X server: the message and the question a game shows,
// the error dialog, and "Unable to find game!!". SIGTERM while it is open
// ends the game, and no process of the dialog outlives it: the game's
// standard output and error, a pipe here, reach their end.
TEST(DialogsOnSigterm, EndWithTheGameAndLeaveItsOutputClosed) {
    const std::string xvfb = xrun::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const DialogCase cases[] = {
        {"show_message", Do("show_message", {Quoted("waiting")})},
        {"show_question", Do("show_question", {Quoted("waiting")})},
        {"the error dialog", Do("show_error", {Quoted("waiting"), "0"})},
        {"Unable to find game!!", ""},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        xrun::XServer server;
        ASSERT_TRUE(server.Start(xvfb, 640, 480));
        // Opened before the game starts, so that no failure here leaves it running.
        const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(server.name.c_str()), XCloseDisplay);
        ASSERT_NE(display, nullptr);
        if (!c.code.empty()) folder.Write("game.win", WaitingGame(c.code));
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, output[1], 1);
        posix_spawn_file_actions_adddup2(&files, output[1], 2);
        posix_spawn_file_actions_addclose(&files, output[0]);
        posix_spawn_file_actions_addclose(&files, output[1]);
        std::string command =
            "cd '" + folder.Path().string() + "' && exec '" + KORVANE_BINARY + "' -game game.win -output out.txt";
        std::vector<std::string> environment = xrun::EnvironmentWith(
            {{"DISPLAY", server.name}, {"SDL_VIDEODRIVER", "x11"}, {"ALSOFT_DRIVERS", "null"},
             {"ASAN_OPTIONS", "detect_leaks=0"}});
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string shell = "/bin/sh", dashC = "-c";
        char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};
        pid_t game = -1;
        ASSERT_EQ(posix_spawn(&game, "/bin/sh", &files, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&files);
        close(output[1]);

        // The dialog is open once its window is on the screen.
        const bool open = xrun::WaitFor([&] { return DialogWindowShown(display.get()); });
        const std::vector<pid_t> dialogs = ChildrenOf(game);
        EXPECT_TRUE(open) << folder.Read("out.txt");
        kill(game, SIGTERM);
        EXPECT_EQ(xrun::ExitCode(game), 128 + SIGTERM) << folder.Read("out.txt");
        EXPECT_TRUE(ReachesItsEnd(output[0])) << "a process still holds the game's output";
        close(output[0]);
        for (pid_t dialog : dialogs) {
            EXPECT_TRUE(xrun::WaitFor([&] { return !Runs(dialog); })) << "dialog process " << dialog << " remains";
            kill(dialog, SIGKILL);
        }
    }
}

// Asks the window to close, as a window manager's close button does.
void CloseWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Held by kvdebug at a breakpoint, running free or stuck in an endless
// loop, the game ends when its window is closed: the game-end event runs
// and the exit code is 0.
TEST(WindowClose, EndsTheGameWhetherOrNotADebuggerHoldsIt) {
    const std::string xvfb = xrun::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    enum { HELD, RUNNING, LOOPING };
    for (int state : {HELD, RUNNING, LOOPING}) {
        SCOPED_TRACE(state == HELD ? "held at a breakpoint" : state == RUNNING ? "running" : "stuck in a loop");
        const bool held = state == HELD;
        GameFolder folder;
        Release release{folder};
        xrun::XServer server;
        ASSERT_TRUE(server.Start(xvfb, 640, 480));
        const int port = FreePort();
        const std::string loop = state == LOOPING ? "forever:\nb forever\n" : "";
        const pid_t game =
            StartGame(folder, WaitingGame(loop), "-debugger " + std::to_string(port),
                      {{"DISPLAY", server.name}, {"SDL_VIDEODRIVER", "x11"}, {"ALSOFT_DRIVERS", "null"},
                       {"ASAN_OPTIONS", "detect_leaks=0"}});
        ASSERT_GT(game, 0);
        if (held) HoldWithKvdebug(folder, port);
        Window window = 0;
        int left = 0, top = 0;
        const bool ready = xrun::WaitFor([&] {
            const bool shown = xrun::FindWindowOfSize(server.connection, kWidth, kHeight, &left, &top, &window);
            return shown && (held ? FileHolds(folder, "kvdebug.txt", "held at kvl_Object_oWaiter_Step_0+0\n")
                                  : FileHolds(folder, "out.txt", "ready"));
        });
        EXPECT_TRUE(ready) << folder.Read("out.txt") << folder.Read("kvdebug.txt");
        CloseWindow(server.connection, window);
        EXPECT_EQ(xrun::ExitCode(game), 0) << folder.Read("stderr.txt") << folder.Read("out.txt");
        EXPECT_NE(folder.Read("out.txt").find("ended\n"), std::string::npos) << folder.Read("out.txt");
    }
}

}  // namespace
