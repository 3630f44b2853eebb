// String.prototype.split and Array.prototype.sort with a script comparator,
// as a game in variable-list mode makes them, run by the real korvane: a
// text of 64,000 pieces split on ",", the same for a quarter of the pieces
// (linear: 4x, quadratic: 16x), and 200,000 numbers sorted by a script
// comparator. The image times each with get_timer; Node.js runs the same
// JavaScript, alternately with korvane, for several rounds. Goals: split
// linear and at most 5x node, the sort at most 10x node.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The written-game helpers (gtest) before the X11 headers ImageRun.h brings.
#include "TimedImage.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

#include "ImageRun.h"
#include "RecordingReporter.h"

namespace {

using namespace timedimage;

constexpr int kPieces = 64000;
constexpr int kSorted = 200000;
constexpr int kModulus = 200003;  // a prime: (i * 7919) % it is a shuffle
constexpr int kRounds = 5;
const char* const kParts[] = {"split", "splitQuarter", "sort"};

std::string Key(const std::string& object, const std::string& key) { return key + "\n" + object + "\npush.v -10 0"; }

// Script 0 compares two numbers.
std::vector<WrittenScript> Scripts() {
    return {{"scr_compare", "push.v self argument0\npush.v self argument1\nsub.v.v variant=1\nret.v\n"}};
}

// Splits a text of `pieces` pieces "ab,", printing the microseconds and the
// number of pieces under the tag.
std::string TimedSplit(const std::string& tag, int pieces) {
    std::string code = Store(Builtin("string_repeat", {Text("ab,"), Number(pieces)}), "s");
    code += Store(Timer(), "t");
    code += Store(Method(Self("s"), "split", {Text(",")}), "p");
    code += PrintLine(tag, {Binary(Timer(), Self("t"), "sub.v.v"), Member(Self("p"), "length")});
    return code;
}

std::string GameCode() {
    std::string code = TimedSplit("split", kPieces) + TimedSplit("splitQuarter", kPieces / 4);
    const std::string b = Self("b");
    code += Store(Builtin("@@NewArray@@", {}), "b");
    code += Loop(kSorted, Binary(Binary(Self("i"), Number(7919), "mul.v.v"), Number(kModulus), "mod.v.v") + "\n" +
                              Self("i") + "\n" + b + "\npop.v.v -10 0\n", "fill");
    code += Store(Timer(), "t");
    code += Drop(Method(b, "sort", {Builtin("@@script_ref@@", {"push.i 100000"})}));
    code += PrintLine("sort", {Binary(Timer(), Self("t"), "sub.v.v"), Key(b, Number(0)), Key(b, Number(kSorted - 1))});
    return code + Drop(Builtin("game_end", {}));
}

std::string NodeProgram() {
    const std::string n = std::to_string(kPieces), quarter = std::to_string(kPieces / 4);
    return "const us = (t) => Number(process.hrtime.bigint() - t) / 1e3;\n"
           "function split(tag, n) {\n"
           "  const s = 'ab,'.repeat(n);\n"
           "  const t = process.hrtime.bigint();\n"
           "  const p = s.split(',');\n"
           "  console.log(tag + ' ' + us(t) + ' ' + p.length);\n"
           "}\n"
           "split('split', " + n + ");\n"
           "split('splitQuarter', " + quarter + ");\n"
           "const b = []; for (let i = 0; i < " + std::to_string(kSorted) + "; i++) b[i] = (i * 7919) % " +
           std::to_string(kModulus) + ";\n"
           "const t = process.hrtime.bigint();\n"
           "b.sort(function (x, y) { return x - y; });\n"
           "console.log('sort ' + us(t) + ' ' + b[0] + ' ' + b[b.length - 1]);\n";
}

// The microseconds of each part, when the run did its whole workload: the
// splits gave one piece more than the separators, the sort put the
// smallest and the largest number at the ends.
bool ReadRun(const std::vector<std::string>& lines, std::map<std::string, double>& us) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    auto numbers = PrintedNumbers(all);
    if (numbers["split"].size() != 2 || numbers["split"][1] != kPieces + 1) return false;
    if (numbers["splitQuarter"].size() != 2 || numbers["splitQuarter"][1] != kPieces / 4 + 1) return false;
    if (numbers["sort"].size() != 3 || numbers["sort"][1] != 0 || numbers["sort"][2] <= 0) return false;
    for (const char* part : kParts) us[part] = numbers[part][0];
    return true;
}

struct Samples {
    std::map<std::string, std::vector<double>> ours, node, ratio;
};
Samples& TheSamples() {
    static Samples samples;
    return samples;
}

// Rounds of korvane, then Node, alternately.
void BM_SplitAndSort(benchmark::State& state) {
    if (!imagerun::NodeAvailable()) return state.SkipWithError("node is not installed");
    WrittenGame game = OneInstanceGame(GameCode());
    game.scripts = Scripts();
    game.builtinVariables = {"argument0", "argument1"};
    const std::vector<uint8_t> image = game.Write();
    imagerun::Folder folder;
    Samples& samples = TheSamples();
    int64_t rounds = 0;
    for (auto _ : state) {
        std::map<std::string, double> ours, node;
        if (!ReadRun(imagerun::RunHeadless(folder, image), ours))
            return state.SkipWithError("korvane did not split and sort");
        if (!ReadRun(imagerun::RunNode(folder, NodeProgram()), node))
            return state.SkipWithError("node did not split and sort");
        for (const char* part : kParts) {
            samples.ours[part].push_back(ours[part]);
            samples.node[part].push_back(node[part]);
            samples.ratio[part].push_back(ours[part] / node[part]);
        }
        samples.ratio["linear"].push_back(ours["split"] / ours["splitQuarter"]);
        state.SetIterationTime((ours["split"] + ours["sort"]) / 1e6);
        ++rounds;
    }
    CheckWorkload(state, (double)rounds);
}
BENCHMARK(BM_SplitAndSort)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        Samples& samples = TheSamples();
        auto report = [&](const char* part, const char* what, double goal) {
            const imagerun::Spread ours = imagerun::SpreadOf(samples.ours[part]);
            const imagerun::Spread node = imagerun::SpreadOf(samples.node[part]);
            const imagerun::Spread ratio = imagerun::SpreadOf(samples.ratio[part]);
            if (ratio.median <= 0) return;
            printf("%s: korvane %.2f ms (min %.2f), node %.2f ms (min %.2f): %.2fx median, %.2fx min (goal <= %.0fx)\n",
                   what, ours.median / 1e3, ours.min / 1e3, node.median / 1e3, node.min / 1e3, ratio.median,
                   ratio.min, goal);
        };
        report("split", "split of 64,000 pieces / node", 5);
        report("sort", "sort of 200,000 numbers with a script comparator / node", 10);
        const imagerun::Spread linear = imagerun::SpreadOf(samples.ratio["linear"]);
        if (linear.median > 0)
            printf("korvane, split of 64,000 / 16,000 pieces: %.2fx median, %.2fx min (linear: 4x, quadratic: 16x)\n",
                   linear.median, linear.min);
    });
}
