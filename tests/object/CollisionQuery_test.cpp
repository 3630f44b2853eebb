/*
 * Runs collision and instance queries on small rooms and compares the answers with a plain walk
 * over the same instances. The fixture sets up objects, sprites and the current room, and its
 * parameter sets g_Options.fastCollisions: without it an answer must be the first in list order,
 * with it another qualifying instance will do. Random tests rebuild the expectation from the
 * instances' own collision tests, while fixed ones spell out counts, distances, regions and NaN
 * input. Where a test moves the caller to work out an expectation, it must put it back before the
 * next query.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CollisionFixture.h"
#include "code/InstanceTargets.h"
#include "world/object/BoxTree.h"
#include "world/object/Collision_Query.h"
#include "base/RValue.h"
#include "world/object/InstanceChange.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// Objects: 0 "parent", 1 "child" (of 0), 2 "other".
class Queries : public CollisionFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The objects must exist before object 1 gets its parent, and the links are built after that,
    // so that target 0 also covers instances of object 1.
    void SetUp() override {
        CollisionFixture::SetUp();
        g_Options.fastCollisions = GetParam();
        for (int n = 0; n < 3; ++n) Object_Add();
        Object_Data(1)->parent = 0;
        Object_LinkParents();
        // With its origin at (4, 4), a square at (100, 100) covers pixels 100 - 4 = 96 to 100 - 4
        // + 7 = 103 on both axes. The fixed tests below rely on these numbers.
        m_square = MakeSprite(8, 8, 4, 4, {0, 0, 7, 7}, false);
        // The corners of the mask are empty, so a precise query can miss where the box alone is
        // hit.
        m_disc = MakeSprite(5, 5, 2, 2, {0, 0, 4, 4}, true,
                            {{".###.", "#####", "#####", "#####", ".###."}});
        g_pCurrentRoom = &m_room;
    }
    // The room is emptied while g_pCurrentRoom still points at it. The pointer is then dropped
    // because m_room dies with the fixture, and the activation counter is zeroed because a global
    // would carry over into the next test.
    void TearDown() override {
        m_room.Clear();
        g_pCurrentRoom = nullptr;
        g_InstanceActivateCount = 0;
        CollisionFixture::TearDown();
    }
    // The sprite is set on the instance itself, so one object can have both square and disc
    // instances.
    CInstance* Create(int object, float x, float y, int sprite) {
        CInstance* i = m_room.CreateInstance(x, y, object);
        i->SetSpriteIndex(sprite);
        return i;
    }
    CRoom m_room;
    int m_square = -1, m_disc = -1;
};

// Collects each qualifying instance rather than the first, so a caller can accept whichever one
// the index returns. The flags are tested as well as the list, because a deactivated instance
// stays in the active list until UpdateActivation runs.
std::set<CInstance*> AllThat(CRoom& room, const std::function<bool(CInstance*)>& test) {
    std::set<CInstance*> found;
    for (CInstance* i = room.activeInstances.head; i; i = i->next)
        if (!i->destroyed && !i->deactivated && test(i)) found.insert(i);
    return found;
}

TEST_P(Queries, TenThousandRandomQueriesAgreeWithBruteForce) {
    // Fixed seeds make a failing query number repeatable; the two modes draw different rooms.
    std::mt19937 rng(GetParam() ? 1 : 2);
    std::uniform_real_distribution<float> at(0, 600), near(-12, 12);
    std::uniform_int_distribution<int> object(0, 2), kind(0, 6);
    for (int n = 0; n < 1000; ++n) Create(object(rng), at(rng), at(rng), n % 4 ? m_square : m_disc);
    CInstance* caller = Create(2, 300, 300, m_square);
    // The targets cover everything, each of the three objects, an index past them that should
    // match nothing, and the id of one instance.
    const int32_t targets[] = {INSTANCE_TARGET_ALL, 0, 1, 2, 7, m_room.activeInstances.head->id};
    int found = 0;
    for (int n = 0; n < 10000; ++n) {
        const int32_t target = targets[n % 6];
        // Numbers from FIRST_INSTANCE_ID up name a single instance. Smaller ones are object
        // indices, which also match through an ancestor: target 0 takes instances of object 1.
        auto inTarget = [&](CInstance* i) {
            if (target == INSTANCE_TARGET_ALL) return true;
            if (target >= FIRST_INSTANCE_ID) return i->id == target;
            return i->object_index == target || (i->object && i->object->HasAncestor(target));
        };
        // The second corner lies up to 36 pixels away in either direction, so rectangles also
        // arrive with their corners swapped.
        const float x1 = at(rng), y1 = at(rng), x2 = x1 + near(rng) * 3, y2 = y1 + near(rng) * 3;
        const bool precise = n % 2;
        CInstance* answer = nullptr;
        std::set<CInstance*> expected;
        switch (kind(rng)) {
            case 0:
                answer = Collision_Rectangle(caller, x1, y1, x2, y2, target, precise, true);
                expected = AllThat(m_room, [&](CInstance* i) {
                    return i != caller && inTarget(i) && i->CollisionRectangle(x1, y1, x2, y2, precise);
                });
                break;
            case 1:
                // x2 * 2 - x1 doubles the reach from the start point: 100 and 110 give an end at
                // 120. The expectation must use the same expression to test the same line.
                answer = Collision_Line(caller, x1, y1, x2 * 2 - x1, y2 * 2 - y1, target, precise, true);
                expected = AllThat(m_room, [&](CInstance* i) {
                    return i != caller && inTarget(i) && i->CollisionLine(x1, y1, x2 * 2 - x1, y2 * 2 - y1, precise);
                });
                break;
            case 2:
                answer = Collision_Point(caller, x1, y1, target, precise, false);
                // The last argument is false here, so the caller itself may be the answer and the
                // test does not leave it out.
                expected = AllThat(m_room, [&](CInstance* i) { return inTarget(i) && i->CollisionPoint(x1, y1, precise); });
                break;
            case 3:
                answer = Instance_Place(caller, x1, y1, target);
                // Instance_Place asks what the caller would meet at (x1, y1), so the expectation
                // moves it there for real. It has to return to (300, 300), or later queries would
                // see a different room.
                caller->SetPosition(x1, y1);
                expected = AllThat(m_room, [&](CInstance* i) { return inTarget(i) && Collision_Instance(i, caller, true); });
                caller->SetPosition(300, 300);
                break;
            case 4: {
                // This query only says yes or no. A yes is turned into some member of the expected
                // set, so that the shared check after the switch can judge it like the other
                // kinds.
                const bool meets = Position_MeetingDirect(caller, nullptr, x1, y1, target);
                // With fastCollisions the point loses its fraction before the test: 100.7 is
                // looked up as 100.
                const float px = GetParam() ? std::trunc(x1) : x1, py = GetParam() ? std::trunc(y1) : y1;
                expected = AllThat(m_room, [&](CInstance* i) { return inTarget(i) && i->CollisionPoint(px, py, true); });
                answer = meets ? *expected.begin() : nullptr;
                if (meets != !expected.empty() && target >= FIRST_INSTANCE_ID) {
                    // Ids are scanned on the float point in both modes.
                    expected = AllThat(m_room, [&](CInstance* i) { return inTarget(i) && i->CollisionPoint(x1, y1, true); });
                    answer = meets && !expected.empty() ? *expected.begin() : nullptr;
                }
                break;
            }
            case 5: {
                // Place_Empty has no target, so the expectation looks at the whole room. An empty
                // place becomes a null answer, which has to go with an empty set.
                const bool empty = Place_Empty(caller, x1, y1);
                caller->SetPosition(x1, y1);
                expected = AllThat(m_room, [&](CInstance* i) { return Collision_Instance(i, caller, true); });
                caller->SetPosition(300, 300);
                answer = empty ? nullptr : *expected.begin();
                break;
            }
            default:
                answer = Collision_Ellipse(caller, x1, y1, x2, y2, target, precise, false);
                expected = AllThat(m_room, [&](CInstance* i) {
                    return inTarget(i) && i->CollisionEllipse(x1, y1, x2, y2, precise);
                });
                break;
        }
        // Membership is enough here because both modes share this check; which of several
        // instances comes first is tested separately below.
        if (expected.empty()) {
            ASSERT_EQ(answer, nullptr) << "query " << n;
        } else {
            ASSERT_TRUE(expected.count(answer)) << "query " << n;
            ++found;
        }
    }
    // Without a minimum number of hits the test could pass on queries that nearly all met nothing.
    EXPECT_GT(found, 1000);
}

TEST_P(Queries, ScansAnswerTheFirstInRoomOrderAndCountsFollowTheTarget) {
    // The boxes run from 96 to 103, 98 to 105 and 100 to 107, so the point (103, 103) lies in all
    // three and only the order decides.
    CInstance* a = Create(0, 100, 100, m_square);
    CInstance* b = Create(1, 102, 102, m_square);
    CInstance* c = Create(2, 104, 104, m_square);
    // Point queries always scan: the first in room order.
    EXPECT_EQ(Collision_Point(nullptr, 103, 103, INSTANCE_TARGET_ALL, false, false), a);
    EXPECT_EQ(Collision_Point(a, 103, 103, INSTANCE_TARGET_ALL, false, true), b);
    // The target is the caller's own id and the caller is left out, so nothing remains.
    EXPECT_EQ(Collision_Point(a, 103, 103, a->id, false, true), nullptr);
    EXPECT_EQ(Instance_Position(103, 103, 1), b);
    EXPECT_EQ(Instance_NumberDirect(a, nullptr, 0), 2);  // the child counts for its parent
    EXPECT_EQ(Instance_NumberDirect(a, nullptr, INSTANCE_TARGET_ALL), 3);
    // Negative targets are no object indices: with the same caller, -1 counts one instance and -2
    // none, while the all target counts three.
    EXPECT_EQ(Instance_NumberDirect(a, nullptr, -1), 1);
    EXPECT_EQ(Instance_NumberDirect(a, nullptr, -2), 0);
    EXPECT_EQ(Instance_NumberDirect(a, nullptr, 77), 0);
    // Positions count from 0 over the parent's instances, children included: a is 0, b is 1, and 2
    // is past the end.
    EXPECT_EQ(Instance_Find(a, nullptr, 0, 1), b);
    EXPECT_EQ(Instance_Find(a, nullptr, 0, 2), nullptr);
    EXPECT_TRUE(Instance_ExistsDirect(a, nullptr, c->id));
    // Nearest and furthest: ids give none; ties go to the earlier instance.
    EXPECT_EQ(Instance_Nearest(0, 0, c->id, false), nullptr);
    EXPECT_EQ(Instance_Nearest(0, 0, INSTANCE_TARGET_ALL, false), a);
    EXPECT_EQ(Instance_Nearest(0, 0, INSTANCE_TARGET_ALL, true), c);
    // This instance shares c's position, so both are at distance 0 from (104, 104) and the one
    // created first must win.
    Create(2, 104, 104, m_square);
    EXPECT_EQ(Instance_Nearest(104, 104, 2, false), c);
    // The caller never meets itself.
    EXPECT_FALSE(Position_MeetingDirect(a, nullptr, 500, 500, INSTANCE_TARGET_ALL));
    // The caller's own spot and own id still give nothing, while its unmoved box would overlap
    // itself completely.
    EXPECT_EQ(Instance_Place(a, 100, 100, a->id), nullptr);
    EXPECT_EQ(Instance_Place(a, 300, 300, INSTANCE_TARGET_ALL), nullptr);
    // Place_Empty counts each instance it meets, here b and c. Place_Free looks for solid ones, so
    // its answer changes once c is marked solid.
    EXPECT_FALSE(Place_Empty(a, 100, 100));
    EXPECT_TRUE(Place_Free(a, 100, 100));
    c->solid = 1;
    EXPECT_FALSE(Place_Free(a, 100, 100));
    // The caller is back where it was.
    EXPECT_EQ(a->x, 100);
    EXPECT_EQ(a->y, 100);
}

TEST_P(Queries, ARegionDeactivatesWhatMeetsItAndKeepsTheCaller) {
    // The boxes start at 6, 96 and 196, so one region edge can separate them.
    CInstance* a = Create(0, 10, 10, m_square);
    CInstance* b = Create(0, 100, 100, m_square);
    CInstance* c = Create(0, 200, 200, m_square);
    // b's box starts at 96, where the region ends: touching counts.
    Instance_DeactivateRegion(a, 0, 0, 96, 96, true, true);
    EXPECT_EQ(b->deactivated, 1);
    EXPECT_EQ(a->deactivated, 0);
    EXPECT_EQ(c->deactivated, 0);
    // The caller was listed twice: deactivated, then activated again.
    EXPECT_EQ(g_InstanceActivateCount, 3);
    // Deactivating sets a flag at once, but the move to the inactive list waits for
    // UpdateActivation. The counter is reset by hand so that later changes start from zero.
    m_room.UpdateActivation();
    g_InstanceActivateCount = 0;
    EXPECT_EQ(m_room.inactiveInstances.count, 1);
    EXPECT_EQ(Instance_NumberDirect(a, nullptr, 0), 2);
    // The last two numbers are a width and a height: 90 + 6 = 96 reaches the first column of b's
    // box.
    Instance_ActivateRegion(90, 90, 6, 6, true);
    EXPECT_EQ(b->deactivated, 0);
    Instance_DeactivateObject(a, nullptr, b->id);
    Instance_ActivateRegion(90, 90, 5, 5, true);  // ends at 95, short of the box
    EXPECT_EQ(b->deactivated, 1);
    // Activating by object brings b back by its flag; the inactive list is empty only after the
    // update that follows.
    Instance_ActivateObject(a, nullptr, 0);
    EXPECT_EQ(b->deactivated, 0);
    m_room.UpdateActivation();
    EXPECT_EQ(m_room.inactiveInstances.count, 0);
    // With the first flag false the region works inside out: c, which starts at 196, lies outside
    // 0 to 150 and goes, while b stays.
    Instance_DeactivateRegion(nullptr, 0, 0, 150, 150, false, false);
    EXPECT_EQ(c->deactivated, 1);
    EXPECT_EQ(b->deactivated, 0);
}

// A comparison with NaN is false, so a check that rejects on "left of" or "right of" would let NaN
// through. The queries must come out as a miss whichever coordinate is bad.
TEST_P(Queries, NaNCoordinatesMeetNothing) {
    // Without the NaN these coordinates meet both instances, so each null below is due to the NaN
    // alone.
    CInstance* a = Create(0, 100, 100, m_square);
    Create(1, 102, 102, m_square);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t all = INSTANCE_TARGET_ALL;
    // Each query once with a NaN in every coordinate it takes, once per place.
    for (int place = 0; place < 4; ++place) {
        float c[4] = {100, 100, 104, 104};
        c[place] = nan;
        SCOPED_TRACE(place);
        EXPECT_EQ(Collision_Rectangle(nullptr, c[0], c[1], c[2], c[3], all, false, false), nullptr);
        EXPECT_EQ(Collision_Ellipse(nullptr, c[0], c[1], c[2], c[3], all, false, false), nullptr);
        EXPECT_EQ(Collision_Line(nullptr, c[0], c[1], c[2], c[3], all, false, false), nullptr);
        // The remaining queries take just x and y, which places 2 and 3 leave untouched.
        if (place >= 2) continue;
        EXPECT_EQ(Collision_Point(nullptr, c[0], c[1], all, false, false), nullptr);
        EXPECT_EQ(Instance_Position(c[0], c[1], all), nullptr);
        EXPECT_FALSE(Position_MeetingDirect(nullptr, nullptr, c[0], c[1], all));
        EXPECT_EQ(Instance_Place(a, c[0], c[1], all), nullptr);
        // Meeting nothing means the place counts as empty, so here the expected answer is true.
        EXPECT_TRUE(Place_Empty(a, c[0], c[1]));
    }
    EXPECT_EQ(Collision_Point(nullptr, 103, 103, all, false, false), a);  // the same query with a place meets
}

// Each Queries test runs twice, once with fastCollisions off and once with it on.
INSTANTIATE_TEST_SUITE_P(ScanAndIndex, Queries, ::testing::Values(false, true));

// Stores the values as reals from index 0 upwards, which is why an instance id is cast to double
// before it goes in.
RValue ArrayOf(std::initializer_list<double> values) {
    RValue array;
    array.kind = VALUE_ARRAY;
    array.arr = RefDynamicArray_New(&array);
    int32_t k = 0;
    for (double v : values) ArraySetValue(array, RValue::Real(v), k++);
    return array;
}

// Both a and b lie inside the region, yet keeping object 0 saves b too, since its object descends
// from 0. The second array takes c although the region does not reach it.
TEST_P(Queries, TheSpecialRegionHonoursTheKeepAndDeactivateArrays) {
    CInstance* a = Create(0, 10, 10, m_square);
    CInstance* b = Create(1, 12, 12, m_square);
    CInstance* c = Create(2, 500, 500, m_square);
    RValue keep = ArrayOf({0});                      // an ancestor of b's object
    RValue deactivate = ArrayOf({(double)c->id});    // far outside the region
    Instance_DeactivateRegionSpecial(nullptr, 0, 0, 50, 50, true, false, keep.arr, deactivate.arr);
    EXPECT_EQ(a->deactivated, 0);
    EXPECT_EQ(b->deactivated, 0);
    EXPECT_EQ(c->deactivated, 1);
    Instance_ActivateAll();
    // With null for both arrays the region alone decides, so the results are the reverse of the
    // first call.
    Instance_DeactivateRegionSpecial(nullptr, 0, 0, 50, 50, true, false, nullptr, nullptr);
    EXPECT_EQ(a->deactivated, 1);
    EXPECT_EQ(b->deactivated, 1);
    EXPECT_EQ(c->deactivated, 0);
}

// Where several instances qualify, the scan answers the first in its order
// (room order for all, the object's list for an object); the index answers
// one of them. An instance moved earlier in the same step keeps its place.
TEST_P(Queries, WhenSeveralQualifyTheScanOrderDecides) {
    // The objects are created in the order 2, 1, 0, so an answer sorted by object index would
    // differ from room order.
    CInstance* a = Create(2, 100, 100, m_square);
    CInstance* b = Create(1, 102, 102, m_square);
    CInstance* c = Create(0, 104, 104, m_square);
    CInstance* caller = Create(2, 400, 400, m_square);
    a->SetPosition(300, 300);  // away and back within the step
    a->SetPosition(100, 100);
    // The box moves to 99 to 106 and still holds the point (102, 102), so b goes on qualifying
    // after its move.
    b->SetPosition(103, 103);
    struct Case {
        const char* what;
        std::function<CInstance*(int32_t)> query;
    };
    const Case cases[] = {
        {"instance_place", [&](int32_t t) { return Instance_Place(caller, 102, 102, t); }},
        {"collision_line", [&](int32_t t) { return Collision_Line(caller, 90, 90, 120, 120, t, false, true); }},
        {"collision_rectangle",
         [&](int32_t t) { return Collision_Rectangle(caller, 101, 101, 106, 106, t, false, true); }},
        {"collision_point", [&](int32_t t) { return Collision_Point(caller, 102, 102, t, false, true); }},
        {"instance_position", [&](int32_t t) { return Instance_Position(102, 102, t); }},
    };
    // Each row gives the one answer the scan must return and the set from which the index may
    // choose. Target 0 starts at b, because a belongs to object 2.
    const struct {
        int32_t target;
        CInstance* first;
        std::set<CInstance*> all;
    } targets[] = {{INSTANCE_TARGET_ALL, a, {a, b, c}}, {0, b, {b, c}}, {2, a, {a}}};
    for (const Case& q : cases) {
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(q.what) + " target " + std::to_string(t.target));
            CInstance* answer = q.query(t.target);
            if (GetParam()) EXPECT_TRUE(t.all.count(answer));
            else EXPECT_EQ(answer, t.first);
        }
    }
    // Instance_Place tries the caller out at (102, 102), so its real position has to be intact
    // afterwards.
    EXPECT_EQ(caller->x, 400);
    EXPECT_EQ(caller->y, 400);
}

// The scan's answer, walked here over the lists themselves.
CInstance* FirstInLists(CRoom& room, int32_t target, const std::function<bool(CInstance*)>& test) {
    // A list node may hold no instance, so null is ruled out before the flags are read.
    auto live = [](CInstance* i) { return i && !i->destroyed && !i->deactivated; };
    if (target == INSTANCE_TARGET_ALL) {
        for (CInstance* i = room.activeInstances.head; i; i = i->next)
            if (live(i) && test(i)) return i;
        return nullptr;
    }
    // The object's descendant list already holds the instances of its children, so no ancestor
    // test is needed. An unknown target has no definition and yields null.
    ObjectDef* def = Object_Data(target);
    for (ObjectInstanceNode* n = def ? def->descendantInstances.first : nullptr; n; n = n->next)
        if (live(n->instance) && test(n->instance)) return n->instance;
    return nullptr;
}

// A type of its own lets this test be instantiated for one mode, while the Queries tests run in
// both.
class ScanOrder : public Queries {};

// A crowded room that keeps changing: instances made at several depths,
// moved (one, or all at once), reshaped, changed into other objects,
// deactivated, destroyed, and an object given a parent and taken it back. Every query answers exactly
// the first instance its scan meets, also where several qualify.
TEST_P(ScanOrder, EveryQueryAnswersTheFirstItsScanMeets) {
    // The objects get depths 1, 0 and -1, so a change of object can also bring a different default
    // depth.
    for (int n = 0; n < 3; ++n) Object_Data(n)->depth = 1 - n;
    std::mt19937 rng(79);
    std::uniform_real_distribution<float> at(0, 240), nudge(-6, 6), reach(-30, 30);
    std::uniform_int_distribution<int> object(0, 2), depth(-1, 1), op(0, 9), kind(0, 7);
    std::vector<CInstance*> made;
    // Holds instances with a requested but not yet applied object change, each at most once.
    std::vector<CInstance*> changed;
    // The range is taken from made at each call, since the vector grows and shrinks; it must not
    // be empty.
    auto pick = [&]() { return made[std::uniform_int_distribution<size_t>(0, made.size() - 1)(rng)]; };
    for (int n = 0; n < 150; ++n) {
        made.push_back(m_room.CreateInstanceDepth(at(rng), at(rng), depth(rng), object(rng)));
        made.back()->SetSpriteIndex(n % 3 ? m_square : m_disc);
    }
    // The caller is kept out of made, so no random step moves, changes or destroys it and its home
    // stays (120, 120).
    CInstance* caller = Create(2, 120, 120, m_square);
    const int32_t targets[] = {INSTANCE_TARGET_ALL, 0, 1, 2};
    int answered = 0, several = 0;
    for (int round = 0; round < 6000; ++round) {
        CInstance* some = pick();
        switch (op(rng)) {
            case 0:
                made.push_back(m_room.CreateInstanceDepth(at(rng), at(rng), depth(rng), object(rng)));
                made.back()->SetSpriteIndex(m_square);
                break;
            case 1: some->SetPosition(some->x + nudge(rng), some->y + nudge(rng)); break;
            case 2: some->SetImageXScale(round % 2 ? 1.5f : 1.0f); break;
            case 3:
                some->ChangeObject(object(rng));
                // Applied once a stage, as the step does.
                if (std::find(changed.begin(), changed.end(), some) == changed.end()) changed.push_back(some);
                break;
            case 4:
                for (CInstance* i : changed) i->ApplyObjectChange();
                changed.clear();
                g_InstanceChangeCount = 0;
                break;
            // The flag flips now but the lists change only in the next case, so queries in between
            // see active-list entries that are already deactivated.
            case 5: some->SetDeactivated(!some->deactivated); break;
            case 6: m_room.UpdateActivation(); break;
            case 7:
                if (round % 5 == 0) some->destroyed = 1;
                break;
            case 8:
                // While object 2 has object 1 as parent, targets 1 and 0 must cover its instances
                // as well; -1 takes that back.
                if (round % 500 == 0) Object_Data(2)->SetParent(Object_Data(2)->parent < 0 ? 1 : -1);
                break;
            default: {
                // Now and then everything moves at once.
                if (round % 97 == 0)
                    for (CInstance* i : made) i->SetPosition(i->x + nudge(rng), i->y + nudge(rng));
                if (round % 50) break;
                // Marked instances leave both vectors before they are deleted. Otherwise pick or a
                // pending change could use a pointer to an instance that is gone.
                auto gone = [](CInstance* i) { return i->destroyed != 0; };
                changed.erase(std::remove_if(changed.begin(), changed.end(), gone), changed.end());
                made.erase(std::remove_if(made.begin(), made.end(), gone), made.end());
                m_room.DeleteMarkedInstances();
                break;
            }
        }
        const int32_t target = targets[round % 4];
        const float x1 = at(rng), y1 = at(rng), x2 = x1 + reach(rng), y2 = y1 + reach(rng);
        const bool precise = round % 2;
        // The test is only stored in the switch and runs later in FirstInLists, so what it
        // captures, the caller's position included, must still hold then.
        std::function<bool(CInstance*)> test;
        CInstance* answer = nullptr;
        switch (kind(rng)) {
            case 0:
                answer = Collision_Rectangle(caller, x1, y1, x2, y2, target, precise, true);
                test = [&](CInstance* i) { return i != caller && i->CollisionRectangle(x1, y1, x2, y2, precise); };
                break;
            case 1:
                answer = Collision_Line(caller, x1, y1, x2, y2, target, precise, true);
                test = [&](CInstance* i) { return i != caller && i->CollisionLine(x1, y1, x2, y2, precise); };
                break;
            case 2:
                answer = Collision_Point(caller, x1, y1, target, precise, false);
                test = [&](CInstance* i) { return i->CollisionPoint(x1, y1, precise); };
                break;
            case 3:
                answer = Collision_Ellipse(caller, x1, y1, x2, y2, target, precise, false);
                test = [&](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); };
                break;
            case 4:
                answer = Instance_Position(x1, y1, target);
                test = [&](CInstance* i) { return i->CollisionPoint(x1, y1, true); };
                break;
            // This query has no target and returns no instance, so it is compared on the spot. The
            // caller goes home before continue skips the shared check.
            case 5: {
                const bool empty = Place_Empty(caller, x1, y1);
                caller->SetPosition(x1, y1);
                bool blocked = false;
                for (CInstance* i = m_room.activeInstances.head; i; i = i->next)
                    blocked = blocked || (i != caller && Collision_Instance(i, caller, true));
                caller->SetPosition(120, 120);
                ASSERT_EQ(empty, !blocked) << "place_empty, round " << round;
                continue;
            }
            default:
                answer = Instance_Place(caller, x1, y1, target);
                // The caller stays at the queried place beyond the switch, because the stored test
                // reads its position; it is put back after both list walks.
                caller->SetPosition(x1, y1);
                test = [&](CInstance* i) { return i != caller && Collision_Instance(i, caller, true); };
                break;
        }
        CInstance* first = FirstInLists(m_room, target, test);
        // The second walk counts up to two: the first match makes 1 > 1, which is false, so the
        // walk goes on, and a second match stops it.
        int qualifying = 0;
        FirstInLists(m_room, target, [&](CInstance* i) { return test(i) && ++qualifying > 1; });
        caller->SetPosition(120, 120);
        ASSERT_EQ(answer, first) << "round " << round << " target " << target;
        answered += first != nullptr;
        several += qualifying > 1;
    }
    // Enough rounds must find something, and enough must have rivals, or the order would hardly be
    // tested.
    EXPECT_GT(answered, 1500);
    EXPECT_GT(several, 300);
    EXPECT_GT(Collision_QueryIndex().Count(), 100) << "the queries went through the index";
}

// The exact first answer is promised only with fastCollisions off, so this suite leaves the other
// mode out.
INSTANTIATE_TEST_SUITE_P(IndexOff, ScanOrder, ::testing::Values(false));

}  // namespace
