// Number text of the script object runtime for a million random doubles:
// number to text (JS_NumberToText) against std::to_chars, and text to
// number (JS_StringToNumber) against std::from_chars, in the same run.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/NumberText.h"
#include "scriptobject/JS_NumberText.h"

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

void BM_NumberToText(benchmark::State& state) {
    char buffer[64];
    double bytes = 0;
    for (auto _ : state) {
        for (double d : Values()) {
            char* end = JS_NumberToText(buffer, &d, 0, sizeof buffer);
            bytes += (double)(end - buffer);
        }
    }
    CheckWorkload(state, bytes);
}
BENCHMARK(BM_NumberToText)->Unit(benchmark::kMillisecond);

void BM_ToChars(benchmark::State& state) {
    char buffer[64];
    double bytes = 0;
    for (auto _ : state) {
        for (double d : Values()) bytes += (double)(std::to_chars(buffer, buffer + sizeof buffer, d).ptr - buffer);
    }
    CheckWorkload(state, bytes);
}
BENCHMARK(BM_ToChars)->Unit(benchmark::kMillisecond);

void BM_TextToNumber(benchmark::State& state) {
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : Texts()) sum += std::fabs(JS_StringToNumber(text.c_str()));
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_TextToNumber)->Unit(benchmark::kMillisecond);

void BM_FromChars(benchmark::State& state) {
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : Texts()) {
            double d = 0;
            std::from_chars(text.data(), text.data() + text.size(), d);
            sum += std::fabs(d);
        }
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_FromChars)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Values();
    Texts();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const struct {
            const char* label;
            const char* measured;
            const char* peer;
        } pairs[] = {
            {"number to text / std::to_chars", "BM_NumberToText", "BM_ToChars"},
            {"text to number / std::from_chars", "BM_TextToNumber", "BM_FromChars"},
        };
        for (const auto& p : pairs) {
            // Processor time: the fairer figure on a shared machine.
            const double measured = reporter.cpuTimes[p.measured];
            const double peer = reporter.cpuTimes[p.peer];
            if (measured > 0 && peer > 0)
                printf("%s, 1M random doubles: %.2fx (%.2f ms vs %.2f ms CPU, goal <= 1.5x)\n", p.label,
                       measured / peer, measured, peer);
        }
    });
}
