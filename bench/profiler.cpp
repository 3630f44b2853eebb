// The profiler's cost on a step over 10,000 moving instances: the step with
// the profiler idle against the same step measured (frame and step brackets
// and every marked stage), and the idle cost of one marking site against an
// empty loop, from which the idle profiler's share of a step follows.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <vector>

#include "base/RunFlags.h"
#include "code/ObjectBase.h"
#include "base/Profiler.h"
#include "world/object/Instance.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/LayerHooks_Install.h"
#include "run/Run_Step.h"

namespace {

constexpr int INSTANCES = 10000;
// Runner sections a step passes when no instance has events: the step, the
// step stages, alarms, mouse, other, motion and the list updates.
constexpr int SITES_PER_STEP = 12;

class Room10000 {
public:
    Room10000() {
        for (int i = 0; i < INSTANCES; ++i) {
            auto* inst = new CInstance((float)(i % 100), (float)(i / 100), 100000 + i, -1, false);
            inst->hspeed = 0.5f;
            inst->depth = (float)(i % 7);
            m_room.activeInstances.InsertByDepth(inst);
        }
        g_pCurrentRoom = &m_room;
        g_DrawEnabled = false;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
    }
    // How far the first instance moved: each step moves it by its speed.
    double Moved() const { return m_room.activeInstances.head->x - m_room.activeInstances.head->xstart; }
    ~Room10000() {
        for (CInstance* inst = m_room.activeInstances.head; inst;) {
            CInstance* next = inst->next;
            delete inst;
            inst = next;
        }
        m_room.activeInstances = InstanceList{};
        g_pCurrentRoom = nullptr;
        FreeObjectBasePool();
    }

private:
    CRoom m_room;
};

// Each workload steps the room n times and gives back how far the first
// instance moved meanwhile (with the profiler measuring, times the words
// the debugger collected), 0 when it did not move.
double StepsIdle(Room10000& room, int64_t n) {
    const double movedBefore = room.Moved();
    g_ProfilerActive = false;
    for (int64_t i = 0; i < n; ++i) DoAStep();
    return room.Moved() - movedBefore;
}

// The marking sites report to the one profiler, initialised by the caller.
double StepsMeasured(Room10000& room, int64_t n) {
    CProfiler& profiler = g_Profiler;
    const double movedBefore = room.Moved();
    profiler.SetEnabled(true);
    int64_t words = 0;
    for (int64_t i = 0; i < n; ++i) {
        profiler.BeginFrame();
        profiler.BeginStep();
        DoAStep();
        profiler.EndStep();
        profiler.EndFrame();
        // The debugger collects the words every frame, as it does live.
        int32_t used = 0;
        profiler.FrameWords(&used);
        words += used;
        benchmark::DoNotOptimize(used);
    }
    profiler.SetEnabled(false);
    return (double)words * (room.Moved() - movedBefore);
}

void BM_StepProfilerIdle(benchmark::State& state) {
    Room10000 room;
    double moved = 0;
    for (auto _ : state) moved += StepsIdle(room, 1);
    CheckWorkload(state, moved);
}
BENCHMARK(BM_StepProfilerIdle)->Unit(benchmark::kMicrosecond);

void BM_StepProfilerMeasuring(benchmark::State& state) {
    Room10000 room;
    g_Profiler.Init(nullptr, 0, "");
    double counted = 0;
    for (auto _ : state) counted += StepsMeasured(room, 1);
    CheckWorkload(state, counted);
    g_Profiler.Free();
}
BENCHMARK(BM_StepProfilerMeasuring)->Unit(benchmark::kMicrosecond);

// n passes of an idle marking site, and n of an empty loop.
double IdleMarkingSites(int64_t n) {
    g_ProfilerActive = false;
    int64_t passed = 0;
    for (int64_t i = 0; i < n; ++i) {
        ProfileScope section(PROFILE_HANDLE_STEP);
        benchmark::ClobberMemory();
        ++passed;
    }
    return (double)passed;
}

double EmptyLoop(int64_t n) {
    int64_t passed = 0;
    for (int64_t i = 0; i < n; ++i) {
        benchmark::ClobberMemory();
        ++passed;
    }
    return (double)passed;
}

void BM_IdleMarkingSites(benchmark::State& state) {
    double passed = 0;
    for (auto _ : state) passed += IdleMarkingSites(1000);
    CheckWorkload(state, passed);
}
BENCHMARK(BM_IdleMarkingSites)->Unit(benchmark::kMicrosecond);

void BM_EmptyLoop(benchmark::State& state) {
    double passed = 0;
    for (auto _ : state) passed += EmptyLoop(1000);
    CheckWorkload(state, passed);
}
BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMicrosecond);

// The step measured against the idle step, in alternating rounds of `steps`
// steps each; gives the idle step's median seconds, 0 when a side did not run.
double PrintMeasuringAgainstIdle(int rounds, int64_t steps) {
    char what[64];
    snprintf(what, sizeof what, "step of %d instances, measuring / idle", INSTANCES);
    Room10000 room;
    g_Profiler.Init(nullptr, 0, "");
    double counted = 0;
    const Rounds timed = AlternateCountedRounds(
        rounds, [&] { return StepsMeasured(room, steps); }, [&] { return StepsIdle(room, steps); },
        RoundClock::ThreadProcessor, counted);
    g_Profiler.Free();
    if (!WorkloadRan(counted > 0, what)) return 0;
    PrintRounds(what, timed, "us", 1e6 / (double)steps, "none set");
    return timed.Peer().median / (double)steps;
}

// The idle marking sites against the empty loop, in alternating rounds of
// `passes` passes each, and what SITES_PER_STEP of them are of the idle step.
void PrintIdleSites(int rounds, int64_t passes, double idleStepSeconds) {
    const char* what = "idle marking sites / empty loop";
    double counted = 0;
    const Rounds timed = AlternateCountedRounds(
        rounds, [&] { return IdleMarkingSites(passes); }, [&] { return EmptyLoop(passes); },
        RoundClock::ThreadProcessor, counted);
    if (!WorkloadRan(counted > 0, what)) return;
    PrintRounds(what, timed, "ns", 1e9 / (double)passes, "none set");
    std::vector<double> perSite;
    for (size_t k = 0; k < timed.ours.size(); ++k) perSite.push_back((timed.ours[k] - timed.peer[k]) / (double)passes);
    const Spread site = SpreadOf(perSite);
    printf("idle marking site: %.3f ns above an empty loop (min %.3f ns over %zu rounds); %d sites are %.4f%% of the "
           "idle step\n",
           site.median * 1e9, site.min * 1e9, perSite.size(), SITES_PER_STEP,
           100.0 * SITES_PER_STEP * site.median / idleStepSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    const bool shortRun = IsShortRun(argc, argv);
    const int rounds = shortRun ? 1 : 21;
    return RunBenchmarks(argc, argv, [&](RecordingReporter&) {
        const double idleStep = PrintMeasuringAgainstIdle(rounds, shortRun ? 1 : 250);
        if (idleStep > 0) PrintIdleSites(rounds, shortRun ? 1000 : 10000000, idleStep);
    });
}
