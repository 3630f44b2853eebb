// Collision: instance-pair box tests and precise tests (1,000,000 each)
// against Box2D's AABB overlap test; one step of 10,000 and of 50,000 moving
// instances with collision events, the collision index on and off, against
// the same boxes moved and queried in Box2D's b2DynamicTree; collision_line and
// instance_place over 10,000 instances (index and scan) against Box2D ray
// casts and box queries; steps of 10,000 moving instances with a few
// instance_place each, against the same queries walked over every instance.
// Box2D works in metres, as it is tuned for (its trees' margins and
// tolerances are in metres): the peers' boxes are the same boxes at 0.1
// metres a pixel, as games scale their physics worlds.
#include <benchmark/benchmark.h>

#include "CompiledObjects.h"
#include "RecordingReporter.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_dynamic_tree.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <random>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/Code_Main.h"
#include "code/Event_Class.h"
#include "code/LinkRecord.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "code/Option.h"
#include "code/InstanceTargets.h"
#include "object/Collision.h"
#include "object/Collision_Query.h"
#include "room/Room_Class.h"
#include "object/Event.h"
#include "object/Instance.h"
#include "object/Object_Lists.h"
#include "object/Object_Main.h"
#include "room/Room_Main.h"
#include "run/LayerHooks_Install.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr int kTests = 1000000;
constexpr int kPool = 1000;
constexpr int kMoving = 10000;
constexpr float kRoomSize = 3200;
constexpr float kMetresPerPixel = 0.1f;

// A box in Box2D's metres from one in pixels.
b2AABB MetreBox(float left, float top, float right, float bottom) {
    b2AABB box;
    box.lowerBound.Set(left * kMetresPerPixel, top * kMetresPerPixel);
    box.upperBound.Set(right * kMetresPerPixel, bottom * kMetresPerPixel);
    return box;
}
// The 16 x 16 box centred on (x, y).
b2AABB MetreBoxAround(float x, float y) { return MetreBox(x - 8, y - 8, x + 8, y + 8); }

// A 16 x 16 sprite centred on its origin; precise with a disc mask, or not.
int MakeSquareSprite(bool precise) {
    int index = Sprite_CreateEmpty();
    CSprite* s = Sprite_Data(index);
    s->width = s->height = 16;
    s->xorigin = s->yorigin = 8;
    s->bboxRight = s->bboxBottom = 15;
    s->frameCount = 1;
    s->precise = precise;
    if (precise) {
        std::vector<uint8_t> mask(256);
        for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 16; ++u) mask[(size_t)(v * 16 + u)] = (u - 7.5) * (u - 7.5) + (v - 7.5) * (v - 7.5) < 56;
        s->masks.push_back(mask);
    }
    return index;
}

struct PairSet {
    std::vector<CInstance*> instances;
    std::vector<std::pair<int, int>> pairs;

    PairSet(int sprite, float spread, float angleEvery) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> at(0, spread);
        for (int i = 0; i < kPool; ++i) {
            auto* inst = new CInstance(at(rng), at(rng), 100000 + i, -1, false);
            inst->SetSpriteIndex(sprite);
            if (angleEvery > 0 && i % 2) inst->SetImageAngle(angleEvery * (float)i);
            inst->Compute_BoundingBox(false);
            instances.push_back(inst);
        }
        std::uniform_int_distribution<int> pick(0, kPool - 1);
        for (int n = 0; n < kTests; ++n) pairs.emplace_back(pick(rng), pick(rng));
    }
    ~PairSet() {
        for (CInstance* i : instances) delete i;
    }
};

void RunPairTests(benchmark::State& state, bool precise, float angleEvery) {
    Sprite_Init();
    PairSet set(MakeSquareSprite(precise), 64, angleEvery);
    int hits = 0;
    for (auto _ : state) {
        for (const auto& [a, b] : set.pairs) hits += Collision_Instance(set.instances[(size_t)a], set.instances[(size_t)b], precise);
        benchmark::DoNotOptimize(hits);
    }
    CheckWorkload(state, hits);
    state.SetItemsProcessed(state.iterations() * kTests);
    state.counters["hit_rate"] = (double)hits / ((double)state.iterations() * kTests);
    Sprite_Free();
    FreeObjectBasePool();
}

void BM_InstanceBoxTest(benchmark::State& state) { RunPairTests(state, false, 0); }
BENCHMARK(BM_InstanceBoxTest)->Unit(benchmark::kMillisecond);

void BM_InstancePreciseTest(benchmark::State& state) { RunPairTests(state, true, 0); }
BENCHMARK(BM_InstancePreciseTest)->Unit(benchmark::kMillisecond);

void BM_InstancePreciseRotatedTest(benchmark::State& state) { RunPairTests(state, true, 7.5f); }
BENCHMARK(BM_InstancePreciseRotatedTest)->Unit(benchmark::kMillisecond);

// The peer: Box2D's overlap test on the same boxes.
void BM_Box2DOverlapTest(benchmark::State& state) {
    Sprite_Init();
    PairSet set(MakeSquareSprite(false), 64, 0);
    std::vector<b2AABB> boxes;
    for (CInstance* i : set.instances)
        boxes.push_back(MetreBox((float)i->bbox_left, (float)i->bbox_top, (float)i->bbox_right + 1,
                                 (float)i->bbox_bottom + 1));
    int hits = 0;
    for (auto _ : state) {
        for (const auto& [a, b] : set.pairs) hits += b2TestOverlap(boxes[(size_t)a], boxes[(size_t)b]);
        benchmark::DoNotOptimize(hits);
    }
    CheckWorkload(state, hits);
    state.SetItemsProcessed(state.iterations() * kTests);
    Sprite_Free();
    FreeObjectBasePool();
}
BENCHMARK(BM_Box2DOverlapTest)->Unit(benchmark::kMillisecond);

// ---- One step of the collision pass ----

int g_eventsRun = 0;
// Whether the events nudge their instance, as a bounce would.
bool g_eventsMove = false;
void CountingCollision(CInstance* self, CInstance*) {
    ++g_eventsRun;
    if (g_eventsMove) self->SetPosition(self->x + 0.25f, self->y);
}
NativeEntry g_collisionBody[] = {{"kvl_Object_mover_Collision", CountingCollision}};

// Two objects with a Collision event with each other, and one without.
void AddCollidingObjects(GameLinkRecord& record, int sprite) {
    LinkCompiledCode(record, g_collisionBody, 1);
    for (int n = 0; n < 3; ++n) Object_Data(Object_Add())->sprite = sprite;
    for (int n = 0; n < 2; ++n) {
        ObjectEventTable& table = Object_Data(n)->events[EVENT_COLLISION];
        table.count = 2;
        table.events = static_cast<CEvent**>(MEM_ALLOC_CLEAR(2 * sizeof(CEvent*)));
        CEvent* event = new CEvent();
        event->code = new CCode(0, 0);
        event->name = "collision";
        table.events[1 - n] = event;
    }
    ObjectLists_Build();
}

// The moves of every step, the same for both sides; the room grows with the
// count so the instances stay as crowded.
struct Walk {
    std::vector<float> x, y, dx, dy;
    float roomSize;
    explicit Walk(int count = kMoving) : roomSize(kRoomSize * std::sqrt((float)count / kMoving)) {
        std::mt19937 rng(8);
        std::uniform_real_distribution<float> at(0, roomSize), step(-2, 2);
        for (int i = 0; i < count; ++i) {
            x.push_back(at(rng));
            y.push_back(at(rng));
            dx.push_back(step(rng));
            dy.push_back(step(rng));
        }
    }
    // Moves instance i one step, turning back at the room's edges.
    void Step(int i) {
        if (x[i] + dx[i] < 0 || x[i] + dx[i] > roomSize) dx[i] = -dx[i];
        if (y[i] + dy[i] < 0 || y[i] + dy[i] > roomSize) dy[i] = -dy[i];
        x[i] += dx[i];
        y[i] += dy[i];
    }
};

// One step of count instances, each step one in moveOneIn of them moving
// (taking turns), the collision index on or off (the default of most
// games), the events nudging their instance or not.
void RunCollisionPass(benchmark::State& state, int count, bool index, bool eventsMove, int moveOneIn = 1) {
    const bool savedFast = g_Options.fastCollisions;
    g_Options.fastCollisions = index;
    g_eventsMove = eventsMove;
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    Sprite_Init();
    Object_Init();
    GameLinkRecord record;
    AddCollidingObjects(record, MakeSquareSprite(false));
    Walk walk(count);
    std::vector<CInstance*> instances;
    for (int i = 0; i < count; ++i) {
        auto* inst = new CInstance(walk.x[(size_t)i], walk.y[(size_t)i], 100000 + i, i % 3, true);
        Collision_AddInstance(inst);
        instances.push_back(inst);
    }
    HandleCollision();
    g_eventsRun = 0;
    int turn = 0;
    for (auto _ : state) {
        for (int i = turn; i < count; i += moveOneIn) {
            walk.Step(i);
            instances[(size_t)i]->SetPosition(walk.x[(size_t)i], walk.y[(size_t)i]);
        }
        turn = (turn + 1) % moveOneIn;
        HandleCollision();
    }
    CheckWorkload(state, g_eventsRun);
    state.counters["events_per_step"] = (double)g_eventsRun / (double)state.iterations();
    for (CInstance* i : instances) delete i;
    Collision_DeleteTree();
    Object_Free();
    ObjectLists_Free();
    Sprite_Free();
    g_LoadedImage.linkRecord = nullptr;
    g_Options.fastCollisions = savedFast;
    g_eventsMove = false;
    FreeObjectBasePool();
}

// Each count with the index on, then off, one after the other.
void OnThenOff(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "index"});
    for (int count : {kMoving / 10, kMoving, 5 * kMoving, 10 * kMoving}) b->Args({count, 1})->Args({count, 0});
}

// Arguments: the count, and 1 for the index on.
void BM_CollisionPass(benchmark::State& state) { RunCollisionPass(state, (int)state.range(0), state.range(1) != 0, false); }
BENCHMARK(BM_CollisionPass)->Apply(OnThenOff)->Unit(benchmark::kMillisecond);

// The same with one instance in 20 moving each step, as the index is meant for.
constexpr int kFewMoveOneIn = 20;
void BM_CollisionPassFewMoving(benchmark::State& state) {
    RunCollisionPass(state, (int)state.range(0), state.range(1) != 0, false, kFewMoveOneIn);
}
BENCHMARK(BM_CollisionPassFewMoving)->Apply(OnThenOff)->Unit(benchmark::kMillisecond);

// The index off, every event moving its instance.
void BM_CollisionPassMovingEvents(benchmark::State& state) { RunCollisionPass(state, (int)state.range(0), false, true); }
BENCHMARK(BM_CollisionPassMovingEvents)->ArgName("n")->Arg(kMoving / 10)->Arg(kMoving)->Arg(5 * kMoving)->Unit(benchmark::kMillisecond);

struct PairCounter {
    const b2DynamicTree* tree;
    int32 self;
    int pairs = 0;
    bool QueryCallback(int32 proxy) {
        pairs += proxy != self;
        return true;
    }
};

// The peer: the same boxes moved in Box2D's tree (which re-files only
// boxes that leave their enlarged bounds) and each one queried.
void BM_Box2DTreeMoveQuery(benchmark::State& state) {
    const int count = (int)state.range(0);
    Walk walk(count);
    b2DynamicTree tree;
    std::vector<int32> proxies;
    for (int i = 0; i < count; ++i)
        proxies.push_back(tree.CreateProxy(MetreBoxAround(walk.x[(size_t)i], walk.y[(size_t)i]), nullptr));
    int pairs = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            walk.Step(i);
            tree.MoveProxy(proxies[(size_t)i], MetreBoxAround(walk.x[(size_t)i], walk.y[(size_t)i]),
                           b2Vec2(walk.dx[(size_t)i] * kMetresPerPixel, walk.dy[(size_t)i] * kMetresPerPixel));
        }
        for (int i = 0; i < count; ++i) {
            PairCounter counter{&tree, proxies[(size_t)i]};
            tree.Query(&counter, tree.GetFatAABB(proxies[(size_t)i]));
            pairs += counter.pairs;
        }
        benchmark::DoNotOptimize(pairs);
    }
    CheckWorkload(state, pairs);
}
BENCHMARK(BM_Box2DTreeMoveQuery)->ArgName("n")->Arg(kMoving / 10)->Arg(kMoving)->Arg(5 * kMoving)->Unit(benchmark::kMillisecond);

// ---- Queries over 10,000 instances ----

constexpr int kQueries = 10000;

// A room of 10,000 non-precise 16 x 16 instances, and the query points.
struct QueryRoom {
    CRoom room;
    CInstance* caller;
    std::vector<float> qx, qy, qx2, qy2;
    QueryRoom(bool index) {
        g_Options.fastCollisions = index;
        Sprite_Init();
        Object_Init();
        Object_Add();
        const int sprite = MakeSquareSprite(false);
        g_pCurrentRoom = &room;
        Walk walk;
        for (int i = 0; i < kMoving; ++i)
            room.CreateInstance(walk.x[(size_t)i], walk.y[(size_t)i], 0)->SetSpriteIndex(sprite);
        caller = room.CreateInstance(0, 0, 0);
        caller->SetSpriteIndex(sprite);
        std::mt19937 rng(12);
        std::uniform_real_distribution<float> at(0, kRoomSize), reach(-100, 100);
        for (int n = 0; n < kQueries; ++n) {
            qx.push_back(at(rng));
            qy.push_back(at(rng));
            qx2.push_back(qx.back() + reach(rng));
            qy2.push_back(qy.back() + reach(rng));
        }
        Collision_UpdateMoved();
    }
    ~QueryRoom() {
        room.Clear();
        g_pCurrentRoom = nullptr;
        Collision_DeleteTree();
        Object_Free();
        Sprite_Free();
        g_Options.fastCollisions = false;
        FreeObjectBasePool();
    }
};

// Times kQueries queries an iteration; hit(room, n) makes query n and gives
// what it found, if anything.
template <class Hit>
void RunQueries(benchmark::State& state, bool index, Hit hit) {
    QueryRoom q(index);
    int found = 0;
    for (auto _ : state) {
        for (int n = 0; n < kQueries; ++n) found += hit(q, size_t(n)) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    CheckWorkload(state, found);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void RunLineQueries(benchmark::State& state, bool index) {
    RunQueries(state, index, [](const QueryRoom& q, size_t n) {
        return Collision_Line(q.caller, q.qx[n], q.qy[n], q.qx2[n], q.qy2[n], INSTANCE_TARGET_ALL, false, true);
    });
}
void BM_CollisionLineIndex(benchmark::State& state) { RunLineQueries(state, true); }
BENCHMARK(BM_CollisionLineIndex)->Unit(benchmark::kMillisecond);
void BM_CollisionLineScan(benchmark::State& state) { RunLineQueries(state, false); }
BENCHMARK(BM_CollisionLineScan)->Unit(benchmark::kMillisecond);

void RunPlaceQueries(benchmark::State& state, bool index) {
    RunQueries(state, index, [](const QueryRoom& q, size_t n) {
        return Instance_Place(q.caller, q.qx[n], q.qy[n], INSTANCE_TARGET_ALL);
    });
}
void BM_InstancePlaceIndex(benchmark::State& state) { RunPlaceQueries(state, true); }
BENCHMARK(BM_InstancePlaceIndex)->Unit(benchmark::kMillisecond);
void BM_InstancePlaceScan(benchmark::State& state) { RunPlaceQueries(state, false); }
BENCHMARK(BM_InstancePlaceScan)->Unit(benchmark::kMillisecond);

// ---- Every instance moving, and a few queries a step ----

// instance_place as a walk of the room list testing every instance: the
// scan the queries made before the query tree, written out.
CInstance* WalkedPlace(const QueryRoom& q, size_t n) {
    CInstance* caller = q.caller;
    const float x = caller->x, y = caller->y;
    caller->SetPosition(q.qx[n], q.qy[n]);
    CInstance* found = nullptr;
    for (CInstance* i = q.room.activeInstances.head; i && !found; i = i->next)
        if (i != caller && !i->destroyed && !i->deactivated && Collision_Instance(i, caller, true)) found = i;
    caller->SetPosition(x, y);
    return found;
}

// A step: the 10,000 instances move, then the caller asks instance_place
// per-step times (argument 0), through the queries (the query tree
// refiling what moved) or as the written-out walk.
void RunMovingQueries(benchmark::State& state, bool walk) {
    const int perStep = (int)state.range(0);
    QueryRoom q(false);
    Walk moves;  // where the room put them, so the walk goes on from there
    std::vector<CInstance*> movers;
    for (CInstance* i = q.room.activeInstances.head; i; i = i->next)
        if (i != q.caller) movers.push_back(i);
    int found = 0;
    size_t n = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < movers.size(); ++i) {
            moves.Step((int)i);
            movers[i]->SetPosition(moves.x[i], moves.y[i]);
        }
        for (int k = 0; k < perStep; ++k, n = (n + 1) % kQueries)
            found += (walk ? WalkedPlace(q, n) : Instance_Place(q.caller, q.qx[n], q.qy[n], INSTANCE_TARGET_ALL)) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    CheckWorkload(state, found);
}
void BM_MovingThenPlace(benchmark::State& state) { RunMovingQueries(state, false); }
BENCHMARK(BM_MovingThenPlace)->ArgName("q")->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);
void BM_MovingThenWalkedPlace(benchmark::State& state) { RunMovingQueries(state, true); }
BENCHMARK(BM_MovingThenWalkedPlace)->ArgName("q")->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

// The peers: the same boxes in Box2D's tree, ray casts stopping at the
// first hit and box queries stopping at the first overlap.
struct FirstHit {
    int hits = 0;
    float RayCastCallback(const b2RayCastInput&, int32) {
        ++hits;
        return 0;
    }
    bool QueryCallback(int32) {
        ++hits;
        return false;
    }
};

struct Box2DRoom {
    b2DynamicTree tree;
    std::vector<float> qx, qy, qx2, qy2;
    Box2DRoom() {
        Walk walk;
        for (int i = 0; i < kMoving; ++i) tree.CreateProxy(MetreBoxAround(walk.x[(size_t)i], walk.y[(size_t)i]), nullptr);
        std::mt19937 rng(12);
        std::uniform_real_distribution<float> at(0, kRoomSize), reach(-100, 100);
        for (int n = 0; n < kQueries; ++n) {
            qx.push_back(at(rng));
            qy.push_back(at(rng));
            qx2.push_back(qx.back() + reach(rng));
            qy2.push_back(qy.back() + reach(rng));
        }
    }
};

void BM_Box2DRayCast(benchmark::State& state) {
    Box2DRoom b;
    FirstHit hit;
    for (auto _ : state) {
        for (int n = 0; n < kQueries; ++n) {
            b2RayCastInput input;
            input.p1.Set(b.qx[(size_t)n] * kMetresPerPixel, b.qy[(size_t)n] * kMetresPerPixel);
            input.p2.Set((b.qx2[(size_t)n] + 0.001f) * kMetresPerPixel, b.qy2[(size_t)n] * kMetresPerPixel);
            input.maxFraction = 1;
            b.tree.RayCast(&hit, input);
        }
        benchmark::DoNotOptimize(hit.hits);
    }
    CheckWorkload(state, hit.hits);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_Box2DRayCast)->Unit(benchmark::kMillisecond);

void BM_Box2DBoxQuery(benchmark::State& state) {
    Box2DRoom b;
    FirstHit hit;
    for (auto _ : state) {
        for (int n = 0; n < kQueries; ++n) {
            b.tree.Query(&hit, MetreBoxAround(b.qx[(size_t)n], b.qy[(size_t)n]));
        }
        benchmark::DoNotOptimize(hit.hits);
    }
    CheckWorkload(state, hit.hits);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_Box2DBoxQuery)->Unit(benchmark::kMillisecond);

void PrintRatio(RecordingReporter& r, const char* label, const char* ours, const char* peer, double perItems) {
    double a = r.cpuTimes[ours], b = r.cpuTimes[peer];
    if (a > 0 && b > 0)
        printf("%s: %.2fx (%.2f ns vs %.2f ns per item)\n", label, a / b, a * 1e6 / perItems, b * 1e6 / perItems);
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        PrintRatio(reporter, "instance box test / Box2D overlap test", "BM_InstanceBoxTest", "BM_Box2DOverlapTest",
                   kTests);
        PrintRatio(reporter, "instance precise test / Box2D overlap test", "BM_InstancePreciseTest",
                   "BM_Box2DOverlapTest", kTests);
        PrintRatio(reporter, "instance precise rotated test / Box2D overlap test", "BM_InstancePreciseRotatedTest",
                   "BM_Box2DOverlapTest", kTests);
        for (int count : {kMoving / 10, kMoving, 5 * kMoving, 10 * kMoving}) {
            const double peer = reporter.cpuTimes["BM_Box2DTreeMoveQuery/n:" + std::to_string(count)];
            const double moving = reporter.cpuTimes["BM_CollisionPassMovingEvents/n:" + std::to_string(count)];
            if (moving > 0 && peer > 0)
                printf("collision pass of %d moving instances, index off, events moving / Box2D tree move+query: "
                       "%.2fx (%.2f ms vs %.2f ms per step; goal <= 1.5x)\n",
                       count, moving / peer, moving, peer);
            const std::string pass = "BM_CollisionPass/n:" + std::to_string(count) + "/index:";
            const double on = reporter.cpuTimes[pass + "1"], off = reporter.cpuTimes[pass + "0"];
            if (on > 0 && off > 0)
                printf("collision pass of %d moving instances, index on / index off: %.2fx (%.2f ms vs %.2f ms per "
                       "step; no goal: with every instance moving the index, by its own rules, re-files each one and "
                       "searches around each every step, more work than the pass without it)\n",
                       count, on / off, on, off);
            const std::string few = "BM_CollisionPassFewMoving/n:" + std::to_string(count) + "/index:";
            const double fewOn = reporter.cpuTimes[few + "1"], fewOff = reporter.cpuTimes[few + "0"];
            if (fewOn > 0 && fewOff > 0)
                printf("collision pass of %d instances, one in %d moving, index on / index off: %.2fx (%.2f ms vs %.2f "
                       "ms per step)\n",
                       count, kFewMoveOneIn, fewOn / fewOff, fewOn, fewOff);
            for (int index : {1, 0}) {
                const std::string name = "BM_CollisionPass/n:" + std::to_string(count) + "/index:" + std::to_string(index);
                const double pass = reporter.cpuTimes[name];
                if (pass > 0 && peer > 0)
                    printf("collision pass of %d moving instances, index %s / Box2D tree move+query: %.2fx (%.2f ms vs "
                           "%.2f ms per step; goal <= 1.5x)\n",
                           count, index ? "on" : "off", pass / peer, pass, peer);
            }
        }
        PrintRatio(reporter, "collision_line over 10,000 instances, index / Box2D ray cast", "BM_CollisionLineIndex",
                   "BM_Box2DRayCast", kQueries);
        PrintRatio(reporter, "collision_line over 10,000 instances, scan / Box2D ray cast", "BM_CollisionLineScan",
                   "BM_Box2DRayCast", kQueries);
        PrintRatio(reporter, "instance_place over 10,000 instances, index / Box2D box query", "BM_InstancePlaceIndex",
                   "BM_Box2DBoxQuery", kQueries);
        PrintRatio(reporter, "instance_place over 10,000 instances, scan / Box2D box query", "BM_InstancePlaceScan",
                   "BM_Box2DBoxQuery", kQueries);
        for (int perStep : {1, 16, 256}) {
            const std::string q = "/q:" + std::to_string(perStep);
            const double ours = reporter.cpuTimes["BM_MovingThenPlace" + q];
            const double walked = reporter.cpuTimes["BM_MovingThenWalkedPlace" + q];
            if (ours > 0 && walked > 0)
                printf("step of 10,000 moving instances and %d instance_place, queries / walk of every instance: "
                       "%.2fx (%.3f ms vs %.3f ms per step)\n",
                       perStep, ours / walked, ours, walked);
        }
    });
}
