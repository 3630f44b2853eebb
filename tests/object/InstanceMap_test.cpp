/*
 * Checks the two structures that keep track of instances: the global map that finds them by id,
 * and the linked lists that hold active and inactive ones. Neither removal call destroys an
 * instance, so the tests delete instances themselves after taking them out.
 */
#include "world/object/InstanceList.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "world/object/Instance.h"

namespace {

TEST(InstanceMap, FindDeleteAndWalk) {
    auto* a = new CInstance(0, 0, 100000, -1, false);
    // The ids differ by 512, so both nodes share a chain and deleting one has to relink around the
    // other.
    auto* b = new CInstance(0, 0, 100512, -1, false);  // same bucket as a
    auto* c = new CInstance(0, 0, 100001, -1, false);
    for (CInstance* i : {a, b, c}) g_InstanceMap.Insert(i->id, i);

    EXPECT_EQ(Instance_FindById(100000), a);
    EXPECT_EQ(Instance_FindById(100512), b);
    EXPECT_EQ(Instance_FindById(-4), nullptr);
    EXPECT_EQ(Instance_FindById(123), nullptr);

    std::set<int32_t> walked;
    HashIterator<CInstance> it;
    g_InstanceMap.Table().GetIterator(&it);
    for (; it.current; it.Next()) walked.insert(it.current->value->id);
    EXPECT_EQ(walked, (std::set<int32_t>{100000, 100001, 100512}));
    // A bucket of -1 marks the end of the walk.
    EXPECT_EQ(it.bucket, -1);

    EXPECT_TRUE(g_InstanceMap.Delete(100000));
    EXPECT_FALSE(g_InstanceMap.Delete(100000));
    EXPECT_EQ(Instance_FindById(100512), b) << "the bucket's other node stays";
    // Deleted only once the map has dropped it, since the map holds a plain pointer.
    delete a;

    EXPECT_TRUE(g_InstanceMap.Delete(100512));
    EXPECT_FALSE(g_InstanceMap.Delete(100512));
    delete b;
    EXPECT_EQ(g_InstanceMap.Count(), 1);

    // Only c is still in the map, and the test does not delete it itself.
    Instance_FreeAll();
    EXPECT_EQ(g_InstanceMap.Count(), 0);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    g_InstanceMap.Table().GetIterator(&it);
    EXPECT_EQ(it.current, nullptr);
    FreeObjectBasePool();
}

// A reactivated instance waits in the inactive list until the lists are
// brought up to date; unlinking it from the active one takes it out of the
// list it is in, and both lists keep their counts.
TEST(InstanceList, UnlinkingFromTheOtherListLeavesTheListItIsIn) {
    std::unique_ptr<CInstance> a(new CInstance(0, 0, 100000, -1, false));
    std::unique_ptr<CInstance> b(new CInstance(0, 0, 100001, -1, false));
    std::unique_ptr<CInstance> c(new CInstance(0, 0, 100002, -1, false));
    InstanceList active, inactive;
    active.InsertByDepth(a.get());
    inactive.Append(b.get());
    inactive.Append(c.get());
    // Called on the active list although b is in the inactive one, so the inactive count drops
    // from 2 to 1 and c becomes its head.
    active.Unlink(b.get());
    EXPECT_EQ(active.count, 1);
    EXPECT_EQ(inactive.count, 1);
    EXPECT_EQ(inactive.head, c.get());
    EXPECT_EQ(c->previous, nullptr);
    EXPECT_EQ(b->linked_list, nullptr);
    active.InsertByDepth(b.get());
    EXPECT_EQ(active.count, 2);
    // All three are unlinked before the lists and then the instances go out of scope, so no list
    // is left pointing at one.
    active.Unlink(a.get());
    active.Unlink(b.get());
    inactive.Unlink(c.get());
    EXPECT_EQ(active.count + inactive.count, 0);
}

}  // namespace
