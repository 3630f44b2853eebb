// Calls from native code back into a game's scripts, as a game in
// variable-list mode makes them and run by the real korvane: a direct script
// call, the same script as a map callback over 1,000,000 elements (native to
// script), the 1,000,000-element write-and-read loop that fills the array,
// and a sort of 20,000 numbers with a script comparator. The image times
// each part with get_timer; Node.js runs the same JavaScript in the same run
// (skipped when it is absent), the two alternating over five rounds, and each
// ratio is given as its min and median over the rounds. Goals: sort and property loop <= 10x node, a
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

constexpr int kRounds = 5;
const char* const kParts[] = {"direct", "fill", "map", "sort"};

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
console.log('sorted ' + b[0] + ' ' + b[19999]);
)";

// Each round's milliseconds by part, ours and node's ("node_" + part).
std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// Our parts' milliseconds, or false when the image did not run its
// workload: map gave element + 1, sort put 0 first and 20010 last.
bool RunOurs(std::map<std::string, double>& ms, std::string& output) {
    WrittenGame game = OneInstanceGame(CallsCode());
    game.scripts = Scripts();
    game.builtinVariables = {"argument0", "argument1"};
    GameFolder folder;
    const GameFolder::Result run = folder.Run(game.Write());
    output = run.output;
    auto lines = PrintedNumbers(run.output);
    if (run.exitCode != 0 || lines["mapped"] != std::vector<double>{kCalls} ||
        lines["sorted"] != std::vector<double>{0, 20010})
        return false;
    for (const char* part : kParts) ms[part] = lines[part][0] / 1000.0;
    return true;
}

// Node's parts' milliseconds, or false when it did not sort the same way.
bool RunNode(std::map<std::string, double>& ms) {
    GameFolder folder;
    folder.Write("peer.js", std::vector<uint8_t>(kNodeProgram, kNodeProgram + strlen(kNodeProgram)));
    const std::string out = (folder / "out.txt").string();
    if (std::system(("node '" + (folder / "peer.js").string() + "' > '" + out + "'").c_str()) != 0) return false;
    auto lines = PrintedNumbers(folder.Read("out.txt"));
    if (lines["sorted"] != std::vector<double>{0, 20010}) return false;
    for (const char* part : kParts) {
        if (lines[part].empty()) return false;
        ms[std::string("node_") + part] = lines[part][0];
    }
    return true;
}

// Rounds of korvane, then node, alternately, so both meet the same load.
void BM_CallbacksAgainstNode(benchmark::State& state) {
    if (std::system("command -v node >/dev/null 2>&1") != 0) return state.SkipWithError("node is not installed");
    int64_t rounds = 0;
    for (auto _ : state) {
        std::map<std::string, double> ms;
        std::string output;
        if (!RunOurs(ms, output))
            return CheckWorkload(state, 0, ("the image did not run its workload: " + output).c_str());
        if (!RunNode(ms)) return CheckWorkload(state, 0, "node did not run its workload");
        for (const auto& [part, value] : ms) Samples()[part].push_back(value);
        state.SetIterationTime(ms["map"] / 1000.0);
        ++rounds;
    }
    CheckWorkload(state, (double)rounds);
}
BENCHMARK(BM_CallbacksAgainstNode)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

// The min and median over the rounds of a / b, each round's pair taken together.
struct Spread {
    double min = 0, median = 0;
};
Spread RatioSpread(const std::string& a, const std::string& b) {
    const std::vector<double>& as = Samples()[a];
    const std::vector<double>& bs = Samples()[b];
    std::vector<double> ratios;
    for (size_t k = 0; k < std::min(as.size(), bs.size()); ++k)
        if (bs[k] > 0) ratios.push_back(as[k] / bs[k]);
    if (ratios.empty()) return {};
    return {*std::min_element(ratios.begin(), ratios.end()), Median(ratios)};
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        auto ratio = [](const char* what, const std::string& a, const std::string& b, double goal) {
            const Spread spread = RatioSpread(a, b);
            if (spread.median > 0)
                printf("%s: %.2fx median, %.2fx min over %zu alternating rounds (%.1f vs %.1f ms median; goal <= "
                       "%.0fx)\n",
                       what, spread.median, spread.min, Samples()[a].size(), Median(Samples()[a]),
                       Median(Samples()[b]), goal);
        };
        ratio("sort with a script comparator / node", "sort", "node_sort", 10);
        ratio("1M property write-and-read loop / node", "fill", "node_fill", 10);
        ratio("1M map with a script callback / node", "map", "node_map", 10);
        ratio("map callback (native to script) / direct script call", "map", "direct", 2);
    });
}
