// One step of the built-in game's room, headless: nine creatures, the
// player, its eyes and the spawn points running their compiled routines;
// against the same room's step with every event bound to an empty routine
// (the same objects, instances and dispatch), in the same run. The game
// runs as the program runs it; the benchmarks step its room from inside the
// frame loop once the room is set up.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <climits>
#include <cstdio>

#include "GameRun.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "world/object/Function_Game.h"
#include "world/room/Room_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Step.h"

namespace {

constexpr int CREATURES = 9;
constexpr int FIRST_EVENT_ENTRY = 4;  // entries below are the scripts

bool g_benchmarking = false;

// Runs of the empty routines, so the peer can check that its events ran.
int64_t g_emptyRuns = 0;

// Steps the room n times; the round must not end while it is stepped
// thousands of times, so the meter is set back each step, in both
// workloads alike. Gives how far the last step lowered the meter (the
// player's step does), 0 when the room changed meanwhile.
double StepTheRoom(int64_t n) {
    CInstance* player = InstancesOf(game::oPlayer).at(0);
    for (int64_t i = 0; i < n; ++i) {
        kvl::SetReal(kvl::Slot(player, game::playerHunger), 50);
        DoAStep();
    }
    const double lowered = 50 - kvl::Number(kvl::Slot(player, game::playerHunger));
    if (g_CurrentRoomIndex == game::gameRoom) return lowered;
    fprintf(stderr, "the room changed while it was stepped\n");
    return 0;
}

struct GameRoomSteps {
    double operator()(int64_t n) { return StepTheRoom(n); }
};

void EmptyRoutine(CInstance*, CInstance*) { ++g_emptyRuns; }

// The same steps with every event bound to the empty routine; gives how
// many times it ran.
struct EmptyRoutineSteps {
    double operator()(int64_t n) {
        TNativeRoutine saved[game::CODE_COUNT];
        for (int i = FIRST_EVENT_ENTRY; i < game::CODE_COUNT; ++i) {
            saved[i] = game::g_CodeTable[i].routine;
            game::g_CodeTable[i].routine = EmptyRoutine;
        }
        const int64_t runsBefore = g_emptyRuns;
        StepTheRoom(n);
        const bool stayed = g_CurrentRoomIndex == game::gameRoom;
        for (int i = FIRST_EVENT_ENTRY; i < game::CODE_COUNT; ++i) game::g_CodeTable[i].routine = saved[i];
        return stayed ? (double)(g_emptyRuns - runsBefore) : 0;
    }
};

BENCHMARK_TEMPLATE(BM_Operations, GameRoomSteps)->Name("BM_GameRoomStep")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Operations, EmptyRoutineSteps)
    ->Name("BM_GameRoomStepEmptyRoutines")
    ->Unit(benchmark::kMicrosecond);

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
    const bool shortRun = IsShortRun(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    GameRun run;
    int roomFrames = 0;
    size_t creatures = 0;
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
        creatures = InstancesOf(game::oBug).size() + InstancesOf(game::oWasp).size();
        PrintAlternatedOperations<GameRoomSteps, EmptyRoutineSteps>(
            "game room step / same step with empty routines", shortRun ? 1 : 21, shortRun ? 1 : 2000, "none set",
            "us", 1e6);
        g_DrawEnabled = true;
        g_benchmarking = false;
        game_end();
    };
    const int code = run.Run(INT_MAX);
    printf("creatures in the stepped room: %zu\n", creatures);
    benchmark::Shutdown();
    return code != 0 ? code : BenchmarkExitCode();
}
