// Creating and destroying 10,000 instances through the script commands, each
// running a create and a destroy event bound to an empty compiled routine,
// then the room's sweep; against the least the same work needs: a plain
// record of the instance's size made and freed, entered in and taken out of
// an id map, and two calls through function pointers.
#include <benchmark/benchmark.h>

#include "CompiledObjects.h"
#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/Code_Main.h"
#include "code/Event_Class.h"
#include "code/LinkRecord.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/Instance_Command.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int INSTANCES = 10000;

// Counts its runs so the benchmark can check its events ran.
int64_t g_bodyRuns = 0;
void EmptyBody(CInstance*, CInstance*) { ++g_bodyRuns; }

NativeEntry g_bodies[] = {{"kvl_Object_spark_Create_0", EmptyBody}, {"kvl_Object_spark_Destroy_0", EmptyBody}};

// An object whose create and destroy events run the empty routines.
int32_t AddObjectWithCreateAndDestroy(GameLinkRecord& record) {
    LinkCompiledCode(record, g_bodies, 2);
    const int32_t index = Object_Add();
    GiveCompiledEvent(Object_Data(index), EVENT_CREATE, 0);
    GiveCompiledEvent(Object_Data(index), EVENT_DESTROY, 1);
    ObjectLists_Build();
    return index;
}

// A room of the object whose batches create and destroy INSTANCES
// instances; a batch gives back how many instances it made, or 0 when their
// events did not all run.
class SparkRoom {
public:
    SparkRoom() {
        Object_Init();
        m_object = AddObjectWithCreateAndDestroy(m_record);
        g_pCurrentRoom = &m_room;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        SetLastInstanceID(100000);
    }
    ~SparkRoom() {
        m_room.Clear();
        g_pCurrentRoom = nullptr;
        FreeCompiledObjects();
    }
    double CreateDestroy() {
        const int64_t runsBefore = g_bodyRuns;
        for (int i = 0; i < INSTANCES; ++i) m_made[i] = Command_Create(m_object, (float)(i % 100), (float)(i / 100));
        for (CInstance* instance : m_made) Command_Destroy(instance);
        m_room.DeleteMarkedInstances();
        return g_bodyRuns - runsBefore == 2 * INSTANCES ? INSTANCES : 0;
    }

private:
    GameLinkRecord m_record;
    int32_t m_object = -1;
    CRoom m_room;
    std::vector<CInstance*> m_made = std::vector<CInstance*>(INSTANCES);
};

void CountPerInstance(benchmark::State& state) {
    state.counters["ns_per_instance"] = benchmark::Counter(
        (double)state.iterations() * INSTANCES, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CreateDestroyWithEvents(benchmark::State& state) {
    SparkRoom room;
    double made = 0;
    bool allRan = true;
    for (auto _ : state) {
        const double batch = room.CreateDestroy();
        allRan = allRan && batch > 0;
        made += batch;
    }
    CheckWorkload(state, allRan ? made : 0);
    CountPerInstance(state);
}
BENCHMARK(BM_CreateDestroyWithEvents)->Unit(benchmark::kMicrosecond);

struct PlainRecord {
    unsigned char bytes[sizeof(CInstance)];
    int32_t id;
};

int64_t g_handlerRuns = 0;
void EmptyHandler(PlainRecord*) { ++g_handlerRuns; }

// The same batches as plain records entered in and taken out of an id map,
// with two calls through function pointers; a batch gives back how many
// handlers ran.
class PlainRecords {
public:
    double MakeAndFree() {
        const int64_t runsBefore = g_handlerRuns;
        for (int i = 0; i < INSTANCES; ++i) {
            m_made[i] = new PlainRecord();
            m_made[i]->id = ++m_nextId;
            m_byId.emplace(m_made[i]->id, m_made[i]);
            m_create(m_made[i]);
        }
        for (PlainRecord* r : m_made) {
            m_destroy(r);
            m_byId.erase(r->id);
            delete r;
        }
        benchmark::ClobberMemory();
        return (double)(g_handlerRuns - runsBefore);
    }

private:
    using Handler = void (*)(PlainRecord*);
    Handler volatile m_create = EmptyHandler;
    Handler volatile m_destroy = EmptyHandler;
    std::unordered_map<int32_t, PlainRecord*> m_byId;
    std::vector<PlainRecord*> m_made = std::vector<PlainRecord*>(INSTANCES);
    int32_t m_nextId = 100000;
};

void BM_PlainRecordsMappedWithTwoCalls(benchmark::State& state) {
    PlainRecords records;
    double handled = 0;
    for (auto _ : state) handled += records.MakeAndFree();
    CheckWorkload(state, handled);
    CountPerInstance(state);
}
BENCHMARK(BM_PlainRecordsMappedWithTwoCalls)->Unit(benchmark::kMicrosecond);

// Both sides `batches` times a round, in alternating rounds on the thread's
// processor; the line is per instance.
void PrintAlternated(int rounds, int batches) {
    char what[128];
    snprintf(what, sizeof what, "create+destroy of %d instances with events / plain records mapped with two calls",
             INSTANCES);
    SparkRoom room;
    PlainRecords records;
    auto repeat = [batches](auto work) {
        double counted = 0;
        for (int k = 0; k < batches; ++k) {
            const double batch = work();
            if (!(batch > 0)) return 0.0;
            counted += batch;
        }
        return counted;
    };
    double counted = 0;
    const Rounds timed = AlternateCountedRounds(
        rounds, [&] { return repeat([&] { return room.CreateDestroy(); }); },
        [&] { return repeat([&] { return records.MakeAndFree(); }); }, RoundClock::ThreadProcessor, counted);
    if (WorkloadRan(counted > 0, what))
        PrintRounds(what, timed, "ns per instance", 1e9 / ((double)batches * INSTANCES), "none set");
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    const bool shortRun = IsShortRun(argc, argv);
    return RunBenchmarks(argc, argv,
                         [&](RecordingReporter&) { PrintAlternated(shortRun ? 1 : 21, shortRun ? 1 : 20); });
}
