/*
 * Checks how an instance is built, bound to an object definition, copied and destroyed, and how
 * the depth-ordered instance list behaves under insertion, removal and walks that nest or change
 * the list. Tests that need definitions run in a fixture that sets up the object table and the
 * instance variable count first and frees them last. The list tests use instances with no
 * definition, numbered from 100000 so that an id less 100000 gives the creation position. A list
 * does not own its instances, so tests unlink them before the owning pointers delete them.
 */
#include "world/object/Instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "code/EventState.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Main.h"
#include "run/LoadGame.h"

namespace {

struct InstanceDeleter {
    void operator()(CInstance* i) const { delete i; }
};
using InstancePtr = std::unique_ptr<CInstance, InstanceDeleter>;

// Object -1 makes an instance with no definition: its object pointer is null and its object_index
// reads 0. With lists false the instance still binds to its definition but does not enter the
// definition's lists.
InstancePtr Make(float x, float y, int id, int object, bool lists = true) {
    return InstancePtr(new CInstance(x, y, id, object, lists));
}

// Locals of a test body are destroyed before TearDown runs, so the instances leave the object
// lists and the registry while the definitions still exist. A test must therefore not let an
// instance outlive its body.
class Instances : public ::testing::Test {
protected:
    void SetUp() override {
        Object_Init();
        // Set before an instance is made, because a new one takes its slot_count from here.
        g_LoadedImage.instanceVariableCount = 3;
    }
    void TearDown() override {
        Object_Free();
        g_LoadedImage.instanceVariableCount = 0;
        FreeObjectBasePool();
    }
    // A definition with recognisable settings.
    ObjectDef* Define(uint32_t flags, int sprite, int mask, int depth) {
        ObjectDef* def = Object_Data(Object_Add());
        def->flags = flags;
        def->sprite = sprite;
        def->mask = mask;
        def->depth = depth;
        return def;
    }
};

// One row of a comparison table. Reading through double lets integer, float and flag fields share
// a table, and the numbers used, such as 12.5, are exact in a float, so plain equality works.
struct FieldCheck {
    const char* name;
    std::function<double(const CInstance&)> read;
    double expected;
};

TEST_F(Instances, NewInstanceDefaults) {
    // Set before the instance is made, since create_stamp is expected to hold the counter's value
    // at construction; 41 tells it from a field left at zero.
    DispatchCounter = 41;
    InstancePtr inst = Make(12.5f, -3.0f, 100007, -1);
    const std::vector<FieldCheck> checks = {
        {"id", [](auto& i) { return i.id; }, 100007},
        {"object_index", [](auto& i) { return i.object_index; }, 0},
        {"x", [](auto& i) { return i.x; }, 12.5},
        {"xstart", [](auto& i) { return i.xstart; }, 12.5},
        {"xprevious", [](auto& i) { return i.xprevious; }, 12.5},
        {"y", [](auto& i) { return i.y; }, -3},
        {"ystart", [](auto& i) { return i.ystart; }, -3},
        {"yprevious", [](auto& i) { return i.yprevious; }, -3},
        {"create_stamp", [](auto& i) { return (double)i.create_stamp; }, 41},
        {"image_index", [](auto& i) { return i.image_index; }, 0},
        {"image_speed", [](auto& i) { return i.image_speed; }, 1},
        {"image_xscale", [](auto& i) { return i.image_xscale; }, 1},
        {"image_yscale", [](auto& i) { return i.image_yscale; }, 1},
        {"image_angle", [](auto& i) { return i.image_angle; }, 0},
        {"image_alpha", [](auto& i) { return i.image_alpha; }, 1},
        {"image_blend", [](auto& i) { return i.image_blend; }, 0xFFFFFF},
        {"precise_collision", [](auto& i) { return i.precise_collision; }, 0},
        {"direction", [](auto& i) { return i.direction; }, 0},
        {"speed", [](auto& i) { return i.speed; }, 0},
        {"friction", [](auto& i) { return i.friction; }, 0},
        {"gravity_direction", [](auto& i) { return i.gravity_direction; }, 270},
        {"gravity", [](auto& i) { return i.gravity; }, 0},
        {"hspeed", [](auto& i) { return i.hspeed; }, 0},
        {"vspeed", [](auto& i) { return i.vspeed; }, 0},
        {"bbox_left", [](auto& i) { return i.bbox_left; }, 0},
        {"bbox_bottom", [](auto& i) { return i.bbox_bottom; }, 0},
        {"path_index", [](auto& i) { return i.path_index; }, -1},
        {"path_position", [](auto& i) { return i.path_position; }, 0},
        {"path_speed", [](auto& i) { return i.path_speed; }, 0},
        {"path_scale", [](auto& i) { return i.path_scale; }, 1},
        {"path_orientation", [](auto& i) { return i.path_orientation; }, 0},
        {"path_endaction", [](auto& i) { return i.path_endaction; }, 0},
        {"timeline_index", [](auto& i) { return i.timeline_index; }, -1},
        {"timeline_position", [](auto& i) { return i.timeline_position; }, 0},
        {"timeline_speed", [](auto& i) { return i.timeline_speed; }, 1},
        {"timeline_running", [](auto& i) { return i.timeline_running; }, 0},
        {"timeline_loop", [](auto& i) { return i.timeline_loop; }, 0},
        {"destroyed", [](auto& i) { return i.destroyed; }, 0},
        {"deactivated", [](auto& i) { return i.deactivated; }, 0},
        {"destroy_started", [](auto& i) { return i.destroy_started; }, 0},
        {"carried_over", [](auto& i) { return i.carried_over; }, 0},
        {"create_done", [](auto& i) { return i.create_done; }, 0},
        {"outside_room", [](auto& i) { return i.outside_room; }, 0},
        {"mouse_state", [](auto& i) { return i.mouse_state; }, 2},
        {"layer", [](auto& i) { return i.layer; }, -1},
        {"on_layer", [](auto& i) { return i.on_layer; }, 0},
        {"collision_stamp", [](auto& i) { return i.collision_stamp; }, -1},
        {"sort_depth", [](auto& i) { return i.sort_depth; }, 0},
        {"slot_count", [](auto& i) { return i.slot_count; }, 3},
        {"object_kind", [](auto& i) { return i.object_kind; }, OBJECT_KIND_INSTANCE},
        {"default_kind", [](auto& i) { return i.default_kind; }, VALUE_UNSET},
    };
    for (const FieldCheck& c : checks) EXPECT_EQ(c.read(*inst), c.expected) << c.name;
    for (int a = 0; a < INSTANCE_ALARM_COUNT; ++a) EXPECT_EQ(inst->alarm[a], -1) << "alarm " << a;
    EXPECT_EQ(inst->object, nullptr);
    EXPECT_EQ(inst->slots, nullptr) << "instance variables live in the property map";
    // An unused link is a ring of one: its next is itself and not null, and it has no owner.
    for (const CollisionLink& link : inst->collision_links) {
        EXPECT_EQ(link.next, &link);
        EXPECT_EQ(link.owner, nullptr);
    }
    // An ASSERT, because the next line uses the index to read the registry's array, and a negative
    // one would read before its start.
    ASSERT_GE(inst->registry_index, 0);
    EXPECT_EQ(g_ObjectRegistry.entries[inst->registry_index], inst.get());
    EXPECT_EQ(inst->GetVarSlot(2)->Kind(), (uint32_t)VALUE_UNSET);
    DispatchCounter = 0;
}

TEST_F(Instances, BindingTakesTheDefinitionsSettings) {
    // Sprite, mask and depth all differ, so a value taken from the wrong field shows. The flags
    // name solid and persistent only, which is why visible must come out 0.
    ObjectDef* def = Define(OBJECT_SOLID | OBJECT_PERSISTENT, 7, 9, -25);
    InstancePtr inst = Make(0, 0, 100001, def->index);
    EXPECT_EQ(inst->object, def);
    EXPECT_EQ(inst->object_index, def->index);
    EXPECT_EQ(inst->solid, 1);
    EXPECT_EQ(inst->visible, 0);
    EXPECT_EQ(inst->persistent, 1);
    EXPECT_EQ(inst->sprite_index, 7);
    EXPECT_EQ(inst->mask_index, 9);
    EXPECT_EQ(inst->depth, -25);
    EXPECT_EQ(inst->bbox_dirty, 1);
    EXPECT_EQ(def->instances.count, 1);

    InstancePtr outside = Make(0, 0, 100002, def->index, false);
    EXPECT_EQ(outside->object, def);
    EXPECT_EQ(def->instances.count, 1) << "not asked to join the lists";
}

// An instance counts in the instances list of its own object, but in descendantInstances of that
// object and of its parent too. One child instance thus gives the child 1 and 1, and the parent 0
// and 1.
TEST_F(Instances, ObjectListsFollowTheParentChain) {
    ObjectDef* parent = Define(0, -1, -1, 0);
    ObjectDef* child = Define(0, -1, -1, 0);
    child->parent = parent->index;
    child->parentDef = parent;
    {
        InstancePtr inst = Make(0, 0, 100003, child->index);
        EXPECT_EQ(child->instances.count, 1);
        EXPECT_EQ(child->descendantInstances.count, 1);
        EXPECT_EQ(parent->instances.count, 0);
        EXPECT_EQ(parent->descendantInstances.count, 1);

        // Rebinding with lists on moves the instance out of the child's lists. The parent had it
        // as a descendant already; the checks after the scope would show an entry left over from
        // the first binding.
        inst->BindObject(parent->index, true);
        EXPECT_EQ(child->descendantInstances.count, 0);
        EXPECT_EQ(parent->instances.count, 1);
    }
    EXPECT_EQ(parent->instances.count, 0) << "the destructor leaves the lists";
    EXPECT_EQ(parent->descendantInstances.count, 0);
}

TEST_F(Instances, DestructorLeavesTheRegistry) {
    // A raw pointer, since the delete itself is under test. The index and the count are read first
    // because the instance cannot be read afterwards.
    auto* inst = new CInstance(0, 0, 100004, -1, false);
    int32_t index = inst->registry_index;
    int32_t count = g_ObjectRegistry.count;
    delete inst;
    EXPECT_EQ(g_ObjectRegistry.entries[index], nullptr);
    EXPECT_EQ(g_ObjectRegistry.count, count - 1);
    EXPECT_EQ(g_ObjectRegistry.cursor, index);
}

// Every field of the record written with a value that differs per field.
void Scribble(CInstance& i, float base) {
    i.bbox_dirty = 0;
    i.visible = i.solid = i.persistent = 1;
    i.destroyed = i.deactivated = 1;
    i.destroy_started = i.create_done = 1;
    // From here on a numeric field holds base plus its own offset. The highest offset is 73, so
    // bases 1000 and 5000 give ranges that never meet, and a float holds all these whole numbers
    // exactly.
    i.create_stamp = (uint64_t)base;
    i.sprite_index = (int)base + 1;
    i.image_index = base + 2;
    i.image_speed = base + 3;
    i.image_xscale = base + 4;
    i.image_yscale = base + 5;
    i.image_angle = base + 6;
    i.image_alpha = base + 7;
    i.image_blend = (uint32_t)base + 8;
    i.mask_index = (int)base + 9;
    i.precise_collision = 1;
    i.x = base + 10;
    i.y = base + 11;
    i.xstart = base + 12;
    i.ystart = base + 13;
    i.xprevious = base + 14;
    i.yprevious = base + 15;
    i.direction = base + 16;
    i.speed = base + 17;
    i.friction = base + 18;
    i.gravity_direction = base + 19;
    i.gravity = base + 20;
    i.hspeed = base + 21;
    i.vspeed = base + 22;
    i.bbox_left = (int)base + 23;
    i.bbox_top = (int)base + 24;
    i.bbox_right = (int)base + 25;
    i.bbox_bottom = (int)base + 26;
    for (int a = 0; a < INSTANCE_ALARM_COUNT; ++a) i.alarm[a] = (int)base + 30 + a;
    i.path_index = (int)base + 50;
    i.path_position = base + 51;
    i.path_positionprevious = base + 52;
    i.path_speed = base + 53;
    i.path_scale = base + 54;
    i.path_orientation = base + 55;
    i.path_endaction = (int)base + 56;
    i.path_start_x = base + 57;
    i.path_start_y = base + 58;
    i.timeline_index = (int)base + 60;
    i.timeline_previous = base + 61;
    i.timeline_position = base + 62;
    i.timeline_speed = base + 63;
    i.timeline_running = i.timeline_loop = 1;
    i.outside_room = 1;
    i.mouse_state = (int)base + 70;
    i.layer = (int)base + 71;
    i.on_layer = 1;
    i.depth = base + 72;
    i.collision_stamp = (int)base + 73;
}

TEST_F(Instances, AssignCopiesAllButTheListedFields) {
    ObjectDef* def = Define(0, -1, -1, 0);
    InstancePtr source = Make(0, 0, 100010, def->index);
    InstancePtr copy = Make(0, 0, 100011, -1);
    Scribble(*source, 1000);
    Scribble(*copy, 5000);
    // Scribble left both instances with the same flags. Here these flags of the copy are set
    // opposite to the source's, so a copied one turns into 1 and a kept one stays 0.
    copy->destroyed = copy->deactivated = 0;
    copy->carried_over = 1;
    copy->create_done = copy->destroy_started = 0;
    copy->on_layer = 0;
    RValue text = RValue::String("kept");
    *source->GetVarSlot(1) = text;
    *source->GetVarSlot(40) = RValue::Real(9);

    // The true asks the copy to join the lists of the definition it takes over, which brings the
    // count below to 2. Variable 40 lies beyond the slot_count of 3 and must come across all the
    // same.
    copy->Assign(source.get(), true);

    // Not copied: what belongs to this instance's own life.
    EXPECT_EQ(copy->create_stamp, 5000u);
    EXPECT_EQ(copy->create_done, 0);
    EXPECT_EQ(copy->destroy_started, 0);
    EXPECT_EQ(copy->mouse_state, 5070);
    EXPECT_EQ(copy->on_layer, 0);
    EXPECT_EQ(copy->collision_stamp, 5073);
    EXPECT_EQ(copy->path_start_x, 5057);
    EXPECT_EQ(copy->path_start_y, 5058);
    EXPECT_EQ(copy->carried_over, 0) << "cleared, not copied";
    EXPECT_EQ(copy->registry_index != source->registry_index, true);

    // Copied, the id included.
    EXPECT_EQ(copy->id, 100010);
    EXPECT_EQ(copy->object, def);
    EXPECT_EQ(copy->object_index, def->index);
    EXPECT_EQ(def->instances.count, 2);
    // Numeric fields are expected at 1000 plus their Scribble offset: alarm 11 is 1000 + 30 + 11 =
    // 1041. A number above 5000 would mean that the copy kept its own value.
    const std::vector<FieldCheck> copied = {
        {"sprite_index", [](auto& i) { return i.sprite_index; }, 1001},
        {"image_index", [](auto& i) { return i.image_index; }, 1002},
        {"image_alpha", [](auto& i) { return i.image_alpha; }, 1007},
        {"image_blend", [](auto& i) { return i.image_blend; }, 1008},
        {"mask_index", [](auto& i) { return i.mask_index; }, 1009},
        {"x", [](auto& i) { return i.x; }, 1010},
        {"yprevious", [](auto& i) { return i.yprevious; }, 1015},
        {"vspeed", [](auto& i) { return i.vspeed; }, 1022},
        {"bbox_bottom", [](auto& i) { return i.bbox_bottom; }, 1026},
        {"alarm[11]", [](auto& i) { return i.alarm[11]; }, 1041},
        {"path_index", [](auto& i) { return i.path_index; }, 1050},
        {"path_endaction", [](auto& i) { return i.path_endaction; }, 1056},
        {"timeline_speed", [](auto& i) { return i.timeline_speed; }, 1063},
        {"layer", [](auto& i) { return i.layer; }, 1071},
        {"depth", [](auto& i) { return i.depth; }, 1072},
        {"destroyed", [](auto& i) { return i.destroyed; }, 1},
        {"deactivated", [](auto& i) { return i.deactivated; }, 1},
        {"outside_room", [](auto& i) { return i.outside_room; }, 1},
        {"precise_collision", [](auto& i) { return i.precise_collision; }, 1},
    };
    for (const FieldCheck& c : copied) EXPECT_EQ(c.read(*copy), c.expected) << c.name;

    // Variables: new cells, strings shared by reference.
    RValue* copiedText = copy->GetVarSlot(1);
    EXPECT_NE(copiedText, source->GetVarSlot(1));
    EXPECT_EQ(copiedText->str, text.str);
    // Three holders: the local text, the source's cell and the copy's cell. A deep copy of the
    // string would leave 2 here.
    EXPECT_EQ(text.str->refcount, 3);
    EXPECT_EQ(copy->GetVarSlot(40)->val, 9.0);

    copy->Assign(copy.get(), true);  // onto itself: nothing changes
    EXPECT_EQ(copy->object, def);
}

// The list runs in ascending depth, and an instance goes after those of equal depth. For depths 5,
// 9, 5, 9: 0 enters, 1 goes behind it, 2 goes after 0 but before 1, and 3 goes to the end, which
// gives 0, 2, 1, 3.
TEST(InstanceLists, EqualDepthsKeepInsertionOrder) {
    struct Case {
        std::vector<float> depths;
        std::vector<int> order;  // insertion positions, head to tail
    };
    const std::vector<Case> cases = {
        {{5, 5, 5}, {0, 1, 2}},
        {{5, 1, 9}, {1, 0, 2}},
        {{5, 9, 5, 9}, {0, 2, 1, 3}},
        {{1, 2, 3}, {0, 1, 2}},
        {{3, 2, 1}, {2, 1, 0}},
        {{2, 100}, {0, 1}},  // the deepest becomes the tail
    };
    for (const Case& c : cases) {
        std::vector<InstancePtr> made;
        InstanceList list;
        for (float d : c.depths) {
            made.push_back(Make(0, 0, 100000 + (int)made.size(), -1, false));
            made.back()->depth = d;
            list.InsertByDepth(made.back().get());
        }
        std::vector<int> order;
        for (CInstance* i = list.head; i; i = i->next) order.push_back(i->id - 100000);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(list.count, (int)c.depths.size());
        EXPECT_EQ(list.tail->id - 100000, c.order.back());
        EXPECT_EQ(list.head->previous, nullptr);
        for (auto& m : made) list.Unlink(m.get());
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.tail, nullptr);
    }
}

// Head to tail, as ids less 100000.
std::vector<int> ListOrder(const InstanceList& list) {
    // Follows the bare next pointers and not ForEach, so what it reports does not depend on the
    // walking code under test.
    std::vector<int> order;
    for (CInstance* i = list.head; i; i = i->next) order.push_back(i->id - 100000);
    return order;
}

// What the list must hold: stable ascending depth (NaN last) of the ids given.
std::vector<int> StableDepthOrder(const std::vector<float>& depths, std::vector<int> ids) {
    // The ids must come in insertion order, because the stable sort keeps that order among equal
    // depths, and each id is also an index into depths. A plain less-than would not do, as it
    // gives no valid sort order once a NaN is present.
    InstanceDepthLess less;
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) { return less(depths[a], depths[b]); });
    return ids;
}

TEST(InstanceLists, ManyDepthsInsertAndUnlinkKeepTheStableOrder) {
    // Few distinct depths (long runs) and many (index blocks split); removals
    // at the start, middle and end of runs, then the removed come back.
    for (int distinct : {3, 5000}) {
        std::vector<float> depths;
        std::vector<InstancePtr> made;
        InstanceList list;
        uint32_t seed = 12345;
        for (int n = 0; n < 3000; ++n) {
            seed = seed * 1664525u + 1013904223u;
            // The shift drops the low bits, which vary least in a generator of this kind, and
            // keeps the value non-negative as an int. With 3 distinct values the depths run from
            // -1 to 1, with 5000 from -2500 to 2499.
            depths.push_back((float)((int)(seed >> 8) % distinct) - distinct / 2);
            // Number 7 is not a multiple of 3, so the NaN stays in the list through the removals
            // and returns below.
            if (n == 7) depths.back() = NAN;
            made.push_back(Make(0, 0, 100000 + n, -1, false));
            made.back()->depth = depths.back();
            list.InsertByDepth(made.back().get());
        }
        std::vector<int> all(made.size());
        for (int n = 0; n < (int)all.size(); ++n) all[n] = n;
        ASSERT_EQ(ListOrder(list), StableDepthOrder(depths, all)) << distinct;

        std::vector<int> kept, removed;
        for (int n : all) (n % 3 == 0 ? removed : kept).push_back(n);
        for (int n : removed) list.Unlink(made[n].get());
        ASSERT_EQ(ListOrder(list), StableDepthOrder(depths, kept)) << distinct;
        EXPECT_EQ(list.count, (int)kept.size());

        // Back in, with new depths: each lands after its equals.
        for (int n : removed) {
            // A new depth is written only while the instance is out of the list, whose order rests
            // on it. For n a multiple of 3, n * 7 modulo 3000 is one too (3 gives 21), so the
            // depth comes from the removed group, in part already changed, and the NaN is not
            // copied.
            depths[n] = depths[(n * 7) % depths.size()];
            made[n]->depth = depths[n];
            list.InsertByDepth(made[n].get());
        }
        // One stable sort over all ids would be wrong here: a returned instance such as 0 now
        // comes after kept ones of equal depth, although its number is lower. So the kept ids are
        // sorted and the returned ones added one at a time, in the order the list got them.
        std::vector<int> expected = StableDepthOrder(depths, kept);
        for (int n : removed) {
            auto at = std::upper_bound(expected.begin(), expected.end(), n,
                                       [&](int a, int b) { return InstanceDepthLess{}(depths[a], depths[b]); });
            expected.insert(at, n);
        }
        EXPECT_EQ(ListOrder(list), expected) << distinct;
        for (auto& m : made) list.Unlink(m.get());
        EXPECT_EQ(list.head, nullptr);
    }
}

// 40 instances over five depths, and two more that a visit may insert: one
// at the head (behind the walk) and one at the tail (ahead of it).
struct WalkFixture {
    std::vector<InstancePtr> made;
    InstanceList list;

    WalkFixture() {
        for (int n = 0; n < 42; ++n) {
            made.push_back(Make(0, 0, 100000 + n, -1, false));
            // The remainders by 5 put eight instances at each of depths 0 to 4. Depth -1 sorts
            // before them all and 9 after; these two stay out of the list until a visit adds them.
            made.back()->depth = n < 40 ? (float)(n % 5) : n == 40 ? -1.0f : 9.0f;
            if (n < 40) list.InsertByDepth(made.back().get());
        }
    }
    ~WalkFixture() {
        // Runs over all 42 whatever the walk did, so it counts on Unlink accepting an instance
        // that was never inserted or has already been unlinked.
        for (auto& m : made) list.Unlink(m.get());
    }
};

enum WalkChange { kNoChange, kUnlinkCurrent, kInsertBehindAndAhead };

// Notes the visit, then makes the change. 100000 leaves remainder 1 by 3, so the ids divisible by
// 3 are positions 2, 5 and so on up to 38, 13 in all. Position 20 has depth 0 and lies in the
// first run; in a backward walk most of the list is done when the two insertions happen, and it is
// then the new head that lies ahead.
void VisitAndChange(WalkFixture& f, WalkChange change, CInstance* i, std::vector<int>& seen) {
    seen.push_back(i->id - 100000);
    if (change == kUnlinkCurrent && i->id % 3 == 0) f.list.Unlink(i);
    if (change == kInsertBehindAndAhead && i->id == 100020) {
        f.list.InsertByDepth(f.made[40].get());
        f.list.InsertByDepth(f.made[41].get());
    }
}

enum WalkDirection { kForward, kBackward };

template <typename Visit>
void WalkList(InstanceList& list, WalkDirection direction, Visit&& visit) {
    if (direction == kForward) list.ForEach(visit);
    else list.ForEachBackward(visit);
}

TEST(InstanceLists, AWalkVisitsAsALinkWalkThatReadsTheFollowingInstanceFirst) {
    for (WalkChange change : {kNoChange, kUnlinkCurrent, kInsertBehindAndAhead}) {
        for (WalkDirection direction : {kForward, kBackward}) {
            // No walk before, or a first walk either way that records the order.
            for (int recordedBy : {-1, (int)kForward, (int)kBackward}) {
                WalkFixture walked, linked;
                if (recordedBy >= 0) WalkList(walked.list, (WalkDirection)recordedBy, [](CInstance*) {});
                std::vector<int> byWalk, byLinks;
                WalkList(walked.list, direction, [&](CInstance* i) { VisitAndChange(walked, change, i, byWalk); });
                for (CInstance* i = direction == kForward ? linked.list.head : linked.list.tail; i;) {
                    // Read before the visit, because the visit may unlink i, whose own links are
                    // then no longer a way onward. An instance inserted at the far end during a
                    // visit is still reached, and the list's walk has to match that.
                    CInstance* following = direction == kForward ? i->next : i->previous;
                    VisitAndChange(linked, change, i, byLinks);
                    i = following;
                }
                EXPECT_EQ(byWalk, byLinks) << change << " direction " << direction << " recorded by " << recordedBy;
                EXPECT_EQ(ListOrder(walked.list), ListOrder(linked.list));
            }
        }
    }
}

TEST(InstanceLists, AWalkInsideAWalkSeesTheWholeList) {
    std::vector<InstancePtr> made;
    InstanceList list;
    for (int n = 0; n < 6; ++n) {
        made.push_back(Make(0, 0, 100000 + n, -1, false));
        // Depths fall as n rises, from 5 down to 0, so the list order is the reverse of the
        // creation order.
        made.back()->depth = (float)(5 - n);
        list.InsertByDepth(made.back().get());
    }
    for (WalkDirection outerDirection : {kForward, kBackward}) {
        for (int pass = 0; pass < 2; ++pass) {
            int inner = 0, outer = 0;
            std::vector<int> innerOrder;
            WalkList(list, outerDirection, [&](CInstance*) {
                ++outer;
                // Emptied for each outer visit, so that at the end it holds the last inner walk
                // alone. The inner count is not reset and adds up to 6 * 6 = 36.
                innerOrder.clear();
                list.ForEach([&](CInstance* i) {
                    ++inner;
                    innerOrder.push_back(i->id - 100000);
                });
            });
            EXPECT_EQ(outer, 6);
            EXPECT_EQ(inner, 36);
            EXPECT_EQ(innerOrder, (std::vector<int>{5, 4, 3, 2, 1, 0}));
            EXPECT_EQ(ListOrder(list), (std::vector<int>{5, 4, 3, 2, 1, 0}));
        }
    }
    for (auto& m : made) list.Unlink(m.get());
}

TEST(InstanceLists, InstancesStartOnACacheLine) {
    // All eight are kept alive together, so each needs a block of its own and no address is
    // checked twice.
    std::vector<InstancePtr> made;
    for (int n = 0; n < 8; ++n) {
        made.push_back(Make(0, 0, 100000 + n, -1, false));
        EXPECT_EQ((uintptr_t)made.back().get() % 64, 0u);
        EXPECT_TRUE(MemIsValidBlock(made.back().get()));
    }
}

TEST(InstanceLists, UnlinkLeavesTheInstance) {
    InstanceList list;
    auto* kept = new CInstance(0, 0, 100001, -1, false);
    auto* other = new CInstance(0, 0, 100002, -1, false);
    list.InsertByDepth(kept);
    list.InsertByDepth(other);
    list.Unlink(other);
    // The other instance is deleted while kept is still in the list, so the next Unlink works on
    // valid memory only if no link from kept to it remains.
    delete other;
    list.Unlink(kept);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(kept->linked_list, nullptr);
    delete kept;
}

}  // namespace
