// One step of the built-in game's room, headless: nine creatures, the
// player, its eyes and the spawn points running their compiled routines;
// against the same room's step with every event bound to an empty routine
// (the same objects, instances and dispatch), in the same run. The game
// runs as the program runs it; the benchmarks step its room from inside the
// frame loop once the room is set up.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <climits>
#include <cstdio>

#include "GameRun.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "object/Function_Game.h"
#include "room/Room_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Step.h"

namespace {

constexpr int CREATURES = 9;
constexpr int FIRST_EVENT_ENTRY = 4;  // entries below are the scripts

bool g_benchmarking = false;

// Runs of the empty routines, so the peer can check that its events ran.
int64_t g_emptyRuns = 0;

// Steps the room; the round must not end while it is stepped thousands of
// times, so the meter is set back each step, in both benchmarks alike.
// Gives how far the last step lowered the meter (the player's step does).
double StepTheRoom(benchmark::State& state) {
    CInstance* player = InstancesOf(game::oPlayer).at(0);
    for (auto _ : state) {
        kvl::SetReal(kvl::Slot(player, game::playerHunger), 50);
        DoAStep();
    }
    const double lowered = 50 - kvl::Number(kvl::Slot(player, game::playerHunger));
    if (g_CurrentRoomIndex != game::gameRoom) state.SkipWithError("the room changed while it was stepped");
    state.counters["creatures"] = (double)(InstancesOf(game::oBug).size() + InstancesOf(game::oWasp).size());
    return lowered;
}

void BM_GameRoomStep(benchmark::State& state) { CheckWorkload(state, StepTheRoom(state)); }
BENCHMARK(BM_GameRoomStep)->Unit(benchmark::kMicrosecond);

void EmptyRoutine(CInstance*, CInstance*) { ++g_emptyRuns; }

void BM_GameRoomStepEmptyRoutines(benchmark::State& state) {
    TNativeRoutine saved[game::CODE_COUNT];
    for (int i = FIRST_EVENT_ENTRY; i < game::CODE_COUNT; ++i) {
        saved[i] = game::g_CodeTable[i].routine;
        game::g_CodeTable[i].routine = EmptyRoutine;
    }
    g_emptyRuns = 0;
    StepTheRoom(state);
    CheckWorkload(state, (double)g_emptyRuns);
    for (int i = FIRST_EVENT_ENTRY; i < game::CODE_COUNT; ++i) game::g_CodeTable[i].routine = saved[i];
}
BENCHMARK(BM_GameRoomStepEmptyRoutines)->Unit(benchmark::kMicrosecond);

// Nine creatures spread over both eyes' cones and beyond, none of which
// expires while the benchmarks run; the spawn points keep trying.
void FillTheRoom() {
    for (CInstance* creature : InstancesOf(game::oBug)) Instance_DestroyDirect(creature, creature, 0, nullptr);
    for (CInstance* creature : InstancesOf(game::oWasp)) Instance_DestroyDirect(creature, creature, 0, nullptr);
    for (int n = 0; n < CREATURES; ++n) {
        const int32_t object = n % 3 == 0 ? game::oWasp : game::oBug;
        CInstance* creature = Instance_FindById(Instance_CreateDirect(120.0f + 90.0f * n, 80.0f + 25.0f * (n % 4), object));
        kvl::SetBuiltin(creature, game::var::alarm, kvl::Real(1e9), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    GameRun run;
    int roomFrames = 0;
    run.atFrameEnd = [&](int frame) {
        if (g_benchmarking) return;
        if (frame == 1) room_goto_next();
        if (g_CurrentRoomIndex != game::gameRoom) return;
        ++roomFrames;
        if (roomFrames == 1) FillTheRoom();
        if (roomFrames < 3) return;
        g_benchmarking = true;
        g_DrawEnabled = false;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_DrawEnabled = true;
        g_benchmarking = false;
        game_end();
    };
    const int code = run.Run(INT_MAX);
    const double ours = reporter.cpuTimes["BM_GameRoomStep"];
    const double peer = reporter.cpuTimes["BM_GameRoomStepEmptyRoutines"];
    if (ours > 0 && peer > 0)
        printf("game room step / same step with empty routines: %.2fx (%.2f us vs %.2f us)\n", ours / peer, ours,
               peer);
    benchmark::Shutdown();
    return code != 0 ? code : BenchmarkExitCode();
}
