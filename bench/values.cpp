// Cost of copying and releasing values, and of reading arguments through
// the getters, each beside the plain operation it stands in for.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "run/LayerHooks_Install.h"

namespace {

struct PlainValue {
    double payload;
    uint32_t flags;
    uint32_t kind;
};

std::map<std::string, double> g_nsPerOp;

RValue MakeArray() {
    RValue a;
    for (int i = 0; i < 8; ++i) AssignArrayValue(a, RValue::Real(i), i);
    return a;
}

void BM_PlainStructCopy(benchmark::State& state) {
    PlainValue source{1.5, 0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        PlainValue copy = source;
        benchmark::DoNotOptimize(copy);
    }
}

template <RValue (*Make)()>
void BM_ValueCopyFree(benchmark::State& state) {
    RValue source = Make();
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        RValue copy(source);
        benchmark::DoNotOptimize(&copy);
    }  // the copy's destructor releases it
}

RValue MakeNumber() { return RValue::Real(1.5); }
RValue MakeString() { return RValue::String("a string of moderate length"); }

void BM_DirectFieldRead(benchmark::State& state) {
    RValue args[] = {RValue::Real(3.25)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        double d = args[0].val;
        benchmark::DoNotOptimize(d);
    }
}

void BM_GetReal(benchmark::State& state) {
    RValue args[] = {RValue::Real(3.25)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        benchmark::DoNotOptimize(ZZGetReal(args, 0));
    }
}

void BM_GetInt32(benchmark::State& state) {
    RValue args[] = {RValue::Real(3.25)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        benchmark::DoNotOptimize(ZZGetInt32(args, 0));
    }
}

void BM_GetString(benchmark::State& state) {
    RValue args[] = {RValue::String("text")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        benchmark::DoNotOptimize(ZZGetString(args, 0));
    }
}

void BM_DirectStringRead(benchmark::State& state) {
    RValue args[] = {RValue::String("text")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        const char* text = args[0].str->text;
        benchmark::DoNotOptimize(text);
    }
}

// Collects each run's time per iteration so the ratios print at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) g_nsPerOp[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
};

void PrintRatio(const char* label, const char* measured, const char* peer) {
    auto m = g_nsPerOp.find(measured);
    auto p = g_nsPerOp.find(peer);
    if (m == g_nsPerOp.end() || p == g_nsPerOp.end() || p->second <= 0) return;
    printf("%-34s %8.2fx  (%.2f ns vs %.2f ns)\n", label, m->second / p->second, m->second, p->second);
}

}  // namespace

BENCHMARK(BM_PlainStructCopy);
BENCHMARK_TEMPLATE(BM_ValueCopyFree, MakeNumber);
BENCHMARK_TEMPLATE(BM_ValueCopyFree, MakeString);
BENCHMARK_TEMPLATE(BM_ValueCopyFree, MakeArray);
BENCHMARK(BM_DirectFieldRead);
BENCHMARK(BM_GetReal);
BENCHMARK(BM_GetInt32);
BENCHMARK(BM_DirectStringRead);
BENCHMARK(BM_GetString);

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nRatios (value layer / plain peer):\n");
    PrintRatio("number copy+free / struct copy", "BM_ValueCopyFree<MakeNumber>", "BM_PlainStructCopy");
    PrintRatio("string copy+free / struct copy", "BM_ValueCopyFree<MakeString>", "BM_PlainStructCopy");
    PrintRatio("array copy+free / struct copy", "BM_ValueCopyFree<MakeArray>", "BM_PlainStructCopy");
    PrintRatio("ZZGetReal / field read", "BM_GetReal", "BM_DirectFieldRead");
    PrintRatio("ZZGetInt32 / field read", "BM_GetInt32", "BM_DirectFieldRead");
    PrintRatio("ZZGetString / field read", "BM_GetString", "BM_DirectStringRead");
    benchmark::Shutdown();
    return 0;
}
