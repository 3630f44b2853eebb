#include "world/object/RTree.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "base/Checked.h"
#include "base/MemoryManager.h"

namespace {

RTreeRect RectOf(const int32_t min[2], const int32_t max[2]) { return RTreeRect{min[0], min[1], max[0], max[1]}; }

// A node's rectangle sides worked on lane by lane; the sums are the scalar
// ones, lane by lane.
typedef int32_t IntLanes __attribute__((vector_size(sizeof(int32_t) * RTREE_LANES)));
typedef float FloatLanes __attribute__((vector_size(sizeof(float) * RTREE_LANES)));
// The helpers on lanes are always inlined: the hot paths are also built for
// wider registers, and a call between the two builds would pass lanes
// differently. So no call passes lanes at all, and gcc's note that a lane
// return passes differently with and without AVX concerns nothing here. It
// is off to the end of the file, where gcc gives the note.
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline IntLanes Load(const int32_t* row) {
    IntLanes lanes;
    std::memcpy(&lanes, row, sizeof lanes);
    return lanes;
}

[[gnu::always_inline]] inline void Store(int32_t* row, IntLanes lanes) { std::memcpy(row, &lanes, sizeof lanes); }

[[gnu::always_inline]] inline IntLanes Min(IntLanes a, IntLanes b) { return a < b ? a : b; }
[[gnu::always_inline]] inline IntLanes Max(IntLanes a, IntLanes b) { return a > b ? a : b; }

// The lanes with the two halves swapped, and with the pairs of each half
// swapped: a reduction over the lanes halves them twice.
template <typename Lanes>
[[gnu::always_inline]] inline Lanes SwapHalves(Lanes v) {
    return __builtin_shuffle(v, IntLanes{4, 5, 6, 7, 0, 1, 2, 3});
}
template <typename Lanes>
[[gnu::always_inline]] inline Lanes SwapPairs(Lanes v) {
    return __builtin_shuffle(v, IntLanes{2, 3, 0, 1, 6, 7, 4, 5});
}

// The smallest and the largest lane.
[[gnu::always_inline]] inline int32_t LowestLane(IntLanes v) {
    v = Min(v, SwapHalves(v));
    v = Min(v, SwapPairs(v));
    return std::min(v[0], v[1]);
}
[[gnu::always_inline]] inline int32_t HighestLane(IntLanes v) {
    v = Max(v, SwapHalves(v));
    v = Max(v, SwapPairs(v));
    return std::max(v[0], v[1]);
}

// The union of the node's branches: the empty lanes change nothing.
__attribute__((target_clones("avx2", "default"))) RTreeRect NodeCover(const RTreeNode* node) {
    return RTreeRect{LowestLane(Load(node->minX)), LowestLane(Load(node->minY)), HighestLane(Load(node->maxX)),
                     HighestLane(Load(node->maxY))};
}

bool Holds(const RTreeRect& outer, const RTreeRect& inner) {
    return outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX && outer.maxY >= inner.maxY;
}

bool SameRect(const RTreeRect& a, const RTreeRect& b) {
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

void EmptyLane(RTreeNode* node, int32_t i) { node->SetRect(i, RTreeRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}); }

void EmptyLanes(RTreeNode* node) {
    const IntLanes low = IntLanes{} + INT32_MIN, high = IntLanes{} + INT32_MAX;
    Store(node->minX, high);
    Store(node->minY, high);
    Store(node->maxX, low);
    Store(node->maxY, low);
}

[[gnu::always_inline]] inline FloatLanes AreaLanes(IntLanes minX, IntLanes minY, IntLanes maxX, IntLanes maxY) {
    return (__builtin_convertvector(maxY, FloatLanes) - __builtin_convertvector(minY, FloatLanes)) *
           (__builtin_convertvector(maxX, FloatLanes) - __builtin_convertvector(minX, FloatLanes));
}

[[gnu::always_inline]] inline FloatLanes Least(FloatLanes a, FloatLanes b) { return a < b ? a : b; }
[[gnu::always_inline]] inline FloatLanes Greatest(FloatLanes a, FloatLanes b) { return a > b ? a : b; }

// The least and the greatest lane.
[[gnu::always_inline]] inline float LeastLane(FloatLanes v) {
    v = Least(v, SwapHalves(v));
    v = Least(v, SwapPairs(v));
    return v[0] < v[1] ? v[0] : v[1];
}
[[gnu::always_inline]] inline float GreatestLane(FloatLanes v) {
    v = Greatest(v, SwapHalves(v));
    v = Greatest(v, SwapPairs(v));
    return v[0] > v[1] ? v[0] : v[1];
}

typedef int64_t KeyLanes __attribute__((vector_size(sizeof(int64_t) * RTREE_LANES / 2)));

[[gnu::always_inline]] inline KeyLanes Least(KeyLanes a, KeyLanes b) { return a < b ? a : b; }

// The branch whose rectangle grows least to take the new one; ties go to
// the smaller rectangle, then to the earlier branch: the first branch of
// the least (growth, area), as a walk through them in order keeps it.
// Growth and area are never negative, so their bits order as they do, and
// the pair orders as one 64-bit key of growth over area: one reduction
// finds the least pair.
[[gnu::always_inline]] inline int32_t PickBranch(const RTreeRect& rect, const RTreeNode* node) {
    const IntLanes minX = Load(node->minX), minY = Load(node->minY);
    const IntLanes maxX = Load(node->maxX), maxY = Load(node->maxY);
    const FloatLanes area = AreaLanes(minX, minY, maxX, maxY);
    const FloatLanes increase = AreaLanes(Min(minX, IntLanes{} + rect.minX), Min(minY, IntLanes{} + rect.minY),
                                          Max(maxX, IntLanes{} + rect.maxX), Max(maxY, IntLanes{} + rect.maxY)) -
                                area;
    const IntLanes lane{0, 1, 2, 3, 4, 5, 6, 7};
    // Past count, a growth of infinity: above every real one.
    const IntLanes growth = lane < node->count ? (IntLanes)increase : (IntLanes)(FloatLanes{} + __builtin_inff());
    // Area in the low half of each key, growth in the high half.
    const KeyLanes low = (KeyLanes)__builtin_shuffle((IntLanes)area, growth, IntLanes{0, 8, 1, 9, 2, 10, 3, 11});
    const KeyLanes high = (KeyLanes)__builtin_shuffle((IntLanes)area, growth, IntLanes{4, 12, 5, 13, 6, 14, 7, 15});
    KeyLanes least = Least(low, high);
    least = Least(least, __builtin_shuffle(least, KeyLanes{2, 3, 0, 1}));
    least = Least(least, __builtin_shuffle(least, KeyLanes{1, 0, 3, 2}));
    // The first lane holding the least key.
    const IntLanes chosen = __builtin_shuffle((IntLanes)(low == least), (IntLanes)(high == least),
                                              IntLanes{0, 2, 4, 6, 8, 10, 12, 14});
    return LowestLane(chosen ? lane : IntLanes{} + RTREE_LANES);
}

// A step of a descent: the node and the branch chosen there.
struct DescentStep {
    RTreeNode* node;
    int32_t branch;
};

constexpr int32_t kMaxDepth = 64;

// From the root down to the level, the branch chosen at each node; returns
// the node at the level and sets depth to the number of steps. Each choice
// waits for the one above, so when a likely path is known (the path to
// `near`, the leaf an entry left to be filed again nearby) the choices at
// its nodes are all made at once first, and the walk takes them where it
// follows that path: the walk and its result are the same. Levels fall by
// one a step, so the walk need not wait for a child to learn its level.
__attribute__((target_clones("avx2", "default"))) RTreeNode* Descend(RTreeNode* root, const RTreeRect& rect,
                                                                     int32_t level, const RTreeNode* near,
                                                                     DescentStep* path, int32_t* depth) {
    const int32_t steps = std::min<int32_t>(std::max<int32_t>(root->level - level, 0), kMaxDepth);
    // The likely path, from the root down: near's ancestors, when they lead
    // to the root (a node that left the tree may point anywhere in the pool,
    // which only reads).
    const RTreeNode* likely[kMaxDepth + 1];
    int32_t likelyChoice[kMaxDepth];
    bool guessed = near != nullptr;
    for (int32_t n = steps; n >= 0 && guessed; --n) {
        likely[n] = near;
        guessed = near != nullptr;
        if (near) near = near->parent;
    }
    if (guessed && likely[0] == root)
        for (int32_t n = 0; n < steps; ++n) likelyChoice[n] = PickBranch(rect, likely[n]);
    else
        likely[0] = nullptr;
    RTreeNode* node = root;
    bool onLikely = likely[0] != nullptr;
    for (int32_t n = 0; n < steps; ++n) {
        onLikely = onLikely && node == likely[n];
        const int32_t i = onLikely ? likelyChoice[n] : PickBranch(rect, node);
        path[n] = DescentStep{node, i};
        node = node->children[i];
    }
    *depth = steps;
    return node;
}

// Takes branch i out by moving the last one into its place.
void DisconnectBranch(RTreeNode* node, int32_t i) {
    const int32_t last = node->count - 1;
    node->SetRect(i, node->Rect(last));
    node->children[i] = node->children[last];
    EmptyLane(node, last);
    --node->count;
}

// The area of each lane's rectangle joined with r.
[[gnu::always_inline]] inline FloatLanes JoinedAreas(IntLanes minX, IntLanes minY, IntLanes maxX, IntLanes maxY, const RTreeRect& r) {
    return AreaLanes(Min(minX, IntLanes{} + r.minX), Min(minY, IntLanes{} + r.minY), Max(maxX, IntLanes{} + r.maxX),
                     Max(maxY, IntLanes{} + r.maxY));
}

// The seven branches of a split and the two groups they are dealt into;
// the rectangles also lie side by side, for the area sums of all at once.
struct SplitBuffer {
    static constexpr int32_t kTotal = RTREE_MAX_BRANCHES + 1;
    static constexpr int32_t kGroupLimit = kTotal - RTREE_MIN_BRANCHES;
    RTreeBranch branches[kTotal];
    IntLanes minX, minY, maxX, maxY;
    int32_t group[kTotal];  // -1 unassigned
    RTreeRect cover[2];
    float coverArea[2];
    int32_t count[2] = {0, 0};

    void Put(int32_t i, const RTreeBranch& branch) {
        branches[i] = branch;
        minX[i] = branch.rect.minX;
        minY[i] = branch.rect.minY;
        maxX[i] = branch.rect.maxX;
        maxY[i] = branch.rect.maxY;
        group[i] = -1;
    }

    [[gnu::always_inline]] void Classify(int32_t i, int32_t g) {
        group[i] = g;
        cover[g] = count[g] == 0 ? branches[i].rect : RTree_Combine(cover[g], branches[i].rect);
        coverArea[g] = RTree_Area(cover[g]);
        ++count[g];
    }

    // The pair that would waste the most area together seeds the groups:
    // the first (i, j) in order with the largest waste, row by row.
    [[gnu::always_inline]] void PickSeeds(float allArea) {
        const IntLanes lane{0, 1, 2, 3, 4, 5, 6, 7};
        const FloatLanes never = FloatLanes{} - __builtin_inff();
        const FloatLanes areas = AreaLanes(minX, minY, maxX, maxY);
        float worst = -allArea - 1;
        int32_t seed0 = 0, seed1 = 1;
        for (int32_t i = 0; i < kTotal - 1; ++i) {
            const FloatLanes waste = JoinedAreas(minX, minY, maxX, maxY, branches[i].rect) - areas[i] - areas;
            const FloatLanes row = ((lane > i) & (lane < kTotal)) ? waste : never;
            const float most = GreatestLane(row);
            if (!(most > worst)) continue;
            worst = most;
            seed0 = i;
            seed1 = i + 1;
            while (row[seed1] != most) ++seed1;
        }
        Classify(seed0, 0);
        Classify(seed1, 1);
    }

    [[gnu::always_inline]] void DealRest() {
        while (count[0] + count[1] < kTotal && count[0] < kGroupLimit && count[1] < kGroupLimit) {
            const FloatLanes growth0 = JoinedAreas(minX, minY, maxX, maxY, cover[0]) - coverArea[0];
            const FloatLanes growth1 = JoinedAreas(minX, minY, maxX, maxY, cover[1]) - coverArea[1];
            const FloatLanes diffs = growth1 - growth0;
            float biggest = -1;
            int32_t chosen = -1, chosenGroup = 0;
            for (int32_t i = 0; i < kTotal; ++i) {
                if (group[i] != -1) continue;
                float diff = diffs[i];
                int32_t preferred = 0;
                if (diff < 0) {
                    diff = -diff;
                    preferred = 1;
                }
                if (chosen < 0 || diff > biggest ||
                    (diff == biggest && count[preferred] < count[chosenGroup])) {
                    biggest = diff;
                    chosen = i;
                    chosenGroup = preferred;
                }
            }
            Classify(chosen, chosenGroup);
        }
        if (count[0] + count[1] < kTotal) {
            const int32_t rest = count[0] >= kGroupLimit ? 1 : 0;
            for (int32_t i = 0; i < kTotal; ++i)
                if (group[i] == -1) Classify(i, rest);
        }
    }
};

// Deals the seven branches into the two groups.
__attribute__((target_clones("avx2", "default"))) void DealSeven(SplitBuffer& buffer, float allArea) {
    buffer.PickSeeds(allArea);
    buffer.DealRest();
}

}  // namespace

// ---- Node pool ----

RTreeNodePool::RTreeNodePool(int32_t nodesPerBlock)
    : m_nodesPerBlock(std::max<int32_t>(1, nodesPerBlock)), m_usedInBlock(m_nodesPerBlock) {}

RTreeNodePool::~RTreeNodePool() {
    for (RTreeNode* block : m_blocks) MemFree(block);
}

RTreeNode* RTreeNodePool::AllocNode() {
    RTreeNode* node;
    if (m_freeList) {
        node = m_freeList;
        std::memcpy(&m_freeList, node, sizeof(RTreeNode*));
    } else {
        if (m_usedInBlock == m_nodesPerBlock) {
            m_blocks.push_back(static_cast<RTreeNode*>(
                MemAlloc(sizeof(RTreeNode) * (size_t)m_nodesPerBlock, __FILE__, __LINE__, false)));
            m_usedInBlock = 0;
        }
        node = &m_blocks.back()[m_usedInBlock++];
    }
    node->count = 0;
    node->level = -1;
    return node;
}

void RTreeNodePool::FreeNode(RTreeNode* node) {
    std::memcpy(node, &m_freeList, sizeof(RTreeNode*));
    m_freeList = node;
}

// ---- Tree ----

RTree::RTree(int32_t nodesPerBlock, LeafNote leafNote)
    : m_pool(nodesPerBlock), m_root(NewNode(0)), m_leafNote(leafNote) {}

RTree::~RTree() = default;

RTreeNode* RTree::NewNode(int32_t level) {
    RTreeNode* node = m_pool.AllocNode();
    EmptyLanes(node);
    std::fill(std::begin(node->children), std::end(node->children), nullptr);
    node->level = level;
    node->parent = nullptr;
    node->marking = m_marking - 1;
    return node;
}

// Puts the branch after the node's last one; its child or entry learns
// where it lives.
void RTree::Append(RTreeNode* node, const RTreeBranch& branch) {
    const int32_t i = node->count++;
    node->SetRect(i, branch.rect);
    node->children[i] = branch.child;
    if (node->level > 0) branch.child->parent = node;
    else if (m_leafNote) m_leafNote(branch.entry, node);
}

void RTree::Insert(const int32_t min[2], const int32_t max[2], CInstance* entry, const RTreeNode* near) {
    InsertRect(RTreeBranch::Entry(RectOf(min, max), entry), 0, near);
    ++m_entryCount;
    KORVANE_CHECKED_WALK(m_entryCount, CheckInvariants());
}

void RTree::InsertRect(const RTreeBranch& branch, int32_t level, const RTreeNode* near) {
    // Down to the level, choosing a branch at each node; then back up: the
    // chosen branches grow to take the new rectangle, until a split comes
    // up, which the node above takes as a new branch.
    DescentStep path[kMaxDepth];
    int32_t depth = 0;
    RTreeNode* node = Descend(m_root, branch.rect, level, near, path, &depth);
    RTreeNode* split = nullptr;
    bool didSplit = AddBranch(branch, node, &split);
    while (depth > 0) {
        const DescentStep step = path[--depth];
        if (!didSplit) {
            const RTreeRect old = step.node->Rect(step.branch);
            // Each branch above covers this one, so once it holds the new
            // rectangle, every branch above does.
            if (Holds(old, branch.rect)) return;
            step.node->SetRect(step.branch, RTree_Combine(branch.rect, old));
            continue;
        }
        step.node->SetRect(step.branch, NodeCover(step.node->children[step.branch]));
        RTreeNode* sibling = split;
        didSplit = AddBranch(RTreeBranch::Child(NodeCover(sibling), sibling), step.node, &split);
    }
    if (!didSplit) return;
    RTreeNode* root = NewNode(m_root->level + 1);
    Append(root, RTreeBranch::Child(NodeCover(m_root), m_root));
    Append(root, RTreeBranch::Child(NodeCover(split), split));
    m_root = root;
}

bool RTree::AddBranch(const RTreeBranch& branch, RTreeNode* node, RTreeNode** split) {
    if (node->count < RTREE_MAX_BRANCHES) {
        Append(node, branch);
        return false;
    }
    SplitNode(node, branch, split);
    return true;
}

void RTree::SplitNode(RTreeNode* node, const RTreeBranch& branch, RTreeNode** split) {
    SplitBuffer buffer;
    buffer.minX = buffer.minY = IntLanes{} + INT32_MAX;
    buffer.maxX = buffer.maxY = IntLanes{} + INT32_MIN;
    for (int32_t i = 0; i < RTREE_MAX_BRANCHES; ++i) buffer.Put(i, node->Branch(i));
    buffer.Put(RTREE_MAX_BRANCHES, branch);
    const RTreeRect all = RTree_Combine(NodeCover(node), branch.rect);

    node->count = 0;
    EmptyLanes(node);
    RTreeNode* sibling = NewNode(node->level);
    DealSeven(buffer, RTree_Area(all));
    for (int32_t i = 0; i < SplitBuffer::kTotal; ++i) Append(buffer.group[i] == 0 ? node : sibling, buffer.branches[i]);
    *split = sibling;
}

bool RTree::Remove(const int32_t min[2], const int32_t max[2], CInstance* entry, bool retry) {
    const RTreeRect rect = RectOf(min, max);
    // An entry filed under this very rectangle lies under branches that
    // contain it; trying those first finds it on one path. The entry is in
    // the tree once, so wherever a search finds it the removal is the same.
    bool missing = RemoveRect(rect, entry, true);
    if (missing) missing = RemoveRect(rect, entry, false);
    if (missing && retry && m_root->count > 0) missing = RemoveRect(NodeCover(m_root), entry, false);
    return missing;
}

bool RTree::RemoveRect(const RTreeRect& rect, CInstance* entry, bool containing) {
    m_detached.clear();
    if (RemoveBelow(rect, entry, m_root, containing)) return true;
    --m_entryCount;
    RefileDetached();
    KORVANE_CHECKED_WALK(m_entryCount, CheckInvariants());
    return false;
}

// The end of every removal: the branches of the nodes left under-full are
// filed again at their levels, and a root of one child gives way to it.
void RTree::RefileDetached() {
    for (RTreeNode* node : m_detached) {
        for (int32_t i = 0; i < node->count; ++i) InsertRect(node->Branch(i), node->level);
        m_pool.FreeNode(node);
    }
    m_detached.clear();
    if (m_root->count == 1 && m_root->level > 0) {
        RTreeNode* old = m_root;
        m_root = old->children[0];
        m_root->parent = nullptr;
        m_pool.FreeNode(old);
    }
}

namespace {

// The first branch holding the item, or count. Every slot is compared (a
// slot past count holds an old or null pointer), without a branch that
// would guess wrong as often as right.
int32_t PlaceOf(const RTreeNode* node, const void* item) {
    uint32_t holding = 1u << node->count;
    for (int32_t i = 0; i < RTREE_MAX_BRANCHES; ++i) holding |= (uint32_t)(node->children[i] == item) << i;
    return __builtin_ctz(holding & ((2u << node->count) - 1));
}

}  // namespace

namespace {

// Whether the rectangle lies inside the cover without reaching any of its
// sides: taking it out cannot shrink the cover.
bool Within(const RTreeRect& inner, const RTreeRect& cover) {
    return inner.minX > cover.minX && inner.minY > cover.minY && inner.maxX < cover.maxX && inner.maxY < cover.maxY;
}

}  // namespace

// The descent of RemoveBelow stops on the path to the entry's leaf, so
// climbing that path from the leaf does the same work in the same order.
bool RTree::RemoveFromLeaf(RTreeNode* leaf, CInstance* entry) {
    const int32_t at = PlaceOf(leaf, entry);
    if (at == leaf->count || leaf->level != 0) return true;
    m_detached.clear();
    // What left the child below: the entry, then a branch's old rectangle.
    RTreeRect gone = leaf->Rect(at);
    DisconnectBranch(leaf, at);
    --m_entryCount;
    RTreeNode* child = leaf;
    for (RTreeNode* node = leaf->parent; node; child = node, node = node->parent) {
        const int32_t i = PlaceOf(node, child);
        const RTreeRect old = node->Rect(i);
        if (child->count >= RTREE_MIN_BRANCHES) {
            // Covers are exact: once one stays as it was, so do all above.
            if (Within(gone, old)) break;
            const RTreeRect cover = NodeCover(child);
            if (SameRect(cover, old)) break;
            node->SetRect(i, cover);
        } else {
            m_detached.push_back(child);
            DisconnectBranch(node, i);
        }
        gone = old;
    }
    RefileDetached();
    KORVANE_CHECKED_WALK(m_entryCount, CheckInvariants());
    return false;
}

namespace {

bool EmptyLanesPast(const RTreeNode* node) {
    for (int32_t i = node->count; i < RTREE_LANES; ++i)
        if (!SameRect(node->Rect(i), RTreeRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN})) return false;
    return true;
}

// The entries below the node, its subtree checked on the way.
int32_t CheckedEntriesBelow(const RTreeNode* node) {
    KORVANE_INVARIANT(node->count >= 0 && node->count <= RTREE_MAX_BRANCHES);
    KORVANE_INVARIANT(EmptyLanesPast(node));
    if (node->level == 0) return node->count;
    int32_t entries = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const RTreeNode* child = node->children[i];
        KORVANE_INVARIANT(child->parent == node);
        KORVANE_INVARIANT(child->level == node->level - 1);
        KORVANE_INVARIANT(child->count >= RTREE_MIN_BRANCHES);
        KORVANE_INVARIANT(SameRect(node->Rect(i), NodeCover(child)));
        entries += CheckedEntriesBelow(child);
    }
    return entries;
}

}  // namespace

void RTree::CheckInvariants() const {
    KORVANE_INVARIANT(m_root->parent == nullptr);
    KORVANE_INVARIANT(m_root->level >= 0 && m_root->level < kMaxDepth);
    KORVANE_INVARIANT(CheckedEntriesBelow(m_root) == m_entryCount);
}

namespace {

// Bit i set when branch i contains the rectangle.
uint32_t Containing(const RTreeNode* node, const RTreeRect& r) {
    const IntLanes holds = (Load(node->minX) <= IntLanes{} + r.minX) & (Load(node->minY) <= IntLanes{} + r.minY) &
                           (Load(node->maxX) >= IntLanes{} + r.maxX) & (Load(node->maxY) >= IntLanes{} + r.maxY);
    const IntLanes bits = holds & IntLanes{1, 2, 4, 8, 16, 32, 0, 0};
    return (uint32_t)((bits[0] | bits[1] | bits[2]) | (bits[3] | bits[4] | bits[5])) & ((1u << node->count) - 1);
}

}  // namespace

bool RTree::RemoveBelow(const RTreeRect& rect, CInstance* entry, RTreeNode* node, bool containing) {
    if (node->level > 0) {
        for (uint32_t bits = containing ? Containing(node, rect) : RTree_Meeting(node, rect); bits; bits &= bits - 1) {
            const int32_t i = __builtin_ctz(bits);
            RTreeNode* child = node->children[i];
            if (RemoveBelow(rect, entry, child, containing)) continue;
            if (child->count >= RTREE_MIN_BRANCHES) {
                node->SetRect(i, NodeCover(child));
            } else {
                m_detached.push_back(child);
                DisconnectBranch(node, i);
            }
            return false;
        }
        return true;
    }
    const int32_t at = PlaceOf(node, entry);
    if (at == node->count) return true;
    DisconnectBranch(node, at);
    return false;
}

namespace {

int32_t NumberBelow(RTreeNode* node, int32_t next) {
    if (node->level == 0) {
        node->firstRank = next;
        return next + node->count;
    }
    for (int32_t i = 0; i < node->count; ++i) next = NumberBelow(node->children[i], next);
    return next;
}

}  // namespace

void RTree::NumberEntries() { NumberBelow(m_root, 0); }

namespace {

// The walk for pairs of CollectMeetingPairs, with its own work list: the
// pairs within a marked node, and between two nodes whose covers meet, one
// of them marked.
__attribute__((target_clones("avx2", "default"))) void WalkForPairs(const RTreeNode* root, uint32_t marking,
                                                                    std::vector<RTreeJoin>& joins,
                                                                    std::vector<RTreeMeetingPair>& pairs) {
    joins.clear();
    pairs.clear();
    if (root->marking == marking) joins.push_back(RTreeJoin{root, nullptr, {}});
    while (!joins.empty()) {
        const RTreeJoin join = joins.back();
        joins.pop_back();
        const RTreeNode* a = join.a;
        const RTreeNode* b = join.b;
        if (!b) {
            for (int32_t i = 0; i < a->count; ++i) {
                const RTreeRect ri = a->Rect(i);
                // The later branches that meet branch i.
                const uint32_t later = RTree_Meeting(a, ri) & ~((2u << i) - 1);
                if (a->level == 0) {
                    for (uint32_t bits = later; bits; bits &= bits - 1) {
                        const int32_t j = __builtin_ctz(bits);
                        pairs.push_back(RTreeMeetingPair{a->entries[i], a->firstRank + i, a->entries[j], a->firstRank + j});
                    }
                    continue;
                }
                const RTreeNode* ci = a->children[i];
                const bool iMarked = ci->marking == marking;
                for (uint32_t bits = later; bits; bits &= bits - 1) {
                    const int32_t j = __builtin_ctz(bits);
                    // Nothing marked below either: none of their pairs count.
                    if (iMarked || a->children[j]->marking == marking)
                        joins.push_back(RTreeJoin{ci, a->children[j], a->Rect(j)});
                }
                if (iMarked) joins.push_back(RTreeJoin{ci, nullptr, {}});
            }
            continue;
        }
        // Only a's branches that meet b's cover can meet one of b's.
        for (uint32_t near = RTree_Meeting(a, join.coverB); near; near &= near - 1) {
            const int32_t i = __builtin_ctz(near);
            const uint32_t meeting = RTree_Meeting(b, a->Rect(i));
            if (a->level == 0) {
                for (uint32_t bits = meeting; bits; bits &= bits - 1) {
                    const int32_t j = __builtin_ctz(bits);
                    pairs.push_back(RTreeMeetingPair{a->entries[i], a->firstRank + i, b->entries[j], b->firstRank + j});
                }
                continue;
            }
            const bool iMarked = a->children[i]->marking == marking;
            for (uint32_t bits = meeting; bits; bits &= bits - 1) {
                const int32_t j = __builtin_ctz(bits);
                if (iMarked || b->children[j]->marking == marking)
                    joins.push_back(RTreeJoin{a->children[i], b->children[j], b->Rect(j)});
            }
        }
    }
}

}  // namespace

namespace {

// Every entry whose rectangle meets the query, in the order of Search.
__attribute__((target_clones("avx2", "default"))) void EntriesMeeting(const RTreeNode* root, const RTreeRect& query,
                                                                      std::vector<CInstance*>& found) {
    found.clear();
    // Depth first, branches in order: a stack of (node, branches still to visit).
    struct Frame {
        const RTreeNode* node;
        uint32_t pending;
    };
    Frame stack[64];
    int32_t depth = 0;
    stack[0] = Frame{root, RTree_Meeting(root, query)};
    for (;;) {
        Frame& frame = stack[depth];
        const RTreeNode* node = frame.node;
        if (node->level == 0) {
            for (uint32_t bits = frame.pending; bits; bits &= bits - 1) found.push_back(node->entries[__builtin_ctz(bits)]);
        } else if (frame.pending) {
            const RTreeNode* child = node->children[__builtin_ctz(frame.pending)];
            frame.pending &= frame.pending - 1;
            stack[++depth] = Frame{child, RTree_Meeting(child, query)};
            continue;
        }
        if (depth == 0) return;
        --depth;
    }
}

}  // namespace

void RTree::CollectMeeting(const RTreeRect& query) const { EntriesMeeting(m_root, query, m_meeting); }

void RTree::CollectMeetingPairs() const { WalkForPairs(m_root, m_marking, m_joins, m_meetingPairs); }

void RTree::MarkEntryIn(RTreeNode* leaf) {
    for (RTreeNode* node = leaf; node && node->marking != m_marking; node = node->parent) node->marking = m_marking;
}

int32_t RTree::RankIn(const RTreeNode* leaf, const CInstance* entry) { return leaf->firstRank + PlaceOf(leaf, entry); }

namespace {

struct SearchState {
    RTree::Callback callback;
    void* context;
    int32_t found = 0;
    bool stopped = false;
};

// Visits the leaves under node whose branches `meets` accepts.
template <typename Meets>
void SearchBelow(const RTreeNode* node, const Meets& meets, SearchState& state) {
    for (uint32_t bits = meets(node); bits && !state.stopped; bits &= bits - 1) {
        const int32_t i = __builtin_ctz(bits);
        if (node->level > 0) {
            SearchBelow(node->children[i], meets, state);
        } else {
            ++state.found;
            if (state.callback && !state.callback(node->entries[i], state.context)) state.stopped = true;
        }
    }
}

}  // namespace

int32_t RTree::Search(const int32_t min[2], const int32_t max[2], Callback callback, void* context) const {
    const RTreeRect query = RectOf(min, max);
    SearchState state{callback, context};
    SearchBelow(m_root, [&query](const RTreeNode* node) { return RTree_Meeting(node, query); }, state);
    return state.found;
}

int32_t RTree::SearchLine(float x1, float y1, float x2, float y2, Callback callback, void* context) const {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    auto meets = [=](const RTreeRect& r) {
        const float left = (float)r.minX, right = (float)((int64_t)r.maxX + 1);
        const float top = (float)r.minY, bottom = (float)((int64_t)r.maxY + 1);
        if (x1 >= right || left > x2 || std::min(y1, y2) >= bottom || top > std::max(y1, y2)) return false;
        float ys = y1, ye = y2;
        if (x2 > x1) {
            const float slope = (y2 - y1) / (x2 - x1);
            if (left > x1) ys = (left - x1) * slope + y1;
            if (x2 > right) ye = (right - x1) * slope + y1;
        }
        // A pixel of slack keeps rounding of the clipped ends from passing
        // over a branch whose instances the exact test would accept.
        return !((ys < top - 1 && ye < top - 1) || (ys >= bottom + 1 && ye >= bottom + 1));
    };
    auto meetsBranches = [&meets](const RTreeNode* node) {
        uint32_t bits = 0;
        for (int32_t i = 0; i < node->count; ++i)
            if (meets(node->Rect(i))) bits |= 1u << i;
        return bits;
    };
    SearchState state{callback, context};
    SearchBelow(m_root, meetsBranches, state);
    return state.found;
}
