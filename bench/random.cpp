// Cost of one random draw: the script generator's real and integer draws as
// random() and irandom() make them, against std::mt19937 with the standard
// distributions doing the same work.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>
#include <random>

#include "base/Random.h"

namespace {

void BM_RandomReal(benchmark::State& state) {
    RandomSetSeed(1);
    double x = 100.0, sum = 0;
    for (auto _ : state) {
        const double drawn = RandomReal(1.0) * x;
        sum += drawn;
        benchmark::DoNotOptimize(drawn);
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_RandomReal);

void BM_Mt19937Real(benchmark::State& state) {
    std::mt19937 engine(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double x = 100.0, sum = 0;
    for (auto _ : state) {
        const double drawn = unit(engine) * x;
        sum += drawn;
        benchmark::DoNotOptimize(drawn);
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_Mt19937Real);

// irandom (n): a whole number in [0, n].
void BM_RandomInteger(benchmark::State& state) {
    RandomSetSeed(1);
    int64_t n = 1000, sum = 0;
    for (auto _ : state) {
        const int64_t drawn = RandomInt64(n + 1);
        sum += drawn;
        benchmark::DoNotOptimize(drawn);
    }
    CheckWorkload(state, (double)sum);
}
BENCHMARK(BM_RandomInteger);

void BM_Mt19937Integer(benchmark::State& state) {
    std::mt19937 engine(1);
    std::uniform_int_distribution<int64_t> range(0, 1000);
    int64_t sum = 0;
    for (auto _ : state) {
        const int64_t drawn = range(engine);
        sum += drawn;
        benchmark::DoNotOptimize(drawn);
    }
    CheckWorkload(state, (double)sum);
}
BENCHMARK(BM_Mt19937Integer);

void PrintRatio(RecordingReporter& reporter, const char* ours, const char* peer, const char* label) {
    const double a = reporter.times[ours];
    const double b = reporter.times[peer];
    if (a > 0 && b > 0) printf("%s / std::mt19937: %.2fx (%.2f ns vs %.2f ns)\n", label, a / b, a, b);
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        PrintRatio(reporter, "BM_RandomReal", "BM_Mt19937Real", "random");
        PrintRatio(reporter, "BM_RandomInteger", "BM_Mt19937Integer", "irandom");
    });
}
