// One step over 10,000 instances against a loop of 10,000 empty calls
// through function pointers: first the step's own work (bookkeeping,
// animation, motion, list updates and stage calls) with no handlers, then a
// step whose 10,000 instances each run a step event bound to an empty
// compiled routine.
#include <benchmark/benchmark.h>

#include "CompiledObjects.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/Code_Main.h"
#include "code/LinkRecord.h"
#include "object/Event.h"
#include "code/Event_Class.h"
#include "object/Instance.h"
#include "code/ObjectBase.h"
#include "object/Object_Lists.h"
#include "object/Object_Main.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/LoadGame.h"
#include "run/Run_Step.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int INSTANCES = 10000;

void BM_StepOverInstances(benchmark::State& state) {
    CRoom room;
    for (int i = 0; i < INSTANCES; ++i) {
        auto* inst = new CInstance((float)(i % 100), (float)(i / 100), 100000 + i, -1, false);
        inst->hspeed = 0.5f;
        inst->depth = (float)(i % 7);
        room.activeInstances.InsertByDepth(inst);
    }
    g_pCurrentRoom = &room;
    g_DrawEnabled = false;
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    const float startX = room.activeInstances.head->x;
    for (auto _ : state) {
        DoAStep();
        benchmark::DoNotOptimize(room.activeInstances.head->x);
    }
    CheckWorkload(state, room.activeInstances.head->x - startX);
    state.counters["us_per_step"] = benchmark::Counter((double)state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    room.Clear();  // the room deletes its instances once, before the pool goes
    g_pCurrentRoom = nullptr;
    FreeObjectBasePool();
}
BENCHMARK(BM_StepOverInstances)->Unit(benchmark::kMicrosecond);

// Counts its runs so the benchmark can check the step events ran.
int64_t g_stepRuns = 0;
void EmptyStepBody(CInstance*, CInstance*) { ++g_stepRuns; }

NativeEntry g_stepBody[] = {{"kvl_Object_mover_Step_0", EmptyStepBody}};

// An object whose step event runs the empty compiled routine.
int32_t AddObjectWithEmptyStep(GameLinkRecord& record) {
    LinkCompiledCode(record, g_stepBody, 1);
    const int32_t index = Object_Add();
    GiveCompiledEvent(Object_Data(index), EVENT_STEP, 0);
    ObjectLists_Build();
    return index;
}

// spread > 0 puts blocks of uneven size between the instances, as a game
// that makes and frees other things between them would, so the walks cannot
// count on instances lying one after another.
void StepWithEmptyStepEvents(benchmark::State& state, size_t spread) {
    GameLinkRecord record;
    Object_Init();
    const int32_t object = AddObjectWithEmptyStep(record);
    CRoom room;
    std::vector<void*> gaps;
    for (int i = 0; i < INSTANCES; ++i) {
        if (spread > 0) gaps.push_back(MEM_ALLOC(64 + (size_t)(i * 7919) % spread));
        auto* inst = new CInstance((float)(i % 100), (float)(i / 100), 100000 + i, object, true);
        room.activeInstances.InsertByDepth(inst);
    }
    g_pCurrentRoom = &room;
    g_DrawEnabled = false;
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    g_stepRuns = 0;
    for (auto _ : state) DoAStep();
    CheckWorkload(state, g_stepRuns == INSTANCES * (int64_t)state.iterations() ? (double)g_stepRuns : 0);
    room.Clear();
    g_pCurrentRoom = nullptr;
    FreeCompiledObjects();
    for (void* gap : gaps) MEM_FREE(gap);
}
void BM_StepWithEmptyStepEvents(benchmark::State& state) { StepWithEmptyStepEvents(state, 0); }
void BM_StepWithEmptyStepEventsSpread(benchmark::State& state) { StepWithEmptyStepEvents(state, 4096); }
BENCHMARK(BM_StepWithEmptyStepEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepWithEmptyStepEventsSpread)->Unit(benchmark::kMicrosecond);

int64_t g_handlerRuns = 0;
void EmptyHandler(CInstance*) { ++g_handlerRuns; }

void BM_EmptyPointerCalls(benchmark::State& state) {
    using Handler = void (*)(CInstance*);
    std::vector<Handler> handlers(INSTANCES, EmptyHandler);
    g_handlerRuns = 0;
    for (auto _ : state) {
        for (Handler volatile& handler : handlers) handler(nullptr);
        benchmark::ClobberMemory();
    }
    CheckWorkload(state, (double)g_handlerRuns);
}
BENCHMARK(BM_EmptyPointerCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const double step = reporter.cpuTimes["BM_StepOverInstances"];
        const double withEvents = reporter.cpuTimes["BM_StepWithEmptyStepEvents"];
        const double spread = reporter.cpuTimes["BM_StepWithEmptyStepEventsSpread"];
        const double calls = reporter.cpuTimes["BM_EmptyPointerCalls"];
        if (step > 0 && calls > 0)
            printf("step over %d instances / %d empty pointer calls: %.2fx (%.1f us vs %.1f us)\n", INSTANCES,
                   INSTANCES, step / calls, step, calls);
        if (withEvents > 0 && calls > 0)
            printf("step with %d empty step events / %d empty pointer calls: %.2fx (%.1f us vs %.1f us)\n", INSTANCES,
                   INSTANCES, withEvents / calls, withEvents, calls);
        if (spread > 0 && calls > 0)
            printf("the same with the instances spread in memory: %.2fx (%.1f us, %.1f ns an instance)\n",
                   spread / calls, spread, spread * 1000 / INSTANCES);
    });
}
