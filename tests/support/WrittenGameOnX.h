// A written game run by the program in a window on an X server of its own
// (Xvfb) until it ends; while its window is up, shown(display, left, top)
// is asked until it says yes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "support/WrittenGame.h"
#include "support/XServer.h"

struct WrittenRunOnX {
    bool started = false;  // an X server and the program ran
    bool shown = false;    // the screen showed what was asked while it ran
    int exitCode = -1;
    std::string output;
};

inline WrittenRunOnX RunWrittenGameOnX(const GameFolder& folder, const std::vector<uint8_t>& image, int width,
                                       int height, const std::function<bool(Display*, int, int)>& shown) {
    using namespace xrun;
    WrittenRunOnX run;
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) return run;
    XServer server;
    if (!server.Start(xvfb, 640, 480)) return run;
    folder.Write("game.win", image);
    const pid_t game = Spawn(KORVANE_BINARY,
                             {"-game", (folder / "game.win").string(), "-output", (folder / "out.txt").string()},
                             EnvironmentWith({{"DISPLAY", server.name},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"ALSOFT_DRIVERS", "null"},
                                              {"ASAN_OPTIONS", "detect_leaks=0"}}));
    if (game <= 0) return run;
    run.started = true;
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
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    run.exitCode = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = folder.Read("out.txt");
    return run;
}
