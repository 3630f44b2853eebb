/*
 * Checks the Hash table and the cARRAY containers. Hash stores pointers under integer keys; its
 * tests compare finds, deletes and the walk order with hand-written lists or with a plain vector
 * kept in insertion order. A key's bucket is the key masked with the bucket count less one, and a
 * walk goes bucket by bucket, oldest node first. The table does not own its values unless a
 * disposal mode passed to Delete or Clear says so, which is why most tests can insert addresses of
 * locals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/Hash.h"
#include "base/MemoryManager.h"
#include "base/cARRAY.h"

namespace {

// Counts destructor runs, so a test can tell a destroyed value from one that was merely freed or
// left alone.
struct Tracked {
    static int destroyed;
    int id;
    explicit Tracked(int i) : id(i) {}
    ~Tracked() { ++destroyed; }
};
int Tracked::destroyed = 0;

// GetIterator already stands on the first node, so that value is taken before Next is called. On
// an empty table current is null and the result is empty.
std::vector<int> Walk(Hash<int>& h) {
    std::vector<int> seen;
    HashIterator<int> it;
    h.GetIterator(&it);
    for (int* v = it.current ? it.current->value : nullptr; v; v = it.Next()) seen.push_back(*v);
    return seen;
}

}  // namespace

TEST(Hash, EqualKeysCoexistAndTheOldestAnswersFirst) {
    int older = 1, newer = 2;
    Hash<int> h(256);
    h.Insert(7, &older);
    h.Insert(7, &newer);
    EXPECT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Find(7), &older);
    // Delete removes one node, the oldest with that key, so the newer value then answers. A third
    // Delete finds nothing and returns false.
    EXPECT_TRUE(h.Delete(7, HASH_KEEP_VALUE));
    EXPECT_EQ(h.Find(7), &newer);
    EXPECT_TRUE(h.Delete(7, HASH_KEEP_VALUE));
    EXPECT_FALSE(h.Delete(7, HASH_KEEP_VALUE));
    EXPECT_EQ(h.Find(7), nullptr);
    EXPECT_EQ(h.Count(), 0);
}

TEST(Hash, WalkVisitsBucketsInOrderAndChainsInInsertionOrder) {
    int a = 0x100, b = 0x200, c = 1, d = 0x101;
    Hash<int> h(256);
    h.Insert(1, &c);
    h.Insert(0x200, &b);
    h.Insert(0x101, &d);
    h.Insert(0x100, &a);
    // With mask 255, keys 0x200 and 0x100 fall in bucket 0, and 1 and 0x101 in bucket 1. Within a
    // bucket the order is that of insertion, not of key.
    EXPECT_EQ(Walk(h), (std::vector<int>{0x200, 0x100, 1, 0x101}));
}

TEST(Hash, WalkOfAnEmptyTableEndsAtOnce) {
    Hash<int> h(256);
    HashIterator<int> it;
    h.GetIterator(&it);
    EXPECT_EQ(it.bucket, -1);
    EXPECT_EQ(it.current, nullptr);
    EXPECT_EQ(it.Next(), nullptr);
}

TEST(Hash, BucketCountThatIsNotAPowerOfTwoMasksTheKey) {
    int four = 4, eight = 8, thirtySix = 36, one = 1;
    // 99 is binary 1100011, which has neither the 4 nor the 8 bit. So 8 and 4 both mask to 0, and
    // 36 (32 + 4) masks to 32.
    Hash<int> h(100);  // mask 99
    h.Insert(36, &thirtySix);
    h.Insert(1, &one);
    h.Insert(8, &eight);
    h.Insert(4, &four);
    // Keys 8 and 4 share bucket 0 (in insertion order), 1 is bucket 1, 36 bucket 32.
    EXPECT_EQ(Walk(h), (std::vector<int>{8, 4, 1, 36}));
    EXPECT_EQ(h.Find(4), &four);
    EXPECT_EQ(h.Find(36), &thirtySix);
}

TEST(Hash, NegativeKeysFindTheirBucket) {
    int v = 5;
    Hash<int> h(128);
    // -3 masked with 127 is 125, a valid bucket, where a signed remainder would give a negative
    // index.
    h.Insert(-3, &v);
    EXPECT_EQ(h.Find(-3), &v);
    EXPECT_EQ(Walk(h), (std::vector<int>{5}));
}

TEST(Hash, DisposalModesReleaseTheValueAsAsked) {
    Tracked::destroyed = 0;
    Hash<Tracked> h(16);
    h.Insert(1, new Tracked(1));
    // Built in an allocator block by placement new, so it must be destructed and then freed; plain
    // delete would not match how it was made.
    auto* inBlock = static_cast<Tracked*>(MEM_ALLOC(sizeof(Tracked)));
    new (inBlock) Tracked(2);
    h.Insert(2, inBlock);
    Tracked kept(3);
    h.Insert(3, &kept);

    EXPECT_TRUE(h.Delete(1, HASH_DELETE_VALUE));
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_TRUE(h.Delete(2, HASH_DESTRUCT_AND_FREE));
    EXPECT_EQ(Tracked::destroyed, 2);
    // The remaining value is a local variable, so the table must let go of it without destroying
    // or freeing it.
    h.Clear(HASH_KEEP_VALUE);
    EXPECT_EQ(Tracked::destroyed, 2);
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.Find(3), nullptr);

    // Mode 2 frees the block without running the destructor.
    auto* raw = static_cast<Tracked*>(MEM_ALLOC(sizeof(Tracked)));
    // No constructor ran in this block, so the destructor count must stay at 2 after the clear.
    h.Insert(4, raw);
    h.Clear(HASH_FREE_VALUE_BLOCK);
    EXPECT_EQ(Tracked::destroyed, 2);
}

TEST(Hash, ClearEmptiesEveryChainAndTheTableStaysUsable) {
    std::vector<int> values(600);
    Hash<int> h(256);
    // 600 keys over 256 buckets put two or three nodes in each chain, so Clear has to follow the
    // links and not just drop the first nodes.
    for (int i = 0; i < 600; ++i) { values[i] = i; h.Insert(i, &values[i]); }
    h.Clear(HASH_KEEP_VALUE);
    EXPECT_EQ(h.Count(), 0);
    EXPECT_TRUE(Walk(h).empty());
    h.Clear(HASH_KEEP_VALUE);  // on an empty table: nothing changes
    h.Insert(5, &values[5]);
    EXPECT_EQ(Walk(h), (std::vector<int>{5}));
}

TEST(Hash, DeleteFromTheMiddleAndEndsOfAChainKeepsItLinked) {
    int v[5] = {0, 1, 2, 3, 4};
    Hash<int> h(1);  // everything in one chain
    for (int i = 0; i < 5; ++i) h.Insert(i, &v[i]);
    EXPECT_TRUE(h.Delete(2, HASH_KEEP_VALUE));
    EXPECT_TRUE(h.Delete(0, HASH_KEEP_VALUE));
    EXPECT_TRUE(h.Delete(4, HASH_KEEP_VALUE));
    EXPECT_EQ(Walk(h), (std::vector<int>{1, 3}));
    // Key 4 was the last node of the chain. Appending after its removal shows that the end of the
    // chain moved back to key 3.
    h.Insert(9, &v[4]);
    EXPECT_EQ(Walk(h), (std::vector<int>{1, 3, 4}));
}

TEST(cARRAY, MemoryArrayFreesOnlyAllocatorBlocks) {
    cARRAY_MEMORY<char*> a;
    a.Init();
    alignas(16) static char notOurs[64];
    // Lies 32 bytes into the array, so the memory just before it also belongs to the test.
    char* foreign = notOurs + 32;
    a.SetLength(2);
    a.Get(0) = static_cast<char*>(MEM_ALLOC(10));
    a.Get(1) = foreign;
    a.SetLength(0);  // ASan reports a leak if the block was not freed
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_EQ(a.items, nullptr);
}

TEST(cARRAY, ShrinkingKeepsTheFirstElementsAndInsertMovesTheRestUp) {
    // Distinct aligned pointers well inside static data: not allocator blocks.
    alignas(16) static char storage[32 + 16 * 8];
    auto at = [](int i) { return storage + 32 + 16 * i; };
    cARRAY_MEMORY<char*> a;
    a.Init();
    a.Insert(0, at(4));
    ASSERT_EQ(a.GetLength(), 1);
    EXPECT_EQ(a.Get(0), at(4));
    a.SetLength(5);
    for (int i = 0; i < 5; ++i) a.Get(i) = at(i);
    // Turns 0 1 2 3 4 into 0 7 1 2 3 4, so the old last element ends up at index 5.
    a.Insert(1, at(7));
    ASSERT_EQ(a.GetLength(), 6);
    EXPECT_EQ(a.Get(0), at(0));
    EXPECT_EQ(a.Get(1), at(7));
    EXPECT_EQ(a.Get(5), at(4));
    a.SetLength(2);
    EXPECT_EQ(a.GetLength(), 2);
    EXPECT_EQ(a.Get(1), at(7));
    a.Free();
}

TEST(cARRAY, StructureArrayGrowsZeroFilled) {
    cARRAY_STRUCTURE<int> a;
    a.Init()->SetLength(3);
    a.items[2] = 9;
    a.SetLength(10);
    EXPECT_EQ(a.count, 10);
    // The value written before growing survives, and the added elements read as zero. Length 0
    // then gives the storage up and leaves a null pointer.
    EXPECT_EQ(a.items[2], 9);
    EXPECT_EQ(a.items[9], 0);
    a.SetLength(0);
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.count, 0);
}

// Small tables keep their nodes on one list until they outgrow it; the walk
// order, finds and deletes are the same before and after the buckets are made.
TEST(Hash, WalkOrderHoldsAcrossTheChangeFromListToBuckets) {
    std::vector<int> values(60);
    Hash<int> h(8);
    std::vector<std::pair<int32_t, int>> inserted;  // key, insertion index
    // A fixed seed with wrapping unsigned arithmetic gives the same keys on each run.
    uint32_t x = 12345;
    for (int i = 0; i < 60; ++i) {
        x = x * 1103515245u + 12345u;
        int32_t key = (int32_t)(x >> 8);
        values[i] = i;
        h.Insert(key, &values[i]);
        inserted.push_back({key, i});
        if (i == 30) {
            // Remove the oldest node of one key and check the rest still walk in order.
            ASSERT_TRUE(h.Delete(inserted[3].first, HASH_KEEP_VALUE));
            inserted.erase(inserted.begin() + 3);
        }
        std::vector<std::pair<int32_t, int>> expected = inserted;
        // Sorting by bucket alone (key & 7) with a stable sort keeps insertion order within a
        // bucket, which is exactly the walk order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return (a.first & 7) < (b.first & 7); });
        std::vector<int> order;
        for (const auto& e : expected) order.push_back(e.second);
        ASSERT_EQ(Walk(h), order) << "after " << i + 1 << " inserts";
        // Holds only while the generated keys are distinct: for a repeated key Find would return
        // the older value.
        EXPECT_EQ(h.Find(key), &values[i]);
    }
    h.Clear(HASH_KEEP_VALUE);
    EXPECT_EQ(h.Count(), 0);
    EXPECT_TRUE(Walk(h).empty());
}

// Long chains get an index by key; finds (the oldest node of a key), deletes
// and the walk must answer exactly as the chains alone would, with repeated
// keys, deletes that shift the index's probe runs and a clear in between.
TEST(Hash, KeyIndexOfLongChainsAnswersAsTheChainsDo) {
    std::vector<int> values(3000);
    for (int i = 0; i < 3000; ++i) values[i] = i;
    Hash<int> h(8);
    std::vector<std::pair<int32_t, int>> model;  // key, value, insertion order
    uint32_t x = 777;
    auto next = [&x] { return x = x * 1103515245u + 12345u; };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1500; ++i) {
            // The shift leaves 28 bits, so the cast is not negative and the key lies in -200..199.
            // With 400 possible keys, 1500 inserts must repeat some.
            const int32_t key = (int32_t)(next() >> 4) % 400 - 200;  // repeats, negatives
            // The second round uses values 1500 to 2999, so a node left over from the first would
            // be noticed.
            const int v = round * 1500 + i;
            h.Insert(key, &values[v]);
            model.push_back({key, v});
            if (next() % 3 == 0) {
                // The key comes from a live entry, so Delete must succeed. Both sides drop the
                // oldest entry with that key, which need not be the entry picked.
                const int32_t gone = model[(next() >> 8) % model.size()].first;
                ASSERT_TRUE(h.Delete(gone, HASH_KEEP_VALUE));
                model.erase(std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == gone; }));
            }
        }
        // -201 and 200 are never inserted, so at least these two lookups must miss.
        for (int32_t key = -201; key <= 200; ++key) {
            auto oldest = std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == key; });
            ASSERT_EQ(h.Find(key), oldest == model.end() ? nullptr : &values[oldest->second]) << key;
        }
        std::vector<std::pair<int32_t, int>> expected = model;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return (a.first & 7) < (b.first & 7); });
        std::vector<int> order;
        for (const auto& e : expected) order.push_back(e.second);
        ASSERT_EQ(Walk(h), order);
        ASSERT_EQ(h.Count(), (int32_t)model.size());
        if (round == 0) {
            // The second round runs on the same table after this clear, so stale index entries
            // would show up as wrong answers.
            h.Clear(HASH_KEEP_VALUE);
            model.clear();
        }
    }
}
