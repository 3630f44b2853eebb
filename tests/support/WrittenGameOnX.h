// A written game run by the real program in a window on an X server of its
// own, its screen read while it runs.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/WrittenGame.h"
#include "support/XServer.h"

namespace xrun {

// What a run left: whether the screen showed what was asked while it ran,
// its exit code and what it printed.
struct RunResult {
    bool shown = false;
    int exitCode = -1;
    std::string output;
};

// Prints where each thread of a program that should have ended stands, for
// the report of the test that waited for it (when gdb is installed).
inline void PrintThreadStacks(pid_t pid) {
    if (FindProgram("gdb").empty()) return;
    const std::string command = "gdb -batch -nx -p " + std::to_string(pid) + " -ex 'thread apply all bt' 2>&1";
    fprintf(stderr, "the program %d did not end; its threads:\n", (int)pid);
    fflush(stderr);
    if (system(command.c_str()) != 0) fprintf(stderr, "gdb could not read them\n");
}

// Runs the image (with more arguments for the program) until it ends;
// shown(left, top) is asked, while its window of width x height is up,
// until it says yes.
inline RunResult RunOnX(const GameFolder& folder, const std::vector<uint8_t>& image,
                        const std::function<bool(Display*, int, int)>& shown, int width = 320, int height = 240,
                        const std::vector<std::string>& arguments = {}) {
    RunResult run;
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) return run;
    XServer server;
    if (!server.Start(xvfb, 640, 480)) return run;
    folder.Write("game.win", image);
    std::vector<std::string> command = {"-game", (folder / "game.win").string(), "-output",
                                        (folder / "out.txt").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t game = Spawn(KORVANE_BINARY, command,
                             EnvironmentWith({{"DISPLAY", server.name},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"ALSOFT_DRIVERS", "null"},
                                              {"ASAN_OPTIONS", "detect_leaks=0"}}));
    if (game <= 0) return run;
    int status = 0;
    bool ended = false;
    WaitFor([&] {
        int left, top;
        if (!run.shown && FindWindowOfSize(server.connection, width, height, &left, &top))
            run.shown = shown(server.connection, left, top);
        ended = waitpid(game, &status, WNOHANG) == game;
        return ended;
    });
    if (!ended) {
        PrintThreadStacks(game);
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    run.exitCode = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = folder.Read("out.txt");
    return run;
}

// Writes the header of a game of bytecode 16 with RunOnX's window size that
// starts in room 0; the header goes back for FinishWrittenGame.
inline HeaderRecord WriteHeaderOnX(ImageWriter& w) {
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.windowWidth = 320;
    header.windowHeight = 240;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    return header;
}

// A game of bytecode 16 whose one room, of RunOnX's window size and cleared
// black, holds one instance of the first object; scopes as FinishWrittenGame.
inline std::vector<uint8_t> OneInstanceGameOnX(const char* roomName, const std::vector<ScriptedObject>& objects,
                                               const std::map<std::string, int32_t>& scopes) {
    ImageWriter w;
    const HeaderRecord header = WriteHeaderOnX(w);
    RoomRecord room;
    room.name = roomName;
    room.width = header.windowWidth;
    room.height = header.windowHeight;
    room.colour = 0;
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, scopes);
}

// Every place given (window coordinates) shows the colour.
inline bool ShowsAt(Display* display, int left, int top, const std::vector<std::pair<int, int>>& places, uint32_t colour) {
    for (const auto& [x, y] : places)
        if (!Near(ScreenPixel(display, left + x, top + y), colour)) return false;
    return true;
}

}  // namespace xrun
