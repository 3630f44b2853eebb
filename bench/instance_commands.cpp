// Creating and destroying 10,000 instances through the script commands, each
// running a create and a destroy event bound to an empty compiled routine,
// then the room's sweep; against the least the same work needs: a plain
// record of the instance's size made and freed, entered in and taken out of
// an id map, and two calls through function pointers.
#include <benchmark/benchmark.h>

#include "CompiledObjects.h"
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
#include "object/Event.h"
#include "object/Instance.h"
#include "object/Instance_Command.h"
#include "object/Object_Lists.h"
#include "object/Object_Main.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"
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

void BM_CreateDestroyWithEvents(benchmark::State& state) {
    GameLinkRecord record;
    Object_Init();
    const int32_t object = AddObjectWithCreateAndDestroy(record);
    CRoom room;
    g_pCurrentRoom = &room;
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    SetLastInstanceID(100000);
    std::vector<CInstance*> made(INSTANCES);
    g_bodyRuns = 0;
    for (auto _ : state) {
        for (int i = 0; i < INSTANCES; ++i) made[i] = Command_Create(object, (float)(i % 100), (float)(i / 100));
        for (CInstance* instance : made) Command_Destroy(instance);
        room.DeleteMarkedInstances();
    }
    CheckWorkload(state, g_bodyRuns == 2 * INSTANCES * (int64_t)state.iterations() ? (double)g_bodyRuns : 0);
    state.counters["ns_per_instance"] = benchmark::Counter(
        (double)state.iterations() * INSTANCES, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    room.Clear();
    g_pCurrentRoom = nullptr;
    FreeCompiledObjects();
}
BENCHMARK(BM_CreateDestroyWithEvents)->Unit(benchmark::kMicrosecond);

struct PlainRecord {
    unsigned char bytes[sizeof(CInstance)];
    int32_t id;
};

int64_t g_handlerRuns = 0;
void EmptyHandler(PlainRecord*) { ++g_handlerRuns; }

void BM_PlainRecordsMappedWithTwoCalls(benchmark::State& state) {
    using Handler = void (*)(PlainRecord*);
    Handler volatile create = EmptyHandler;
    Handler volatile destroy = EmptyHandler;
    std::unordered_map<int32_t, PlainRecord*> byId;
    std::vector<PlainRecord*> made(INSTANCES);
    int32_t nextId = 100000;
    g_handlerRuns = 0;
    for (auto _ : state) {
        for (int i = 0; i < INSTANCES; ++i) {
            made[i] = new PlainRecord();
            made[i]->id = ++nextId;
            byId.emplace(made[i]->id, made[i]);
            create(made[i]);
        }
        for (PlainRecord* r : made) {
            destroy(r);
            byId.erase(r->id);
            delete r;
        }
        benchmark::ClobberMemory();
    }
    CheckWorkload(state, (double)g_handlerRuns);
    state.counters["ns_per_instance"] = benchmark::Counter(
        (double)state.iterations() * INSTANCES, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainRecordsMappedWithTwoCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const double ours = reporter.cpuTimes["BM_CreateDestroyWithEvents"];
        const double peer = reporter.cpuTimes["BM_PlainRecordsMappedWithTwoCalls"];
        if (ours > 0 && peer > 0)
            printf("create+destroy of %d instances with events / plain records mapped with two calls: %.2fx "
                   "(%.1f ns vs %.1f ns per instance)\n",
                   INSTANCES, ours / peer, ours * 1000 / INSTANCES, peer * 1000 / INSTANCES);
    });
}
