#include "world/object/RTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

CInstance* Entry(int n) { return reinterpret_cast<CInstance*>((uintptr_t)(n + 1) * 64); }

bool Collect(CInstance* entry, void* context) {
    static_cast<std::vector<CInstance*>*>(context)->push_back(entry);
    return true;
}

// Every node but the root holds 2 to 6 branches, levels fall by one per
// step down, each branch's rectangle is its child's cover, and the leaves
// hold exactly the entries expected.
void CheckNode(const RTreeNode* node, bool root, std::multiset<CInstance*>& seen) {
    ASSERT_LE(node->count, RTREE_MAX_BRANCHES);
    if (!root) { ASSERT_GE(node->count, RTREE_MIN_BRANCHES); }
    for (int i = 0; i < node->count; ++i) {
        const RTreeBranch b = node->Branch(i);
        if (node->level == 0) {
            seen.insert(b.entry);
            continue;
        }
        ASSERT_EQ(b.child->level, node->level - 1);
        RTreeRect cover = b.child->Rect(0);
        for (int j = 1; j < b.child->count; ++j) cover = RTree_Combine(cover, b.child->Rect(j));
        ASSERT_EQ(cover.minX, b.rect.minX);
        ASSERT_EQ(cover.minY, b.rect.minY);
        ASSERT_EQ(cover.maxX, b.rect.maxX);
        ASSERT_EQ(cover.maxY, b.rect.maxY);
        CheckNode(b.child, false, seen);
    }
}

// The entries by brute force: a flat array searched from end to end.
struct Model {
    std::vector<std::pair<CInstance*, RTreeRect>> rects;

    void Add(CInstance* e, const RTreeRect& r) { rects.emplace_back(e, r); }
    void RemoveAt(size_t i) {
        rects[i] = rects.back();
        rects.pop_back();
    }
    std::multiset<CInstance*> Overlapping(const RTreeRect& q) const {
        std::multiset<CInstance*> found;
        for (const auto& [entry, r] : rects)
            if (RTree_Overlap(q, r)) found.insert(entry);
        return found;
    }
};

RTreeRect RandomRect(std::mt19937& rng) {
    std::uniform_int_distribution<int> at(-500, 500), size(0, 40);
    int x = at(rng), y = at(rng);
    return RTreeRect{x, y, x + size(rng), y + size(rng)};
}

void Insert(RTree& tree, const RTreeRect& r, CInstance* e, const RTreeNode* near = nullptr) {
    const int32_t min[2] = {r.minX, r.minY}, max[2] = {r.maxX, r.maxY};
    tree.Insert(min, max, e, near);
}
bool Remove(RTree& tree, const RTreeRect& r, CInstance* e, bool retry) {
    const int32_t min[2] = {r.minX, r.minY}, max[2] = {r.maxX, r.maxY};
    return tree.Remove(min, max, e, retry);
}
std::vector<CInstance*> Search(const RTree& tree, const RTreeRect& r) {
    const int32_t min[2] = {r.minX, r.minY}, max[2] = {r.maxX, r.maxY};
    std::vector<CInstance*> found;
    int32_t count = tree.Search(min, max, Collect, &found);
    EXPECT_EQ(count, (int32_t)found.size());
    return found;
}

}  // namespace

TEST(RTreeIndex, HundredThousandOperationsMatchBruteForce) {
    std::mt19937 rng(7);
    RTree tree(16);  // small blocks, so the pool grows and recycles often
    Model model;
    int next = 0;
    // A few thousand entries first, then as many removals as insertions.
    for (; next < 3000; ++next) {
        RTreeRect r = RandomRect(rng);
        Insert(tree, r, Entry(next));
        model.Add(Entry(next), r);
    }
    for (int op = 0; op < 100000; ++op) {
        const int kind = std::uniform_int_distribution<int>(0, 19)(rng);
        if (kind < 8 || model.rects.empty()) {
            CInstance* e = Entry(next++);
            RTreeRect r = RandomRect(rng);
            Insert(tree, r, e);
            model.Add(e, r);
        } else if (kind < 16) {
            const size_t at = std::uniform_int_distribution<size_t>(0, model.rects.size() - 1)(rng);
            // Some removals name a stale rectangle and need the retry.
            const bool stale = kind == 15;
            RTreeRect where = stale ? RandomRect(rng) : model.rects[at].second;
            bool missing = Remove(tree, where, model.rects[at].first, true);
            ASSERT_FALSE(missing) << "op " << op;
            model.RemoveAt(at);
        } else if (kind == 16) {
            // An entry that is not there is reported missing and changes nothing.
            ASSERT_TRUE(Remove(tree, RandomRect(rng), Entry(next + 1000000), true));
        } else {
            RTreeRect q = RandomRect(rng);
            q.maxX += 60;
            q.maxY += 60;
            std::vector<CInstance*> found = Search(tree, q);
            std::multiset<CInstance*> got(found.begin(), found.end());
            ASSERT_EQ(got, model.Overlapping(q)) << "op " << op;
        }
        if (op % 5000 == 0) {
            std::multiset<CInstance*> seen;
            CheckNode(tree.Root(), true, seen);
            std::multiset<CInstance*> expected;
            for (const auto& [e, r] : model.rects) expected.insert(e);
            ASSERT_EQ(seen, expected) << "op " << op;
        }
    }
}

TEST(RTreeIndex, AStaleRectangleMissesWithoutRetry) {
    RTree tree(1024);
    for (int i = 0; i < 50; ++i) Insert(tree, RTreeRect{i * 10, 0, i * 10 + 5, 5}, Entry(i));
    EXPECT_TRUE(Remove(tree, RTreeRect{1000, 1000, 1001, 1001}, Entry(3), false));
    EXPECT_EQ(Search(tree, RTreeRect{30, 0, 30, 0}).size(), 1u);
    EXPECT_FALSE(Remove(tree, RTreeRect{1000, 1000, 1001, 1001}, Entry(3), true));
    EXPECT_TRUE(Search(tree, RTreeRect{30, 0, 30, 0}).empty());
}

TEST(RTreeIndex, TheSameChangesGiveTheSameOrderAndAStoppedSearchCountsItsLastEntry) {
    std::mt19937 rngA(3), rngB(3);
    RTree a(1024), b(1024);
    for (int i = 0; i < 2000; ++i) {
        Insert(a, RandomRect(rngA), Entry(i));
        Insert(b, RandomRect(rngB), Entry(i));
    }
    for (int i = 0; i < 2000; i += 3) {
        Remove(a, RTreeRect{-600, -600, 600, 600}, Entry(i), false);
        Remove(b, RTreeRect{-600, -600, 600, 600}, Entry(i), false);
    }
    const RTreeRect all{-600, -600, 600, 600};
    EXPECT_EQ(Search(a, all), Search(b, all));
    const int32_t min[2] = {-600, -600}, max[2] = {600, 600};
    int calls = 0;
    auto stopAtThird = [](CInstance*, void* c) { return ++*static_cast<int*>(c) < 3; };
    EXPECT_EQ(a.Search(min, max, stopAtThird, &calls), 3);
    EXPECT_EQ(calls, 3);
    // Without a callback the search only counts.
    EXPECT_EQ(a.Search(min, max, nullptr, nullptr), (int32_t)Search(a, all).size());
}

TEST(RTreeIndex, SplitsDealSevenBranchesByTheQuadraticRule) {
    // Two clusters far apart: the seeds are one from each, and each cluster
    // ends up under its own branch of the new root.
    RTree tree(1024);
    const RTreeRect rects[7] = {{0, 0, 1, 1},       {1000, 1000, 1001, 1001}, {2, 0, 3, 1},   {1002, 1000, 1003, 1001},
                                {4, 0, 5, 1},       {1004, 1000, 1005, 1001}, {6, 0, 7, 1}};
    for (int i = 0; i < 7; ++i) Insert(tree, rects[i], Entry(i));
    const RTreeNode* root = tree.Root();
    ASSERT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    EXPECT_EQ(root->children[0]->count, 4);
    EXPECT_EQ(root->children[1]->count, 3);
    EXPECT_EQ(root->Rect(0).maxX, 7);
    EXPECT_EQ(root->Rect(1).minX, 1000);
}

TEST(RTreeIndex, SegmentSearchFindsWhatItsColumnsMeet) {
    RTree tree(1024);
    std::mt19937 rng(11);
    Model model;
    for (int i = 0; i < 3000; ++i) {
        RTreeRect r = RandomRect(rng);
        Insert(tree, r, Entry(i));
        model.Add(Entry(i), r);
    }
    std::uniform_real_distribution<float> at(-520, 520);
    for (int n = 0; n < 300; ++n) {
        const float x1 = at(rng), y1 = at(rng), x2 = at(rng), y2 = at(rng);
        std::vector<CInstance*> found;
        tree.SearchLine(x1, y1, x2, y2, Collect, &found);
        std::set<CInstance*> got(found.begin(), found.end());
        // Every box the segment crosses is among those found: the segment
        // clipped to the box's columns (exact, in doubles) meets its rows.
        for (const auto& [e, r] : model.rects) {
            const double left = r.minX, right = r.maxX + 1.0, top = r.minY, bottom = r.maxY + 1.0;
            const double lo = std::max<double>(left, std::min(x1, x2)), hi = std::min<double>(right, std::max(x1, x2));
            if (lo > hi) continue;
            auto yAt = [&](double x) { return x1 == x2 ? (double)y1 : y1 + (y2 - y1) * (x - x1) / (x2 - x1); };
            const double ya = x1 == x2 ? std::min(y1, y2) : yAt(lo), yb = x1 == x2 ? std::max(y1, y2) : yAt(hi);
            const bool crosses = !((ya < top && yb < top) || (ya >= bottom && yb >= bottom)) && lo < right;
            if (crosses) { ASSERT_TRUE(got.count(e)) << "segment " << n; }
        }
    }
}

namespace {

// Where the leaf note last put each entry of the tree that keeps them.
std::map<CInstance*, RTreeNode*> g_leaves;
void NoteLeaf(CInstance* entry, RTreeNode* leaf) { g_leaves[entry] = leaf; }

// The whole tree depth first: each branch's level, rectangle and, at the
// leaves, entry; checks on the way that each node knows its parent and,
// with noted, that each entry's leaf is the one noted.
std::vector<std::tuple<int, int, int, int, int, CInstance*>> Layout(const RTreeNode* node, bool noted) {
    std::vector<std::tuple<int, int, int, int, int, CInstance*>> out;
    for (int i = 0; i < node->count; ++i) {
        const RTreeBranch b = node->Branch(i);
        out.emplace_back(node->level, b.rect.minX, b.rect.minY, b.rect.maxX, b.rect.maxY,
                         node->level == 0 ? b.entry : nullptr);
        if (node->level > 0) {
            EXPECT_EQ(b.child->parent, node);
            const auto below = Layout(b.child, noted);
            out.insert(out.end(), below.begin(), below.end());
        } else if (noted) {
            EXPECT_EQ(g_leaves[b.entry], node);
        }
    }
    return out;
}

}  // namespace

// Taking an entry out through the leaf its note gave leaves the tree exactly
// as the removal that searches for it: the same branches in the same order,
// so searches meet entries in the same order.
TEST(RTreeIndex, RemovingByTheNotedLeafLeavesTheTreeAsTheSearchingRemoval) {
    g_leaves.clear();
    std::mt19937 rng(17);
    RTree searching(16), noted(16, NoteLeaf);
    Model model;
    int next = 0;
    auto insert = [&](const RTreeRect& r) {
        Insert(searching, r, Entry(next));
        Insert(noted, r, Entry(next));
        model.Add(Entry(next++), r);
    };
    for (int i = 0; i < 2000; ++i) insert(RandomRect(rng));
    for (int op = 0; op < 20000; ++op) {
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 4 || model.rects.empty()) {
            insert(RandomRect(rng));
        } else if (kind < 9) {
            // Most removals are moves: the entry comes out and goes in again nearby.
            const size_t at = std::uniform_int_distribution<size_t>(0, model.rects.size() - 1)(rng);
            auto [e, r] = model.rects[at];
            ASSERT_FALSE(Remove(searching, r, e, true)) << "op " << op;
            ASSERT_FALSE(noted.RemoveFromLeaf(g_leaves[e], e)) << "op " << op;
            model.RemoveAt(at);
            if (kind < 8) {
                const int dx = std::uniform_int_distribution<int>(-3, 3)(rng), dy = std::uniform_int_distribution<int>(-3, 3)(rng);
                const RTreeRect moved{r.minX + dx, r.minY + dy, r.maxX + dx, r.maxY + dy};
                Insert(searching, moved, e);
                Insert(noted, moved, e);
                model.Add(e, moved);
            }
        } else {
            // A leaf that does not hold the entry changes nothing.
            CInstance* e = model.rects.front().first;
            CInstance* other = model.rects[std::uniform_int_distribution<size_t>(0, model.rects.size() - 1)(rng)].first;
            if (g_leaves[other] != g_leaves[e]) { ASSERT_TRUE(noted.RemoveFromLeaf(g_leaves[other], e)); }
        }
        if (op % 2000 == 0) { ASSERT_EQ(Layout(searching.Root(), false), Layout(noted.Root(), true)) << "op " << op; }
    }
    ASSERT_EQ(Layout(searching.Root(), false), Layout(noted.Root(), true));
    EXPECT_GT(searching.RootLevel(), 3);
}

// The walk for pairs meets every two entries whose rectangles meet when one
// of them is marked, each pair once, and ranks the entries as a search of
// everything meets them.
TEST(RTreeIndex, TheWalkForPairsMeetsWhatSearchesAroundTheMarkedEntriesMeet) {
    g_leaves.clear();
    std::mt19937 rng(23);
    RTree tree(16, NoteLeaf);
    Model model;
    for (int i = 0; i < 3000; ++i) {
        const RTreeRect r = RandomRect(rng);
        Insert(tree, r, Entry(i));
        model.Add(Entry(i), r);
    }
    for (int i = 0; i < 1000; ++i) {  // some removals, so the tree has been reshaped
        const size_t at = std::uniform_int_distribution<size_t>(0, model.rects.size() - 1)(rng);
        ASSERT_FALSE(tree.RemoveFromLeaf(g_leaves[model.rects[at].first], model.rects[at].first));
        model.RemoveAt(at);
    }
    tree.NumberEntries();
    const std::vector<CInstance*> everything = Search(tree, RTreeRect{-1000, -1000, 1000, 1000});
    std::map<CInstance*, int> rankOf;
    for (size_t k = 0; k < everything.size(); ++k) rankOf[everything[k]] = (int)k;
    std::map<CInstance*, RTreeRect> rectOf(model.rects.begin(), model.rects.end());
    for (int share : {1, 10, 300}) {
        tree.StartMarking();
        std::set<CInstance*> marked;
        for (const auto& [e, r] : model.rects)
            if (std::uniform_int_distribution<int>(0, share - 1)(rng) == 0) {
                marked.insert(e);
                tree.MarkEntryIn(g_leaves[e]);
            }
        std::set<std::pair<CInstance*, CInstance*>> met;
        tree.ForEachMeetingPair([&](CInstance* a, int32_t aRank, CInstance* b, int32_t bRank) {
            EXPECT_EQ(aRank, rankOf[a]);
            EXPECT_EQ(bRank, rankOf[b]);
            EXPECT_TRUE(RTree_Overlap(rectOf[a], rectOf[b]));
            EXPECT_TRUE(met.insert(std::minmax(a, b)).second) << "a pair met twice";
        });
        size_t expected = 0;
        for (CInstance* m : marked)
            for (CInstance* f : model.Overlapping(rectOf[m])) {
                if (f == m) continue;
                ++expected;
                ASSERT_TRUE(met.count(std::minmax(m, f))) << "share " << share;
            }
        EXPECT_GT(expected, 0u) << "share " << share;
    }
}

namespace {

// A plain R-tree written from the rules alone, as the reference the tree
// above must match branch for branch: recursive, one branch array per node,
// removal by searching, areas in single precision as the rules give them.
class ReferenceTree {
public:
    struct Node {
        int count = 0;
        int level = 0;
        RTreeRect rect[RTREE_MAX_BRANCHES];
        Node* child[RTREE_MAX_BRANCHES];
        CInstance* entry[RTREE_MAX_BRANCHES];
    };
    struct Branch {
        RTreeRect rect;
        Node* child;
        CInstance* entry;
    };

    ReferenceTree() : m_root(New(0)) {}

    void Insert(const RTreeRect& r, CInstance* e) { InsertAt(Branch{r, nullptr, e}, 0); }

    // True when the entry was not found.
    bool Remove(const RTreeRect& r, CInstance* e, bool retry) {
        bool missing = RemoveOnce(r, e);
        if (missing && retry && m_root->count > 0) missing = RemoveOnce(Cover(m_root), e);
        return missing;
    }

    std::vector<CInstance*> Search(const RTreeRect& q) const {
        std::vector<CInstance*> found;
        SearchBelow(m_root, q, found);
        return found;
    }

    const Node* Root() const { return m_root; }

private:
    static float Area(const RTreeRect& r) { return ((float)r.maxY - (float)r.minY) * ((float)r.maxX - (float)r.minX); }
    static RTreeRect Union(const RTreeRect& a, const RTreeRect& b) {
        return RTreeRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                         std::max(a.maxY, b.maxY)};
    }
    static RTreeRect Cover(const Node* n) {
        RTreeRect c = n->rect[0];
        for (int i = 1; i < n->count; ++i) c = Union(c, n->rect[i]);
        return c;
    }
    static Branch BranchOf(const Node* n, int i) { return Branch{n->rect[i], n->child[i], n->entry[i]}; }
    static void Put(Node* n, const Branch& b) {
        n->rect[n->count] = b.rect;
        n->child[n->count] = b.child;
        n->entry[n->count] = b.entry;
        ++n->count;
    }
    static void TakeOut(Node* n, int i) {
        const int last = n->count - 1;
        n->rect[i] = n->rect[last];
        n->child[i] = n->child[last];
        n->entry[i] = n->entry[last];
        --n->count;
    }

    Node* New(int level) {
        m_nodes.push_back(std::make_unique<Node>());
        m_nodes.back()->level = level;
        return m_nodes.back().get();
    }

    void InsertAt(const Branch& b, int level) {
        Node* sibling = nullptr;
        if (!InsertBelow(b, m_root, &sibling, level)) return;
        Node* root = New(m_root->level + 1);
        Put(root, Branch{Cover(m_root), m_root, nullptr});
        Put(root, Branch{Cover(sibling), sibling, nullptr});
        m_root = root;
    }

    static int PickBranch(const RTreeRect& r, const Node* n) {
        int best = 0;
        float bestIncrease = 0, bestArea = 0;
        for (int i = 0; i < n->count; ++i) {
            const float area = Area(n->rect[i]);
            const float increase = Area(Union(r, n->rect[i])) - area;
            if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
                best = i;
                bestIncrease = increase;
                bestArea = area;
            }
        }
        return best;
    }

    bool InsertBelow(const Branch& b, Node* n, Node** split, int level) {
        if (n->level > level) {
            const int i = PickBranch(b.rect, n);
            Node* childSibling = nullptr;
            if (!InsertBelow(b, n->child[i], &childSibling, level)) {
                n->rect[i] = Union(b.rect, n->rect[i]);
                return false;
            }
            n->rect[i] = Cover(n->child[i]);
            return AddBranch(Branch{Cover(childSibling), childSibling, nullptr}, n, split);
        }
        return AddBranch(b, n, split);
    }

    bool AddBranch(const Branch& b, Node* n, Node** split) {
        if (n->count < RTREE_MAX_BRANCHES) {
            Put(n, b);
            return false;
        }
        *split = Split(n, b);
        return true;
    }

    // The quadratic split: seeds that waste the most, then the entry that
    // cares most about its group, until one group may take no more.
    Node* Split(Node* n, const Branch& extra) {
        constexpr int kTotal = RTREE_MAX_BRANCHES + 1, kLimit = kTotal - RTREE_MIN_BRANCHES;
        Branch all[kTotal];
        for (int i = 0; i < RTREE_MAX_BRANCHES; ++i) all[i] = BranchOf(n, i);
        all[RTREE_MAX_BRANCHES] = extra;
        RTreeRect everything = all[0].rect;
        for (int i = 1; i < kTotal; ++i) everything = Union(everything, all[i].rect);
        n->count = 0;
        Node* sibling = New(n->level);

        float area[kTotal];
        int group[kTotal];
        for (int i = 0; i < kTotal; ++i) {
            area[i] = Area(all[i].rect);
            group[i] = -1;
        }
        RTreeRect cover[2];
        float coverArea[2];
        int count[2] = {0, 0};
        auto join = [&](int i, int g) {
            group[i] = g;
            cover[g] = count[g] == 0 ? all[i].rect : Union(cover[g], all[i].rect);
            coverArea[g] = Area(cover[g]);
            ++count[g];
        };
        float worst = -Area(everything) - 1;
        int seed0 = 0, seed1 = 0;
        for (int i = 0; i < kTotal - 1; ++i)
            for (int j = i + 1; j < kTotal; ++j) {
                const float waste = Area(Union(all[i].rect, all[j].rect)) - area[i] - area[j];
                if (waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                }
            }
        join(seed0, 0);
        join(seed1, 1);
        while (count[0] + count[1] < kTotal && count[0] < kLimit && count[1] < kLimit) {
            float biggest = 0;
            int chosen = -1, chosenGroup = 0;
            for (int i = 0; i < kTotal; ++i) {
                if (group[i] != -1) continue;
                const float growth0 = Area(Union(all[i].rect, cover[0])) - coverArea[0];
                const float growth1 = Area(Union(all[i].rect, cover[1])) - coverArea[1];
                float diff = growth1 - growth0;
                int preferred = 0;
                if (diff < 0) {
                    diff = -diff;
                    preferred = 1;
                }
                if (chosen < 0 || diff > biggest || (diff == biggest && count[preferred] < count[chosenGroup])) {
                    biggest = diff;
                    chosen = i;
                    chosenGroup = preferred;
                }
            }
            join(chosen, chosenGroup);
        }
        for (int i = 0; i < kTotal; ++i)
            if (group[i] == -1) join(i, count[0] >= kLimit ? 1 : 0);
        for (int i = 0; i < kTotal; ++i) Put(group[i] == 0 ? n : sibling, all[i]);
        return sibling;
    }

    bool RemoveOnce(const RTreeRect& r, CInstance* e) {
        std::vector<Node*> detached;
        if (RemoveBelow(r, e, m_root, detached)) return true;
        for (Node* n : detached)
            for (int i = 0; i < n->count; ++i) InsertAt(BranchOf(n, i), n->level);
        if (m_root->level > 0 && m_root->count == 1) m_root = m_root->child[0];
        return false;
    }

    // Detached nodes are listed as the removal leaves them, deepest first.
    bool RemoveBelow(const RTreeRect& r, CInstance* e, Node* n, std::vector<Node*>& detached) {
        if (n->level == 0) {
            for (int i = 0; i < n->count; ++i)
                if (n->entry[i] == e) {
                    TakeOut(n, i);
                    return false;
                }
            return true;
        }
        for (int i = 0; i < n->count; ++i) {
            if (!RTree_Overlap(r, n->rect[i])) continue;
            Node* child = n->child[i];
            if (RemoveBelow(r, e, child, detached)) continue;
            if (child->count >= RTREE_MIN_BRANCHES) {
                n->rect[i] = Cover(child);
            } else {
                detached.push_back(child);
                TakeOut(n, i);
            }
            return false;
        }
        return true;
    }

    static void SearchBelow(const Node* n, const RTreeRect& q, std::vector<CInstance*>& found) {
        for (int i = 0; i < n->count; ++i) {
            if (!RTree_Overlap(q, n->rect[i])) continue;
            if (n->level > 0) SearchBelow(n->child[i], q, found);
            else found.push_back(n->entry[i]);
        }
    }

    std::vector<std::unique_ptr<Node>> m_nodes;  // made before the root
    Node* m_root;
};

using Shape = std::vector<std::tuple<int, int, int, int, int, CInstance*>>;

// Each branch depth first: its node's level, its rectangle and, at leaves,
// its entry.
Shape ShapeOf(const ReferenceTree::Node* node) {
    Shape out;
    for (int i = 0; i < node->count; ++i) {
        const RTreeRect& r = node->rect[i];
        out.emplace_back(node->level, r.minX, r.minY, r.maxX, r.maxY, node->level == 0 ? node->entry[i] : nullptr);
        if (node->level > 0) {
            const Shape below = ShapeOf(node->child[i]);
            out.insert(out.end(), below.begin(), below.end());
        }
    }
    return out;
}

}  // namespace

// The tree keeps the shape the rules give, whatever it does to be quick:
// after every kind of change (filing, removal under the filed rectangle,
// under a stale one with the retry, through the noted leaf, moves) it holds
// the reference's branches in the reference's order, and its searches meet
// the same entries in the same order. Small and huge coordinates (where the
// single-precision areas round), and crowds of equal rectangles (ties).
TEST(RTreeIndex, EveryChangeLeavesTheShapeTheRulesGive) {
    const struct {
        const char* what;
        int32_t spread, size;
    } cases[] = {
        {"small boxes", 500, 40},
        {"huge coordinates", 1 << 30, 1 << 24},
        {"many equal boxes", 6, 2},
    };
    for (const auto& c : cases) {
        g_leaves.clear();
        std::mt19937 rng(31);
        std::uniform_int_distribution<int32_t> at(-c.spread, c.spread), size(0, c.size);
        auto randomRect = [&] {
            const int32_t x = at(rng), y = at(rng);
            return RTreeRect{x, y, x + size(rng), y + size(rng)};
        };
        RTree tree(16, NoteLeaf);
        ReferenceTree reference;
        Model model;
        int next = 0;
        auto insert = [&](const RTreeRect& r) {
            Insert(tree, r, Entry(next));
            reference.Insert(r, Entry(next));
            model.Add(Entry(next++), r);
        };
        for (int i = 0; i < 1500; ++i) insert(randomRect());
        for (int op = 0; op < 30000; ++op) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            if (kind < 3 || model.rects.empty()) {
                insert(randomRect());
            } else if (kind < 9) {
                const size_t i = std::uniform_int_distribution<size_t>(0, model.rects.size() - 1)(rng);
                const auto [e, r] = model.rects[i];
                const RTreeNode* left = g_leaves[e];
                model.RemoveAt(i);
                if (kind == 3) {
                    ASSERT_FALSE(Remove(tree, r, e, false)) << c.what << ", op " << op;
                } else if (kind == 4) {
                    const RTreeRect stale = randomRect();
                    ASSERT_FALSE(Remove(tree, stale, e, true)) << c.what << ", op " << op;
                    ASSERT_FALSE(reference.Remove(stale, e, true)) << c.what << ", op " << op;
                    continue;
                } else {
                    ASSERT_FALSE(tree.RemoveFromLeaf(g_leaves[e], e)) << c.what << ", op " << op;
                }
                ASSERT_FALSE(reference.Remove(r, e, false)) << c.what << ", op " << op;
                if (kind >= 6) {  // a move: out, and in again nearby
                    const int32_t dx = std::uniform_int_distribution<int32_t>(-3, 3)(rng);
                    const int32_t dy = std::uniform_int_distribution<int32_t>(-3, 3)(rng);
                    const RTreeRect moved{r.minX + dx, r.minY + dy, r.maxX + dx, r.maxY + dy};
                    // The likely leaf given: the one it left, or now and then
                    // the last leaf of any entry so far, maybe long gone.
                    const RTreeNode* near = left;
                    if (kind == 8) {
                        const auto other = g_leaves.find(Entry(std::uniform_int_distribution<int>(0, next - 1)(rng)));
                        near = other == g_leaves.end() ? nullptr : other->second;
                    }
                    Insert(tree, moved, e, near);
                    reference.Insert(moved, e);
                    model.Add(e, moved);
                }
            } else {
                RTreeRect q = randomRect();
                q.maxX += c.size;
                q.maxY += c.size;
                ASSERT_EQ(Search(tree, q), reference.Search(q)) << c.what << ", op " << op;
            }
            if (op % 1000 == 0) { ASSERT_EQ(Layout(tree.Root(), true), ShapeOf(reference.Root())) << c.what << ", op " << op; }
        }
        ASSERT_EQ(Layout(tree.Root(), true), ShapeOf(reference.Root())) << c.what;
        EXPECT_GT(tree.RootLevel(), 2) << c.what;
    }
}
