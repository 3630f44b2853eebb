// One event of the compiled game through the event dispatch: its trace
// record, two instance-variable slot reads and one built-in called through
// the registry by its link id; against a plain C++ function doing the same
// work (two field reads and a call through a function pointer); in
// alternating rounds.
#include <benchmark/benchmark.h>

#include "Alternation.h"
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
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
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

// The compiled game's room: one instance of an object with the Step event
// above, its slots holding 2 and 3, so that each event adds 5 to g_sink.
struct EventRoom {
    GameLinkRecord record;
    CRoom room;
    int32_t object = -1;
    CInstance* self = nullptr;

    EventRoom() {
        Function_Add("bench_sum", F_Sum, 2, 0);
        Function_Find("bench_sum", &g_sum.id);
        LinkCompiledCode(record, g_bodies, 1);
        Code_Variable_Init(SLOT_COUNT, SLOT_COUNT);
        Object_Init();
        object = Object_Add();
        GiveCompiledEvent(Object_Data(object), EVENT_STEP, 0);
        ObjectLists_Build();
        g_pCurrentRoom = &room;
        self = room.CreateInstance(0, 0, object);
        kvl::SetReal(kvl::Slot(self, SLOT_A), 2);
        kvl::SetReal(kvl::Slot(self, SLOT_B), 3);
    }
    ~EventRoom() {
        room.Clear();
        g_pCurrentRoom = nullptr;
        FreeCompiledObjects();
    }
    EventRoom(const EventRoom&) = delete;
    EventRoom& operator=(const EventRoom&) = delete;
};
EventRoom* g_room = nullptr;

// What `events` runs of the Step event through the dispatch added up.
double RunEvents(int64_t events) {
    const double before = g_sink;
    for (int64_t n = 0; n < events; ++n) PerformEvent(g_room->self, g_room->self, g_room->object, EVENT_STEP, 0);
    return g_sink - before;
}

void BM_CompiledEventThroughDispatch(benchmark::State& state) {
    double sum = 0;
    for (auto _ : state) sum += RunEvents(1);
    CheckWorkload(state, sum == 5.0 * (double)state.iterations() ? sum : 0);
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_CompiledEventThroughDispatch);

struct PlainInstance {
    double a = 2, b = 3;
};
double PlainSum(double a, double b) { return a + b; }

// What `calls` calls of the plain function added up.
double CallPlain(int64_t calls) {
    using Sum = double (*)(double, double);
    Sum volatile sum = PlainSum;
    PlainInstance instance;
    PlainInstance* volatile self = &instance;
    const double before = g_sink;
    for (int64_t n = 0; n < calls; ++n) {
        g_sink += sum(self->a, self->b);
        benchmark::ClobberMemory();
    }
    return g_sink - before;
}

void BM_PlainFunction(benchmark::State& state) {
    double sum = 0;
    for (auto _ : state) sum += CallPlain(1);
    CheckWorkload(state, sum);
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_PlainFunction);

// Each round runs this many events, and as many plain calls.
constexpr int64_t kCallsPerRound = 2000000;

void PrintAlternatedCalls(int rounds, int64_t callsPerRound) {
    double events = 0, plain = 0;
    const Rounds timed = AlternateRounds(
        rounds, [&] { events += RunEvents(callsPerRound); }, [&] { plain += CallPlain(callsPerRound); },
        RoundClock::ThreadProcessor);
    const double expected = 5.0 * (double)rounds * (double)callsPerRound;
    if (events != expected || plain != expected) {
        fprintf(stderr, "alternated rounds: the events added %.0f and the plain calls %.0f of %.0f\n", events, plain,
                expected);
        ++WorkloadFailures();
        return;
    }
    PrintRounds("compiled event through dispatch / plain function", timed, "ns", 1e9 / (double)callsPerRound,
                "none set");
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    const bool shortRun = IsShortRun(argc, argv);
    EventRoom room;
    g_room = &room;
    const int result = RunBenchmarks(argc, argv, [shortRun](RecordingReporter&) {
        PrintAlternatedCalls(shortRun ? 1 : 21, shortRun ? 1000 : kCallsPerRound);
    });
    g_room = nullptr;
    return result;
}
