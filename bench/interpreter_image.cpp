// The plain loop x = x + i * 2, 10,000,000 times, as a user meets it: a
// written game image whose object's creation runs the loop between two reads
// of current_time and prints the milliseconds, run by the real korvane (its
// start-up, room, event dispatch and message pump), headless and in a window
// on an X server of its own. The peer is embedded Lua 5.4 in this process.
#include <benchmark/benchmark.h>

#include "LuaPeer.h"
#include "RecordingReporter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "imagewriter/ImageWriter.h"
#include "support/WrittenCode.h"
#include "support/XServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIterations = 10000000;
constexpr double kExpected = 99999990000000.0;

// The creation event as the compiler writes the loop (x, i and t locals),
// then the elapsed milliseconds and x, each a line, and the game's end.
const char* const kCreate = R"(
    pushbltn current_time
    pop.v.v local t
    push.d 0
    pop.v.d local x
    pushi 0
    pop.v.i local i
loop:
    pushloc i
    push.i 10000000
    set.i.v lt
    bf done
    pushloc x
    pushloc i
    pushi 2
    mul.i.v
    add.v.v
    pop.v.v local x
    pushloc i
    pushi 1
    add.i.v
    pop.v.v local i
    b loop
done:
    pushbltn current_time
    pushloc t
    sub.v.v
    call.i show_debug_message 1
    popz.v
    pushloc x
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
)";

std::vector<uint8_t> WriteLoopGame() {
    ImageWriter w;
    HeaderRecord header;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    ObjectRecord timer;
    timer.name = "oTimer";
    timer.events = {{0, 0, 0}};
    WriteChunk_OBJT(w, {timer}, header.bytecodeVersion);
    RoomRecord room;
    room.name = "rmLoop";
    room.instances = {{0, 0, 0, 100001}};
    WriteChunk_ROOM(w, {room});
    const std::vector<written::CodeUnit> units = {{"kvl_Object_oTimer_Create_0", kCreate}};
    const written::WrittenCode code = written::WriteCode(w, units, true, 3);
    if (!code.error.empty()) {
        fprintf(stderr, "%s", code.error.c_str());
        return {};
    }
    // x, i and t are the event's locals; current_time is built in.
    const std::map<std::string, int32_t> locals = {{"x", 0}, {"i", 1}, {"t", 2}};
    written::WriteVariables(w, code, 3, true, [&](const std::string& name) {
        const auto local = locals.find(name);
        return local != locals.end() ? written::VariablePlace{written::kLocal, local->second}
                                     : written::VariablePlace{written::kInstance, written::kBuiltIn};
    });
    written::WriteFunctions(w, code, true, {{units[0].name.c_str(), {{0, "x"}, {1, "i"}, {2, "t"}}}});
    return w.Finish();
}

struct LoopRun {
    bool ok = false;
    double milliseconds = 0;
    std::string failure;
};

// One run of the program on the written image: the milliseconds the image
// measured, once its x is the loop's sum.
LoopRun RunImage(const fs::path& folder, const std::string& display) {
    LoopRun run;
    const fs::path output = folder / "out.txt";
    fs::remove(output);
    std::vector<std::string> arguments = {"-game", (folder / "game.win").string(), "-output", output.string()};
    if (display.empty()) arguments.insert(arguments.begin(), "-headless");
    // The program's own output stays out of the benchmark's table.
    const pid_t pid = xrun::Spawn(KORVANE_BINARY, arguments,
                                  xrun::EnvironmentWith({{"DISPLAY", display},
                                                         {"SDL_VIDEODRIVER", display.empty() ? "offscreen" : "x11"},
                                                         {"ALSOFT_DRIVERS", "null"}}),
                                  true);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.failure = "korvane did not run the image to its end";
        return run;
    }
    std::ifstream in(output);
    double x = 0;
    if (!(in >> run.milliseconds >> x) || x != kExpected) {
        run.failure = "the image printed no time or a wrong sum";
        return run;
    }
    run.ok = true;
    return run;
}

struct Fixture {
    fs::path folder;
    xrun::XServer server;
    bool written = false;
    bool serverUp = false;
    Fixture() {
        char pattern[] = "/tmp/korvane-loop-XXXXXX";
        folder = mkdtemp(pattern);
        const std::vector<uint8_t> image = WriteLoopGame();
        written = !image.empty();
        std::ofstream((folder / "game.win").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), (std::streamsize)image.size());
        const std::string xvfb = xrun::FindProgram("Xvfb");
        serverUp = !xvfb.empty() && server.Start(xvfb, 1280, 720);
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The time is the image's own reading of current_time around the loop.
void ImageLoop(benchmark::State& state, bool windowed) {
    Fixture& fixture = TheFixture();
    if (!fixture.written) return state.SkipWithError("the image was not written");
    if (windowed && !fixture.serverUp) return state.SkipWithError("no X server (Xvfb) to open the window on");
    int64_t loops = 0;
    for (auto _ : state) {
        const LoopRun run = RunImage(fixture.folder, windowed ? fixture.server.name : "");
        if (!run.ok) return state.SkipWithError(run.failure.c_str());
        state.SetIterationTime(run.milliseconds / 1000.0);
        ++loops;
    }
    CheckWorkload(state, (double)loops);
}
void BM_ImageLoopHeadless(benchmark::State& state) { ImageLoop(state, false); }
void BM_ImageLoopWindow(benchmark::State& state) { ImageLoop(state, true); }
BENCHMARK(BM_ImageLoopHeadless)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageLoopWindow)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_LuaWhileLoop(benchmark::State& state) {
    RunLuaChunk(state, "local x = 0.0 local i = 0 while i < 10000000 do x = x + i * 2 i = i + 1 end return x",
                kExpected);
}
BENCHMARK(BM_LuaWhileLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LuaForLoop(benchmark::State& state) {
    RunLuaChunk(state, "local x = 0.0 for i = 0, 9999999 do x = x + i * 2 end return x", kExpected);
}
BENCHMARK(BM_LuaForLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The median of a benchmark's repetitions, by the start of its name.
double Median(const RecordingReporter& reporter, const std::string& name) {
    for (const auto& [full, time] : reporter.times)
        if (full.rfind(name + "/", 0) == 0 && full.size() > 7 && full.compare(full.size() - 7, 7, "_median") == 0)
            return time;
    return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        // Wall-time medians: the image reads the wall clock.
        for (const char* ours : {"BM_ImageLoopHeadless", "BM_ImageLoopWindow"}) {
            const double mine = Median(reporter, ours);
            for (const char* peer : {"BM_LuaWhileLoop", "BM_LuaForLoop"}) {
                const double theirs = Median(reporter, peer);
                if (mine > 0 && theirs > 0)
                    printf("%s / %s: %.2fx (%.1f ms vs %.1f ms for %d iterations, wall-time medians)\n", ours + 3,
                           peer + 3, mine / theirs, mine, theirs, kIterations);
            }
        }
    });
}
