// Instance life and room lists: creating and destroying 100,000 instances
// against new/delete of a plain struct of the same size; inserting 100,000
// instances of random depths into a room list against a multimap; walking
// the depth-ordered list against a vector of the same pointers in the same
// order.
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
    double xs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) made[i] = new CInstance((float)i, 0, 100000 + i, -1, false);
        xs += made.back()->x;
        for (CInstance* inst : made) delete inst;
    }
    CheckWorkload(state, xs);
    FreeObjectBasePool();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InstanceCreateDestroy)->Unit(benchmark::kMillisecond);

void BM_PlainStructNewDelete(benchmark::State& state) {
    std::vector<PlainRecord*> made(kCount);
    double depths = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            made[i] = new PlainRecord();
            made[i]->depth = (float)i;
        }
        benchmark::ClobberMemory();
        depths += made.back()->depth;
        for (PlainRecord* r : made) delete r;
    }
    CheckWorkload(state, depths);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainStructNewDelete)->Unit(benchmark::kMillisecond);

// Random depths, with a few repeats, so both the ordering and the
// insertion order among equal depths are exercised.
std::vector<CInstance*> MakeInstances() {
    std::vector<CInstance*> made;
    made.reserve(kCount);
    uint32_t seed = 2463534242u;
    for (int i = 0; i < kCount; ++i) {
        seed = seed * 1664525u + 1013904223u;
        made.push_back(new CInstance(0, 0, 100000 + i, -1, false));
        made.back()->depth = (float)((int32_t)(seed >> 8) % 200000 - 100000);
    }
    return made;
}

void FreeInstances(std::vector<CInstance*>& made) {
    for (CInstance* inst : made) delete inst;
    made.clear();
    FreeObjectBasePool();
}

void BM_InstanceListInsertRandomDepths(benchmark::State& state) {
    std::vector<CInstance*> made = MakeInstances();
    int64_t filed = 0;
    for (auto _ : state) {
        InstanceList list;
        for (CInstance* inst : made) list.InsertByDepth(inst);
        filed += list.head != nullptr;
        benchmark::DoNotOptimize(list.head);
    }
    CheckWorkload(state, (double)filed);
    FreeInstances(made);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InstanceListInsertRandomDepths)->Unit(benchmark::kMillisecond);

// The same ordering from the standard library: a multimap keeps equal keys
// in insertion order too.
void BM_MultimapInsertRandomDepths(benchmark::State& state) {
    std::vector<CInstance*> made = MakeInstances();
    int64_t filed = 0;
    for (auto _ : state) {
        std::multimap<float, CInstance*> byDepth;
        for (CInstance* inst : made) byDepth.emplace(inst->depth, inst);
        benchmark::DoNotOptimize(byDepth.begin()->second);
        filed += (int64_t)byDepth.size();
    }
    CheckWorkload(state, (double)filed);
    FreeInstances(made);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultimapInsertRandomDepths)->Unit(benchmark::kMillisecond);

void BM_InstanceListWalk(benchmark::State& state) {
    std::vector<CInstance*> made = MakeInstances();
    {
        InstanceList list;
        for (CInstance* inst : made) list.InsertByDepth(inst);
        int64_t visited = 0;
        for (auto _ : state) {
            float sum = 0;
            list.ForEach([&](CInstance* i) {
                sum += i->x + i->depth;
                ++visited;
            });
            benchmark::DoNotOptimize(sum);
        }
        CheckWorkload(state, (double)visited);
    }
    FreeInstances(made);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InstanceListWalk)->Unit(benchmark::kMicrosecond);

// The peer visits the same instances in the same depth order, so both walks
// touch the same memory in the same sequence.
void BM_VectorOfPointersWalk(benchmark::State& state) {
    std::vector<CInstance*> made = MakeInstances();
    std::vector<CInstance*> inDepthOrder;
    {
        InstanceList list;
        for (CInstance* inst : made) list.InsertByDepth(inst);
        for (CInstance* i = list.head; i; i = i->next) inDepthOrder.push_back(i);
    }
    int64_t visited = 0;
    for (auto _ : state) {
        float sum = 0;
        for (CInstance* i : inDepthOrder) sum += i->x + i->depth;
        benchmark::DoNotOptimize(sum);
        visited += (int64_t)inDepthOrder.size();
    }
    CheckWorkload(state, (double)visited);
    FreeInstances(made);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VectorOfPointersWalk)->Unit(benchmark::kMicrosecond);

void PrintRatio(RecordingReporter& r, const char* label, const char* ours, const char* peer) {
    double a = r.cpuTimes[ours], b = r.cpuTimes[peer];
    if (a > 0 && b > 0) printf("%s: %.2fx\n", label, a / b);
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        PrintRatio(reporter, "instance create+destroy / plain new+delete", "BM_InstanceCreateDestroy",
                   "BM_PlainStructNewDelete");
        PrintRatio(reporter, "insert by random depth / multimap insert", "BM_InstanceListInsertRandomDepths",
                   "BM_MultimapInsertRandomDepths");
        printf("insert of %d instances by random depth: %.1f ms\n", kCount,
               reporter.cpuTimes["BM_InstanceListInsertRandomDepths"]);
        PrintRatio(reporter, "depth-ordered list walk / vector of pointers walk", "BM_InstanceListWalk",
                   "BM_VectorOfPointersWalk");
    });
}
