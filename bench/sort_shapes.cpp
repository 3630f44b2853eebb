// Array.prototype.sort on the shapes games sort, run by the real korvane
// beside Node.js running the same JavaScript, alternately for several
// rounds: 100,000 numbers of 4 distinct keys by a script comparator and by
// the default order, objects by a key of 100 values, number texts by length
// then text, numbers already in order and numbers in falling order, each by
// a script comparator. The image times each sort with get_timer and prints
// the elements at the ends and the middle, which must be those of a stable
// sort of the same data (objects print their place before the sort, so an
// unstable order shows). Goal: each shape at most 10x node.
#include <benchmark/benchmark.h>

#include <algorithm>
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

constexpr int kCount = 100000;
constexpr int kModulus = 200003;  // a prime: (i * 7919) % it is a shuffle
constexpr int kRounds = 5;

enum class Data { Keys4, Objects, Texts, InOrder, Falling };
enum Comparator { kDefault = -1, kNumbers = 0, kByKey = 1, kByText = 2 };

struct Shape {
    const char* tag;
    const char* what;
    Data data;
    int comparator;
};
const Shape kShapes[] = {
    {"keys4", "100,000 numbers of 4 keys, comparator", Data::Keys4, kNumbers},
    {"keys4Default", "100,000 numbers of 4 keys, default order", Data::Keys4, kDefault},
    {"objects", "100,000 objects by a key of 100 values", Data::Objects, kByKey},
    {"texts", "100,000 texts by length then text", Data::Texts, kByText},
    {"inOrder", "100,000 numbers already in order", Data::InOrder, kNumbers},
    {"falling", "100,000 numbers in falling order", Data::Falling, kNumbers},
};

int Shuffled(int i) { return (int)((int64_t)i * 7919 % kModulus); }

// What a stable sort of the shape's data leaves at 0, the middle and the
// end: the numbers, the texts as numbers, the objects' places.
std::vector<double> Expected(const Shape& shape) {
    std::vector<std::pair<double, int>> cells;  // key and place
    std::vector<std::string> texts;
    for (int i = 0; i < kCount; ++i) {
        switch (shape.data) {
            case Data::Keys4: cells.push_back({(double)(Shuffled(i) % 4), i}); break;
            case Data::Objects: cells.push_back({(double)(Shuffled(i) % 100), i}); break;
            case Data::Texts: texts.push_back(std::to_string(Shuffled(i))); break;
            case Data::InOrder: cells.push_back({(double)i, i}); break;
            case Data::Falling: cells.push_back({(double)(kCount - i), i}); break;
        }
    }
    const int at[] = {0, kCount / 2, kCount - 1};
    std::vector<double> expected;
    if (shape.data == Data::Texts) {
        std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (int k : at) expected.push_back(std::stod(texts[k]));
        return expected;
    }
    // The default order compares texts; one-digit keys sort alike.
    std::stable_sort(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (int k : at) expected.push_back(shape.data == Data::Objects ? cells[k].second : cells[k].first);
    return expected;
}

std::string Key(const std::string& object, const std::string& key) { return key + "\n" + object + "\npush.v -10 0"; }
std::string Argument(int n) { return Self("argument" + std::to_string(n)); }

// Script 0 compares numbers, script 1 objects by their k, script 2 texts by
// length then text, all by argument0 and argument1 (each also runs once at
// load, with no arguments: it then returns at once).
std::vector<WrittenScript> Scripts() {
    const std::string given = "push.v self argument_count\n" + Number(0) + "\nset.v.v eq\nbt idle\n";
    const std::string byKey = Binary(Member(Argument(0), "k"), Member(Argument(1), "k"), "sub.v.v variant=1");
    // No local: a script that names one gets an Arguments object a call.
    const std::string lengths = Binary(Member(Argument(0), "length"), Member(Argument(1), "length"), "sub.v.v variant=1");
    const std::string byText = Binary(lengths, Number(0), "set.v.v ne") + "\nbf same\n" + lengths +
                               "\nret.v\nsame:\n" + Binary(Argument(0), Argument(1), "set.v.v lt") +
                               "\nbf notLess\n" + Number(-1) + "\nret.v\nnotLess:\n" +
                               Binary(Argument(0), Argument(1), "set.v.v gt") + "\nbf equal\n" + Number(1) +
                               "\nret.v\nequal:\n" + Number(0) + "\nret.v\n";
    return {{"scr_numbers", given + Binary(Argument(0), Argument(1), "sub.v.v variant=1") + "\nret.v\nidle:\n"},
            {"scr_by_key", given + byKey + "\nret.v\nidle:\n"},
            {"scr_by_text", given + byText + "idle:\n"}};
}

std::string Element(const Shape& shape) {
    const std::string shuffled = Binary(Binary(Self("i"), Number(7919), "mul.v.v"), Number(kModulus), "mod.v.v");
    switch (shape.data) {
        case Data::Keys4: return Binary(shuffled, Number(4), "mod.v.v");
        case Data::Objects:
            return Builtin("@@NewObject@@", {Text("k"), Binary(shuffled, Number(100), "mod.v.v"), Text("i"), Self("i")});
        case Data::Texts: return Binary(Text(""), shuffled, "add.v.v variant=1");
        case Data::InOrder: return Self("i");
        case Data::Falling: return Binary(Number(kCount), Self("i"), "sub.v.v");
    }
    return "";
}

// Fills b, sorts it timed, and prints the microseconds and the checked
// elements under the shape's tag.
std::string TimedSort(const Shape& shape) {
    const std::string b = Self("b");
    std::string code = Store(Builtin("@@NewArray@@", {}), "b");
    code += Loop(kCount, Element(shape) + "\n" + Self("i") + "\n" + b + "\npop.v.v -10 0\n", std::string(shape.tag) + "Fill");
    code += Store(Timer(), "t");
    std::vector<std::string> comparator;
    if (shape.comparator != kDefault)
        comparator.push_back(Builtin("@@script_ref@@", {"push.i " + std::to_string(100000 + shape.comparator)}));
    code += Drop(Method(b, "sort", comparator));
    std::vector<std::string> printed = {Binary(Timer(), Self("t"), "sub.v.v")};
    for (int k : {0, kCount / 2, kCount - 1}) {
        const std::string element = Key(b, Number(k));
        printed.push_back(shape.data == Data::Objects ? Member(element, "i") : element);
    }
    return code + PrintLine(shape.tag, printed);
}

std::string GameCode() {
    std::string code;
    for (const Shape& shape : kShapes) code += TimedSort(shape);
    return code + Drop(Builtin("game_end", {}));
}

std::string NodeProgram() {
    const std::string n = std::to_string(kCount);
    std::string js =
        "const us = (t) => Number(process.hrtime.bigint() - t) / 1e3;\n"
        "const shuffled = (i) => (i * 7919) % " + std::to_string(kModulus) + ";\n"
        "const make = {\n"
        "  keys4: (i) => shuffled(i) % 4,\n"
        "  objects: (i) => ({k: shuffled(i) % 100, i: i}),\n"
        "  texts: (i) => '' + shuffled(i),\n"
        "  inOrder: (i) => i,\n"
        "  falling: (i) => " + n + " - i,\n"
        "};\n"
        "function numbers(a, b) { return a - b; }\n"
        "function byKey(a, b) { return a.k - b.k; }\n"
        "function byText(a, b) { return a.length - b.length || (a < b ? -1 : a > b ? 1 : 0); }\n"
        "function sort(tag, data, compare) {\n"
        "  const b = []; for (let i = 0; i < " + n + "; i++) b[i] = make[data](i);\n"
        "  const t = process.hrtime.bigint();\n"
        "  if (compare) b.sort(compare); else b.sort();\n"
        "  const shown = [0, " + std::to_string(kCount / 2) + ", " + std::to_string(kCount - 1) +
        "].map((k) => data === 'objects' ? b[k].i : b[k]);\n"
        "  console.log(tag + ' ' + us(t) + ' ' + shown.join(' '));\n"
        "}\n";
    const char* data[] = {"keys4", "objects", "texts", "inOrder", "falling"};
    const char* comparators[] = {"numbers", "byKey", "byText"};
    for (const Shape& shape : kShapes) {
        js += std::string("sort('") + shape.tag + "', '" + data[(int)shape.data] + "', " +
              (shape.comparator == kDefault ? "null" : comparators[shape.comparator]) + ");\n";
    }
    return js;
}

// The microseconds of each shape, when the run sorted every shape as a
// stable sort does.
bool ReadRun(const std::vector<std::string>& lines, std::map<std::string, double>& us) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    auto numbers = PrintedNumbers(all);
    for (const Shape& shape : kShapes) {
        const std::vector<double>& printed = numbers[shape.tag];
        const std::vector<double> expected = Expected(shape);
        if (printed.size() != 1 + expected.size() || !std::equal(expected.begin(), expected.end(), printed.begin() + 1)) {
            fprintf(stderr, "%s: not sorted as a stable sort sorts:", shape.tag);
            for (double v : printed) fprintf(stderr, " %g", v);
            fprintf(stderr, "\n");
            return false;
        }
        us[shape.tag] = printed[0];
    }
    return true;
}

imagerun::PartSamples& TheSamples() {
    static imagerun::PartSamples samples;
    return samples;
}

// Rounds of korvane, then Node, alternately.
void BM_SortShapes(benchmark::State& state) {
    if (!imagerun::NodeAvailable()) return state.SkipWithError("node is not installed");
    WrittenGame game = OneInstanceGame(GameCode());
    game.scripts = Scripts();
    game.builtinVariables = {"argument0", "argument1", "argument_count"};
    const std::vector<uint8_t> image = game.Write();
    imagerun::Folder folder;
    imagerun::PartSamples& samples = TheSamples();
    int64_t rounds = 0;
    for (auto _ : state) {
        std::map<std::string, double> ours, node;
        if (!ReadRun(imagerun::RunHeadless(folder, image), ours)) return state.SkipWithError("korvane did not sort");
        if (!ReadRun(imagerun::RunNode(folder, NodeProgram()), node)) return state.SkipWithError("node did not sort");
        double total = 0;
        for (const Shape& shape : kShapes) {
            samples.Add(shape.tag, ours[shape.tag], node[shape.tag]);
            total += ours[shape.tag];
        }
        state.SetIterationTime(total / 1e6);
        ++rounds;
    }
    CheckWorkload(state, (double)rounds);
}
BENCHMARK(BM_SortShapes)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        for (const Shape& shape : kShapes) TheSamples().Print(shape.tag, std::string("sort of ") + shape.what + " / node", 10);
    });
}
