// One step over 10,000 instances against a loop of 10,000 empty calls
// through function pointers: first the step's own work (bookkeeping,
// animation, motion, list updates and stage calls) with no handlers, then a
// step whose 10,000 instances each run a step event bound to an empty
// compiled routine. Then the frames of a written image run by the real
// korvane, whose 100,000 instances each run a bytecode Step event storing 1
// in an instance variable, against the same image without the event and
// against a direct call of a script with that same body in the same image,
// its loop's own cost taken off. Goals: such a frame <= 10 ms, and a
// bytecode event <= 2x a script call.
#include <benchmark/benchmark.h>

#include "CompiledObjects.h"
#include "RecordingReporter.h"
#include "TimedImage.h"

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
#include "support/WrittenGame.h"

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

// ---- Bytecode Step events in a written image ----

constexpr int kImageInstances = 100000;
constexpr int kImageFrames = 20;
constexpr int kScriptCalls = 1000000;

struct ImageFigures {
    double frameWithEvents = 0;  // ms, the median frame
    double frameWithout = 0;
    double scriptCall = 0;  // ns, one direct call, its loop's cost taken off
};
ImageFigures g_image;

// What the Step event does, and the body of the script the clock calls.
const std::string kStoreOne = "push.i 1\npop.v.i self x\n";

// A plain game: one clock instance (created first, so it steps first) that
// times 1,000,000 turns of an empty loop, then of the same loop calling a
// script whose body is the Step event's, and then prints the time of each
// frame; beside it 100,000 instances of an object whose Step event, when
// withStep, stores 1 in an instance variable. The room asks for more frames a
// second than any machine makes, so frames are never paced and each one's
// time is its work.
WrittenGame StepImage(bool withStep) {
    using namespace timedimage;
    std::string create = Store(Timer(), "t");
    create += Loop(kScriptCalls, "", "empty") + Store(Self("i"), "looped") + Elapsed("loop", "t");
    create += Loop(kScriptCalls, Drop("call.i scr_store 0"), "direct") + Elapsed("call", "t");
    create += PrintLine("looped", {Self("looped")}) + PrintLine("called", {Self("i"), Self("x")});
    create += Store(Number(0), "n");
    WrittenGame game = OneInstanceGame(create);
    game.header.optionFlags = 0;
    game.header.lastInstanceId = 100001 + kImageInstances + 1;
    game.scripts = {{"scr_store", kStoreOne}};
    game.rooms[0].speed = 1000000;
    // At the end, with the events, x of the first busy instance (object 1).
    const std::string checked = withStep ? PrintLine("x", {"push.v 1 x"}) : "";
    WrittenObject& clock = game.objects[0];
    clock.events.push_back({3, 0, Elapsed("frame", "t") + Store(Binary(Self("n"), Number(1), "add.v.v"), "n") +
                                      Self("n") + "\n" + Number(kImageFrames) + "\nset.v.v ge\nbf go\n" + checked +
                                      Drop(Builtin("game_end", {})) + "go:\n"});
    WrittenObject busy;
    busy.record.name = "oBusy";
    if (withStep) busy.events = {{3, 0, kStoreOne}};
    game.objects.push_back(busy);
    for (int k = 0; k < kImageInstances; ++k)
        game.rooms[0].instances.push_back({k % 640, k / 640, 1, 100002 + k});
    return game;
}

void StepImageFrames(benchmark::State& state, bool withStep) {
    for (auto _ : state) {
        GameFolder folder;
        const GameFolder::Result run = folder.Run(StepImage(withStep).Write());
        auto lines = timedimage::PrintedNumbers(run.output);
        // The workload ran: every frame timed, both loops turned every time,
        // the script set the clock's x, and the events (when there are) set x.
        const bool ran = run.exitCode == 0 && lines["frame"].size() >= (size_t)kImageFrames &&
                         lines["looped"] == std::vector<double>{kScriptCalls} &&
                         lines["called"] == std::vector<double>{kScriptCalls, 1} &&
                         lines["x"] == (withStep ? std::vector<double>{1} : std::vector<double>{});
        if (!ran)
            return CheckWorkload(state, 0, ("the step image did not run its workload: " + run.output).c_str());
        // The first frames include the room's start.
        const std::vector<double> frames(lines["frame"].begin() + 2, lines["frame"].end());
        const double ms = timedimage::Median(frames) / 1000.0;
        (withStep ? g_image.frameWithEvents : g_image.frameWithout) = ms;
        g_image.scriptCall = (lines["call"][0] - lines["loop"][0]) * 1000.0 / kScriptCalls;
        state.SetIterationTime(ms / 1000.0);
        CheckWorkload(state, 1);
    }
}
void BM_ImageFrameBytecodeStep(benchmark::State& state) { StepImageFrames(state, true); }
void BM_ImageFrameNoStep(benchmark::State& state) { StepImageFrames(state, false); }
BENCHMARK(BM_ImageFrameBytecodeStep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageFrameNoStep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
        if (g_image.frameWithEvents > 0) {
            printf("frame of %d instances with a bytecode Step event: %.2f ms (goal <= 10 ms); %.2f ms without\n",
                   kImageInstances, g_image.frameWithEvents, g_image.frameWithout);
            const double eventNs = (g_image.frameWithEvents - g_image.frameWithout) * 1e6 / kImageInstances;
            if (g_image.frameWithout > 0 && g_image.scriptCall > 0)
                printf("bytecode event / script call of the same body: %.2fx (%.1f ns vs %.1f ns; goal <= 2x)\n",
                       eventNs / g_image.scriptCall, eventNs, g_image.scriptCall);
        }
    });
}
