#include "world/object/InstanceList.h"

#include <gtest/gtest.h>

#include <set>

#include "world/object/Instance.h"

namespace {

TEST(InstanceMap, FindDeleteAndWalk) {
    auto* a = new CInstance(0, 0, 100000, -1, false);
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
    EXPECT_EQ(it.bucket, -1);

    EXPECT_TRUE(g_InstanceMap.Delete(100000));
    EXPECT_FALSE(g_InstanceMap.Delete(100000));
    EXPECT_EQ(Instance_FindById(100512), b) << "the bucket's other node stays";
    delete a;

    EXPECT_TRUE(g_InstanceMap.Delete(100512));
    EXPECT_FALSE(g_InstanceMap.Delete(100512));
    delete b;
    EXPECT_EQ(g_InstanceMap.Count(), 1);

    Instance_FreeAll();
    EXPECT_EQ(g_InstanceMap.Count(), 0);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    g_InstanceMap.Table().GetIterator(&it);
    EXPECT_EQ(it.current, nullptr);
    FreeObjectBasePool();
}

}  // namespace
