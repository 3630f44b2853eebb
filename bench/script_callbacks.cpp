// Calls from native code back into a game's scripts, as a game in
// variable-list mode makes them and run by the real korvane: a direct script
// call, the same script as a map callback over 1,000,000 elements (native to
// script), the 1,000,000-element write-and-read loop that fills the array,
// and a sort of 20,000 numbers with a script comparator. The image times
// each part with get_timer; Node.js runs the same JavaScript in the same run
// (skipped when it is absent). Goals: sort and property loop <= 10x node, a
// callback <= 2x a direct call. (Bytecode events are timed by bench_step.)
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TimedImage.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace timedimage;

constexpr int kCalls = 1000000;
constexpr int kSorted = 20000;

std::string Key(const std::string& object, const std::string& key) { return key + "\n" + object + "\npush.v -10 0"; }

// Script 0 answers argument0 + 1, script 1 compares two numbers.
std::vector<WrittenScript> Scripts() {
    // The script operators, as a script-object game compiles them (the
    // start-up's run with no arguments then gives NaN, not an error).
    return {{"scr_next", "push.v self argument0\n" + Number(1) + "\nadd.v.v variant=1\nret.v\n"},
            {"scr_compare", "push.v self argument0\npush.v self argument1\nsub.v.v variant=1\nret.v\n"}};
}

std::string CallsCode() {
    const std::string a = Self("a"), b = Self("b");
    std::string code = Store(Timer(), "t");
    code += Loop(kCalls, Store("push.v self i\ncall.i scr_next 1", "r"), "direct");
    code += Elapsed("direct", "t");
    code += Store(Builtin("@@NewArray@@", {}), "a");
    code += Loop(kCalls, Self("i") + "\n" + Self("i") + "\n" + a + "\npop.v.v -10 0\n" +
                             Store(Key(a, Self("i")), "r"), "fill");
    code += Elapsed("fill", "t");
    code += Store(Method(a, "map", {Builtin("@@script_ref@@", {"push.i 100000"})}), "m");
    code += Elapsed("map", "t");
    code += PrintLine("mapped", {Key(Self("m"), Number(kCalls - 1))});
    code += Store(Builtin("@@NewArray@@", {}), "b");
    code += Loop(kSorted, Binary(Binary(Self("i"), Number(7919), "mul.v.v"), Number(20011), "mod.v.v") + "\n" +
                              Self("i") + "\n" + b + "\npop.v.v -10 0\n", "sortFill");
    code += Store(Timer(), "t");
    code += Drop(Method(b, "sort", {Builtin("@@script_ref@@", {"push.i 100001"})}));
    code += Elapsed("sort", "t");
    code += PrintLine("sorted", {Key(b, Number(0)), Key(b, Number(kSorted - 1))});
    return code + Drop(Builtin("game_end", {}));
}

struct Figures {
    std::map<std::string, double> ms;
    bool ok = false;
};

Figures& Ours() {
    static Figures figures;
    return figures;
}

void BM_ImageCallbacks(benchmark::State& state) {
    for (auto _ : state) {
        WrittenGame game = OneInstanceGame(CallsCode());
        game.scripts = Scripts();
        game.builtinVariables = {"argument0", "argument1"};
        GameFolder folder;
        const GameFolder::Result run = folder.Run(game.Write());
        auto lines = PrintedNumbers(run.output);
        // The workload ran: map gave element + 1, sort put 0 first and 20010 last.
        const bool ran = run.exitCode == 0 && lines["mapped"] == std::vector<double>{kCalls} &&
                         lines["sorted"] == std::vector<double>{0, 20010};
        if (!ran) return state.SkipWithError(("the image did not run its workload: " + run.output).c_str());
        for (const char* tag : {"direct", "fill", "map", "sort"}) Ours().ms[tag] = lines[tag][0] / 1000.0;
        state.SetIterationTime(lines["map"][0] / 1e6);
        CheckWorkload(state, 1);
    }
}
BENCHMARK(BM_ImageCallbacks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

const char* const kNodeProgram = R"(
function next(x) { return x + 1; }
var t = process.hrtime.bigint(), ms = () => { var n = process.hrtime.bigint(); var d = Number(n - t) / 1e6; t = n; return d; };
var r; for (var i = 0; i < 1000000; i++) r = next(i);
console.log('direct ' + ms());
var a = []; for (var i = 0; i < 1000000; i++) { a[i] = i; r = a[i]; }
console.log('fill ' + ms());
var m = a.map(next);
console.log('map ' + ms());
var b = []; for (var i = 0; i < 20000; i++) b[i] = (i * 7919) % 20011;
ms(); b.sort(function (x, y) { return x - y; });
console.log('sort ' + ms());
)";

void BM_NodePeer(benchmark::State& state) {
    if (std::system("command -v node >/dev/null 2>&1") != 0) return state.SkipWithError("node is not installed");
    for (auto _ : state) {
        GameFolder folder;
        folder.Write("peer.js", std::vector<uint8_t>(kNodeProgram, kNodeProgram + strlen(kNodeProgram)));
        const std::string out = (folder / "out.txt").string();
        if (std::system(("node '" + (folder / "peer.js").string() + "' > '" + out + "'").c_str()) != 0)
            return state.SkipWithError("node failed");
        auto lines = PrintedNumbers(folder.Read("out.txt"));
        for (const char* tag : {"direct", "fill", "map", "sort"})
            if (!lines[tag].empty()) Ours().ms[std::string("node_") + tag] = lines[tag][0];
        state.SetIterationTime(lines["map"].empty() ? 0 : lines["map"][0] / 1000.0);
        CheckWorkload(state, lines["sort"].size());
    }
}
BENCHMARK(BM_NodePeer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        auto& ms = Ours().ms;
        auto ratio = [&](const char* what, const std::string& a, const std::string& b, double goal) {
            if (ms[a] > 0 && ms[b] > 0)
                printf("%s: %.2fx (%.2f ms vs %.2f ms; goal <= %.0fx)\n", what, ms[a] / ms[b], ms[a], ms[b], goal);
        };
        ratio("sort with a script comparator / node", "sort", "node_sort", 10);
        ratio("1M property write-and-read loop / node", "fill", "node_fill", 10);
        ratio("1M map with a script callback / node", "map", "node_map", 10);
        ratio("map callback (native to script) / direct script call", "map", "direct", 2);
    });
}
