/*
 * Runs an open-addressing map through its operations and also reads its fields directly, so
 * lookups and stored layout are both pinned. Init comes first and Free last. In between, Insert
 * may grow the table, Find gives a slot index or -1, and Delete closes the gap it leaves. A slot
 * index is used before the next insert or delete, since either can move entries.
 */
#include "base/OpenHashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using IntMap = OpenHashMap<int32_t, int32_t, OpenHashIntKey>;
using TextMap = OpenHashMap<const char*, int32_t, OpenHashTextKey>;

TEST(OpenHashMap, StartsEmptyWithThresholdFromItsSize) {
    IntMap map;
    map.Init(8);
    EXPECT_EQ(map.m_size, 8);
    EXPECT_EQ(map.m_mask, 7);
    EXPECT_EQ(map.m_threshold, 6);
    EXPECT_EQ(map.m_count, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(map.m_slots[i].hash, 0u);
    EXPECT_EQ(map.Find(3), -1);
    map.Free();
}

TEST(OpenHashMap, FindsEveryKeyAcrossGrowth) {
    IntMap map;
    map.Init(8);
    // Keys that share home slots force displacement; enough of them to double twice.
    std::vector<int32_t> keys;
    // Odd steps give odd keys and even steps give multiples of 6, so no key repeats and the count
    // of 40 holds. With hash key + 1, an odd step i has hash i * 8: in the table of 64 those
    // twenty keys crowd into home slots 8, 24, 40 and 56.
    for (int i = 0; i < 40; ++i) keys.push_back(i % 2 ? i * 8 - 1 : i * 3);
    for (size_t i = 0; i < keys.size(); ++i) {
        map.Insert(keys[i], (int32_t)i * 10);
        for (size_t k = 0; k <= i; ++k) {
            int32_t slot = map.Find(keys[k]);
            ASSERT_GE(slot, 0) << "key " << keys[k] << " after inserting " << i + 1;
            EXPECT_EQ(map.m_slots[slot].key, keys[k]);
            EXPECT_EQ(map.m_slots[slot].value, (int32_t)k * 10);
        }
    }
    EXPECT_EQ(map.m_count, 40);
    EXPECT_EQ(map.m_size, 64);
    // The thresholds checked here agree with four fifths rounded down: 6.4 gives 6 for size 8, and
    // 51.2 gives 51 for size 64.
    EXPECT_EQ(map.m_threshold, 51);
    EXPECT_EQ(map.Find(1000), -1);
    map.Free();
}

TEST(OpenHashMap, DeleteShiftsTheFollowingEntriesBackSoEveryOtherKeyIsStillFound) {
    IntMap map;
    map.Init(16);
    // Keys 0, 16, 32 share home slot 1 (hash key + 1); 1 and 2 are displaced behind them.
    const std::vector<int32_t> keys = {0, 16, 32, 1, 2, 40};
    for (int32_t k : keys) map.Insert(k, k * 10);
    std::vector<int32_t> left = keys;
    // The first key removed sits inside the run, so the entries behind it must move back or Find
    // would stop at the gap. Key 40 has home slot 41 & 15 = 9, away from the run.
    for (int32_t gone : {16, 0, 2, 40, 32, 1}) {
        ASSERT_TRUE(map.Delete(gone));
        EXPECT_FALSE(map.Delete(gone));
        EXPECT_EQ(map.Find(gone), -1);
        std::erase(left, gone);
        for (int32_t k : left) {
            int32_t slot = map.Find(k);
            ASSERT_GE(slot, 0) << "key " << k << " after deleting " << gone;
            EXPECT_EQ(map.m_slots[slot].value, k * 10);
        }
    }
    EXPECT_EQ(map.m_count, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(map.m_slots[i].hash, 0u) << "no removed marks stay behind";
    map.Free();
}

TEST(OpenHashMap, GrowsOnlyOnceCountExceedsTheThreshold) {
    IntMap map;
    map.Init(8);
    // Before the seventh insert the count is 6, which is not above the threshold of 6. Before the
    // eighth it is 7, so the table doubles first.
    for (int32_t k = 0; k < 7; ++k) map.Insert(k, k);
    EXPECT_EQ(map.m_size, 8) << "seven entries fit: the check comes before the insert";
    map.Insert(7, 7);
    EXPECT_EQ(map.m_size, 16);
    EXPECT_EQ(map.m_count, 8);
    map.Free();
}

TEST(OpenHashMap, SameKeyReplacesItsValueWithoutCountingTwice) {
    IntMap map;
    map.Init(8);
    map.Insert(5, 1);
    map.Insert(6, 2);
    map.Insert(5, 3);
    EXPECT_EQ(map.m_count, 2);
    EXPECT_EQ(map.m_slots[map.Find(5)].value, 3);
    map.Free();
}

TEST(OpenHashMap, TextKeysHashTheirText) {
    TextMap map;
    map.Init(8);
    static const char* names[] = {"string copy", "Array Set Value", "room loader", "sprite", "a", "b",
                                  "c", "d", "e", "f", "g", "h"};
    for (int i = 0; i < 12; ++i) map.Insert(names[i], i);
    std::string copy = "room loader";  // another pointer to the same text
    int32_t slot = map.Find(copy.c_str());
    ASSERT_GE(slot, 0);
    EXPECT_EQ(map.m_slots[slot].value, 2);
    EXPECT_EQ(map.Find("unknown"), -1);
    for (int i = 0; i < 12; ++i) {
        int32_t s = map.Find(names[i]);
        ASSERT_GE(s, 0) << names[i];
        EXPECT_EQ(map.m_slots[s].value, i);
        // The bit that marks removal must be clear in a live entry, whatever hash its text gave.
        EXPECT_EQ(map.m_slots[s].hash & OPENHASH_REMOVED, 0u);
    }
    map.Free();
}

}  // namespace
