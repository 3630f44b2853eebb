#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "ObjectImageFixture.h"
#include "base/RunFlags.h"
#include "code/Option.h"
#include "world/object/Collision.h"
#include "world/object/Event.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/object/RTree.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr int kObjectA = 0, kObjectB = 1, kObjectC = 2;

class CollisionPass : public ObjectImage {
protected:
    void SetUp() override {
        ObjectImage::SetUp();
        Sprite_Init();
        m_fast = g_Options.fastCollisions;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
    }
    void TearDown() override {
        g_pCurrentRoom = nullptr;
        ObjectImage::TearDown();
        Collision_DeleteTree();
        g_Options.fastCollisions = m_fast;
        Sprite_Free();
    }
    // A and B collide with each other; C has no events (the same objects
    // load again for each mode, so the pair list follows the mode).
    void LoadObjectsFor(bool indexMode) {
        g_Options.fastCollisions = indexMode;
        ASSERT_TRUE(LoadObjects({Obj("a", -100, {On(4, kObjectB, 1)}), Obj("b", -100, {On(4, kObjectA, 2)}),
                                 Obj("c", -100)}));
        ObjectLists_Build();
        m_square = Sprite_CreateEmpty();
        CSprite* s = Sprite_Data(m_square);
        s->width = s->height = 8;
        s->bboxRight = s->bboxBottom = 7;
        s->frameCount = 1;
        s->precise = false;
    }
    CInstance* Add(int object, float x, float y) {
        CInstance* i = Spawn(object);
        i->SetSpriteIndex(m_square);
        i->SetPosition(x, y);
        Collision_AddInstance(i);
        return i;
    }
    // Drops the instances, objects, sprites and index, so the objects can
    // load again.
    void ForgetObjects() {
        g_bodyAction = nullptr;
        for (CInstance* i : m_instances) delete i;
        m_instances.clear();
        Object_Free();
        ObjectLists_Free();
        Sprite_Init();
        Collision_DeleteTree();
    }
    using EventSet = std::set<std::pair<int, int>>;  // (self id, other id)
    EventSet Events() const {
        EventSet set;
        for (const EventRun& r : g_runs)
            if (r.type == EVENT_COLLISION) set.emplace(r.self->id, r.other->id);
        return set;
    }
    EventSet BruteForce() {
        EventSet set;
        for (CInstance* s : m_instances)
            for (CInstance* o : m_instances) {
                if (s == o || s->destroyed || o->destroyed || !s->object || !o->object) continue;
                if (!Collision_Instance(s, o, true)) continue;
                if (s->object->FindInheritedEvent(EVENT_COLLISION, o->object_index)) set.emplace(s->id, o->id);
            }
        return set;
    }

    int m_square = -1;
    bool m_fast = false;
};

class CollisionPassModes : public CollisionPass, public ::testing::WithParamInterface<bool> {};

TEST_P(CollisionPassModes, FiveHundredMovingInstancesGiveTheBruteForceEvents) {
    LoadObjectsFor(GetParam());
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> at(0, 400), step(-3, 3);
    std::vector<CInstance*> moving;
    for (int n = 0; n < 500; ++n) moving.push_back(Add(n % 3, at(rng), at(rng)));
    int total = 0;
    for (int s = 0; s < 100; ++s) {
        // Two thirds move, the rest stand still (still pairs must be found
        // again through the found-instance rule).
        for (size_t n = 0; n < moving.size(); ++n)
            if (n % 3 != 2 || s == 0) moving[n]->SetPosition(moving[n]->x + step(rng), moving[n]->y + step(rng));
        g_runs.clear();
        HandleCollision();
        ASSERT_EQ(Events(), BruteForce()) << "step " << s;
        total += (int)Events().size();
    }
    EXPECT_GT(total, 1000);
}

INSTANTIATE_TEST_SUITE_P(PairAndIndex, CollisionPassModes, ::testing::Values(false, true));

TEST_F(CollisionPass, InIndexModeAPairIsReportedOnceInActiveListOrder) {
    LoadObjectsFor(true);
    CInstance* a = Add(kObjectA, 0, 0);
    CInstance* b = Add(kObjectB, 4, 4);
    HandleCollision();
    ASSERT_EQ(g_runs.size(), 2u);
    // b was marked last, so it stands first on the active list and is searched first.
    EXPECT_EQ(g_runs[0].self, b);
    EXPECT_EQ(g_runs[1].self, a);
    // Standing still, the pair is found again through the found instance,
    // which is then the searched one: the order alternates.
    g_runs.clear();
    HandleCollision();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].self, a);
    g_runs.clear();
    HandleCollision();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].self, b);
}

TEST_F(CollisionPass, SolidPairsGoBackAndEventsMayDestroy) {
    for (bool index : {false, true}) {
        LoadObjectsFor(index);
        CInstance* a = Add(kObjectA, 0, 0);
        CInstance* b = Add(kObjectB, 20, 0);
        a->xprevious = 0;
        b->xprevious = 20;
        a->solid = 1;
        a->SetHSpeed(10);
        b->SetHSpeed(-10);
        a->SetPosition(10, 0);
        b->SetPosition(14, 0);
        // Back to their previous places, the motion tried again, still
        // overlapping: both stay at their previous places.
        HandleCollision();
        EXPECT_EQ(a->x, 0) << index;
        EXPECT_EQ(b->x, 20) << index;
        EXPECT_EQ(g_runs.size(), 2u) << index;
        // An event that destroys the other instance: the pass goes on
        // safely and the destroyed one takes part in nothing more.
        g_bodyAction = [](int body, CInstance* self, CInstance* other) {
            if (body == 1) other->destroyed = 1;
        };
        a->SetPosition(10, 0);
        b->SetPosition(14, 0);
        g_runs.clear();
        HandleCollision();
        EXPECT_EQ(g_runs.size(), 2u) << index;
        g_runs.clear();
        a->SetPosition(12, 0);
        HandleCollision();
        EXPECT_TRUE(g_runs.empty()) << index;
        ForgetObjects();
    }
}

TEST_F(CollisionPass, MoreThan250DestructionsRebuildTheIndex) {
    LoadObjectsFor(true);
    CRoom room;
    g_pCurrentRoom = &room;
    std::vector<CInstance*> made;
    for (int n = 0; n < 600; ++n) {
        CInstance* i = new CInstance((float)(n % 40) * 10, (float)(n / 40) * 10, 200000 + n, kObjectC, true);
        i->SetSpriteIndex(m_square);
        room.activeInstances.InsertByDepth(i);
        Collision_AddInstance(i);
        made.push_back(i);
    }
    auto destroy = [&](int from, int count) {
        for (int n = from; n < from + count; ++n) made[(size_t)n]->destroyed = 1;
        room.DeleteMarkedInstances();
    };
    const uint32_t before = Collision_TreesMade();
    destroy(0, 250);
    EXPECT_EQ(Collision_TreesMade(), before);
    destroy(250, 251);
    EXPECT_EQ(Collision_TreesMade(), before + 1);
    // The new index holds exactly the instances left.
    const int32_t min[2] = {-100, -100}, max[2] = {1000, 1000};
    EXPECT_EQ(Collision_Tree()->Search(min, max, nullptr, nullptr), 99);
    g_pCurrentRoom = nullptr;
}

using Sequence = std::vector<std::tuple<int, int, int>>;  // body, self id, other id

Sequence RecordedSequence() {
    Sequence s;
    for (const EventRun& r : g_runs)
        if (r.type == EVENT_COLLISION) s.emplace_back(r.body, r.self->id, r.other->id);
    return s;
}

// The pass without the index written out as its rule reads: every pair's
// first-object instances in list order against the second's, non-solid.
void FullScanPass() {
    for (int32_t p = 0; p < g_CollisionPairs.count; ++p) {
        const CollisionPair& pair = g_CollisionPairs.pairs[p];
        ObjectDef* first = Object_Data(pair.objectA);
        ObjectDef* second = Object_Data(pair.objectB);
        if (!pair.active || !first || !second || !first->instances.first || !first->instances.first->instance) continue;
        const uint64_t stamp = DispatchCounter++;
        auto skipped = [stamp](const CInstance* i) {
            return !i || i->destroyed || i->deactivated || i->create_stamp > stamp;
        };
        for (ObjectInstanceNode* an = first->instances.first; an; an = an->next) {
            if (skipped(an->instance)) continue;
            for (ObjectInstanceNode* bn = second->instances.first; bn; bn = bn->next) {
                CInstance* a = an->instance;
                CInstance* b = bn->instance;
                if (skipped(b) || !Collision_Instance(a, b, true)) continue;
                PerformEventOn(a, b, EVENT_COLLISION, b->object_index);
                PerformEventOn(b, a, EVENT_COLLISION, a->object_index);
            }
        }
    }
}

// The pass without the index finds its pairs through their boxes; the
// events must come in the full scan's order, also when events move or
// destroy instances part way through.
TEST_F(CollisionPass, WithoutTheIndexEventsComeInTheFullScansOrder) {
    const struct {
        const char* what;
        std::function<void(int, CInstance*, CInstance*)> action;
    } cases[] = {
        {"events change nothing", nullptr},
        {"events destroy", [](int body, CInstance* self, CInstance*) { if (body == 1 && self->id % 5 == 0) self->destroyed = 1; }},
        {"events move", [](int body, CInstance*, CInstance* other) {
             if (body == 2 && other->id % 3 == 0) other->SetPosition(other->x + 6, other->y);
         }},
        {"events move both", [](int body, CInstance* self, CInstance*) {
             if (body == 1 && self->id % 2) self->SetPosition(self->x - 3, self->y + 2);
             if (body == 2) self->SetPosition(self->x + 5, self->y);
         }},
        {"events send instances far", [](int body, CInstance* self, CInstance* other) {
             if (body == 1 && other->id % 4 == 0) other->SetPosition(std::fmod(other->x * 7, 200.0f), other->y);
             if (body == 2 && self->id % 7 == 0) self->SetPosition(self->x, std::fmod(self->y * 3, 200.0f));
         }},
    };
    for (const auto& c : cases) {
        Sequence runs[2];
        for (int full = 0; full < 2; ++full) {
            LoadObjectsFor(false);
            std::mt19937 rng(7);
            std::uniform_real_distribution<float> at(0, 200);
            for (int n = 0; n < 400; ++n) Add(n % 3, at(rng), at(rng));
            g_bodyAction = c.action;
            g_runs.clear();
            if (full) FullScanPass();
            else HandleCollision();
            runs[full] = RecordedSequence();
            ForgetObjects();
        }
        EXPECT_GT(runs[1].size(), 100u) << c.what;
        EXPECT_EQ(runs[0], runs[1]) << c.what;
    }
}

// The index pass written out as its rule reads, one search after another:
// each live instance of the active list, front first, searches the tree
// around its box and meets what it finds in the tree's order, passing over
// itself, the instances searched before it and pairs with no event; then
// each recorded pair that meets runs both events and puts its found
// instance at the front of the list. active is the list before the pass and
// becomes the one after it.
Sequence IndexPassByTheRule(std::vector<CInstance*>& active) {
    auto cares = [](const CInstance* s, const CInstance* f) {
        return s->object_index != kObjectC && f->object_index != kObjectC && s->object_index != f->object_index;
    };
    std::vector<std::pair<CInstance*, CInstance*>> pairs;
    std::set<const CInstance*> searched;
    for (CInstance* s : active) {
        if (s->destroyed || s->deactivated) continue;
        std::vector<CInstance*> found;
        const int32_t min[2] = {std::min(s->bbox_left, s->bbox_right), std::min(s->bbox_top, s->bbox_bottom)};
        const int32_t max[2] = {std::max(s->bbox_left, s->bbox_right), std::max(s->bbox_top, s->bbox_bottom)};
        Collision_Tree()->Search(min, max, [](CInstance* f, void* list) {
            static_cast<std::vector<CInstance*>*>(list)->push_back(f);
            return true;
        }, &found);
        for (CInstance* f : found)
            if (f != s && !searched.count(f) && cares(s, f)) pairs.emplace_back(s, f);
        searched.insert(s);
    }
    active.clear();
    Sequence sequence;
    for (const auto& [s, f] : pairs) {
        if (!Collision_Instance(s, f, true)) continue;
        active.erase(std::remove(active.begin(), active.end(), f), active.end());
        active.insert(active.begin(), f);
        sequence.emplace_back(s->object_index == kObjectA ? 1 : 2, s->id, f->id);
        sequence.emplace_back(f->object_index == kObjectA ? 1 : 2, f->id, s->id);
    }
    return sequence;
}

// With the index on the events come as the searches of the tree give them,
// one after another, however the pass finds its pairs: with every instance
// moving or a few, and with instances that are searched from but not filed
// (their object takes no part in collisions).
TEST_F(CollisionPass, InIndexModeEventsComeInTheTreeSearchesOrder) {
    const struct {
        const char* what;
        int moveOneIn;  // each step one instance in this many moves
        bool bTakesPart;
    } cases[] = {
        {"every instance moves", 1, true},
        {"one in three moves", 3, true},
        {"one in forty moves", 40, true},
        {"every instance moves, b is not filed", 1, false},
        {"one in forty moves, b is not filed", 40, false},
    };
    for (const auto& c : cases) {
        LoadObjectsFor(true);
        if (!c.bTakesPart) Object_Data(kObjectB)->flags &= ~OBJECT_TAKES_PART_IN_COLLISIONS;
        std::mt19937 rng(21);
        std::uniform_real_distribution<float> at(0, 240), step(-3, 3);
        std::vector<CInstance*> instances, active;
        for (int n = 0; n < 600; ++n) {
            instances.push_back(Add(n % 3, at(rng), at(rng)));
            active.insert(active.begin(), instances.back());
        }
        size_t events = 0;
        for (int s = 0; s < 30; ++s) {
            for (size_t n = 0; n < instances.size(); ++n) {
                if ((int)((n + (size_t)s) % (size_t)c.moveOneIn) != 0) continue;
                CInstance* i = instances[n];
                i->SetPosition(i->x + step(rng), i->y + step(rng));
                active.erase(std::remove(active.begin(), active.end(), i), active.end());
                active.insert(active.begin(), i);
            }
            Collision_UpdateMoved();
            const Sequence expected = IndexPassByTheRule(active);
            g_runs.clear();
            HandleCollision();
            ASSERT_EQ(RecordedSequence(), expected) << c.what << ", step " << s;
            events += expected.size();
        }
        EXPECT_GT(events, 300u) << c.what;
        ForgetObjects();
    }
}

}  // namespace
