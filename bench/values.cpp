// Cost of copying and releasing values, and of reading arguments through
// the getters, each beside the plain operation it stands in for: numbers
// against a plain struct copy, counted values against a struct that counts
// references to its referent the same way.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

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

// A 16-byte value whose copy adds a reference to its referent and whose
// destruction drops it, freeing the referent at zero.
struct CountedReferent {
    int32_t refcount = 1;
};
struct PlainCountedValue {
    CountedReferent* ref;
    uint32_t flags;
    uint32_t kind;

    explicit PlainCountedValue(CountedReferent* r) : ref(r), flags(0), kind(1) {}
    PlainCountedValue(const PlainCountedValue& other) : ref(other.ref), flags(other.flags), kind(other.kind) {
        if (kind == 1) ++ref->refcount;
    }
    PlainCountedValue& operator=(const PlainCountedValue&) = delete;
    ~PlainCountedValue() {
        if (kind == 1 && --ref->refcount == 0) delete ref;
    }
};

std::map<std::string, double> g_nsPerOp;

RValue MakeArray() {
    RValue a;
    for (int i = 0; i < 8; ++i) AssignArrayValue(a, RValue::Real(i), i);
    return a;
}

void BM_PlainStructCopy(benchmark::State& state) {
    PlainValue source{1.5, 0, 0};
    double sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        PlainValue copy = source;
        sum += copy.payload;
        benchmark::DoNotOptimize(copy);
    }
    CheckWorkload(state, sum);
}

void BM_PlainCountedCopyFree(benchmark::State& state) {
    PlainCountedValue source(new CountedReferent);
    int64_t counted = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        PlainCountedValue copy(source);
        benchmark::DoNotOptimize(&copy);
        counted += copy.ref->refcount == 2;
    }
    CheckWorkload(state, (double)counted);
}

template <RValue (*Make)()>
void BM_ValueCopyFree(benchmark::State& state) {
    RValue source = Make();
    int64_t copied = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        RValue copy(source);
        benchmark::DoNotOptimize(&copy);
        copied += copy.Kind() == source.Kind();
    }  // the copy's destructor releases it
    CheckWorkload(state, (double)copied);
}

RValue MakeNumber() { return RValue::Real(1.5); }
RValue MakeString() { return RValue::String("a string of moderate length"); }

void BM_DirectFieldRead(benchmark::State& state) {
    RValue args[] = {RValue::Real(3.25)};
    double sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        double d = args[0].val;
        sum += d;
        benchmark::DoNotOptimize(d);
    }
    CheckWorkload(state, sum);
}

void BM_GetReal(benchmark::State& state) {
    RValue args[] = {RValue::Real(3.25)};
    double sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        const double d = ZZGetReal(args, 0);
        sum += d;
        benchmark::DoNotOptimize(d);
    }
    CheckWorkload(state, sum);
}

void BM_GetInt32(benchmark::State& state) {
    RValue args[] = {RValue::Real(3.25)};
    int64_t sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        const int32_t n = ZZGetInt32(args, 0);
        sum += n;
        benchmark::DoNotOptimize(n);
    }
    CheckWorkload(state, (double)sum);
}

void BM_GetString(benchmark::State& state) {
    RValue args[] = {RValue::String("text")};
    int64_t read = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        const char* text = ZZGetString(args, 0);
        read += text[0] == 't';
        benchmark::DoNotOptimize(text);
    }
    CheckWorkload(state, (double)read);
}

void BM_DirectStringRead(benchmark::State& state) {
    RValue args[] = {RValue::String("text")};
    int64_t read = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        const char* text = args[0].str->text;
        read += text[0] == 't';
        benchmark::DoNotOptimize(text);
    }
    CheckWorkload(state, (double)read);
}

// Collects each run's time per iteration so the ratios print at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) g_nsPerOp[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
};

void PrintRatio(const char* label, const char* measured, const char* peer) {
    auto m = g_nsPerOp.find(measured);
    auto p = g_nsPerOp.find(peer);
    if (m == g_nsPerOp.end() || p == g_nsPerOp.end() || p->second <= 0) return;
    printf("%-40s %8.2fx  (%.2f ns vs %.2f ns)\n", label, m->second / p->second, m->second, p->second);
}

}  // namespace

BENCHMARK(BM_PlainStructCopy);
BENCHMARK(BM_PlainCountedCopyFree);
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
    PrintRatio("string copy+free / counted copy+free", "BM_ValueCopyFree<MakeString>", "BM_PlainCountedCopyFree");
    PrintRatio("array copy+free / counted copy+free", "BM_ValueCopyFree<MakeArray>", "BM_PlainCountedCopyFree");
    PrintRatio("ZZGetReal / field read", "BM_GetReal", "BM_DirectFieldRead");
    PrintRatio("ZZGetInt32 / field read", "BM_GetInt32", "BM_DirectFieldRead");
    PrintRatio("ZZGetString / field read", "BM_GetString", "BM_DirectStringRead");
    benchmark::Shutdown();
    return BenchmarkExitCode();
}
