// The profiler's cost on a step over 10,000 moving instances: the step with
// the profiler idle against the same step measured (frame and step brackets
// and every marked stage), and the idle cost of one marking site against an
// empty loop, from which the idle profiler's share of a step follows.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>

#include "base/RunFlags.h"
#include "code/ObjectBase.h"
#include "base/Profiler.h"
#include "object/Instance.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"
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

void BM_StepProfilerIdle(benchmark::State& state) {
    Room10000 room;
    g_ProfilerActive = false;
    for (auto _ : state) DoAStep();
    CheckWorkload(state, room.Moved());
}
BENCHMARK(BM_StepProfilerIdle)->Unit(benchmark::kMicrosecond);

void BM_StepProfilerMeasuring(benchmark::State& state) {
    Room10000 room;
    // The marking sites report to the one profiler.
    CProfiler& profiler = g_Profiler;
    profiler.Init(nullptr, 0, "");
    profiler.SetEnabled(true);
    int64_t words = 0;
    for (auto _ : state) {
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
    CheckWorkload(state, (double)words * room.Moved());
    profiler.Free();
    g_ProfilerActive = false;
}
BENCHMARK(BM_StepProfilerMeasuring)->Unit(benchmark::kMicrosecond);

void BM_IdleMarkingSites(benchmark::State& state) {
    g_ProfilerActive = false;
    int64_t passed = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            ProfileScope section(PROFILE_HANDLE_STEP);
            benchmark::ClobberMemory();
        }
        passed += 1000;
    }
    CheckWorkload(state, (double)passed);
}
BENCHMARK(BM_IdleMarkingSites)->Unit(benchmark::kMicrosecond);

void BM_EmptyLoop(benchmark::State& state) {
    int64_t passed = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::ClobberMemory();
        passed += 1000;
    }
    CheckWorkload(state, (double)passed);
}
BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const double idle = reporter.cpuTimes["BM_StepProfilerIdle"];
        const double measuring = reporter.cpuTimes["BM_StepProfilerMeasuring"];
        const double sites = reporter.cpuTimes["BM_IdleMarkingSites"];
        const double empty = reporter.cpuTimes["BM_EmptyLoop"];
        if (idle > 0 && measuring > 0)
            printf("step of %d instances, measuring / idle: %.3fx (%.1f us vs %.1f us)\n", INSTANCES, measuring / idle,
                   measuring, idle);
        if (idle > 0 && sites > 0) {
            const double perSiteUs = (sites - empty) / 1000.0;
            printf("idle marking site: %.3f ns above an empty loop; %d sites are %.4f%% of the idle step\n",
                   perSiteUs * 1000.0, SITES_PER_STEP, 100.0 * SITES_PER_STEP * perSiteUs / idle);
        }
    });
}
