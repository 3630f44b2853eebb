/*
 * Checks that KORVANE_INVARIANT evaluates its condition only in the checked build, that a failure
 * aborts with its place and text, and that OpenHashMap notices a duplicated key on insertion; the
 * death tests skip themselves in other builds.
 */
#include "base/Checked.h"

#include <gtest/gtest.h>

#include "base/OpenHashMap.h"

namespace {

TEST(Checked, AnInvariantIsEvaluatedOnlyInTheCheckedBuild) {
    int evaluated = 0;
    KORVANE_INVARIANT(++evaluated > 0);
    EXPECT_EQ(evaluated, kCheckedBuild ? 1 : 0);
}

TEST(CheckedDeathTest, AFailedInvariantNamesItsPlaceAndTextAndAborts) {
    if (!kCheckedBuild) GTEST_SKIP() << "invariants are checked only in the checked build";
    const int two = 2;
    EXPECT_DEATH(KORVANE_INVARIANT(two + two == 5), "Checked_test.cpp:[0-9]+: invariant failed: two \\+ two == 5");
}

// The script objects' property maps are these maps.
TEST(CheckedDeathTest, AKeyPutInAMapTwiceAbortsAtTheNextInsertion) {
    if (!kCheckedBuild) GTEST_SKIP() << "invariants are checked only in the checked build";
    OpenHashMap<int32_t, int32_t, OpenHashIntKey> map;
    map.Init(8);
    map.Insert(1, 10);  // home slot 2
    map.Insert(2, 20);  // home slot 3
    const int32_t at = map.Find(1);
    ASSERT_EQ(at, 2);
    map.m_slots[4] = map.m_slots[at];  // further along key 1's probe path
    EXPECT_DEATH(map.Insert(5, 50), "invariant failed: ProbeReachesAlone\\(i\\)");
    // EXPECT_DEATH runs the insertion in a child process, so this map still holds the copied slot;
    // it is cleared before the map is freed.
    map.m_slots[4] = {};
    map.Free();
}

}  // namespace
