// Hash against std::unordered_map: insert and find of 1M integer keys.
// Hash keeps its bucket count (as the runtime sizes it for a big table) and
// chains lengthen; the ratio printed is Hash time / unordered_map time, from
// alternating rounds.
#include <benchmark/benchmark.h>

#include "Alternation.h"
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

// One insert and one find of every key; the keys found.
int64_t HashPass() {
    const auto& keys = Keys();
    Hash<int> h(kBuckets);
    for (int32_t k : keys) h.Insert(k, &g_value);
    int64_t found = 0;
    for (int32_t k : keys) found += h.Find(k) != nullptr;
    return found;
}

int64_t UnorderedMapPass() {
    const auto& keys = Keys();
    std::unordered_map<int32_t, int*> m;
    m.reserve(kBuckets);
    for (int32_t k : keys) m.emplace(k, &g_value);
    int64_t found = 0;
    for (int32_t k : keys) found += m.find(k) != m.end();
    return found;
}

template <class Pass>
void TimePasses(benchmark::State& state, Pass pass) {
    int64_t total = 0;
    for (auto _ : state) {
        const int64_t found = pass();
        total += found;
        benchmark::DoNotOptimize(found);
    }
    CheckWorkload(state, total == (int64_t)state.iterations() * kKeys ? (double)total : 0);
    state.SetItemsProcessed(state.iterations() * kKeys * 2);
}

void BM_HashInsertFind(benchmark::State& state) { TimePasses(state, HashPass); }
void BM_UnorderedMapInsertFind(benchmark::State& state) { TimePasses(state, UnorderedMapPass); }

BENCHMARK(BM_HashInsertFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInsertFind)->Unit(benchmark::kMillisecond);

// One pass of each side a round; every pass must find every key.
void PrintAlternatedPasses(int rounds) {
    int64_t hashFound = 0, mapFound = 0;
    const Rounds timed = AlternateRounds(
        rounds, [&] { hashFound += HashPass(); }, [&] { mapFound += UnorderedMapPass(); },
        RoundClock::ThreadProcessor);
    const int64_t expected = (int64_t)rounds * kKeys;
    if (hashFound != expected || mapFound != expected) {
        fprintf(stderr, "alternated rounds: Hash found %lld and unordered_map %lld keys of %lld\n",
                (long long)hashFound, (long long)mapFound, (long long)expected);
        ++WorkloadFailures();
        return;
    }
    PrintRounds("Hash / std::unordered_map time ratio", timed, "ms", 1e3, "none set");
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    const int rounds = IsShortRun(argc, argv) ? 1 : 11;
    return RunBenchmarks(argc, argv, [rounds](RecordingReporter&) { PrintAlternatedPasses(rounds); });
}
