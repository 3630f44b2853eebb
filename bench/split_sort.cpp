// String.prototype.split and Array.prototype.sort with a script comparator,
// as a game in variable-list mode makes them, run by the real korvane: texts
// of 16,000, 32,000 and 64,000 pieces split on "," (each three times, the
// fastest counting), and 200,000 numbers sorted by a script comparator in
// both styles a game writes one: reading argument0 and argument1, and with
// named parameters (`function num(a, b) { return a - b; }`, its parameters
// read from its Arguments object). Beside them, each road a game calls a
// script by, 1,000,000 times: a script call and a method call of a
// function with named parameters. The image times each with get_timer;
// Node.js runs the same JavaScript, alternately with korvane, for several
// rounds. Goals: split at most 5x node at every size and linear (doubling
// the pieces doubles the time), each sort at most 10x node; the calls are
// measured, their ratios printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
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

constexpr int kSizes[] = {16000, 32000, 64000};  // pieces, each twice the one before
constexpr int kSplitRepeats = 3;
constexpr int kSorted = 200000;
constexpr int kModulus = 200003;  // a prime: (i * 7919) % it is a shuffle
constexpr int kRounds = 7;

std::string SplitTag(int pieces) { return "split" + std::to_string(pieces); }

constexpr int kCalls = 1000000;
// Every part but the splits: the two sorts and the two roads of calls.
const char* const kTimedParts[] = {"sort", "sortNamed", "scriptCall", "methodCall"};

std::vector<std::string> Parts() {
    std::vector<std::string> parts;
    for (int pieces : kSizes) parts.push_back(SplitTag(pieces));
    for (const char* part : kTimedParts) parts.push_back(part);
    return parts;
}

std::string Key(const std::string& object, const std::string& key) { return key + "\n" + object + "\npush.v -10 0"; }

// Script 0 compares two numbers by argument0 and argument1; script 1 is
// `function num(x, y) { return x - y; }` as a script-object game compiles
// it, its named parameters locals read from its Arguments object (local 0)
// by their places. Every script also runs once at load, with no arguments:
// script 1 then returns at once.
std::vector<WrittenScript> Scripts() {
    const std::string arguments = Local("arguments");
    const std::string named = "push.v self argument_count\n" + Number(0) + "\nset.v.v eq\nbt idle\n" +
                              StoreLocal(Key(arguments, Number(0)), "x") + StoreLocal(Key(arguments, Number(1)), "y") +
                              Binary(Local("x"), Local("y"), "sub.v.v variant=1") + "\nret.v\nidle:\n";
    return {{"scr_compare", "push.v self argument0\npush.v self argument1\nsub.v.v variant=1\nret.v\n"},
            {"scr_num", named}};
}

// Splits a text of `pieces` pieces "ab,", printing the microseconds and the
// number of pieces under the size's tag.
std::string TimedSplit(int pieces) {
    std::string code = Store(Builtin("string_repeat", {Text("ab,"), Number(pieces)}), "s");
    code += Store(Timer(), "t");
    code += Store(Method(Self("s"), "split", {Text(",")}), "p");
    code += PrintLine(SplitTag(pieces), {Binary(Timer(), Self("t"), "sub.v.v"), Member(Self("p"), "length")});
    return code;
}

// Sorts b, filled with the shuffle, by the script; prints the
// microseconds, the first and the last number under the tag.
std::string TimedSort(const std::string& tag, int script) {
    const std::string b = Self("b");
    std::string code = Store(Builtin("@@NewArray@@", {}), "b");
    code += Loop(kSorted, Binary(Binary(Self("i"), Number(7919), "mul.v.v"), Number(kModulus), "mod.v.v") + "\n" +
                              Self("i") + "\n" + b + "\npop.v.v -10 0\n", tag + "Fill");
    code += Store(Timer(), "t");
    code += Drop(Method(b, "sort", {Builtin("@@script_ref@@", {"push.i " + std::to_string(100000 + script)})}));
    code += PrintLine(tag, {Binary(Timer(), Self("t"), "sub.v.v"), Key(b, Number(0)), Key(b, Number(kSorted - 1))});
    return code;
}

// kCalls calls of `call` (which leaves its result) summed into s; prints the
// microseconds and the sum under the tag.
std::string TimedCalls(const std::string& tag, const std::string& call) {
    std::string code = Store(Number(0), "s") + Store(Timer(), "t");
    code += Loop(kCalls, Store(Binary(Self("s"), call, "add.v.v"), "s"), tag + "Loop");
    code += PrintLine(tag, {Binary(Timer(), Self("t"), "sub.v.v"), Self("s")});
    return code;
}

std::string GameCode() {
    std::string code;
    for (int repeat = 0; repeat < kSplitRepeats; ++repeat)
        for (int pieces : kSizes) code += TimedSplit(pieces);
    code += TimedSort("sort", 0);
    code += TimedSort("sortNamed", 1);
    // num(i, 1) as a script call, then as o.num(i, 1).
    code += TimedCalls("scriptCall", Builtin("scr_compare", {Self("i"), Number(1)}));
    code += Store(Builtin("@@NewObject@@", {Text("num"), Builtin("@@script_ref@@", {"push.i 100001"})}), "o");
    code += TimedCalls("methodCall", Method(Self("o"), "num", {Self("i"), Number(1)}));
    return code + Drop(Builtin("game_end", {}));
}

std::string NodeProgram() {
    std::string sizes;
    for (int pieces : kSizes) sizes += (sizes.empty() ? "" : ", ") + std::to_string(pieces);
    return "const us = (t) => Number(process.hrtime.bigint() - t) / 1e3;\n"
           "function split(n) {\n"
           "  const s = 'ab,'.repeat(n);\n"
           "  const t = process.hrtime.bigint();\n"
           "  const p = s.split(',');\n"
           "  console.log('split' + n + ' ' + us(t) + ' ' + p.length);\n"
           "}\n"
           "for (let r = 0; r < " + std::to_string(kSplitRepeats) + "; r++) for (const n of [" + sizes +
           "]) split(n);\n"
           "function num(a, b) { return a - b; }\n"
           "function sort(tag) {\n"
           "  const b = []; for (let i = 0; i < " + std::to_string(kSorted) + "; i++) b[i] = (i * 7919) % " +
           std::to_string(kModulus) + ";\n"
           "  const t = process.hrtime.bigint();\n"
           "  b.sort(tag === 'sort' ? function (x, y) { return x - y; } : num);\n"
           "  console.log(tag + ' ' + us(t) + ' ' + b[0] + ' ' + b[b.length - 1]);\n"
           "}\n"
           "sort('sort'); sort('sortNamed');\n"
           "function calls(tag, call) {\n"
           "  let s = 0; const t = process.hrtime.bigint();\n"
           "  for (let i = 0; i < " + std::to_string(kCalls) + "; i++) s += call(i);\n"
           "  console.log(tag + ' ' + us(t) + ' ' + s);\n"
           "}\n"
           "calls('scriptCall', (i) => num(i, 1));\n"
           "const o = {num: num};\n"
           "calls('methodCall', (i) => o.num(i, 1));\n";
}

// The microseconds of each part, when the run did its whole workload: each
// split gave one piece more than the separators (its fastest repeat counts),
// the sort put the smallest and the largest number at the ends.
bool ReadRun(const std::vector<std::string>& lines, std::map<std::string, double>& us) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    auto numbers = PrintedNumbers(all);
    for (int pieces : kSizes) {
        const std::vector<double>& split = numbers[SplitTag(pieces)];
        if (split.size() != 2 * kSplitRepeats) return false;
        double fastest = split[0];
        for (size_t i = 0; i < split.size(); i += 2) {
            if (split[i + 1] != pieces + 1) return false;
            fastest = std::min(fastest, split[i]);
        }
        us[SplitTag(pieces)] = fastest;
    }
    for (const char* sort : {"sort", "sortNamed"}) {
        if (numbers[sort].size() != 3 || numbers[sort][1] != 0 || numbers[sort][2] != kModulus - 1) return false;
        us[sort] = numbers[sort][0];
    }
    // The sum of i - 1 over the calls.
    const double sum = (double)kCalls * (kCalls - 1) / 2 - kCalls;
    for (const char* calls : {"scriptCall", "methodCall"}) {
        if (numbers[calls].size() != 2 || numbers[calls][1] != sum) return false;
        us[calls] = numbers[calls][0];
    }
    return true;
}

imagerun::PartSamples& TheSamples() {
    static imagerun::PartSamples samples;
    return samples;
}

std::string ScalingTag(int pieces) { return "scaling" + std::to_string(pieces); }

// Rounds of korvane, then Node, alternately.
void BM_SplitAndSort(benchmark::State& state) {
    if (!imagerun::NodeAvailable()) return state.SkipWithError("node is not installed");
    WrittenGame game = OneInstanceGame(GameCode());
    game.scripts = Scripts();
    game.builtinVariables = {"argument0", "argument1", "argument_count"};
    game.localVariables = {"arguments", "x", "y"};
    const std::vector<uint8_t> image = game.Write();
    imagerun::Folder folder;
    imagerun::PartSamples& samples = TheSamples();
    int64_t rounds = 0;
    for (auto _ : state) {
        std::map<std::string, double> ours, node;
        if (!ReadRun(imagerun::RunHeadless(folder, image), ours))
            return state.SkipWithError("korvane did not split and sort");
        if (!ReadRun(imagerun::RunNode(folder, NodeProgram()), node))
            return state.SkipWithError("node did not split and sort");
        for (const std::string& part : Parts()) samples.Add(part, ours[part], node[part]);
        // The time at twice the pieces over the time at these.
        for (size_t i = 1; i < std::size(kSizes); ++i) {
            const std::string n = SplitTag(kSizes[i - 1]), twice = SplitTag(kSizes[i]);
            samples.ours[ScalingTag(kSizes[i])].push_back(ours[twice] / ours[n]);
            samples.node[ScalingTag(kSizes[i])].push_back(node[twice] / node[n]);
        }
        double us = 0;
        for (const std::string& part : Parts()) us += ours[part];
        state.SetIterationTime(us / 1e6);
        ++rounds;
    }
    CheckWorkload(state, (double)rounds);
}
BENCHMARK(BM_SplitAndSort)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        imagerun::PartSamples& samples = TheSamples();
        auto report = [&](const std::string& part, const std::string& what, double goal) {
            samples.Print(part, what, goal);
        };
        for (int pieces : kSizes)
            report(SplitTag(pieces), "split of " + std::to_string(pieces) + " pieces / node", 5);
        for (size_t i = 1; i < std::size(kSizes); ++i) {
            const imagerun::Spread ours = imagerun::SpreadOf(samples.ours[ScalingTag(kSizes[i])]);
            const imagerun::Spread node = imagerun::SpreadOf(samples.node[ScalingTag(kSizes[i])]);
            if (ours.median <= 0) continue;
            printf("split scaling, %d / %d pieces: korvane %.2fx median, %.2fx min; node %.2fx median "
                   "(linear: 2x, quadratic: 4x)\n",
                   kSizes[i], kSizes[i - 1], ours.median, ours.min, node.median);
        }
        report("sort", "sort of 200,000 numbers, argument0 comparator / node", 10);
        report("sortNamed", "sort of 200,000 numbers, named-parameter comparator / node", 10);
        report("scriptCall", "1,000,000 script calls / node", 0);
        report("methodCall", "1,000,000 method calls of a named-parameter function / node", 0);
    });
}
