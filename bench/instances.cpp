// Instance life and room-list walks: creating and destroying 100,000
// instances against new/delete of a plain struct of the same size, and
// walking a depth-ordered list of 100,000 instances against a vector of
// pointers.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "object/Instance.h"
#include "object/InstanceList.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kCount = 100000;

struct PlainRecord {
    unsigned char bytes[sizeof(CInstance)];
    float depth;
};

void BM_InstanceCreateDestroy(benchmark::State& state) {
    std::vector<CInstance*> made(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) made[i] = new CInstance((float)i, 0, 100000 + i, -1, false);
        for (CInstance* inst : made) delete inst;
    }
    FreeObjectBasePool();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InstanceCreateDestroy)->Unit(benchmark::kMillisecond);

void BM_PlainStructNewDelete(benchmark::State& state) {
    std::vector<PlainRecord*> made(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            made[i] = new PlainRecord();
            made[i]->depth = (float)i;
        }
        benchmark::ClobberMemory();
        for (PlainRecord* r : made) delete r;
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainStructNewDelete)->Unit(benchmark::kMillisecond);

// Depths cycle through a few values so equal depths are common.
std::vector<CInstance*> MakeInstances() {
    std::vector<CInstance*> made;
    made.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        made.push_back(new CInstance(0, 0, 100000 + i, -1, false));
        made.back()->depth = (float)(i % 16);
    }
    return made;
}

void BM_InstanceListWalk(benchmark::State& state) {
    std::vector<CInstance*> made = MakeInstances();
    InstanceList list;
    for (CInstance* inst : made) list.InsertByDepth(inst);
    for (auto _ : state) {
        float sum = 0;
        for (CInstance* i = list.head; i; i = i->next) sum += i->x + i->depth;
        benchmark::DoNotOptimize(sum);
    }
    for (CInstance* inst : made) delete inst;
    FreeObjectBasePool();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InstanceListWalk)->Unit(benchmark::kMicrosecond);

void BM_VectorOfPointersWalk(benchmark::State& state) {
    std::vector<CInstance*> made = MakeInstances();
    for (auto _ : state) {
        float sum = 0;
        for (CInstance* i : made) sum += i->x + i->depth;
        benchmark::DoNotOptimize(sum);
    }
    for (CInstance* inst : made) delete inst;
    FreeObjectBasePool();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VectorOfPointersWalk)->Unit(benchmark::kMicrosecond);

void PrintRatio(RecordingReporter& r, const char* label, const char* ours, const char* peer) {
    double a = r.times[ours], b = r.times[peer];
    if (a > 0 && b > 0) printf("%s: %.2fx\n", label, a / b);
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "instance create+destroy / plain new+delete", "BM_InstanceCreateDestroy",
               "BM_PlainStructNewDelete");
    PrintRatio(reporter, "depth-ordered list walk / vector of pointers walk", "BM_InstanceListWalk",
               "BM_VectorOfPointersWalk");
    benchmark::Shutdown();
    return 0;
}
