// Small-block allocate/free pairs through the runtime's allocator against the
// C library's malloc/free, over the same mixed sizes (8 to 256 bytes).
// Blocks are handed to DoNotOptimize as constants: its read-write form
// ("+m,r") lets gcc's optimiser hand back another pointer than the one given.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "base/Thread.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kLive = 64;  // blocks held at once in each round

std::vector<size_t> MixedSizes() {
    std::vector<size_t> sizes(4096);
    uint32_t seed = 12345;
    for (size_t& s : sizes) {
        seed = seed * 1664525u + 1013904223u;
        s = 8 + (seed >> 8) % 249;  // 8..256
    }
    return sizes;
}

const std::vector<size_t>& Sizes() {
    static const std::vector<size_t> sizes = MixedSizes();
    return sizes;
}

struct Runtime {
    static void* Alloc(size_t n) { return MemAllocTagged(n, __FILE__, __LINE__, false); }
    static void Free(void* p) { MemFree(p); }
};
struct Libc {
    static void* Alloc(size_t n) { return malloc(n); }
    static void Free(void* p) { free(p); }
};

// Each round allocates kLive blocks of mixed sizes and frees them in a
// shuffled order, so both allocators see interleaved classes.
template <typename A>
void BM_Pairs(benchmark::State& state) {
    const std::vector<size_t>& sizes = Sizes();
    void* live[kLive];
    size_t next = 0;
    int64_t made = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLive; ++i) {
            void* const block = A::Alloc(sizes[next++ & 4095]);
            made += block != nullptr;
            benchmark::DoNotOptimize(block);
            live[i] = block;
        }
        for (int i = 0; i < kLive; ++i) A::Free(live[(i * 37) & (kLive - 1)]);
    }
    CheckWorkload(state, (double)made);
    state.SetItemsProcessed(state.iterations() * kLive);
}

// Alloc immediately followed by its free.
template <typename A>
void BM_Immediate(benchmark::State& state) {
    const std::vector<size_t>& sizes = Sizes();
    size_t next = 0;
    int64_t made = 0;
    for (auto _ : state) {
        void* const p = A::Alloc(sizes[next++ & 4095]);
        made += p != nullptr;
        benchmark::DoNotOptimize(p);
        A::Free(p);
    }
    CheckWorkload(state, (double)made);
    state.SetItemsProcessed(state.iterations());
}

// One uncontended lock and unlock: the allocator's mutex is favoured for
// the thread that made it (the main thread), as here; a plain mutex beside it.
template <bool kFavoured>
void BM_MutexLockUnlock(benchmark::State& state) {
    Mutex mutex("floor");
    if (kFavoured) mutex.FavourCurrentThread();
    int64_t held = 0;
    for (auto _ : state) {
        mutex.Lock();
        ++held;
        benchmark::ClobberMemory();
        mutex.Unlock();
    }
    CheckWorkload(state, (double)held);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(BM_MutexLockUnlock, true)->Name("Mutex/favoured");
BENCHMARK_TEMPLATE(BM_MutexLockUnlock, false)->Name("Mutex/plain");
BENCHMARK_TEMPLATE(BM_Pairs, Runtime)->Name("Pairs/MemAlloc");
BENCHMARK_TEMPLATE(BM_Pairs, Libc)->Name("Pairs/malloc");
BENCHMARK_TEMPLATE(BM_Immediate, Runtime)->Name("Immediate/MemAlloc");
BENCHMARK_TEMPLATE(BM_Immediate, Libc)->Name("Immediate/malloc");

// Keeps the time per pair of every run so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            double items = run.counters.count("items_per_second") ? (double)run.counters.at("items_per_second") : 0;
            if (items > 0) m_nsPerPair[run.benchmark_name()] = 1e9 / items;
        }
    }
    // Per pair: one allocation and one free, or one lock and one unlock.
    void PrintRatio(const char* group, const char* ours, const char* theirs) const {
        auto a = m_nsPerPair.find(std::string(group) + "/" + ours);
        auto b = m_nsPerPair.find(std::string(group) + "/" + theirs);
        if (a == m_nsPerPair.end() || b == m_nsPerPair.end()) return;
        printf("%s: %s %.2f ns per pair, %s %.2f ns, ratio %.2fx\n", group, ours, a->second, theirs, b->second,
               a->second / b->second);
    }

private:
    std::map<std::string, double> m_nsPerPair;
};

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Pairs", "MemAlloc", "malloc");
    reporter.PrintRatio("Immediate", "MemAlloc", "malloc");
    reporter.PrintRatio("Mutex", "favoured", "plain");
    benchmark::Shutdown();
    return BenchmarkExitCode();
}
