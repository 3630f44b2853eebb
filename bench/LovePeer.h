// LÖVE 11.4 (Debian's love) as a benchmark's peer: a game of a conf.lua and
// a main.lua written to a folder of its own, removed with the peer, run as
// a program of its own that reports on its standard output. Absent when
// love is not installed; the benchmark then prints no ratio against it.
#pragma once
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Alternation.h"
#include "support/ProgramPath.h"

extern char** environ;

class LoveGame {
public:
    // The game written; false without love (or without a folder for it).
    bool Write(const char* conf, const char* main) {
        program = xrun::FindProgram("love");
        if (program.empty()) return false;
        char made[] = "/tmp/korvane-love-peer-XXXXXX";
        if (!mkdtemp(made)) return false;
        folder = made;
        for (const auto& [name, text] : {std::pair<const char*, const char*>{"conf.lua", conf}, {"main.lua", main}}) {
            FILE* file = fopen((folder + "/" + name).c_str(), "w");
            if (!file) return false;
            fputs(text, file);
            fclose(file);
        }
        return true;
    }
    ~LoveGame() {
        if (folder.empty()) return;
        for (const char* name : {"conf.lua", "main.lua"}) unlink((folder + "/" + name).c_str());
        rmdir(folder.c_str());
    }

    std::string program, folder;
};

// The first line a program writes on its standard output, and how long
// after its start it came; the program is ended then if it has not ended.
struct FirstLine {
    bool spawned = false;
    std::string line;  // empty when none came within the patience
    double milliseconds = 0;
};

inline FirstLine SpawnForFirstLine(const std::string& program, std::vector<std::string> arguments,
                                   int patienceMs = 120000) {
    FirstLine result;
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    result.spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[128];
    pollfd wait{out[0], POLLIN, 0};
    while (result.spawned && text.find('\n') == std::string::npos && poll(&wait, 1, patienceMs) > 0) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    const auto end = std::chrono::steady_clock::now();
    close(out[0]);
    if (!result.spawned) return result;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (text.find('\n') != std::string::npos) result.line = text.substr(0, text.find('\n'));
    result.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    return result;
}

// Lua for the benchmarks' pseudo-random generator (seed = seed * 1664525 +
// 1013904223, modulo 2^32), so LÖVE draws what the other sides draw:
// advance() steps it and gives the new seed, which `seed` also holds.
inline std::string LoveGenerator(uint32_t seed) {
    return "local seed = " + std::to_string(seed) + R"lua(
local function advance()
    seed = (seed * 1664525 + 1013904223) % 4294967296
    return seed
end
)lua";
}

// A LÖVE game that draws `draw()` (defined by setup, Lua run once before
// the first frame) into a width x height canvas: warmUp frames, then frames
// timed, each cleared, drawn, presented and finished by reading one pixel
// back (as the other sides read one back); then it writes "frames <ms a
// frame> <draw calls a frame>" and ends. Pictures are sampled nearest, as
// the runtime samples them without the interpolation option. conf.lua:
// LoveFrameConf.
inline std::string LoveFrameMain(const std::string& setup, int width, int height, int warmUp, int frames) {
    return "love.graphics.setDefaultFilter(\"nearest\", \"nearest\")\n" + setup + R"lua(
function love.run()
    local canvas = love.graphics.newCanvas()lua" +
           std::to_string(width) + ", " + std::to_string(height) + R"lua()
    local drawCalls = 0
    local function frame()
        love.graphics.setCanvas(canvas)
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.setColor(1, 1, 1, 1)
        draw()
        love.graphics.setCanvas()
        drawCalls = love.graphics.getStats().drawcalls
        love.graphics.present()
        canvas:newImageData(1, 1, 0, 0, 1, 1):release()
    end
    for i = 1, )lua" +
           std::to_string(warmUp) + R"lua( do frame() end
    local frames = )lua" +
           std::to_string(frames) + R"lua(
    local start = love.timer.getTime()
    for i = 1, frames do frame() end
    local seconds = love.timer.getTime() - start
    io.write(string.format("frames %.6f %d\n", seconds * 1000 / frames, drawCalls))
    io.flush()
    return function() return 0 end
end
)lua";
}

// A small window (offscreen under the benchmarks' video driver) without
// vertical sync; no audio.
inline const char* LoveFrameConf() {
    return R"lua(function love.conf(t)
    t.window.width = 64
    t.window.height = 64
    t.window.vsync = 0
    t.window.title = "peer"
    t.modules.audio = false
    t.modules.sound = false
end
)lua";
}

// LÖVE's own seconds a frame over one run of game (its timed frames alone,
// not its start); 0 when it drew nothing.
inline double LoveSecondsAFrame(const LoveGame& game) {
    const FirstLine first = SpawnForFirstLine(game.program, {game.folder});
    double milliseconds = 0;
    int drawCalls = 0;
    if (std::sscanf(first.line.c_str(), "frames %lf %d", &milliseconds, &drawCalls) != 2 || drawCalls < 1) return 0;
    return milliseconds / 1000.0;
}

// Rounds of ours (frames frames a round, on the wall clock) alternating with
// runs of game. LÖVE times its own frames, so its start is not counted: both
// sides come out in seconds a frame. False when a LÖVE run drew nothing.
template <class Ours>
bool AlternateWithLove(int rounds, int frames, Ours ours, const LoveGame& game, Rounds* out) {
    std::vector<double> love;
    const Rounds timed = AlternateRounds(rounds, ours, [&] { love.push_back(LoveSecondsAFrame(game)); });
    Rounds perFrame;
    for (size_t i = 0; i < timed.ours.size(); ++i) {
        if (love[i] <= 0) return false;
        perFrame.ours.push_back(timed.ours[i] / frames);
        perFrame.peer.push_back(love[i]);
        perFrame.ratio.push_back(perFrame.ours.back() / love[i]);
    }
    *out = perFrame;
    return true;
}

// True when love is installed, so a LÖVE peer can be registered.
inline bool LoveInstalled() { return !xrun::FindProgram("love").empty(); }
