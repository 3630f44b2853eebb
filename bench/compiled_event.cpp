// One event of the compiled game through the event dispatch: its trace
// record, two instance-variable slot reads and one built-in called through
// the registry by its link id; against a plain C++ function doing the same
// work (two field reads and a call through a function pointer).
#include <benchmark/benchmark.h>

#include "CompiledObjects.h"
#include "RecordingReporter.h"

#include <cstdio>

#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Code_Variable.h"
#include "code/Event_Class.h"
#include "code/LinkRecord.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "game/CompiledBody.h"
#include "object/Event.h"
#include "object/Instance.h"
#include "object/Object_Lists.h"
#include "object/Object_Main.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int32_t SLOT_A = 0, SLOT_B = 1, SLOT_COUNT = 2;

void F_Sum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue::Real(args[0].val + args[1].val);
}

FunctionLink g_sum{"bench_sum", 0};
RValue s_callResult;
double g_sink = 0;

void kvl_Object_oBench_Step_0(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oBench_Step_0", 0);
    trace.line = 1;
    RValue& a = kvl::Slot(self, SLOT_A);
    RValue& b = kvl::Slot(self, SLOT_B);
    g_sink += kvl::Number(kvl::Call(self, other, s_callResult, g_sum, {&a, &b}));
    FreeAndClearRValue(s_callResult);
}

NativeEntry g_bodies[] = {{"kvl_Object_oBench_Step_0", kvl_Object_oBench_Step_0}};

void BM_CompiledEventThroughDispatch(benchmark::State& state) {
    Function_Add("bench_sum", F_Sum, 2, 0);
    Function_Find("bench_sum", &g_sum.id);
    GameLinkRecord record;
    LinkCompiledCode(record, g_bodies, 1);
    Code_Variable_Init(SLOT_COUNT, SLOT_COUNT);
    Object_Init();
    const int32_t object = Object_Add();
    GiveCompiledEvent(Object_Data(object), EVENT_STEP, 0);
    ObjectLists_Build();
    CRoom room;
    g_pCurrentRoom = &room;
    CInstance* self = room.CreateInstance(0, 0, object);
    kvl::SetReal(kvl::Slot(self, SLOT_A), 2);
    kvl::SetReal(kvl::Slot(self, SLOT_B), 3);
    g_sink = 0;
    for (auto _ : state) PerformEvent(self, self, object, EVENT_STEP, 0);
    CheckWorkload(state, g_sink == 5.0 * (double)state.iterations() ? g_sink : 0);
    benchmark::DoNotOptimize(g_sink);
    room.Clear();
    g_pCurrentRoom = nullptr;
    FreeCompiledObjects();
}
BENCHMARK(BM_CompiledEventThroughDispatch);

struct PlainInstance {
    double a = 2, b = 3;
};
double PlainSum(double a, double b) { return a + b; }

void BM_PlainFunction(benchmark::State& state) {
    using Sum = double (*)(double, double);
    Sum volatile sum = PlainSum;
    PlainInstance instance;
    PlainInstance* volatile self = &instance;
    g_sink = 0;
    for (auto _ : state) {
        g_sink += sum(self->a, self->b);
        benchmark::ClobberMemory();
    }
    CheckWorkload(state, g_sink);
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_PlainFunction);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const double ours = reporter.cpuTimes["BM_CompiledEventThroughDispatch"];
        const double peer = reporter.cpuTimes["BM_PlainFunction"];
        if (ours > 0 && peer > 0)
            printf("compiled event through dispatch / plain function: %.1fx (%.1f ns vs %.1f ns)\n", ours / peer, ours,
                   peer);
    });
}
