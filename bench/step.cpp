// One step over 10,000 instances against a loop of 10,000 empty calls
// through function pointers: first the step's own work (bookkeeping,
// animation, motion, list updates and stage calls) with no handlers, then a
// step whose 10,000 instances each run a step event bound to an empty
// compiled routine. Then the frames of a written image run by korvane's own
// main in a child process, whose 100,000 instances each run a bytecode Step
// event storing 1 in an instance variable, against the same image without
// the event and against a direct call of a script with that same body in
// the same image, its loop's own cost taken off. Every figure is the
// processor time of the thread that runs the work, and every ratio comes
// from rounds that take the two sides in turn. Goals: such a frame <= 10 ms,
// and a bytecode event <= 2x a script call.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "CompiledObjects.h"
#include "RecordingReporter.h"
#include "TimedImage.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/Code_Main.h"
#include "code/LinkRecord.h"
#include "world/object/Event.h"
#include "code/Event_Class.h"
#include "world/object/Instance.h"
#include "code/ObjectBase.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Korvane_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/LoadGame.h"
#include "run/Run_Step.h"
#include "run/LayerHooks_Install.h"
#include "support/WrittenGame.h"

namespace {

constexpr int INSTANCES = 10000;

// The room of the step alone: 10,000 moving instances of no object, stepped
// as the current room until it goes.
class PlainRoom {
public:
    PlainRoom() {
        for (int i = 0; i < INSTANCES; ++i) {
            auto* inst = new CInstance((float)(i % 100), (float)(i / 100), 100000 + i, -1, false);
            inst->hspeed = 0.5f;
            inst->depth = (float)(i % 7);
            room_.activeInstances.InsertByDepth(inst);
        }
        g_pCurrentRoom = &room_;
        g_DrawEnabled = false;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        startX_ = room_.activeInstances.head->x;
    }
    ~PlainRoom() {
        room_.Clear();  // the room deletes its instances once, before the pool goes
        g_pCurrentRoom = nullptr;
        FreeObjectBasePool();
    }
    // How far the first instance moved: the steps ran.
    double Moved() const { return room_.activeInstances.head->x - startX_; }

private:
    CRoom room_;
    float startX_ = 0;
};

void BM_StepOverInstances(benchmark::State& state) {
    PlainRoom room;
    for (auto _ : state) DoAStep();
    CheckWorkload(state, room.Moved());
    state.counters["us_per_step"] = benchmark::Counter((double)state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

// 10,000 instances of an object whose step event runs the empty routine.
// spread > 0 puts blocks of uneven size between the instances, as a game
// that makes and frees other things between them would, so the walks cannot
// count on instances lying one after another.
class EmptyEventsRoom {
public:
    explicit EmptyEventsRoom(size_t spread) {
        Object_Init();
        const int32_t object = AddObjectWithEmptyStep(record_);
        for (int i = 0; i < INSTANCES; ++i) {
            if (spread > 0) gaps_.push_back(MEM_ALLOC(64 + (size_t)(i * 7919) % spread));
            auto* inst = new CInstance((float)(i % 100), (float)(i / 100), 100000 + i, object, true);
            room_.activeInstances.InsertByDepth(inst);
        }
        g_pCurrentRoom = &room_;
        g_DrawEnabled = false;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        g_stepRuns = 0;
    }
    ~EmptyEventsRoom() {
        room_.Clear();
        g_pCurrentRoom = nullptr;
        FreeCompiledObjects();
        for (void* gap : gaps_) MEM_FREE(gap);
    }

private:
    GameLinkRecord record_;
    CRoom room_;
    std::vector<void*> gaps_;
};

void StepWithEmptyStepEvents(benchmark::State& state, size_t spread) {
    const EmptyEventsRoom room(spread);
    for (auto _ : state) DoAStep();
    CheckWorkload(state, g_stepRuns == INSTANCES * (int64_t)state.iterations() ? (double)g_stepRuns : 0);
}
void BM_StepWithEmptyStepEvents(benchmark::State& state) { StepWithEmptyStepEvents(state, 0); }
void BM_StepWithEmptyStepEventsSpread(benchmark::State& state) { StepWithEmptyStepEvents(state, 4096); }
BENCHMARK(BM_StepWithEmptyStepEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepWithEmptyStepEventsSpread)->Unit(benchmark::kMicrosecond);

int64_t g_handlerRuns = 0;
void EmptyHandler(CInstance*) { ++g_handlerRuns; }

// The peer: 10,000 empty calls through function pointers a sweep.
class PointerCalls {
public:
    using Handler = void (*)(CInstance*);
    PointerCalls() : handlers_(INSTANCES, EmptyHandler) {}
    void Sweep() {
        for (Handler volatile& handler : handlers_) handler(nullptr);
        benchmark::ClobberMemory();
    }

private:
    std::vector<Handler> handlers_;
};

void BM_EmptyPointerCalls(benchmark::State& state) {
    PointerCalls calls;
    g_handlerRuns = 0;
    for (auto _ : state) calls.Sweep();
    CheckWorkload(state, (double)g_handlerRuns);
}
BENCHMARK(BM_EmptyPointerCalls)->Unit(benchmark::kMicrosecond);

// Steps of the room set up and sweeps of the pointer calls in turn, in the
// thread's processor time; a step takes a few hundred microseconds, so a
// round takes many. ran() tells afterwards whether the steps did their work.
template <class Room, class Ran>
Rounds StepRounds(int rounds, int stepsPerRound, Room& room, Ran ran, const char* what) {
    PointerCalls calls;
    g_handlerRuns = 0;
    const Rounds timed = AlternateRounds(
        rounds,
        [&] {
            for (int k = 0; k < stepsPerRound; ++k) DoAStep();
        },
        [&] {
            for (int k = 0; k < stepsPerRound; ++k) calls.Sweep();
        },
        RoundClock::ThreadProcessor);
    const int64_t sweeps = int64_t(rounds) * stepsPerRound;
    WorkloadRan(ran(room) && g_handlerRuns == sweeps * INSTANCES, what);
    return timed;
}

void PrintStepRatios(int rounds, int stepsPerRound) {
    const double perStep = 1e6 / stepsPerRound;
    char what[128];
    {
        PlainRoom room;
        snprintf(what, sizeof what, "step over %d instances / %d empty pointer calls", INSTANCES, INSTANCES);
        const Rounds timed = StepRounds(rounds, stepsPerRound, room, [](PlainRoom& r) { return r.Moved() > 0; }, what);
        PrintRounds(what, timed, "us", perStep, "none set");
    }
    for (const size_t spread : {size_t(0), size_t(4096)}) {
        EmptyEventsRoom room(spread);
        const int64_t steps = int64_t(rounds) * stepsPerRound;
        auto ran = [steps](EmptyEventsRoom&) { return g_stepRuns == steps * INSTANCES; };
        snprintf(what, sizeof what, "step with %d empty step events / %d empty pointer calls%s", INSTANCES, INSTANCES,
                 spread ? ", the instances spread in memory" : "");
        const Rounds timed = StepRounds(rounds, stepsPerRound, room, ran, what);
        PrintRounds(what, timed, "us", perStep, "none set");
        if (spread) printf("  that is %.1f ns an instance (median)\n", timed.Ours().median * perStep * 1000 / INSTANCES);
    }
}

// ---- Bytecode Step events in a written image ----

constexpr int kImageInstances = 100000;
constexpr int kImageFrames = 20;        // frames timed, after the two that start the room
constexpr int kPlainFrames = kImageFrames + 2;
constexpr int kLoopPairs = 3;           // frames with the loop calling the script, each beside one with the empty loop
constexpr int kScriptCalls = 1000000;

// What the Step event does, and the body of the script the clock calls.
const std::string kStoreOne = "push.i 1\npop.v.i self x\n";

// A plain game: one clock instance and beside it 100,000 instances of an
// object whose Step event, when withStep, stores 1 in an instance variable.
// The clock's End Step event (the stage no other instance has an event in)
// counts the frames; after the plain frames, it turns 1,000,000 times a loop
// calling a script whose body is the Step event's, then the same loop empty,
// in frames of their own, and then ends the game. The room asks for more
// frames a second than any machine makes, so frames are never paced and each
// one's time is its work.
WrittenGame StepImage(bool withStep) {
    using namespace timedimage;
    WrittenGame game = OneInstanceGame(Store(Number(0), "n") + Store(Number(0), "calling"));
    game.header.optionFlags = 0;
    // The window its figures have always been taken with.
    game.header.windowWidth = 1024;
    game.header.windowHeight = 768;
    game.header.lastInstanceId = 100001 + kImageInstances + 1;
    game.scripts = {{"scr_store", kStoreOne}};
    game.rooms[0].speed = 1000000;
    // At the end, with the events, x of the first busy instance (object 1).
    const std::string checked = withStep ? PrintLine("x", {"push.v 1 x"}) : "";
    std::string endStep = Store(Binary(Self("n"), Number(1), "add.v.v"), "n");
    endStep += Self("n") + "\n" + Number(kPlainFrames) + "\nset.v.v le\nbt plain\n";
    endStep += Self("n") + "\n" + Number(kPlainFrames + 2 * kLoopPairs) + "\nset.v.v gt\nbt finish\n";
    endStep += Store(Binary(Number(1), Self("calling"), "sub.v.v"), "calling");
    endStep += Self("calling") + "\n" + Number(1) + "\nset.v.v eq\nbt calls\n";
    endStep += Loop(kScriptCalls, "", "empty") + Store(Self("i"), "looped") + "b plain\n";
    endStep += "calls:\n" + Loop(kScriptCalls, Drop("call.i scr_store 0"), "direct") + Store(Self("i"), "called") +
               "b plain\n";
    endStep += "finish:\n" + PrintLine("looped", {Self("looped")}) + PrintLine("called", {Self("called"), Self("x")}) +
               checked + Drop(Builtin("game_end", {})) + "plain:\n";
    game.objects[0].events.push_back({3, 2, endStep});
    WrittenObject busy;
    busy.record.name = "oBusy";
    if (withStep) busy.events = {{3, 0, kStoreOne}};
    game.objects.push_back(busy);
    for (int k = 0; k < kImageInstances; ++k)
        game.rooms[0].instances.push_back({k % 640, k / 640, 1, 100002 + k});
    return game;
}

// The processor time of the game's thread at the end of the stages that
// bound a frame and its End Step stage, kept by the child that runs it.
struct StageStamp {
    char stage;  // 'c' collision, 'e' end step, 's' scroll (the frame's last)
    int64_t nanoseconds;
};
std::vector<StageStamp> g_stamps;

int64_t ThreadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void StampStage(const char* stage) {
    const char tag = !strcmp(stage, "collision") ? 'c' : !strcmp(stage, "end step") ? 'e' : !strcmp(stage, "scroll") ? 's' : 0;
    if (tag) g_stamps.push_back({tag, ThreadNanoseconds()});
}

// In a child of this process, so that each run starts from a fresh program:
// runs the image as the program does ("-headless -game game.win -output
// out.txt" from its folder), its stages stamped, and leaves the stamps in
// the folder's stamps.bin. Returns the game's exit code.
int RunImageInChild(const GameFolder& folder, const std::vector<uint8_t>& image) {
    folder.Write("game.win", image);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        const int log = open((folder / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || chdir(folder.Path().c_str()) != 0) _exit(111);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        g_stamps.reserve(4096);
        Step_SetStageHook(StampStage);
        const char* arguments[] = {"korvane", "-headless", "-game", "game.win", "-output", "out.txt"};
        const int exitCode = Korvane_Main(6, const_cast<char**>(arguments));
        Step_SetStageHook(nullptr);
        {
            std::ofstream out("stamps.bin", std::ios::binary);
            out.write(reinterpret_cast<const char*>(g_stamps.data()), std::streamsize(g_stamps.size() * sizeof(StageStamp)));
        }
        _exit(exitCode);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<StageStamp> ReadStamps(const GameFolder& folder) {
    std::ifstream in(folder / "stamps.bin", std::ios::binary);
    std::vector<StageStamp> stamps;
    for (StageStamp stamp; in.read(reinterpret_cast<char*>(&stamp), sizeof stamp);) stamps.push_back(stamp);
    return stamps;
}

// What one run measured: its median frame (ms) and one direct script call
// (ns, the empty loop's turn taken off: the median of the loop pairs).
struct ImageRun {
    bool ran = false;
    double frameMs = 0;
    double scriptCallNs = 0;
};

ImageRun RunStepImage(bool withStep) {
    GameFolder folder;
    const int exitCode = RunImageInChild(folder, StepImage(withStep).Write());
    auto lines = timedimage::PrintedNumbers(folder.Read("out.txt"));
    // Frame k's time: from the end of frame k - 1 to its own; its End Step
    // stage: from the end of its collision stage to the end of its own.
    std::vector<double> frames, endSteps;
    int64_t lastScroll = -1, lastCollision = 0;
    for (const StageStamp& stamp : ReadStamps(folder)) {
        if (stamp.stage == 'c') lastCollision = stamp.nanoseconds;
        if (stamp.stage == 'e') endSteps.push_back(double(stamp.nanoseconds - lastCollision));
        if (stamp.stage != 's') continue;
        if (lastScroll >= 0) frames.push_back(double(stamp.nanoseconds - lastScroll));
        lastScroll = stamp.nanoseconds;
    }
    // The workload ran: every frame stamped, both loops turned every time,
    // the script set the clock's x, and the events (when there are) set x.
    ImageRun run;
    run.ran = exitCode == 0 && endSteps.size() >= size_t(kPlainFrames + 2 * kLoopPairs) &&
              frames.size() + 1 >= size_t(kPlainFrames) && lines["looped"] == std::vector<double>{kScriptCalls} &&
              lines["called"] == std::vector<double>{kScriptCalls, 1} &&
              lines["x"] == (withStep ? std::vector<double>{1} : std::vector<double>{});
    if (!run.ran) {
        fprintf(stderr, "the step image did not run its workload (exit %d, %zu frames stamped): %s%s\n", exitCode,
                endSteps.size(), folder.Read("out.txt").c_str(), folder.Read("stdout.txt").c_str());
        return run;
    }
    // Frames 3 to kPlainFrames: the first two include the room's start.
    run.frameMs = timedimage::Median(std::vector<double>(frames.begin() + 1, frames.begin() + kPlainFrames - 1)) / 1e6;
    // The loop frames follow, the one calling the script first in each pair.
    std::vector<double> calls;
    for (int pair = 0; pair < kLoopPairs; ++pair) {
        const size_t call = size_t(kPlainFrames + 2 * pair);
        calls.push_back((endSteps[call] - endSteps[call + 1]) / kScriptCalls);
    }
    run.scriptCallNs = timedimage::Median(calls);
    return run;
}

// The image with the events and without, in turn for the rounds: the frame
// with the events against the frame without, and what an event adds to a
// frame (an instance's share of the difference) against a direct script call
// of the same body (taken in both runs of the round, their mean).
struct ImageRounds {
    Rounds frames, eventAgainstCall;
    bool ran = true;
};

void AddRound(Rounds& rounds, double ours, double peer) {
    rounds.ours.push_back(ours);
    rounds.peer.push_back(peer);
    rounds.ratio.push_back(peer > 0 ? ours / peer : 0);
}

ImageRounds RunImageRounds(int rounds) {
    ImageRounds out;
    for (int round = 0; round < rounds && out.ran; ++round) {
        ImageRun with, without;
        if (round % 2 == 0) {
            with = RunStepImage(true);
            without = RunStepImage(false);
        } else {
            without = RunStepImage(false);
            with = RunStepImage(true);
        }
        out.ran = with.ran && without.ran;
        AddRound(out.frames, with.frameMs, without.frameMs);
        const double eventNs = (with.frameMs - without.frameMs) * 1e6 / kImageInstances;
        AddRound(out.eventAgainstCall, eventNs, (with.scriptCallNs + without.scriptCallNs) / 2);
    }
    return out;
}

void PrintImageRatios(const ImageRounds& image) {
    if (!WorkloadRan(image.ran, "the step image")) return;
    char what[160];
    snprintf(what, sizeof what,
             "frame of %d instances with a bytecode Step event (ours) / without (peer), frame goal on ours", kImageInstances);
    PrintRounds(what, image.frames, "ms", 1, "<= 10 ms");
    PrintRounds("bytecode event / script call of the same body, the loop's own cost taken off", image.eventAgainstCall,
                "ns", 1, "<= 2x");
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    const bool shortRun = IsShortRun(argc, argv);
    // The image runs first, from children of a program that has run no step
    // yet.
    const ImageRounds image = RunImageRounds(shortRun ? 1 : 7);
    return RunBenchmarks(argc, argv, [&](RecordingReporter&) {
        printf("\n");
        PrintStepRatios(shortRun ? 1 : 21, shortRun ? 1 : 50);
        PrintImageRatios(image);
    });
}
