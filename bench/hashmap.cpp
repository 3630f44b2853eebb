// Hash against std::unordered_map: insert and find of 1M integer keys.
// Hash keeps its bucket count (as the runtime sizes it for a big table) and
// chains lengthen; the ratio printed is Hash time / unordered_map time.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "base/Hash.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kKeys = 1 << 20;
constexpr int kBuckets = 1 << 20;

std::vector<int32_t> MakeKeys() {
    std::vector<int32_t> keys(kKeys);
    uint32_t x = 2463534242u;
    for (int i = 0; i < kKeys; ++i) {
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        keys[i] = (int32_t)x;
    }
    return keys;
}

const std::vector<int32_t>& Keys() {
    static const std::vector<int32_t> keys = MakeKeys();
    return keys;
}

int g_value = 1;

void BM_HashInsertFind(benchmark::State& state) {
    const auto& keys = Keys();
    int64_t total = 0;
    for (auto _ : state) {
        Hash<int> h(kBuckets);
        for (int32_t k : keys) h.Insert(k, &g_value);
        int64_t found = 0;
        for (int32_t k : keys) found += h.Find(k) != nullptr;
        total += found;
        benchmark::DoNotOptimize(found);
    }
    CheckWorkload(state, total == (int64_t)state.iterations() * kKeys ? (double)total : 0);
    state.SetItemsProcessed(state.iterations() * kKeys * 2);
}

void BM_UnorderedMapInsertFind(benchmark::State& state) {
    const auto& keys = Keys();
    int64_t total = 0;
    for (auto _ : state) {
        std::unordered_map<int32_t, int*> m;
        m.reserve(kBuckets);
        for (int32_t k : keys) m.emplace(k, &g_value);
        int64_t found = 0;
        for (int32_t k : keys) found += m.find(k) != m.end();
        total += found;
        benchmark::DoNotOptimize(found);
    }
    CheckWorkload(state, (double)total);
    state.SetItemsProcessed(state.iterations() * kKeys * 2);
}

BENCHMARK(BM_HashInsertFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInsertFind)->Unit(benchmark::kMillisecond);

// Collects each run's time per iteration so the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            double t = r.GetAdjustedCPUTime();
            if (r.benchmark_name().find("BM_Hash") == 0) m_hash = t;
            else m_map = t;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (m_hash > 0 && m_map > 0)
            printf("Hash / std::unordered_map time ratio: %.2f\n", m_hash / m_map);
    }

private:
    double m_hash = 0, m_map = 0;
};

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return BenchmarkExitCode();
}
