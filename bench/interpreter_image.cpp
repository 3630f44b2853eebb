// The plain loop x = x + i * 2, 10,000,000 times, as a user meets it: a
// written game image whose object's creation runs the loop between two reads
// of current_time and prints the milliseconds, run by the real korvane (its
// start-up, room, event dispatch and message pump), headless and in a window
// on an X server of its own. The peer is embedded Lua 5.4 in this process.
// Five rounds alternate korvane and Lua, each round's ratio taken from runs
// made back to back, so both sides meet the same load. The figures are wall
// time: the image reads the wall clock around its loop, and korvane's own
// processor time is mostly its start-up (several times the loop's, and as
// uneven), so the process's rusage cannot single the loop out.
#include <benchmark/benchmark.h>

#include "LuaPeer.h"
#include "RecordingReporter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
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
constexpr int kRounds = 5;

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

// One run of a Lua chunk: its milliseconds, or a failure when it did not
// answer the loop's sum.
LoopRun LuaLoop(const char* program) {
    LoopRun run;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, program) != LUA_OK) {
        run.failure = lua_tostring(L, -1);
    } else {
        const auto start = std::chrono::steady_clock::now();
        lua_call(L, 0, 1);
        run.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        run.ok = lua_tonumber(L, -1) == kExpected;
        if (!run.ok) run.failure = "Lua answered a wrong sum";
    }
    lua_close(L);
    return run;
}

const char* const kLuaWhile = "local x = 0.0 local i = 0 while i < 10000000 do x = x + i * 2 i = i + 1 end return x";
const char* const kLuaFor = "local x = 0.0 for i = 0, 9999999 do x = x + i * 2 end return x";

// Each round's milliseconds, by side.
std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// Rounds of korvane headless, in a window (when there is an X server), Lua's
// while loop and Lua's for loop, one after another.
void BM_AlternatingRounds(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.written) return state.SkipWithError("the image was not written");
    int64_t rounds = 0;
    for (auto _ : state) {
        std::map<std::string, LoopRun> round;
        round["ImageLoopHeadless"] = RunImage(fixture.folder, "");
        if (fixture.serverUp) round["ImageLoopWindow"] = RunImage(fixture.folder, fixture.server.name);
        round["LuaWhileLoop"] = LuaLoop(kLuaWhile);
        round["LuaForLoop"] = LuaLoop(kLuaFor);
        for (const auto& [side, run] : round) {
            if (!run.ok) return CheckWorkload(state, 0, (side + ": " + run.failure).c_str());
            Samples()[side].push_back(run.milliseconds);
        }
        state.SetIterationTime(round["ImageLoopHeadless"].milliseconds / 1000.0);
        ++rounds;
    }
    CheckWorkload(state, (double)rounds);
}
BENCHMARK(BM_AlternatingRounds)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        if (!TheFixture().serverUp) printf("no X server (Xvfb): the windowed run is left out\n");
        for (const char* ours : {"ImageLoopHeadless", "ImageLoopWindow"}) {
            for (const char* peer : {"LuaWhileLoop", "LuaForLoop"}) {
                const std::vector<double>& mine = Samples()[ours];
                const std::vector<double>& theirs = Samples()[peer];
                std::vector<double> ratios;
                for (size_t k = 0; k < std::min(mine.size(), theirs.size()); ++k)
                    if (theirs[k] > 0) ratios.push_back(mine[k] / theirs[k]);
                if (ratios.empty()) continue;
                printf("%s / %s: %.2fx median, %.2fx min over %zu alternating rounds (%.1f ms vs %.1f ms for %d "
                       "iterations, wall-time medians)\n",
                       ours, peer, MedianOf(ratios), *std::min_element(ratios.begin(), ratios.end()), ratios.size(),
                       MedianOf(mine), MedianOf(theirs), kIterations);
            }
        }
    });
}
