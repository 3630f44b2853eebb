// 10,000 sprites a frame in a 1024 x 768 window, as a player's machine
// shows them: a written game run by the real korvane, its one instance
// drawing a 32 x 32 sprite 10,000 times with draw_sprite_ext (placements,
// rotations, colours and alphas made once by the benchmarks' generator),
// against LÖVE 11.4 drawing the same image at the same places with
// love.graphics.draw. Each runs on an X server of its own (Xvfb, drawn by
// llvmpipe), neither paced: the game's room speed is above any frame rate
// reached, LÖVE's loop never sleeps, neither waits for a vertical blank.
// Every present is timed as it returns from the swap (the present clock,
// loaded ahead of SDL); a run's figure is the time a frame over the frames
// after its first ones, beside its main thread's processor time a frame.
// Runs alternate, game then LÖVE, for several rounds; each side reports the
// sprites it drew and the last one's place, which must be the other's.
#include <benchmark/benchmark.h>


#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The written-game helpers (gtest) before the X11 headers.
#include "TimedImage.h"
#include "support/ScriptCalls.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

#include "ImageRun.h"
#include "LovePeer.h"
#include "PresentLog.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "support/XServer.h"

namespace {

using namespace timedimage;
using Clock = std::chrono::steady_clock;

// The Lua texts below spell these out as literals (1024, 768, 10000 and the origin 16, half of
// kSide), so a change here must be made there too, or the two sides draw different frames.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSprites = 10000;
constexpr int kSide = 32;
// These three are not constexpr because main lowers them for a short run, before it registers any
// benchmark.
int kWarmUpFrames = 15;  // presents before the timed ones
int kFrames = 60;        // presents timed
int kRounds = 5;

// The last sprite's x as the generator (seed 11, five draws a sprite) makes it.
double LastX() {
    // The unsigned product wraps at 2^32, which is the generator's modulus. Bits 8 to 23 give a
    // fraction of the width: from seed 11 the first step makes 1032213998, the bits are 34389, and
    // x is 34389 / 65536 * 1024, about 537.33. The inner loop skips the sprite's other four draws
    // (y, angle, alpha, colour), so the count must stay in step with the fill loops of both sides.
    uint32_t seed = 11;
    double x = 0;
    for (int i = 0; i < kSprites; ++i) {
        seed = seed * 1664525u + 1013904223u;
        x = double(seed >> 8 & 0xFFFF) / 65536.0 * kWidth;
        for (int k = 0; k < 4; ++k) seed = seed * 1664525u + 1013904223u;
    }
    return x;
}

// ---- The game ----

std::string Advance() {
    // The final mod by 2^32 does what the wrap of uint32_t does in LastX. Held as a double, the
    // product stays exact: it is at most about 7.15e15, below 2^53.
    return Store(Binary(Binary(Binary(Self("seed"), Number(1664525), "mul.v.v"), Number(1013904223), "add.v.v"),
                        Number(4294967296.0), "mod.v.v"),
                 "seed");
}
// floor(seed / 256) mod `range`, the generator's next value first.
std::string Drawn(double range) {
    // For a range that is a power of two this equals the shift and mask in LastX: 65536 keeps 16
    // bits, 256 keeps 8. The emitted code moves the seed on whenever it runs, so each use costs
    // one draw.
    return Advance() + Binary(Builtin("floor", {Binary(Self("seed"), Number(256), "div.v.v")}), Number(range), "mod.v.v");
}
// The value is pushed first, then the index and the array, and the pop stores it as element i. i
// is the variable the loop counts in, so the code belongs in a Loop body.
std::string Put(const std::string& value, const std::string& array) {
    return value + "\n" + Self("i") + "\n" + Self(array) + "\npop.v.v -10 0\n";
}
// Leaves element i of the array as a value, so it can stand as an argument. It also works after a
// loop, as long as i holds a valid index.
std::string At(const std::string& array) { return Self("i") + "\n" + Self(array) + "\npush.v -10 0"; }

// The game creates one array for each name before the fill loop, so a name used with Put or At has
// to be listed here.
const char* const kArrays[] = {"xs", "ys", "angles", "colours", "alphas"};

// The create code loads the picture and fills the arrays once; the draw code only reads them, so
// the generator's cost stays out of the timed frames.
std::vector<uint8_t> GameImage() {
    // The origin is the picture's centre, (16, 16), the same point LÖVE turns its image about.
    std::string create = Store(Builtin("sprite_add", {Text("pic.png"), Number(1), Number(0), Number(0), Number(kSide / 2),
                                                      Number(kSide / 2)}),
                               "s");
    for (const char* array : kArrays) create += Store(Builtin("@@NewArray@@", {}), array);
    // The seed must be the 11 that LastX and LoveGenerator start from, or the last sprite's place
    // will not match.
    create += Store(Number(11), "seed") + Store(Number(0), "frames");
    // The order of the draws is part of the contract with LastX and the Lua loop: x, y, angle,
    // alpha, colour. The colour takes the low 24 bits of the seed itself, without the division by
    // 256, so it is preceded by a plain Advance.
    create += Loop(kSprites,
                   Put(Binary(Binary(Drawn(65536), Number(65536), "div.v.v"), Number(kWidth), "mul.v.v"), "xs") +
                       Put(Binary(Binary(Drawn(65536), Number(65536), "div.v.v"), Number(kHeight), "mul.v.v"), "ys") +
                       Put(Binary(Binary(Drawn(65536), Number(65536), "div.v.v"), Number(360), "mul.v.v"), "angles") +
                       Put(Binary(Drawn(256), Number(255), "div.v.v"), "alphas") + Advance() +
                       Put(Binary(Self("seed"), Number(16777216), "mod.v.v"), "colours"),
                   "fill");
    // The loop leaves i at 10000. The part that follows therefore steps it back to 9999 to read
    // the last x, and prints i + 1 as the number drawn. frames is raised before it is compared
    // with 1, so the line is printed in the first frame alone.
    std::string draw = Loop(kSprites,
                            Drop(Builtin("draw_sprite_ext", {Self("s"), Number(0), At("xs"), At("ys"), Number(1),
                                                             Number(1), At("angles"), At("colours"), At("alphas")})),
                            "draw");
    // The first frame tells the sprites drawn and the last one's x.
    draw += Store(Binary(Self("frames"), Number(1), "add.v.v"), "frames") + Self("frames") + "\n" + Number(1) +
            "\nset.v.v eq\nbf told\n" + Store(Binary(Self("i"), Number(1), "sub.v.v"), "i") +
            PrintLine("drew", {Binary(Self("i"), Number(1), "add.v.v"), At("xs")}) + "told:\n";
    WrittenGame game = OneInstanceGame(create);
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    game.objects[0].events.push_back({8, 0, draw});
    game.rooms[0].width = kWidth;
    game.rooms[0].height = kHeight;
    game.rooms[0].speed = 10000;  // above any frame rate reached: the frames are not paced
    game.rooms[0].colour = 0;
    return game.Write();
}

// The 32 x 32 picture both draw.
std::vector<uint8_t> Picture() {
    // The ramps fill the bytes from the top, with 0xFF in the lowest: x = 31, y = 0 gives
    // 0xF8007CFF. At 32 pixels a side no ramp passes 248, so the mods change nothing; a larger
    // kSide would make them wrap.
    return script::Png(kSide, kSide, [](int x, int y) {
        return uint32_t(x * 8 % 256) << 24 | uint32_t(y * 8 % 256) << 16 | uint32_t((x + y) * 4 % 256) << 8 | 0xFF;
    });
}

// ---- LÖVE ----

const char* const kLoveConf = R"lua(function love.conf(t)
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.window.title = "peer"
    t.modules.audio = false
    t.modules.sound = false
end
)lua";

// The function love.run returns is called once per frame, and a value returned from it ends the
// program. The default filter is set before the image is made, since it applies only to images
// created later. The angle is negated because LÖVE turns clockwise and the built-in
// counter-clockwise; the colour's low byte is red. The report is closed at once, so it is on disk
// before the run is killed.
std::string LoveMain() {
    return LoveGenerator(11) + R"lua(
love.graphics.setDefaultFilter("nearest", "nearest")
function love.run()
    -- The picture beside the game, read as a file of the system (LÖVE's own
    -- file names reach only its game folder).
    local file = io.open(os.getenv("KORVANE_BENCH_FOLDER") .. "/pic.png", "rb")
    local image = love.graphics.newImage(love.filesystem.newFileData(file:read("*a"), "pic.png"))
    file:close()
    local sprites = {}
    local function fraction() return math.floor(advance() / 256) % 65536 / 65536 end
    for i = 1, 10000 do
        local x = fraction() * 1024
        local y = fraction() * 768
        local angle = fraction() * 360
        local alpha = math.floor(advance() / 256) % 256 / 255
        local colour = advance() % 16777216
        sprites[i] = {x, y, -math.rad(angle), colour % 256 / 255, math.floor(colour / 256) % 256 / 255,
                      math.floor(colour / 65536) / 255, alpha}
    end
    local told = false
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        local drawn = 0
        for i = 1, #sprites do
            local s = sprites[i]
            love.graphics.setColor(s[4], s[5], s[6], s[7])
            love.graphics.draw(image, s[1], s[2], s[3], 1, 1, 16, 16)
            drawn = drawn + 1
        end
        love.graphics.present()
        if not told then
            told = true
            local out = io.open(os.getenv("KORVANE_BENCH_FOLDER") .. "/out.txt", "w")
            out:write(string.format("drew %d %.2f\n", drawn, sprites[#sprites][1]))
            out:close()
        end
    end
end
)lua";
}

// ---- One run ----

std::string g_xvfb;
LoveGame g_love;
// Holds the game, the picture and the out.txt both sides write, so two runs must not overlap.
imagerun::Folder g_folder;

// The figures mean something only while why is empty. msPerFrame is elapsed time between presents;
// the other two are processor time, of the main thread and of all threads.
struct Run {
    std::string why;  // empty when measured
    double msPerFrame = 0, mainCpuMsPerFrame = 0, cpuMsPerFrame = 0;
};

// Waits until the log holds `count` presents or the program has gone.
bool WaitForPresents(PresentLog& log, size_t count, pid_t child) {
    // The deadline is set anew on each call, so the warm-up and the timed frames each get the full
    // patience.
    const auto deadline = Clock::now() + xrun::X_PATIENCE;
    while (log.Count() < count) {
        // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended.
        if (Clock::now() > deadline || waitpid(child, nullptr, WNOHANG) == child) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The sprites drawn and the last one's x, as the side wrote them.
bool DrewTheSprites(std::string* why) {
    // If the file is missing, the reads leave the starting values alone and the message tells of 0
    // sprites at x -1. The tolerance covers LÖVE's rounding to two decimals, which moves x by up
    // to 0.005.
    std::ifstream in(g_folder.path / "out.txt");
    std::string tag;
    double drawn = 0, x = -1;
    in >> tag >> drawn >> x;
    if (tag == "drew" && drawn == kSprites && std::fabs(x - LastX()) < 0.02) return true;
    std::ostringstream says;
    says << "drew " << drawn << " sprites, the last at x " << x << " (not " << kSprites << " at " << LastX() << ")";
    *why = says.str();
    return false;
}

Run RunInWindow(bool love) {
    Run run;
    // Without this, the previous run's report could pass for this one's.
    std::filesystem::remove(g_folder.path / "out.txt");
    xrun::XServer server;
    // The comma assigns the reason first and then returns the whole run; the early returns below
    // do the same.
    if (!server.Start(g_xvfb, 1280, 1024)) return run.why = "no X server", run;
    // The game is told its output file by argument; the Lua code finds the picture and the output
    // through KORVANE_BENCH_FOLDER.
    const std::vector<std::string> arguments =
        love ? std::vector<std::string>{g_love.folder}
             : std::vector<std::string>{"-game", (g_folder.path / "game.win").string(), "-output",
                                        (g_folder.path / "out.txt").string()};
    const ProgramOnX started =
        StartWithPresentClock(server, love ? g_love.program : std::string(KORVANE_BINARY), arguments,
                              "KORVANE_PRESENT_FD", {{"KORVANE_BENCH_FOLDER", g_folder.path.string()}});
    if (started.fd < 0) return run.why = "no pipe", run;
    const pid_t child = started.pid;
    PresentLog log(started.fd);
    if (child <= 0) return run.why = "not started", run;
    // A failure here does not return: the second wait is skipped, but the child must still be
    // killed and reaped below.
    if (!WaitForPresents(log, size_t(kWarmUpFrames), child)) run.why = "fewer presents than the warm-up's";
    const double cpuBefore = CpuSeconds(child, child), allBefore = CpuSeconds(child);
    // The count runs from the start of the program: 15 + 60 = 75 presents, not 60 more.
    if (run.why.empty() && !WaitForPresents(log, size_t(kWarmUpFrames + kFrames), child))
        run.why = "stopped presenting";
    const double cpu = CpuSeconds(child, child) - cpuBefore, all = CpuSeconds(child) - allBefore;
    // Neither side ends by itself, as the game never calls game_end and LÖVE's loop waits for a
    // quit event. The processor time is read before this, while the child is there to be asked.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    log.Finish();
    if (!run.why.empty() || !DrewTheSprites(&run.why)) return run;
    const auto moments = log.Between(Clock::time_point::min(), Clock::time_point::max());
    // From the last warm-up present (index 14) to the last timed one (index 74) there are 60
    // intervals: 1,200 ms between them makes 20 ms a frame. Both waits succeeded, so the log holds
    // at least 75 moments.
    run.msPerFrame = std::chrono::duration<double, std::milli>(moments[size_t(kWarmUpFrames + kFrames - 1)] -
                                                               moments[size_t(kWarmUpFrames - 1)])
                         .count() /
                     kFrames;
    run.mainCpuMsPerFrame = cpu * 1000.0 / kFrames;
    run.cpuMsPerFrame = all * 1000.0 / kFrames;
    return run;
}

// Measure fills these lists by side and figure, and the report in main reads them once the
// benchmarks are done.
std::map<std::string, std::vector<double>> g_samples;

// Each registered benchmark makes one iteration, which is one whole run of one program. A failed
// run adds no sample.
void Measure(benchmark::State& state, bool love) {
    for (auto _ : state) {
        const Run run = RunInWindow(love);
        if (!run.why.empty()) return CheckWorkload(state, 0, run.why.c_str());
        state.SetIterationTime(run.msPerFrame / 1000.0);
        state.counters["main_cpu_ms"] = run.mainCpuMsPerFrame;
        state.counters["cpu_ms"] = run.cpuMsPerFrame;
        CheckWorkload(state, kSprites);
        g_samples[love ? "love" : "korvane"].push_back(run.msPerFrame);
        g_samples[love ? "love_cpu" : "korvane_cpu"].push_back(run.mainCpuMsPerFrame);
        g_samples[love ? "love_all" : "korvane_all"].push_back(run.cpuMsPerFrame);
        // Pairs this LÖVE run with the korvane run at the same position; the size check keeps k
        // inside korvane's list, for instance when a filter left its runs out. 12 ms against 15 ms
        // gives 0.8, so below 1 korvane is faster.
        if (love && g_samples["love"].size() <= g_samples["korvane"].size()) {
            const size_t k = g_samples["love"].size() - 1;
            g_samples["ratio"].push_back(g_samples["korvane"][k] / run.msPerFrame);
            g_samples["cpu_ratio"].push_back(g_samples["korvane_cpu"][k] / run.mainCpuMsPerFrame);
            g_samples["all_ratio"].push_back(g_samples["korvane_all"][k] / run.cpuMsPerFrame);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) {
        kRounds = 1;
        kWarmUpFrames = 3;
        kFrames = 5;
    }
    g_xvfb = xrun::FindProgram("Xvfb");
    // Both sides need the X server, so its absence ends the program, while a missing LÖVE only
    // drops the comparison.
    if (g_xvfb.empty()) {
        printf("Xvfb is not installed: nothing to measure\n");
        return 1;
    }
    const std::vector<uint8_t> image = GameImage(), picture = Picture();
    g_folder.Write("game.win", image.data(), image.size());
    g_folder.Write("pic.png", picture.data(), picture.size());
    const bool withLove = g_love.Write(kLoveConf, LoveMain().c_str());
    if (!withLove) printf("LÖVE (the love program) is not installed: no ratio against it\n");
    // The library runs benchmarks in the order they are registered, so one pair per round makes
    // the sides alternate. A single benchmark with kRounds iterations would finish all of
    // korvane's runs before LÖVE's first.
    for (int round = 1; round <= kRounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("SpritesWindow/korvane" + suffix).c_str(),
                                     [](benchmark::State& s) { Measure(s, false); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        if (withLove)
            benchmark::RegisterBenchmark(("SpritesWindow/love" + suffix).c_str(),
                                         [](benchmark::State& s) { Measure(s, true); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    return RunBenchmarks(argc, argv, [](const RecordingReporter&) {
        const imagerun::Spread ours = imagerun::SpreadOf(g_samples["korvane"]);
        const imagerun::Spread cpu = imagerun::SpreadOf(g_samples["korvane_cpu"]);
        if (ours.median <= 0) return;
        printf("10,000 sprites 32x32 a frame in a 1024x768 window (%zu runs): korvane min %.2f median %.2f ms a "
               "frame, processor a frame: main thread %.2f ms, all threads (the rasteriser's too) %.2f ms\n",
               g_samples["korvane"].size(), ours.min, ours.median, cpu.median,
               imagerun::SpreadOf(g_samples["korvane_all"]).median);
        const imagerun::Spread love = imagerun::SpreadOf(g_samples["love"]);
        const imagerun::Spread ratio = imagerun::SpreadOf(g_samples["ratio"]);
        const imagerun::Spread cpuRatio = imagerun::SpreadOf(g_samples["cpu_ratio"]);
        // Without LÖVE no ratio was stored, so the report stops after korvane's own figures.
        if (ratio.median <= 0) return;
        const imagerun::Spread allRatio = imagerun::SpreadOf(g_samples["all_ratio"]);
        printf("  LÖVE 11.4 drawing the same sprites: min %.2f median %.2f ms a frame, processor a frame: main "
               "thread %.2f ms, all threads %.2f ms\n",
               love.min, love.median, imagerun::SpreadOf(g_samples["love_cpu"]).median,
               imagerun::SpreadOf(g_samples["love_all"]).median);
        // These are medians of the rounds' ratios, not ratios of the medians printed above.
        // Korvane at 8, 20 and 11 ms against LÖVE at 10, 20 and 10 gives 0.8, 1.0 and 1.1, so
        // 1.0x, where the medians 11 and 10 would give 1.1x.
        printf("  korvane against LÖVE: frame time min %.2fx median %.2fx (goal at most 1.0x); processor a frame, "
               "main thread min %.2fx median %.2fx, all threads min %.2fx median %.2fx\n",
               ratio.min, ratio.median, cpuRatio.min, cpuRatio.median, allRatio.min, allRatio.median);
    });
}
