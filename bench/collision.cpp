// Collision: instance-pair box tests and precise tests (1,000,000 each)
// against Box2D's AABB overlap test; one step of 10,000 and of 50,000 moving
// instances with collision events, the collision index on and off, against
// the same boxes moved and queried in Box2D's b2DynamicTree; collision_line and
// instance_place over 10,000 instances (index and scan) against Box2D ray
// casts and box queries; steps of 10,000 moving instances with a few
// instance_place each, against the same queries walked over every instance.
// Box2D works in metres, as it is tuned for (its trees' margins and
// tolerances are in metres): the peers' boxes are the same boxes at 0.1
// metres a pixel, as games scale their physics worlds. Each ratio printed
// comes from alternating rounds of its two sides.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "CompiledObjects.h"
#include "RecordingReporter.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_dynamic_tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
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
#include "world/object/Collision.h"
#include "world/object/Collision_Query.h"
#include "world/room/Room_Class.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Main.h"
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

// One test of every pair of the set; the hits.
int PairTests(const PairSet& set, bool precise) {
    int hits = 0;
    for (const auto& [a, b] : set.pairs) hits += Collision_Instance(set.instances[(size_t)a], set.instances[(size_t)b], precise);
    return hits;
}

void RunPairTests(benchmark::State& state, bool precise, float angleEvery) {
    Sprite_Init();
    PairSet set(MakeSquareSprite(precise), 64, angleEvery);
    int hits = 0;
    for (auto _ : state) {
        hits += PairTests(set, precise);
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

// The peer: Box2D's overlap test on the same boxes, those of a set of
// non-precise instances.
struct OverlapSet {
    PairSet set;
    std::vector<b2AABB> boxes;
    OverlapSet() : set(MakeSquareSprite(false), 64, 0) {
        for (CInstance* i : set.instances)
            boxes.push_back(MetreBox((float)i->bbox_left, (float)i->bbox_top, (float)i->bbox_right + 1,
                                     (float)i->bbox_bottom + 1));
    }
    // One test of every pair; the hits.
    int Tests() const {
        int hits = 0;
        for (const auto& [a, b] : set.pairs) hits += b2TestOverlap(boxes[(size_t)a], boxes[(size_t)b]);
        return hits;
    }
};

void BM_Box2DOverlapTest(benchmark::State& state) {
    Sprite_Init();
    {
        const OverlapSet overlaps;
        int hits = 0;
        for (auto _ : state) {
            hits += overlaps.Tests();
            benchmark::DoNotOptimize(hits);
        }
        CheckWorkload(state, hits);
        state.SetItemsProcessed(state.iterations() * kTests);
    }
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

// Objects of the pass for each of `scenes` scenes: objects 3s and 3s + 1
// with a Collision event with each other, and 3s + 2 without. The pairs
// are listed (as with the index off); the pass with the index does not read
// the list.
struct PassObjects {
    static constexpr int kPerScene = 3;
    GameLinkRecord record;
    bool savedIndex = g_Options.fastCollisions;

    explicit PassObjects(int scenes) {
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        g_Options.fastCollisions = false;
        Sprite_Init();
        Object_Init();
        LinkCompiledCode(record, g_collisionBody, 1);
        const int sprite = MakeSquareSprite(false);
        for (int n = 0; n < scenes * kPerScene; ++n) Object_Data(Object_Add())->sprite = sprite;
        for (int scene = 0; scene < scenes; ++scene) {
            const int first = scene * kPerScene;
            for (int n = 0; n < 2; ++n) GiveCollisionEvent(first + n, first + 1 - n, first + 2);
        }
        ObjectLists_Build();
    }
    ~PassObjects() {
        Object_Free();
        ObjectLists_Free();
        Sprite_Free();
        g_LoadedImage.linkRecord = nullptr;
        g_Options.fastCollisions = savedIndex;
        g_eventsMove = false;
        FreeObjectBasePool();
    }
    PassObjects(const PassObjects&) = delete;
    PassObjects& operator=(const PassObjects&) = delete;

    // A Collision event with `with` in a table of `count` entries.
    static void GiveCollisionEvent(int object, int with, int count) {
        ObjectEventTable& table = Object_Data(object)->events[EVENT_COLLISION];
        table.count = count;
        table.events = static_cast<CEvent**>(MEM_ALLOC_CLEAR((size_t)table.count * sizeof(CEvent*)));
        CEvent* event = new CEvent();
        event->code = new CCode(0, 0);
        event->name = "collision";
        table.events[with] = event;
    }
};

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

// One scene of PassObjects: count instances of its objects walking, each
// step one in moveOneIn of them moving (taking turns), its passes with the
// collision index on or off (the default of most games), the events nudging
// their instance or not. Scenes live side by side: the index's tree holds
// only the instances of a scene with the index on, and each step lists only
// its own scene's pairs, so a pass meets its own scene's instances alone.
class PassScene {
public:
    PassScene(int scene, int count, bool index, bool eventsMove, int moveOneIn = 1)
        : m_firstObject(scene * PassObjects::kPerScene), m_index(index), m_eventsMove(eventsMove),
          m_moveOneIn(moveOneIn), m_walk(count) {
        Enter();
        const int firstId = 100000 + scene * 1000000;
        for (int i = 0; i < count; ++i) {
            auto* inst = new CInstance(m_walk.x[(size_t)i], m_walk.y[(size_t)i], firstId + i,
                                       m_firstObject + i % PassObjects::kPerScene, true);
            Collision_AddInstance(inst);
            m_instances.push_back(inst);
        }
        HandleCollision();
    }
    ~PassScene() {
        for (CInstance* i : m_instances) delete i;
        if (m_index) Collision_DeleteTree();
    }
    PassScene(const PassScene&) = delete;
    PassScene& operator=(const PassScene&) = delete;

    // One step: the moving instances move, then the pass; the events it ran.
    int Step() {
        Enter();
        const int before = g_eventsRun;
        for (size_t i = m_turn; i < m_instances.size(); i += (size_t)m_moveOneIn) {
            m_walk.Step((int)i);
            m_instances[i]->SetPosition(m_walk.x[i], m_walk.y[i]);
        }
        m_turn = (m_turn + 1) % m_moveOneIn;
        HandleCollision();
        return g_eventsRun - before;
    }

private:
    void Enter() {
        g_Options.fastCollisions = m_index;
        g_eventsMove = m_eventsMove;
        for (int32_t p = 0; p < g_CollisionPairs.count; ++p) {
            CollisionPair& pair = g_CollisionPairs.pairs[p];
            pair.active = pair.objectA >= m_firstObject && pair.objectA < m_firstObject + PassObjects::kPerScene;
        }
    }

    int m_firstObject;
    bool m_index, m_eventsMove;
    int m_moveOneIn;
    int m_turn = 0;
    Walk m_walk;
    std::vector<CInstance*> m_instances;
};

void RunCollisionPass(benchmark::State& state, int count, bool index, bool eventsMove, int moveOneIn = 1) {
    PassObjects objects(1);
    PassScene scene(0, count, index, eventsMove, moveOneIn);
    int events = 0;
    for (auto _ : state) events += scene.Step();
    CheckWorkload(state, events);
    state.counters["events_per_step"] = (double)events / (double)state.iterations();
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
class TreeWalk {
public:
    explicit TreeWalk(int count) : m_walk(count) {
        for (int i = 0; i < count; ++i)
            m_proxies.push_back(m_tree.CreateProxy(MetreBoxAround(m_walk.x[(size_t)i], m_walk.y[(size_t)i]), nullptr));
    }
    // One step: every box moves, then each is queried; the pairs found.
    int Step() {
        for (size_t i = 0; i < m_proxies.size(); ++i) {
            m_walk.Step((int)i);
            m_tree.MoveProxy(m_proxies[i], MetreBoxAround(m_walk.x[i], m_walk.y[i]),
                             b2Vec2(m_walk.dx[i] * kMetresPerPixel, m_walk.dy[i] * kMetresPerPixel));
        }
        int pairs = 0;
        for (int32 proxy : m_proxies) {
            PairCounter counter{&m_tree, proxy};
            m_tree.Query(&counter, m_tree.GetFatAABB(proxy));
            pairs += counter.pairs;
        }
        return pairs;
    }

private:
    Walk m_walk;
    b2DynamicTree m_tree;
    std::vector<int32> m_proxies;
};

void BM_Box2DTreeMoveQuery(benchmark::State& state) {
    TreeWalk peer((int)state.range(0));
    int pairs = 0;
    for (auto _ : state) {
        pairs += peer.Step();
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

// kQueries queries; hit(room, n) makes query n and gives what it found, if
// anything. The finds.
template <class Hit>
int QueryPass(const QueryRoom& q, Hit hit) {
    int found = 0;
    for (int n = 0; n < kQueries; ++n) found += hit(q, size_t(n)) != nullptr;
    return found;
}

CInstance* LineQuery(const QueryRoom& q, size_t n) {
    return Collision_Line(q.caller, q.qx[n], q.qy[n], q.qx2[n], q.qy2[n], INSTANCE_TARGET_ALL, false, true);
}

CInstance* PlaceQuery(const QueryRoom& q, size_t n) {
    return Instance_Place(q.caller, q.qx[n], q.qy[n], INSTANCE_TARGET_ALL);
}

// Times kQueries queries an iteration.
template <class Hit>
void RunQueries(benchmark::State& state, bool index, Hit hit) {
    QueryRoom q(index);
    int found = 0;
    for (auto _ : state) {
        found += QueryPass(q, hit);
        benchmark::DoNotOptimize(found);
    }
    CheckWorkload(state, found);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_CollisionLineIndex(benchmark::State& state) { RunQueries(state, true, LineQuery); }
BENCHMARK(BM_CollisionLineIndex)->Unit(benchmark::kMillisecond);
void BM_CollisionLineScan(benchmark::State& state) { RunQueries(state, false, LineQuery); }
BENCHMARK(BM_CollisionLineScan)->Unit(benchmark::kMillisecond);

void BM_InstancePlaceIndex(benchmark::State& state) { RunQueries(state, true, PlaceQuery); }
BENCHMARK(BM_InstancePlaceIndex)->Unit(benchmark::kMillisecond);
void BM_InstancePlaceScan(benchmark::State& state) { RunQueries(state, false, PlaceQuery); }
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

// The query room with its 10,000 instances walking on from where the room
// put them.
class MovingRoom {
public:
    MovingRoom() : m_q(false) {
        for (CInstance* i = m_q.room.activeInstances.head; i; i = i->next)
            if (i != m_q.caller) m_movers.push_back(i);
    }
    // A step: the 10,000 instances move, then the caller asks
    // instance_place perStep times, through the queries (the query tree
    // refiling what moved) or as the written-out walk. The finds.
    int Step(int perStep, bool walk) {
        for (size_t i = 0; i < m_movers.size(); ++i) {
            m_moves.Step((int)i);
            m_movers[i]->SetPosition(m_moves.x[i], m_moves.y[i]);
        }
        int found = 0;
        for (int k = 0; k < perStep; ++k, m_n = (m_n + 1) % kQueries)
            found += (walk ? WalkedPlace(m_q, m_n) : PlaceQuery(m_q, m_n)) != nullptr;
        return found;
    }

private:
    QueryRoom m_q;
    Walk m_moves;
    std::vector<CInstance*> m_movers;
    size_t m_n = 0;
};

// Argument 0: instance_place calls a step.
void RunMovingQueries(benchmark::State& state, bool walk) {
    const int perStep = (int)state.range(0);
    MovingRoom room;
    int found = 0;
    for (auto _ : state) {
        found += room.Step(perStep, walk);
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
    // kQueries ray casts; the hits.
    int RayCasts() {
        FirstHit hit;
        for (size_t n = 0; n < (size_t)kQueries; ++n) {
            b2RayCastInput input;
            input.p1.Set(qx[n] * kMetresPerPixel, qy[n] * kMetresPerPixel);
            input.p2.Set((qx2[n] + 0.001f) * kMetresPerPixel, qy2[n] * kMetresPerPixel);
            input.maxFraction = 1;
            tree.RayCast(&hit, input);
        }
        return hit.hits;
    }
    // kQueries box queries; the hits.
    int BoxQueries() {
        FirstHit hit;
        for (size_t n = 0; n < (size_t)kQueries; ++n) tree.Query(&hit, MetreBoxAround(qx[n], qy[n]));
        return hit.hits;
    }
};

template <class Queries>
void RunBox2DQueries(benchmark::State& state, Queries queries) {
    Box2DRoom b;
    int hits = 0;
    for (auto _ : state) {
        hits += queries(b);
        benchmark::DoNotOptimize(hits);
    }
    CheckWorkload(state, hits);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_Box2DRayCast(benchmark::State& state) { RunBox2DQueries(state, [](Box2DRoom& b) { return b.RayCasts(); }); }
BENCHMARK(BM_Box2DRayCast)->Unit(benchmark::kMillisecond);

void BM_Box2DBoxQuery(benchmark::State& state) { RunBox2DQueries(state, [](Box2DRoom& b) { return b.BoxQueries(); }); }
BENCHMARK(BM_Box2DBoxQuery)->Unit(benchmark::kMillisecond);

// ---- The ratios, from alternating rounds ----

// Rounds a ratio takes; a short run takes one of each.
int g_rounds = 11;

// Alternating rounds of `repeats` calls of each side, each call giving what
// it counted (hits, events, pairs, finds); false, the program failing, when
// a side counted nothing.
template <class Ours, class Peer>
bool AlternateCounted(Rounds& timed, const char* what, int repeats, Ours ours, Peer peer) {
    double oursCounted = 0, peerCounted = 0;
    timed = AlternateRounds(
        g_rounds,
        [&] {
            for (int n = 0; n < repeats; ++n) oursCounted += ours();
        },
        [&] {
            for (int n = 0; n < repeats; ++n) peerCounted += peer();
        },
        RoundClock::ThreadProcessor);
    if (oursCounted > 0 && peerCounted > 0) return true;
    fprintf(stderr, "alternated rounds of %s: a workload did not run\n", what);
    ++WorkloadFailures();
    return false;
}

// One line of PrintRounds, per call of each side.
template <class Ours, class Peer>
void PrintAlternated(const char* what, const char* goal, const char* unit, double perCall, int repeats, Ours ours,
                     Peer peer) {
    Rounds timed;
    if (AlternateCounted(timed, what, repeats, ours, peer)) PrintRounds(what, timed, unit, perCall / repeats, goal);
}

void PrintPairTestRatios() {
    Sprite_Init();
    {
        const OverlapSet overlaps;
        const struct {
            const char* what;
            bool precise;
            float angleEvery;
        } kinds[] = {
            {"instance box test / Box2D overlap test", false, 0},
            {"instance precise test / Box2D overlap test", true, 0},
            {"instance precise rotated test / Box2D overlap test", true, 7.5f},
        };
        for (const auto& kind : kinds) {
            const PairSet set(MakeSquareSprite(kind.precise), 64, kind.angleEvery);
            PrintAlternated(
                kind.what, "none set", "ns per item", 1e9 / kTests, 1,
                [&] { return PairTests(set, kind.precise); }, [&] { return overlaps.Tests(); });
        }
    }
    Sprite_Free();
    FreeObjectBasePool();
}

// PrintRounds' line for a ratio with no goal, saying why.
void PrintRoundsWithoutGoal(const char* what, const Rounds& rounds, const char* unit, double scale, const char* why) {
    const Spread ours = rounds.Ours(), peer = rounds.Peer(), ratio = rounds.Ratio();
    printf("%s: ours %.3f %s (min %.3f), peer %.3f %s (min %.3f); ratio min %.3fx, median %.3fx over %zu rounds "
           "(no goal: %s)\n",
           what, ours.median * scale, unit, ours.min * scale, peer.median * scale, unit, peer.min * scale, ratio.min,
           ratio.median, rounds.ratio.size(), why);
}

// Steps a round takes with count instances, so that a round of the quicker
// side takes some milliseconds.
int StepsPerRound(int count) { return std::max(1, 5 * kMoving / count); }

constexpr const char* kPassGoal = "<= 1.5x";
constexpr const char* kEveryMovingIndexWhy =
    "with every instance moving the index, by its own rules, re-files each one and searches around each every "
    "step, more work than the pass without it";

// The lines of one count: the passes against Box2D's tree (up to
// 5 * kMoving instances) and the index on against off. Runtime scenes of
// one count live one world at a time; Box2D's tree walks on beside them.
void PrintPassRatios(int count) {
    const int steps = StepsPerRound(count);
    const double msPerStep = 1e3;
    const std::string moving = "collision pass of " + std::to_string(count) + " moving instances, ";
    std::optional<TreeWalk> tree;
    if (count <= 5 * kMoving) tree.emplace(count);
    auto treeStep = [&] { return tree->Step(); };
    if (tree) {
        PassObjects objects(1);
        PassScene scene(0, count, false, true);
        PrintAlternated((moving + "index off, events moving / Box2D tree move+query").c_str(), kPassGoal,
                        "ms per step", msPerStep, steps, [&] { return scene.Step(); }, treeStep);
    }
    // Each side against Box2D's tree, printed after the line of few moving.
    std::vector<std::pair<std::string, Rounds>> againstTree;
    {
        PassObjects objects(2);
        PassScene on(0, count, true, false), off(1, count, false, false);
        auto onStep = [&] { return on.Step(); };
        auto offStep = [&] { return off.Step(); };
        const std::string what = moving + "index on / index off";
        Rounds timed;
        if (AlternateCounted(timed, what.c_str(), steps, onStep, offStep))
            PrintRoundsWithoutGoal(what.c_str(), timed, "ms per step", msPerStep / steps, kEveryMovingIndexWhy);
        for (bool index : {true, false}) {
            if (!tree) break;
            const std::string side = moving + (index ? "index on" : "index off") + " / Box2D tree move+query";
            if (index ? AlternateCounted(timed, side.c_str(), steps, onStep, treeStep)
                      : AlternateCounted(timed, side.c_str(), steps, offStep, treeStep))
                againstTree.emplace_back(side, timed);
        }
    }
    {
        PassObjects objects(2);
        PassScene on(0, count, true, false, kFewMoveOneIn), off(1, count, false, false, kFewMoveOneIn);
        const std::string what = "collision pass of " + std::to_string(count) + " instances, one in " +
                                 std::to_string(kFewMoveOneIn) + " moving, index on / index off";
        PrintAlternated(what.c_str(), "none set", "ms per step", msPerStep, steps, [&] { return on.Step(); },
                        [&] { return off.Step(); });
    }
    for (const auto& [what, timed] : againstTree) PrintRounds(what.c_str(), timed, "ms per step", msPerStep / steps, kPassGoal);
}

// The queries over 10,000 instances against Box2D's, each room made for its
// line alone.
void PrintQueryRatios() {
    Box2DRoom box2d;
    auto rayCasts = [&] { return box2d.RayCasts(); };
    auto boxQueries = [&] { return box2d.BoxQueries(); };
    const double nsPerQuery = 1e9 / kQueries;
    for (bool index : {true, false}) {
        const QueryRoom q(index);
        PrintAlternated(index ? "collision_line over 10,000 instances, index / Box2D ray cast"
                              : "collision_line over 10,000 instances, scan / Box2D ray cast",
                        "none set", "ns per item", nsPerQuery, 1, [&] { return QueryPass(q, LineQuery); }, rayCasts);
    }
    for (bool index : {true, false}) {
        const QueryRoom q(index);
        PrintAlternated(index ? "instance_place over 10,000 instances, index / Box2D box query"
                              : "instance_place over 10,000 instances, scan / Box2D box query",
                        "none set", "ns per item", nsPerQuery, 1, [&] { return QueryPass(q, PlaceQuery); },
                        boxQueries);
    }
}

// Both sides walk the same room on, each round from where the other's round
// left it: the first step of a round with the queries refiles all that the
// walk's round moved, more than one step's moves need, which counts against
// the queries.
void PrintMovingQueryRatios() {
    const struct {
        int perStep, steps;
    } kinds[] = {{1, 50}, {16, 20}, {256, 10}};
    for (const auto& kind : kinds) {
        MovingRoom room;
        const std::string what = "step of 10,000 moving instances and " + std::to_string(kind.perStep) +
                                 " instance_place, queries / walk of every instance";
        const int perStep = kind.perStep;
        PrintAlternated(what.c_str(), "none set", "ms per step", 1e3, kind.steps,
                        [&] { return room.Step(perStep, false); }, [&] { return room.Step(perStep, true); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    if (IsShortRun(argc, argv)) g_rounds = 1;
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        PrintPairTestRatios();
        for (int count : {kMoving / 10, kMoving, 5 * kMoving, 10 * kMoving}) PrintPassRatios(count);
        PrintQueryRatios();
        PrintMovingQueryRatios();
    });
}
