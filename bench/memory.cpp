// Small-block allocate/free pairs through the runtime's allocator against the
// C library's malloc/free, over the same mixed sizes (8 to 256 bytes).
// Blocks are handed to DoNotOptimize as constants: its read-write form
// ("+m,r") lets gcc's optimiser hand back another pointer than the one given.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <cstdlib>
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

// Each workload does n allocate/free pairs (or lock/unlock pairs) a call and
// gives back how many it made. Pairs come kLive at a time: n is a multiple
// of kLive. Each group allocates kLive blocks of mixed sizes and frees them
// in a shuffled order, so both allocators see interleaved classes.
template <typename A>
struct Pairs {
    size_t next = 0;
    double operator()(int64_t n) {
        const std::vector<size_t>& sizes = Sizes();
        void* live[kLive];
        int64_t made = 0;
        for (int64_t group = 0; group < n / kLive; ++group) {
            for (int i = 0; i < kLive; ++i) {
                void* const block = A::Alloc(sizes[next++ & 4095]);
                made += block != nullptr;
                benchmark::DoNotOptimize(block);
                live[i] = block;
            }
            for (int i = 0; i < kLive; ++i) A::Free(live[(i * 37) & (kLive - 1)]);
        }
        return (double)made;
    }
};

// Alloc immediately followed by its free.
template <typename A>
struct Immediate {
    size_t next = 0;
    double operator()(int64_t n) {
        const std::vector<size_t>& sizes = Sizes();
        int64_t made = 0;
        for (int64_t i = 0; i < n; ++i) {
            void* const p = A::Alloc(sizes[next++ & 4095]);
            made += p != nullptr;
            benchmark::DoNotOptimize(p);
            A::Free(p);
        }
        return (double)made;
    }
};

// One uncontended lock and unlock: the allocator's mutex is favoured for
// the thread that made it (the main thread), as here; a plain mutex beside it.
template <bool kFavoured>
struct MutexLockUnlock {
    Mutex mutex{"floor"};
    MutexLockUnlock() {
        if (kFavoured) mutex.FavourCurrentThread();
    }
    double operator()(int64_t n) {
        int64_t held = 0;
        for (int64_t i = 0; i < n; ++i) {
            mutex.Lock();
            ++held;
            benchmark::ClobberMemory();
            mutex.Unlock();
        }
        return (double)held;
    }
};

static_assert(kOperationsPerBatch % kLive == 0, "a batch is whole groups of pairs");

BENCHMARK_TEMPLATE(BM_Operations, MutexLockUnlock<true>)->Name("Mutex/favoured");
BENCHMARK_TEMPLATE(BM_Operations, MutexLockUnlock<false>)->Name("Mutex/plain");
BENCHMARK_TEMPLATE(BM_Operations, Pairs<Runtime>)->Name("Pairs/MemAlloc");
BENCHMARK_TEMPLATE(BM_Operations, Pairs<Libc>)->Name("Pairs/malloc");
BENCHMARK_TEMPLATE(BM_Operations, Immediate<Runtime>)->Name("Immediate/MemAlloc");
BENCHMARK_TEMPLATE(BM_Operations, Immediate<Libc>)->Name("Immediate/malloc");

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    const bool shortRun = IsShortRun(argc, argv);
    const int rounds = shortRun ? 1 : 21;
    const int64_t pairs = shortRun ? kOperationsPerBatch : kLive * 31250;
    return RunBenchmarks(argc, argv, [&](RecordingReporter&) {
        PrintAlternatedOperations<Pairs<Runtime>, Pairs<Libc>>("Pairs: MemAlloc / malloc, per pair", rounds, pairs,
                                                               "none set");
        PrintAlternatedOperations<Immediate<Runtime>, Immediate<Libc>>("Immediate: MemAlloc / malloc, per pair",
                                                                       rounds, pairs, "none set");
        PrintAlternatedOperations<MutexLockUnlock<true>, MutexLockUnlock<false>>("Mutex: favoured / plain, per pair",
                                                                                 rounds, pairs, "none set");
    });
}
