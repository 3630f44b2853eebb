// Number text of the script object runtime for a million random doubles:
// number to text (JS_NumberToText) against std::to_chars, and text to
// number (JS_StringToNumber) against std::from_chars, in the same run, in
// alternating rounds.
#include <benchmark/benchmark.h>

#include "PairedRounds.h"
#include "RecordingReporter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/NumberText.h"
#include "run/LayerHooks_Install.h"
#include "code/scriptobject/JS_NumberText.h"

namespace {

constexpr int COUNT = 1000000;

const std::vector<double>& Values() {
    static std::vector<double> values = [] {
        std::mt19937_64 random(95);
        std::vector<double> v;
        std::uniform_real_distribution<double> exponent(-30, 30);
        while ((int)v.size() < COUNT) v.push_back(std::uniform_real_distribution<double>(-1, 1)(random) * std::pow(10.0, exponent(random)));
        return v;
    }();
    return values;
}

// The texts both readers parse: the shortest round-trip form of each value.
const std::vector<std::string>& Texts() {
    static std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        char buffer[64];
        for (double d : Values()) t.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, d).ptr);
        return t;
    }();
    return texts;
}

constexpr int kRounds = 11;

double NumberToText() {
    char buffer[64];
    double bytes = 0;
    for (double d : Values()) {
        char* end = JS_NumberToText(buffer, &d, 0, sizeof buffer);
        bytes += (double)(end - buffer);
    }
    return bytes;
}

double ToChars() {
    char buffer[64];
    double bytes = 0;
    for (double d : Values()) bytes += (double)(std::to_chars(buffer, buffer + sizeof buffer, d).ptr - buffer);
    return bytes;
}

double TextToNumber() {
    double sum = 0;
    for (const std::string& text : Texts()) sum += std::fabs(JS_StringToNumber(text.c_str()));
    return sum;
}

double FromChars() {
    double sum = 0;
    for (const std::string& text : Texts()) {
        double d = 0;
        std::from_chars(text.data(), text.data() + text.size(), d);
        sum += std::fabs(d);
    }
    return sum;
}

void BM_NumberToTextAgainstToChars(benchmark::State& state) { paired::Round(state, "to_text", NumberToText, ToChars); }
BENCHMARK(BM_NumberToTextAgainstToChars)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

// Both read the same numbers: the sums must agree to the bit.
void BM_TextToNumberAgainstFromChars(benchmark::State& state) {
    paired::Round(state, "to_number", TextToNumber, FromChars, true);
}
BENCHMARK(BM_TextToNumberAgainstFromChars)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A game's hooks: text to number trims with the language's white space.
    InstallLayerHooks();
    Values();
    Texts();
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        paired::PrintRatio("to_text", "number to text / std::to_chars, 1M random doubles", 1.5);
        paired::PrintRatio("to_number", "text to number / std::from_chars, 1M random doubles", 1.5);
    });
}
