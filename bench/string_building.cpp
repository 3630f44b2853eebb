// A string built piece by piece, s = s + "ab" 400,000 times, as a user meets
// it: a written game image whose creation event builds it in a local and then
// in an instance variable, each between two readings of get_timer, run by the
// real korvane; the peer is Node.js running the same loops (a local and an
// object's property), run alternately with it. Both read the built string's
// middle character, so Node's string is made flat as ours always is. A
// quarter of the appends, built in a local too, shows the time is linear.
// Goal: linear, and at most 2x Node's time for the 400k appends.
#include <benchmark/benchmark.h>

#include "ImageRun.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "imagewriter/ImageWriter.h"
#include "support/WrittenCode.h"

namespace {

constexpr int kAppends = 400000;
// The loops: appends, and where the string is built.
constexpr int kLoops = 3;
constexpr int kCounts[kLoops] = {kAppends, kAppends, kAppends / 4};
constexpr int kRounds = 5;

// One timed loop appending "ab" to the variable read by `read` and stored by
// `store`, then the microseconds it took, the string's length and its middle
// character's code, each a line.
std::string TimedLoop(const std::string& label, const std::string& read, const std::string& store, int appends) {
    const std::string n = std::to_string(appends);
    return "    push.s \"\"\n    conv.s.v\n    " + store + "\n    call.i get_timer 0\n    pop.v.v local t\n"
           "    pushi 0\n    pop.v.i local i\n" + label + ":\n    pushloc i\n    push.i " + n +
           "\n    set.i.v lt\n    bf " + label + "_done\n    " + read + "\n    push.s \"ab\"\n    add.s.v\n    " + store +
           "\n    pushloc i\n    pushi 1\n    add.i.v\n    pop.v.v local i\n    b " + label + "\n" + label +
           "_done:\n    push.d " + n + "\n    " + read +
           "\n    call.i string_ord_at 2\n    pop.v.v local c\n"
           "    call.i get_timer 0\n    pushloc t\n    sub.v.v\n    call.i show_debug_message 1\n    popz.v\n"
           "    " + read + "\n    call.i string_length 1\n    call.i show_debug_message 1\n    popz.v\n"
           "    pushloc c\n    call.i show_debug_message 1\n    popz.v\n";
}

std::vector<uint8_t> WriteBuildingGame() {
    const std::string create = TimedLoop("in_local", "pushloc s", "pop.v.v local s", kCounts[0]) +
                               TimedLoop("in_self", "push.v self text", "pop.v.v self text", kCounts[1]) +
                               TimedLoop("quarter", "pushloc s", "pop.v.v local s", kCounts[2]) +
                               "    call.i game_end 0\n    popz.v\n";
    std::string error;
    const std::vector<uint8_t> image =
        written::WriteCreateEventGame(create, {"s", "i", "t", "c"}, [](const std::string& name) {
            return name == "text" ? written::VariablePlace{written::kInstance, written::kNextSlot}
                                  : written::VariablePlace{written::kInstance, written::kBuiltIn};
        }, error);
    if (!error.empty()) fprintf(stderr, "%s", error.c_str());
    return image;
}

// The same loops in Node.js, printing the same lines (milliseconds).
std::string NodeProgram() {
    const std::string n = std::to_string(kAppends), quarter = std::to_string(kCounts[2]);
    return "function timed(build) {\n"
           "  const t = process.hrtime.bigint();\n"
           "  const s = build();\n"
           "  const c = s.charCodeAt(s.length / 2 - 1);\n"
           "  console.log(Number(process.hrtime.bigint() - t) / 1e6);\n"
           "  console.log(s.length);\n"
           "  console.log(c);\n"
           "}\n"
           "timed(() => { let s = ''; for (let i = 0; i < " + n + "; i++) s = s + 'ab'; return s; });\n"
           "const o = { text: '' };\n"
           "timed(() => { o.text = ''; for (let i = 0; i < " + n + "; i++) o.text = o.text + 'ab'; return o.text; });\n"
           "timed(() => { let s = ''; for (let i = 0; i < " + quarter + "; i++) s = s + 'ab'; return s; });\n";
}

struct Samples {
    std::vector<double> ours[kLoops], node[kLoops];
};
Samples& TheSamples() {
    static Samples samples;
    return samples;
}

// The loops' milliseconds when the run printed the built strings' lengths
// and middle characters ("ab" repeated: twice the appends, and 'b').
bool ReadRun(const std::vector<std::string>& lines, double scale, double out[kLoops]) {
    if (lines.size() != 3 * kLoops) return false;
    for (int k = 0; k < kLoops; ++k) {
        if (std::stod(lines[k * 3 + 1]) != 2.0 * kCounts[k] || std::stod(lines[k * 3 + 2]) != 'b') return false;
        out[k] = std::stod(lines[k * 3]) * scale;
    }
    return true;
}

// Rounds of korvane, then Node, alternately.
void BM_StringBuilding(benchmark::State& state) {
    if (!imagerun::NodeAvailable()) return state.SkipWithError("node is not installed");
    const std::vector<uint8_t> image = WriteBuildingGame();
    if (image.empty()) return state.SkipWithError("the image was not written");
    imagerun::Folder folder;
    Samples& samples = TheSamples();
    int64_t rounds = 0;
    for (auto _ : state) {
        double ours[kLoops], node[kLoops];
        if (!ReadRun(imagerun::RunHeadless(folder, image), 1e-3, ours))
            return state.SkipWithError("korvane did not build the strings");
        if (!ReadRun(imagerun::RunNode(folder, NodeProgram()), 1.0, node))
            return state.SkipWithError("node did not build the strings");
        for (int k = 0; k < kLoops; ++k) {
            samples.ours[k].push_back(ours[k]);
            samples.node[k].push_back(node[k]);
        }
        state.SetIterationTime((ours[0] + ours[1]) / 1000.0);
        ++rounds;
    }
    CheckWorkload(state, (double)rounds);
}
BENCHMARK(BM_StringBuilding)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        const Samples& samples = TheSamples();
        const char* const where[2] = {"a local", "an instance variable"};
        for (int k = 0; k < 2; ++k) {
            const imagerun::Spread ours = imagerun::SpreadOf(samples.ours[k]);
            const imagerun::Spread node = imagerun::SpreadOf(samples.node[k]);
            if (ours.median <= 0 || node.median <= 0) continue;
            printf("%d appends of \"ab\" to %s: korvane %.1f ms (min %.1f), node %.1f ms (min %.1f): %.2fx median, "
                   "%.2fx min (goal <= 2x)\n",
                   kAppends, where[k], ours.median, ours.min, node.median, node.min, ours.median / node.median,
                   ours.min / node.min);
        }
        const imagerun::Spread whole = imagerun::SpreadOf(samples.ours[0]);
        const imagerun::Spread quarter = imagerun::SpreadOf(samples.ours[2]);
        if (quarter.median > 0)
            printf("korvane, %d appends / %d appends to a local: %.2fx median, %.2fx min (linear: 4x, quadratic: 16x)\n",
                   kCounts[0], kCounts[2], whole.median / quarter.median, whole.min / quarter.min);
    });
}
