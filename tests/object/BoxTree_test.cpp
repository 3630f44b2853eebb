#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "world/object/BoxTree.h"
#include "world/object/Instance.h"

namespace {

// Entries inserted, moved and removed at random, one by one or in batches
// settled at once: every search finds exactly the entries a check of every
// box finds, and the tree stays shallow.
TEST(BoxTree, SearchesFindWhatEveryBoxMeetsThroughInsertsMovesAndRemovals) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> at(-500, 500), size(0, 40), op(0, 2);
    std::vector<std::unique_ptr<CInstance>> entries;
    for (int n = 0; n < 400; ++n) entries.emplace_back(new CInstance(0, 0, 100000 + n, -1, false));
    std::map<CInstance*, BoxTreeRect> filed;
    BoxTree tree;
    auto randomBox = [&]() {
        const int32_t x = at(rng), y = at(rng);
        return BoxTreeRect{x, y, x + size(rng), y + size(rng)};
    };
    for (int round = 0; round < 4000; ++round) {
        CInstance* e = entries[(size_t)(round * 7919) % entries.size()].get();
        // Changes one by one, and in batches settled at once.
        const bool batch = round % 1000 >= 800;
        if (filed.count(e)) {
            if (op(rng) == 0) {
                filed[e] = randomBox();
                if (batch) tree.MoveLeaf(e->query_leaf, filed[e]);
                else {
                    tree.Remove(e->query_leaf);
                    e->query_leaf = tree.Insert(filed[e], e);
                }
            } else {
                tree.Remove(e->query_leaf);
                filed.erase(e);
            }
        } else {
            filed[e] = randomBox();
            e->query_leaf = batch ? tree.InsertLoose(filed[e], e) : tree.Insert(filed[e], e);
        }
        if (batch && round % 10) continue;
        tree.Settle();
        const int32_t x = at(rng), y = at(rng);
        const BoxTreeRect query{x, y, x + size(rng) * 3, y + size(rng)};
        std::set<CInstance*> found, expected;
        tree.Search(query, [&](CInstance* hit) { EXPECT_TRUE(found.insert(hit).second) << "met twice"; });
        for (const auto& [entry, box] : filed)
            if (box.Meets(query)) expected.insert(entry);
        ASSERT_EQ(found, expected) << "round " << round;
        const float x2 = (float)at(rng), y2 = (float)at(rng);
        found.clear();
        expected.clear();
        tree.SearchSegment(x, y, x2, y2, 0, [&](CInstance* hit) { found.insert(hit); });
        const BoxTree::Segment segment(x, y, x2, y2, 0);
        for (const auto& [entry, box] : filed)
            if (segment.Meets(box)) expected.insert(entry);
        ASSERT_EQ(found, expected) << "round " << round;
        // A rebuild moves the leaves; each entry still names its own.
        for (const auto& [entry, box] : filed) {
            const BoxTreeRect& leaf = tree.LeafBox(entry->query_leaf);
            ASSERT_TRUE(leaf.Contains(box) && box.Contains(leaf)) << "round " << round;
        }
    }
    EXPECT_EQ(tree.Count(), (int32_t)filed.size());
    EXPECT_LE(tree.Height(), 2 * 9);  // balanced: about log2 of 200 and a half again
    for (auto& e : entries) e->query_leaf = BoxTree::kNone;  // filed in this tree, not the game's
}

// A segment meets a box it crosses, touches with its end, or that holds it,
// and misses one it passes by; the box reaches to the far edge of its last
// pixel.
TEST(BoxTree, SegmentsMeetTheBoxesTheyCrossOrTouch) {
    const BoxTreeRect box{10, 10, 19, 19};  // pixels 10..19: edges 10 and 20
    const struct {
        double x1, y1, x2, y2;
        bool meets;
    } cases[] = {
        {0, 15, 30, 15, true},   // straight across
        {0, 0, 30, 30, true},    // corner to corner
        {12, 12, 14, 14, true},  // inside
        {0, 15, 10, 15, true},   // ends on the near edge
        {20, 15, 30, 15, true},  // starts on the far edge
        {0, 21, 30, 21, false},  // passes below
        {0, 0, 9, 30, false},    // passes to the left
        {0, 12, 8, 40, false},   // heads away
        {15, 0, 15, 9, false},   // vertical, short of the top
        {15, 0, 15, 10, true},   // vertical, reaching it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        EXPECT_EQ(BoxTree::Segment(c.x1, c.y1, c.x2, c.y2, 0).Meets(box), c.meets);
        EXPECT_EQ(BoxTree::Segment(c.x2, c.y2, c.x1, c.y1, 0).Meets(box), c.meets);
    }
}

}  // namespace
