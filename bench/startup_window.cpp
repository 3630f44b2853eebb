// Start-up as a player sees it: from the program's start to its first frame
// in a 960 x 540 window on an X server (Xvfb, drawn by llvmpipe), for an
// empty written game (one room, nothing in it) and for the built-in game,
// each run by the real korvane, against an empty LÖVE 11.4 program of the
// same window size. The first frame is the first present, told by the
// present clock loaded ahead of SDL, which also reads, in the program at
// that moment, its main thread's and whole processor time and its resident
// memory. Each run is a fresh process on a fresh X server; the three take
// turns, round after round, and the ratios are made per round.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The written-game helpers (gtest) before the X11 headers.
#include "support/WrittenGame.h"

#include "ImageRun.h"
#include "LovePeer.h"
#include "PresentLog.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "support/XServer.h"

namespace {

constexpr int kWidth = 960, kHeight = 540;
int kRounds = 7;

std::vector<uint8_t> EmptyGame() {
    WrittenGame game;
    game.header.projectName = "Empty";
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    RoomRecord room;
    room.name = "rmEmpty";
    room.width = kWidth;
    room.height = kHeight;
    room.speed = 60;
    game.rooms.push_back(room);
    return game.Write();
}

const char* const kLoveConf = R"lua(function love.conf(t)
    t.window.width = 960
    t.window.height = 540
    t.window.title = "peer"
end
)lua";
const char* const kLoveMain = "function love.draw() end\n";

std::string g_xvfb;
LoveGame g_love;
imagerun::Folder g_folder;

enum Side { kEmptyGame, kBuiltinGame, kLove };
const char* const kSideNames[] = {"empty_game", "builtin_game", "love"};

struct FirstFrame {
    bool reached = false;
    double milliseconds = 0, mainCpuMs = 0, processCpuMs = 0, megabytes = 0;
};

FirstFrame RunToFirstFrame(Side side) {
    FirstFrame frame;
    xrun::XServer server;
    if (!server.Start(g_xvfb, 1280, 1024)) return frame;
    std::vector<std::string> arguments;
    if (side == kEmptyGame) arguments = {"-game", (g_folder.path / "empty.win").string()};
    if (side == kLove) arguments = {g_love.folder};
    const auto start = std::chrono::steady_clock::now();
    const ProgramOnX started = StartWithPresentClock(
        server, side == kLove ? g_love.program : std::string(KORVANE_BINARY), arguments, "KORVANE_FIRST_PRESENT_FD");
    if (started.fd < 0) return frame;
    const pid_t child = started.pid;
    std::string line;
    char buffer[256];
    pollfd wait{started.fd, POLLIN, 0};
    while (child > 0 && line.find('\n') == std::string::npos && poll(&wait, 1, 60000) > 0) {
        const ssize_t got = read(started.fd, buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, size_t(got));
    }
    close(started.fd);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    long long moment = 0, thread = 0, process = 0;
    long kilobytes = 0;
    if (std::sscanf(line.c_str(), "first %lld %lld %lld %ld", &moment, &thread, &process, &kilobytes) != 4) return frame;
    const long long startedAt =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    frame.reached = moment > startedAt && kilobytes > 0;
    frame.milliseconds = double(moment - startedAt) / 1e6;
    frame.mainCpuMs = double(thread) / 1e6;
    frame.processCpuMs = double(process) / 1e6;
    frame.megabytes = double(kilobytes) / 1024.0;
    return frame;
}

std::map<Side, std::vector<FirstFrame>> g_frames;

void Measure(benchmark::State& state, Side side) {
    for (auto _ : state) {
        const FirstFrame frame = RunToFirstFrame(side);
        // The workload ran: a first frame was presented, and measured.
        if (!frame.reached) return CheckWorkload(state, 0, "no first frame was presented");
        state.SetIterationTime(frame.milliseconds / 1000.0);
        state.counters["main_cpu_ms"] = frame.mainCpuMs;
        state.counters["cpu_ms"] = frame.processCpuMs;
        state.counters["MB"] = frame.megabytes;
        CheckWorkload(state, 1);
        g_frames[side].push_back(frame);
    }
}

// Per round, the side's figure over LÖVE's: min and median.
void PrintRatios(Side side, const char* what) {
    const std::vector<FirstFrame>& ours = g_frames[side];
    const std::vector<FirstFrame>& love = g_frames[kLove];
    std::vector<double> time, mainCpu, cpu, memory;
    for (size_t k = 0; k < ours.size() && k < love.size(); ++k) {
        time.push_back(ours[k].milliseconds / love[k].milliseconds);
        mainCpu.push_back(ours[k].mainCpuMs / love[k].mainCpuMs);
        cpu.push_back(ours[k].processCpuMs / love[k].processCpuMs);
        memory.push_back(ours[k].megabytes / love[k].megabytes);
    }
    if (time.empty()) return;
    const auto t = imagerun::SpreadOf(time), m = imagerun::SpreadOf(mainCpu), c = imagerun::SpreadOf(cpu),
               r = imagerun::SpreadOf(memory);
    printf("  %s against LÖVE (%zu rounds): start to first frame min %.2fx median %.2fx (goal at most 1.0x); main "
           "thread's processor min %.2fx median %.2fx; all threads' processor min %.2fx median %.2fx; memory min "
           "%.2fx median %.2fx (goal at most 1.2x)\n",
           what, time.size(), t.min, t.median, m.min, m.median, c.min, c.median, r.min, r.median);
}

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) kRounds = 1;
    g_xvfb = xrun::FindProgram("Xvfb");
    if (g_xvfb.empty()) {
        printf("Xvfb is not installed: nothing to measure\n");
        return 1;
    }
    const std::vector<uint8_t> image = EmptyGame();
    g_folder.Write("empty.win", image.data(), image.size());
    const bool withLove = g_love.Write(kLoveConf, kLoveMain);
    if (!withLove) printf("LÖVE (the love program) is not installed: no ratio against it\n");
    for (int round = 1; round <= kRounds; ++round)
        for (Side side : {kEmptyGame, kLove, kBuiltinGame}) {
            if (side == kLove && !withLove) continue;
            benchmark::RegisterBenchmark(
                (std::string("StartupWindow/") + kSideNames[side] + "/round:" + std::to_string(round)).c_str(),
                [side](benchmark::State& s) { Measure(s, side); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    return RunBenchmarks(argc, argv, [](const RecordingReporter&) {
        for (Side side : {kEmptyGame, kBuiltinGame, kLove}) {
            std::vector<double> time, mainCpu, memory;
            for (const FirstFrame& f : g_frames[side]) {
                time.push_back(f.milliseconds);
                mainCpu.push_back(f.mainCpuMs);
                memory.push_back(f.megabytes);
            }
            if (time.empty()) continue;
            const auto t = imagerun::SpreadOf(time), m = imagerun::SpreadOf(mainCpu), r = imagerun::SpreadOf(memory);
            printf("Start to first frame in a window, %s (%zu runs): min %.1f median %.1f ms; main thread's "
                   "processor min %.1f median %.1f ms; resident memory median %.1f MB\n",
                   kSideNames[side], time.size(), t.min, t.median, m.min, m.median, r.median);
        }
        PrintRatios(kEmptyGame, "the empty game");
        PrintRatios(kBuiltinGame, "the built-in game");
    });
}
