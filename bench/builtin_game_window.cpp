// The built-in game's frames a second as a player gets them: the real
// program (build/release's korvane) in its own 960 x 540 window on an X
// server of its own (Xvfb, drawn by llvmpipe), started from its title
// screen with a click on Start, then timed in the game room for some
// seconds. Every frame it presents is counted as it returns from the swap
// (the present clock, a small library loaded ahead of SDL, writes the
// moment on a pipe), so what is counted is what reaches the window. The goal
// is a steady 60: the game paces itself to its room speed of 60, so it gets
// 60 whenever a frame's work fits in 16.7 ms.
//
// The peer, in the same run, in turn: LÖVE 11.4 (Debian's love, skipped when
// absent) in a window of the same size on its own X server, paced to 60 a
// second the same way, drawing the same layers as the game room: the
// 960 x 540 background, ten 64 x 64 sprites, a 1024 x 1024 overlay cleared
// black each frame, two cones subtracted from it and the overlay drawn
// over the room at alpha 0.8, two bars. Its presents are counted the same
// way.
#include <benchmark/benchmark.h>

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LovePeer.h"
#include "PresentLog.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "support/XServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kRoomWidth = 960, kRoomHeight = 540;
constexpr int kStartX = 110, kStartY = 460;  // the title's Start button
// The game room shows: the hunger bar's frame, left of its track.
constexpr int kHungerFrameX = 600, kHungerFrameY = 515;
constexpr uint32_t kHungerFrame = 0x263238;
constexpr uint32_t kSky = 0x83D5FA;  // the title's sky at its top right
auto kSettle = 2s;                   // in the room before the count starts
auto kMeasured = 10s;
int kRuns = 5;

// What the presents of the measured seconds make.
struct Pace {
    double framesPerSecond = 0;
    double slowestSecond = 0;  // the fewest frames in any whole second
    double longestGapMs = 0;
    int late = 0;  // frames that came more than 25 ms after the one before
    double cpuMsPerFrame = 0;  // the program's processor time (all its threads) a frame
};

Pace PaceOf(const std::vector<Clock::time_point>& moments, Clock::time_point from, Clock::duration span) {
    Pace pace;
    const double seconds = std::chrono::duration<double>(span).count();
    pace.framesPerSecond = double(moments.size()) / seconds;
    pace.slowestSecond = 1e9;
    for (auto second = from; second + 1s <= from + span; second += 1s)
        pace.slowestSecond = std::min(pace.slowestSecond, double(std::count_if(moments.begin(), moments.end(), [&](auto m) {
                                                                 return m >= second && m < second + 1s;
                                                             })));
    for (size_t k = 1; k < moments.size(); ++k) {
        const double gap = std::chrono::duration<double, std::milli>(moments[k] - moments[k - 1]).count();
        pace.longestGapMs = std::max(pace.longestGapMs, gap);
        pace.late += gap > 25.0;
    }
    return pace;
}

// ---- One run: a program in a window on its own X server ----

std::string g_xvfb;
LoveGame g_love;

struct Run {
    bool measured = false;
    std::string why;  // when not
    Pace pace;
};

// Starts the program with the present clock loaded; `ready` brings it to
// what is measured (false: it never got there).
Run RunInWindow(const std::string& program, const std::vector<std::string>& arguments,
                const std::function<bool(Display*, int left, int top)>& ready) {
    Run run;
    xrun::XServer server;
    if (!server.Start(g_xvfb, kScreenWidth, kScreenHeight)) return run.why = "no X server", run;
    const ProgramOnX started = StartWithPresentClock(server, program, arguments, "KORVANE_PRESENT_FD");
    if (started.fd < 0) return run.why = "no pipe", run;
    const pid_t child = started.pid;
    PresentLog log(started.fd);
    int left = 0, top = 0;
    const bool shown = child > 0 && xrun::WaitFor([&] {
        return xrun::FindWindowOfSize(server.connection, kRoomWidth, kRoomHeight, &left, &top);
    });
    if (!shown) run.why = "no window";
    else if (!ready(server.connection, left, top)) run.why = "never reached the measured picture";
    if (run.why.empty()) {
        std::this_thread::sleep_for(kSettle);
        const auto from = Clock::now();
        const double cpuBefore = CpuSeconds(child);
        std::this_thread::sleep_for(kMeasured);
        const double cpu = CpuSeconds(child) - cpuBefore;
        const std::vector<Clock::time_point> presents = log.Between(from, from + kMeasured);
        run.pace = PaceOf(presents, from, kMeasured);
        if (!presents.empty()) run.pace.cpuMsPerFrame = cpu * 1000.0 / double(presents.size());
        run.measured = run.pace.framesPerSecond > 0;
        if (!run.measured) run.why = "no frame presented";
    }
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    log.Finish();
    return run;
}

void Click(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(200ms);  // the game sees the pointer arrive first
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(200ms);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

// The title screen, a click on Start, then the game room.
bool IntoTheGameRoom(Display* display, int left, int top) {
    if (!xrun::WaitFor([&] { return xrun::Near(xrun::ScreenPixel(display, left + 940, top + 10), kSky); }))
        return false;
    Click(display, left + kStartX, top + kStartY);
    return xrun::WaitFor([&] {
        return xrun::Near(xrun::ScreenPixel(display, left + kHungerFrameX, top + kHungerFrameY), kHungerFrame);
    });
}

// ---- The LÖVE peer ----

const char* const kLoveConf = R"lua(function love.conf(t)
    t.window.width = 960
    t.window.height = 540
    t.window.vsync = 0
    t.window.title = "peer"
    t.audio = nil
end
)lua";

// The game room's layers, paced to 60 frames a second as the game paces
// itself (sleep to the next frame's moment, never catching up).
const char* const kLoveMain = R"lua(
local function picture(w, h, pixel)
    local data = love.image.newImageData(w, h)
    data:mapPixel(pixel)
    return love.graphics.newImage(data)
end

function love.run()
    local background = picture(960, 540, function(x, y) return 0.5, 0.8, 0.95 - y / 2000, 1 end)
    local sprite = picture(64, 64, function(x, y)
        local dx, dy = x - 32, y - 32
        return 0.3, 0.6, 0.2, (dx * dx + dy * dy < 900) and 1 or 0
    end)
    local cone = picture(587, 1015, function(x, y)
        local half = (1015 - y) * 0.3
        return 1, 1, 1, (math.abs(x - 291) < half) and 1 or 0
    end)
    local overlay = love.graphics.newCanvas(1024, 1024)
    local step = 1 / 60
    local next = love.timer.getTime()
    local t = 0
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        t = t + step
        love.graphics.origin()
        love.graphics.setBlendMode("alpha")
        love.graphics.setColor(1, 1, 1, 1)
        love.graphics.draw(background, 0, 0)
        for k = 0, 9 do
            love.graphics.draw(sprite, 120 + 80 * k + 20 * math.sin(t + k), 120 + 25 * (k % 4), t + k, 1, 1, 32, 32)
        end
        love.graphics.setCanvas(overlay)
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.setBlendMode("subtract")
        love.graphics.draw(cone, 380, 500, math.sin(t) * 0.5 - 0.3, 1, 1, 291, 979)
        love.graphics.draw(cone, 580, 500, math.cos(t) * 0.5 + 0.3, 1, 1, 291, 979)
        love.graphics.setCanvas()
        love.graphics.setBlendMode("alpha")
        love.graphics.setColor(1, 1, 1, 0.8)
        love.graphics.draw(overlay, 0, 0)
        love.graphics.setColor(0.15, 0.2, 0.22, 1)
        love.graphics.rectangle("fill", 590, 505, 300, 20)
        love.graphics.setColor(0.9, 0.3, 0.2, 1)
        love.graphics.rectangle("fill", 595, 510, 200 + 50 * math.sin(t), 10)
        love.graphics.present()
        next = next + step
        local now = love.timer.getTime()
        if next > now then love.timer.sleep(next - now) else next = now end
    end
end
)lua";

// The peer's window shows its sky-coloured background.
bool LoveDrawing(Display* display, int left, int top) {
    return xrun::WaitFor([&] { return xrun::ScreenPixel(display, left + 940, top + 10) != 0; });
}

// ---- The benchmarks ----

std::vector<Pace> g_game, g_peer;

void Measure(benchmark::State& state, bool love) {
    for (auto _ : state) {
        const Run run = love ? RunInWindow(g_love.program, {g_love.folder}, LoveDrawing)
                             : RunInWindow(KORVANE_BINARY, {}, IntoTheGameRoom);
        // The workload ran: frames were presented in the room (or the peer's picture).
        if (!run.measured) {
            CheckWorkload(state, 0, run.why.c_str());
            return;
        }
        state.SetIterationTime(1.0 / run.pace.framesPerSecond);
        (love ? g_peer : g_game).push_back(run.pace);
        CheckWorkload(state, run.pace.framesPerSecond);
        state.counters["fps"] = run.pace.framesPerSecond;
        state.counters["slowest_second"] = run.pace.slowestSecond;
        state.counters["late"] = run.pace.late;
        state.counters["cpu_ms_a_frame"] = run.pace.cpuMsPerFrame;
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
double Least(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void PrintPaces(const char* who, const std::vector<Pace>& paces) {
    std::vector<double> fps, slowest, gaps, late, cpu;
    for (const Pace& p : paces) {
        cpu.push_back(p.cpuMsPerFrame);
        fps.push_back(p.framesPerSecond);
        slowest.push_back(p.slowestSecond);
        gaps.push_back(p.longestGapMs);
        late.push_back(p.late);
    }
    printf("%s (%zu runs of %.0f s): frames a second min %.1f median %.1f; slowest second min %.0f median %.0f "
           "frames; longest gap median %.1f ms; frames later than 25 ms median %.0f; processor time a frame (all "
           "threads, the rasteriser's too) min %.1f median %.1f ms\n",
           who, paces.size(), std::chrono::duration<double>(kMeasured).count(), Least(fps), Median(fps),
           Least(slowest), Median(slowest), Median(gaps), Median(late), Least(cpu), Median(cpu));
}

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) {
        kRuns = 1;
        kSettle = 1s;
        kMeasured = 2s;
    }
    g_xvfb = xrun::FindProgram("Xvfb");
    if (g_xvfb.empty()) {
        printf("Xvfb is not installed: nothing to measure\n");
        return 1;
    }
    const bool withLove = g_love.Write(kLoveConf, kLoveMain);
    if (!withLove) printf("LÖVE (the love program) is not installed: no ratio against it\n");
    // Runs taken in turn, the game and its peer.
    for (int run = 1; run <= kRuns; ++run) {
        const std::string suffix = "/run:" + std::to_string(run);
        benchmark::RegisterBenchmark(("GameWindow/korvane" + suffix).c_str(),
                                     [](benchmark::State& s) { Measure(s, false); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        if (withLove)
            benchmark::RegisterBenchmark(("GameWindow/love" + suffix).c_str(),
                                         [](benchmark::State& s) { Measure(s, true); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    const int code = RunBenchmarks(argc, argv, [](const RecordingReporter&) {
        if (g_game.empty()) return;
        PrintPaces("The built-in game in its window", g_game);
        std::vector<double> fps, peer;
        for (const Pace& p : g_game) fps.push_back(p.framesPerSecond);
        const double game = Median(fps);
        printf("  against the goal of a steady 60: ratio %.2fx (min %.2fx), %s\n", game / 60.0, Least(fps) / 60.0,
               Least(fps) >= 59.0 ? "met" : "NOT met");
        if (g_peer.empty()) return;
        PrintPaces("LÖVE drawing the same layers in a window of the same size", g_peer);
        for (const Pace& p : g_peer) peer.push_back(p.framesPerSecond);
        std::vector<double> cpu, peerCpu;
        for (const Pace& p : g_game) cpu.push_back(p.cpuMsPerFrame);
        for (const Pace& p : g_peer) peerCpu.push_back(p.cpuMsPerFrame);
        // Per run, the game's run over LÖVE's run that followed it.
        std::vector<double> fpsRatios, cpuRatios;
        for (size_t k = 0; k < g_game.size() && k < g_peer.size(); ++k) {
            fpsRatios.push_back(g_game[k].framesPerSecond / g_peer[k].framesPerSecond);
            cpuRatios.push_back(g_game[k].cpuMsPerFrame / g_peer[k].cpuMsPerFrame);
        }
        printf("  the game against LÖVE: frames a second, ratio of medians %.2fx, per run min %.2fx median %.2fx "
               "(goal at least 1.0x); processor time a frame, ratio of medians %.2fx, per run min %.2fx median "
               "%.2fx\n",
               game / Median(peer), Least(fpsRatios), Median(fpsRatios), Median(cpu) / Median(peerCpu),
               Least(cpuRatios), Median(cpuRatios));
    });
    return code;
}
