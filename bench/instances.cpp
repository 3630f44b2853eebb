// Instance life and room lists: creating and destroying 100,000 instances
// against new/delete of a plain struct of the same size; inserting 100,000
// instances of random depths into a room list against a multimap; walking
// the depth-ordered list against a vector of the same pointers in the same
// order.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <malloc.h>

#include <cstdio>
#include <map>
#include <vector>

#include "world/object/Instance.h"
#include "world/object/InstanceList.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kCount = 100000;

struct PlainRecord {
    unsigned char bytes[sizeof(CInstance)];
    float depth;
};

// Each workload below does its work once over kCount instances and gives
// back what it counted.
double CreateDestroyInstances(std::vector<CInstance*>& made) {
    for (int i = 0; i < kCount; ++i) made[i] = new CInstance((float)i, 0, 100000 + i, -1, false);
    const double x = made.back()->x;
    for (CInstance* inst : made) delete inst;
    return x;
}

double NewDeletePlainRecords(std::vector<PlainRecord*>& made) {
    for (int i = 0; i < kCount; ++i) {
        made[i] = new PlainRecord();
        made[i]->depth = (float)i;
    }
    benchmark::ClobberMemory();
    const double depth = made.back()->depth;
    for (PlainRecord* r : made) delete r;
    return depth;
}

void BM_InstanceCreateDestroy(benchmark::State& state) {
    std::vector<CInstance*> made(kCount);
    double xs = 0;
    for (auto _ : state) xs += CreateDestroyInstances(made);
    CheckWorkload(state, xs);
    FreeObjectBasePool();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InstanceCreateDestroy)->Unit(benchmark::kMillisecond);

void BM_PlainStructNewDelete(benchmark::State& state) {
    std::vector<PlainRecord*> made(kCount);
    double depths = 0;
    for (auto _ : state) depths += NewDeletePlainRecords(made);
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

double InsertIntoInstanceList(const std::vector<CInstance*>& made) {
    InstanceList list;
    for (CInstance* inst : made) list.InsertByDepth(inst);
    benchmark::DoNotOptimize(list.head);
    return list.head != nullptr;
}

// The same ordering from the standard library: a multimap keeps equal keys
// in insertion order too.
double InsertIntoMultimap(const std::vector<CInstance*>& made) {
    std::multimap<float, CInstance*> byDepth;
    for (CInstance* inst : made) byDepth.emplace(inst->depth, inst);
    benchmark::DoNotOptimize(byDepth.begin()->second);
    return (double)byDepth.size();
}

void BM_InstanceListInsertRandomDepths(benchmark::State& state) {
    std::vector<CInstance*> made = MakeInstances();
    double filed = 0;
    for (auto _ : state) filed += InsertIntoInstanceList(made);
    CheckWorkload(state, filed);
    FreeInstances(made);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InstanceListInsertRandomDepths)->Unit(benchmark::kMillisecond);

void BM_MultimapInsertRandomDepths(benchmark::State& state) {
    std::vector<CInstance*> made = MakeInstances();
    double filed = 0;
    for (auto _ : state) filed += InsertIntoMultimap(made);
    CheckWorkload(state, filed);
    FreeInstances(made);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultimapInsertRandomDepths)->Unit(benchmark::kMillisecond);

double WalkInstanceList(InstanceList& list) {
    int64_t visited = 0;
    float sum = 0;
    list.ForEach([&](CInstance* i) {
        sum += i->x + i->depth;
        ++visited;
    });
    benchmark::DoNotOptimize(sum);
    return (double)visited;
}

// The peer visits the same instances in the same depth order, so both walks
// touch the same memory in the same sequence.
double WalkVectorOfPointers(const std::vector<CInstance*>& inDepthOrder) {
    float sum = 0;
    for (CInstance* i : inDepthOrder) sum += i->x + i->depth;
    benchmark::DoNotOptimize(sum);
    return (double)inDepthOrder.size();
}

// The made instances filed by depth, and the same pointers in that order.
struct DepthOrdered {
    std::vector<CInstance*> made = MakeInstances();
    InstanceList list;
    std::vector<CInstance*> inDepthOrder;
    DepthOrdered() {
        for (CInstance* inst : made) list.InsertByDepth(inst);
        for (CInstance* i = list.head; i; i = i->next) inDepthOrder.push_back(i);
    }
    ~DepthOrdered() {
        list = InstanceList{};
        FreeInstances(made);
    }
};

void BM_InstanceListWalk(benchmark::State& state) {
    DepthOrdered instances;
    double visited = 0;
    for (auto _ : state) visited += WalkInstanceList(instances.list);
    CheckWorkload(state, visited);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InstanceListWalk)->Unit(benchmark::kMicrosecond);

void BM_VectorOfPointersWalk(benchmark::State& state) {
    DepthOrdered instances;
    double visited = 0;
    for (auto _ : state) visited += WalkVectorOfPointers(instances.inDepthOrder);
    CheckWorkload(state, visited);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VectorOfPointersWalk)->Unit(benchmark::kMicrosecond);

// Each side's work `times` times a round, in alternating rounds on the
// thread's processor; prints the line per pass over the instances, or fails
// when a side counted nothing.
template <class Ours, class Peer>
void PrintAlternated(const char* what, int rounds, int times, Ours ours, Peer peer) {
    auto repeat = [times](auto& work) {
        double counted = 0;
        for (int k = 0; k < times; ++k) counted += work();
        return counted;
    };
    double counted = 0;
    const Rounds timed = AlternateCountedRounds(
        rounds, [&] { return repeat(ours); }, [&] { return repeat(peer); }, RoundClock::ThreadProcessor, counted);
    if (WorkloadRan(counted > 0, what)) PrintRounds(what, timed, "ms", 1e3 / times, "none set");
}

void PrintCreateDestroy(int rounds) {
    std::vector<CInstance*> instances(kCount);
    std::vector<PlainRecord*> records(kCount);
    PrintAlternated(
        "instance create+destroy / plain new+delete", rounds, 1, [&] { return CreateDestroyInstances(instances); },
        [&] { return NewDeletePlainRecords(records); });
    FreeObjectBasePool();
}

void PrintInsert(int rounds) {
    std::vector<CInstance*> made = MakeInstances();
    PrintAlternated(
        "insert by random depth / multimap insert", rounds, 1, [&] { return InsertIntoInstanceList(made); },
        [&] { return InsertIntoMultimap(made); });
    FreeInstances(made);
}

void PrintWalk(int rounds, int walks) {
    DepthOrdered instances;
    PrintAlternated(
        "depth-ordered list walk / vector of pointers walk", rounds, walks,
        [&] { return WalkInstanceList(instances.list); }, [&] { return WalkVectorOfPointers(instances.inDepthOrder); });
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    // Both sides keep a warm heap between passes (see bench/json.cpp): left
    // to itself, glibc gives back the freed instances or records after a pass
    // or not, as whatever the program allocated last happens to pin the
    // heap's top, and page faults then make most of a pass's time.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    const bool shortRun = IsShortRun(argc, argv);
    return RunBenchmarks(argc, argv, [&](RecordingReporter& reporter) {
        PrintCreateDestroy(shortRun ? 1 : 21);
        PrintInsert(shortRun ? 1 : 21);
        printf("insert of %d instances by random depth: %.1f ms\n", kCount,
               reporter.cpuTimes["BM_InstanceListInsertRandomDepths"]);
        PrintWalk(shortRun ? 1 : 21, shortRun ? 1 : 50);
    });
}
