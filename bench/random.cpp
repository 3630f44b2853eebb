// Cost of one random draw: the script generator's real and integer draws as
// random() and irandom() make them, against std::mt19937 with the standard
// distributions doing the same work.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <random>

#include "base/Random.h"

namespace {

// Each side makes n draws a call and gives back their sum; the generator's
// state carries over from call to call, as a game's does.
struct RuntimeReal {
    RuntimeReal() { RandomSetSeed(1); }
    double operator()(int64_t n) {
        const double x = 100.0;
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            const double drawn = RandomReal(1.0) * x;
            sum += drawn;
            benchmark::DoNotOptimize(drawn);
        }
        return sum;
    }
};

struct Mt19937Real {
    std::mt19937 engine{1};
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    double operator()(int64_t n) {
        const double x = 100.0;
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            const double drawn = unit(engine) * x;
            sum += drawn;
            benchmark::DoNotOptimize(drawn);
        }
        return sum;
    }
};

// irandom (n): a whole number in [0, n].
struct RuntimeInteger {
    RuntimeInteger() { RandomSetSeed(1); }
    double operator()(int64_t n) {
        const int64_t top = 1000;
        int64_t sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t drawn = RandomInt64(top + 1);
            sum += drawn;
            benchmark::DoNotOptimize(drawn);
        }
        return (double)sum;
    }
};

struct Mt19937Integer {
    std::mt19937 engine{1};
    std::uniform_int_distribution<int64_t> range{0, 1000};
    double operator()(int64_t n) {
        int64_t sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t drawn = range(engine);
            sum += drawn;
            benchmark::DoNotOptimize(drawn);
        }
        return (double)sum;
    }
};

BENCHMARK_TEMPLATE(BM_Operations, RuntimeReal)->Name("BM_RandomReal");
BENCHMARK_TEMPLATE(BM_Operations, Mt19937Real)->Name("BM_Mt19937Real");
BENCHMARK_TEMPLATE(BM_Operations, RuntimeInteger)->Name("BM_RandomInteger");
BENCHMARK_TEMPLATE(BM_Operations, Mt19937Integer)->Name("BM_Mt19937Integer");

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = IsShortRun(argc, argv);
    const int rounds = shortRun ? 1 : 21;
    const int64_t draws = shortRun ? kOperationsPerBatch : 2000000;
    return RunBenchmarks(argc, argv, [&](RecordingReporter&) {
        PrintAlternatedOperations<RuntimeReal, Mt19937Real>("random / std::mt19937", rounds, draws, "none set");
        PrintAlternatedOperations<RuntimeInteger, Mt19937Integer>("irandom / std::mt19937", rounds, draws,
                                                                   "none set");
    });
}
