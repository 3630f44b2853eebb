/*
 * Files instances by integer rectangle in a tree and finds those whose rectangles meet a box or a
 * line. Insertion goes down to a leaf, at level 0, and passes any split back up, so the tree grows
 * at the root. Removal collects under-full nodes in m_detached, and RefileDetached puts their
 * branches back at the same level. The leaf note reports which leaf holds an entry, and the
 * methods that start from a leaf depend on that being current. Ranks hold only from NumberEntries
 * until the next insertion or removal.
 */
#include "object/RTree.h"

#include <algorithm>
#include <cstring>

#include "base/MemoryManager.h"

RTreeRect RTree_Combine(const RTreeRect& a, const RTreeRect& b) {
    return RTreeRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                     std::max(a.maxY, b.maxY)};
}

// The sides become floats before the subtraction, so far-apart edges cannot overflow an integer. A
// rectangle one pixel wide has no area, as its two edges are equal.
float RTree_Area(const RTreeRect& r) { return ((float)r.maxY - (float)r.minY) * ((float)r.maxX - (float)r.minX); }

namespace {

RTreeRect RectOf(const int32_t min[2], const int32_t max[2]) { return RTreeRect{min[0], min[1], max[0], max[1]}; }

// The node must hold at least one branch, since the first is read without a check.
RTreeRect NodeCover(const RTreeNode* node) {
    RTreeRect cover = node->branches[0].rect;
    for (int32_t i = 1; i < node->count; ++i) cover = RTree_Combine(cover, node->branches[i].rect);
    return cover;
}

// The branches' sides and areas worked on side by side, eight lanes for the
// six branches; the sums are the scalar ones, lane by lane.
typedef int32_t IntLanes __attribute__((vector_size(32)));
typedef float FloatLanes __attribute__((vector_size(32)));

FloatLanes AreaLanes(IntLanes minX, IntLanes minY, IntLanes maxX, IntLanes maxY) {
    return (__builtin_convertvector(maxY, FloatLanes) - __builtin_convertvector(minY, FloatLanes)) *
           (__builtin_convertvector(maxX, FloatLanes) - __builtin_convertvector(minX, FloatLanes));
}

// The branch whose rectangle grows least to take the new one; ties go to
// the smaller rectangle, then to the earlier branch.
int32_t PickBranch(const RTreeRect& rect, const RTreeNode* node) {
    // Lanes past the node's count stay zero and are left out of the choice below.
    IntLanes minX{}, minY{}, maxX{}, maxY{};
    for (int32_t i = 0; i < node->count; ++i) {
        const RTreeRect& r = node->branches[i].rect;
        minX[i] = r.minX;
        minY[i] = r.minY;
        maxX[i] = r.maxX;
        maxY[i] = r.maxY;
    }
    const IntLanes newMinX = IntLanes{} + rect.minX, newMinY = IntLanes{} + rect.minY;
    const IntLanes newMaxX = IntLanes{} + rect.maxX, newMaxY = IntLanes{} + rect.maxY;
    const FloatLanes area = AreaLanes(minX, minY, maxX, maxY);
    // The growth is the area of the joined rectangle less the branch's own. For a new rectangle
    // (12,0)-(14,10), a branch (0,0)-(10,10) grows by 140 - 100 = 40 and a branch (20,0)-(30,10)
    // by 180 - 100 = 80, so the first is picked.
    const FloatLanes increase = AreaLanes(minX < newMinX ? minX : newMinX, minY < newMinY ? minY : newMinY,
                                          maxX > newMaxX ? maxX : newMaxX, maxY > newMaxY ? maxY : newMaxY) -
                                area;
    int32_t best = 0;
    for (int32_t i = 1; i < node->count; ++i)
        if (increase[i] < increase[best] || (increase[i] == increase[best] && area[i] < area[best])) best = i;
    return best;
}

// Takes branch i out by moving the last one into its place.
void DisconnectBranch(RTreeNode* node, int32_t i) {
    // This changes the order of the branches, so a loop over them must stop or look at index i
    // again.
    node->branches[i] = node->branches[node->count - 1];
    --node->count;
}

// The seven branches of a split and the two groups they are dealt into.
struct SplitBuffer {
    static constexpr int32_t kTotal = RTREE_MAX_BRANCHES + 1;
    // A group of this size leaves just the minimum number of branches for the other one.
    static constexpr int32_t kGroupLimit = kTotal - RTREE_MIN_BRANCHES;
    RTreeBranch branches[kTotal];
    float areas[kTotal];
    int32_t group[kTotal];  // -1 unassigned
    RTreeRect cover[2];
    float coverArea[2];
    int32_t count[2] = {0, 0};

    void Classify(int32_t i, int32_t g) {
        group[i] = g;
        // The first branch sets the cover outright, because the cover holds nothing meaningful
        // before that.
        cover[g] = count[g] == 0 ? branches[i].rect : RTree_Combine(cover[g], branches[i].rect);
        coverArea[g] = RTree_Area(cover[g]);
        ++count[g];
    }

    // The pair that would waste the most area together seeds the groups.
    void PickSeeds(float allArea) {
        for (int32_t i = 0; i < kTotal; ++i) {
            areas[i] = RTree_Area(branches[i].rect);
            group[i] = -1;
        }
        // This starts below any pair's waste, which can be negative: seven equal rectangles of
        // area 100 each give 100 - 200 = -100, still above -101.
        float worst = -allArea - 1;
        int32_t seed0 = 0, seed1 = 1;
        for (int32_t i = 0; i < kTotal - 1; ++i) {
            for (int32_t j = i + 1; j < kTotal; ++j) {
                // Two 10 by 10 squares at x 0 and x 90 share a cover of 100 by 10, wasting 1000 -
                // 200 = 800.
                float waste = RTree_Area(RTree_Combine(branches[i].rect, branches[j].rect)) - areas[i] - areas[j];
                if (waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                }
            }
        }
        Classify(seed0, 0);
        Classify(seed1, 1);
    }

    void DealRest() {
        // Each round deals the branch that has most to lose from the wrong group. Growths of 5 and
        // 40 differ by 35, so that branch goes to group 0 before one whose growths differ by 10.
        // Covers change with each deal, so all growths are worked out again every round.
        while (count[0] + count[1] < kTotal && count[0] < kGroupLimit && count[1] < kGroupLimit) {
            float biggest = -1;
            int32_t chosen = -1, chosenGroup = 0;
            for (int32_t i = 0; i < kTotal; ++i) {
                if (group[i] != -1) continue;
                float growth0 = RTree_Area(RTree_Combine(branches[i].rect, cover[0])) - coverArea[0];
                float growth1 = RTree_Area(RTree_Combine(branches[i].rect, cover[1])) - coverArea[1];
                float diff = growth1 - growth0;
                int32_t preferred = 0;
                if (diff < 0) {
                    diff = -diff;
                    preferred = 1;
                }
                // An equal difference goes to the branch whose preferred group has fewer branches
                // so far.
                if (chosen < 0 || diff > biggest ||
                    (diff == biggest && count[preferred] < count[chosenGroup])) {
                    biggest = diff;
                    chosen = i;
                    chosenGroup = preferred;
                }
            }
            Classify(chosen, chosenGroup);
        }
        // One group has reached its limit, so everything left goes to the other, which brings that
        // one up to the minimum.
        if (count[0] + count[1] < kTotal) {
            const int32_t rest = count[0] >= kGroupLimit ? 1 : 0;
            for (int32_t i = 0; i < kTotal; ++i)
                if (group[i] == -1) Classify(i, rest);
        }
    }
};

}  // namespace

// ---- Node pool ----

RTreeNodePool::RTreeNodePool(int32_t nodesPerBlock)
    : m_nodesPerBlock(std::max<int32_t>(1, nodesPerBlock)), m_usedInBlock(m_nodesPerBlock) {}

RTreeNodePool::~RTreeNodePool() {
    // Nodes on the free list lie inside these blocks, so they are not freed one by one.
    for (RTreeNode* block : m_blocks) MemFree(block);
}

RTreeNode* RTreeNodePool::AllocNode() {
    RTreeNode* node;
    if (m_freeList) {
        node = m_freeList;
        // The first bytes of a free node hold the address of the next free one.
        std::memcpy(&m_freeList, node, sizeof(RTreeNode*));
    } else {
        // The constructor starts the used count at a full block, so the first call lands here and
        // allocates.
        if (m_usedInBlock == m_nodesPerBlock) {
            m_blocks.push_back(static_cast<RTreeNode*>(
                MemAlloc(sizeof(RTreeNode) * (size_t)m_nodesPerBlock, __FILE__, __LINE__, false)));
            m_usedInBlock = 0;
        }
        node = &m_blocks.back()[m_usedInBlock++];
    }
    // The memory is raw or left from an earlier use. Only these two fields are set here; NewNode
    // fills in the parent and marking, and the branches stay undefined up to the count.
    node->count = 0;
    node->level = -1;
    return node;
}

void RTreeNodePool::FreeNode(RTreeNode* node) {
    // The link overwrites the start of the node, so nothing in it may be read after this call.
    std::memcpy(node, &m_freeList, sizeof(RTreeNode*));
    m_freeList = node;
}

// ---- Tree ----

RTree::RTree(int32_t nodesPerBlock, LeafNote leafNote)
    : m_pool(nodesPerBlock), m_root(NewNode(0)), m_leafNote(leafNote) {}

RTree::~RTree() = default;

RTreeNode* RTree::NewNode(int32_t level) {
    RTreeNode* node = m_pool.AllocNode();
    node->level = level;
    node->parent = nullptr;
    // One behind the current marking number, so a new node counts as unmarked.
    node->marking = m_marking - 1;
    return node;
}

// Branch i of node has just been put there: its child or entry learns where
// it lives.
void RTree::Adopt(RTreeNode* node, int32_t i) {
    // Without this step after a move, the climb through parents in RemoveFromLeaf would follow the
    // wrong nodes.
    if (node->level > 0) node->branches[i].child->parent = node;
    else if (m_leafNote) m_leafNote(node->branches[i].entry, node);
}

void RTree::Insert(const int32_t min[2], const int32_t max[2], CInstance* entry) {
    InsertRect(RTreeBranch::Entry(RectOf(min, max), entry), 0);
    // Counted here and not in InsertRect, which also refiles branches that are already part of the
    // count.
    ++m_entryCount;
}

// The level is that of the node the branch is to live in: 0 for an entry, higher for a whole
// subtree. When the root itself splits, a new root one level up takes both halves, which keeps all
// leaves at the same depth.
void RTree::InsertRect(const RTreeBranch& branch, int32_t level) {
    RTreeNode* sibling = nullptr;
    if (!InsertRectBelow(branch, m_root, &sibling, level)) return;
    RTreeNode* root = NewNode(m_root->level + 1);
    root->branches[0] = RTreeBranch::Child(NodeCover(m_root), m_root);
    root->branches[1] = RTreeBranch::Child(NodeCover(sibling), sibling);
    root->count = 2;
    m_root->parent = root;
    sibling->parent = root;
    m_root = root;
}

// Returns true when the node had to split; the new sibling is then in *split and the caller must
// give it a place.
bool RTree::InsertRectBelow(const RTreeBranch& branch, RTreeNode* node, RTreeNode** split, int32_t level) {
    if (node->level > level) {
        int32_t i = PickBranch(branch.rect, node);
        RTreeNode* childSibling = nullptr;
        if (!InsertRectBelow(branch, node->branches[i].child, &childSibling, level)) {
            // Without a split the child only gained a branch, so widening its rectangle is enough.
            node->branches[i].rect = RTree_Combine(branch.rect, node->branches[i].rect);
            return false;
        }
        // A split took branches away from the child, so its cover may have shrunk and is worked
        // out afresh.
        node->branches[i].rect = NodeCover(node->branches[i].child);
        return AddBranch(RTreeBranch::Child(NodeCover(childSibling), childSibling), node, split);
    }
    return AddBranch(branch, node, split);
}

bool RTree::AddBranch(const RTreeBranch& branch, RTreeNode* node, RTreeNode** split) {
    if (node->count < RTREE_MAX_BRANCHES) {
        node->branches[node->count++] = branch;
        Adopt(node, node->count - 1);
        return false;
    }
    SplitNode(node, branch, split);
    return true;
}

void RTree::SplitNode(RTreeNode* node, const RTreeBranch& branch, RTreeNode** split) {
    SplitBuffer buffer;
    // The branches are copied out first because the node itself is filled again as group 0.
    for (int32_t i = 0; i < RTREE_MAX_BRANCHES; ++i) buffer.branches[i] = node->branches[i];
    buffer.branches[RTREE_MAX_BRANCHES] = branch;
    RTreeRect all = buffer.branches[0].rect;
    for (int32_t i = 1; i < SplitBuffer::kTotal; ++i) all = RTree_Combine(all, buffer.branches[i].rect);

    node->count = 0;
    RTreeNode* sibling = NewNode(node->level);
    buffer.PickSeeds(RTree_Area(all));
    buffer.DealRest();
    for (int32_t i = 0; i < SplitBuffer::kTotal; ++i) {
        RTreeNode* target = buffer.group[i] == 0 ? node : sibling;
        target->branches[target->count++] = buffer.branches[i];
        // Every branch is adopted again, including those that stay, so the leaf note can be called
        // for entries that did not move.
        Adopt(target, target->count - 1);
    }
    *split = sibling;
}

// Returns true when the entry was not found and false when it was removed.
bool RTree::Remove(const int32_t min[2], const int32_t max[2], CInstance* entry, bool retry) {
    const RTreeRect rect = RectOf(min, max);
    // An entry filed under this very rectangle lies under branches that
    // contain it; trying those first finds it on one path. The entry is in
    // the tree once, so wherever a search finds it the removal is the same.
    bool missing = RemoveRect(rect, entry, true);
    if (missing) missing = RemoveRect(rect, entry, false);
    // With retry set, the search box becomes the cover of the whole tree, for an entry filed under
    // another rectangle than the one given. An empty root has no cover to take.
    if (missing && retry && m_root->count > 0) missing = RemoveRect(NodeCover(m_root), entry, false);
    return missing;
}

bool RTree::RemoveRect(const RTreeRect& rect, CInstance* entry, bool containing) {
    m_detached.clear();
    if (RemoveBelow(rect, entry, m_root, containing)) return true;
    --m_entryCount;
    RefileDetached();
    return false;
}

// The end of every removal: the branches of the nodes left under-full are
// filed again at their levels, and a root of one child gives way to it.
void RTree::RefileDetached() {
    for (RTreeNode* node : m_detached) {
        // Filing at the node's own level keeps each subtree at its depth. The root is shortened
        // only after this loop, since a lower root might not reach the level of a detached node.
        for (int32_t i = 0; i < node->count; ++i) InsertRect(node->branches[i], node->level);
        m_pool.FreeNode(node);
    }
    m_detached.clear();
    if (m_root->count == 1 && m_root->level > 0) {
        RTreeNode* old = m_root;
        m_root = old->branches[0].child;
        m_root->parent = nullptr;
        m_pool.FreeNode(old);
    }
}

// The descent of RemoveBelow stops on the path to the entry's leaf, so
// climbing that path from the leaf does the same work in the same order.
bool RTree::RemoveFromLeaf(RTreeNode* leaf, CInstance* entry) {
    int32_t at = 0;
    while (at < leaf->count && leaf->branches[at].entry != entry) ++at;
    // Returns true for an entry not in this leaf, before anything has changed.
    if (at == leaf->count || leaf->level != 0) return true;
    m_detached.clear();
    DisconnectBranch(leaf, at);
    --m_entryCount;
    RTreeNode* child = leaf;
    // A root leaf has no parent, so the loop does not run and the root may hold fewer branches
    // than the minimum.
    for (RTreeNode* node = leaf->parent; node; child = node, node = node->parent) {
        int32_t i = 0;
        while (node->branches[i].child != child) ++i;
        if (child->count >= RTREE_MIN_BRANCHES) {
            // Covers are exact: once one stays as it was, so do all above.
            const RTreeRect cover = NodeCover(child);
            RTreeRect& rect = node->branches[i].rect;
            if (cover.minX == rect.minX && cover.minY == rect.minY && cover.maxX == rect.maxX && cover.maxY == rect.maxY)
                break;
            rect = cover;
        } else {
            // The climb goes on after this, because the parent has now lost a branch and may be
            // under-full or need a smaller cover.
            m_detached.push_back(child);
            DisconnectBranch(node, i);
        }
    }
    RefileDetached();
    return false;
}

namespace {

bool Contains(const RTreeRect& outer, const RTreeRect& inner) {
    return outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX && outer.maxY >= inner.maxY;
}

}  // namespace

bool RTree::RemoveBelow(const RTreeRect& rect, CInstance* entry, RTreeNode* node, bool containing) {
    if (node->level > 0) {
        for (int32_t i = 0; i < node->count; ++i) {
            const RTreeRect& branchRect = node->branches[i].rect;
            if (containing ? !Contains(branchRect, rect) : !RTree_Overlap(rect, branchRect)) continue;
            RTreeNode* child = node->branches[i].child;
            // True means not found below this child. Rectangles of neighbouring branches can
            // overlap, so the next one is tried.
            if (RemoveBelow(rect, entry, child, containing)) continue;
            if (child->count >= RTREE_MIN_BRANCHES) {
                node->branches[i].rect = NodeCover(child);
            } else {
                m_detached.push_back(child);
                // The removal moves the last branch into slot i, so the method returns at once
                // instead of carrying on with the loop.
                DisconnectBranch(node, i);
            }
            return false;
        }
        return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        // Only the entry's identity counts in the leaf; the rectangle merely guided the way down.
        if (node->branches[i].entry == entry) {
            DisconnectBranch(node, i);
            return false;
        }
    }
    return true;
}

namespace {

// Gives each leaf the rank of its first entry, in the order a search visits them. Leaves of 3, 2
// and 4 entries start at 0, 3 and 5, and the call returns 9.
int32_t NumberBelow(RTreeNode* node, int32_t next) {
    if (node->level == 0) {
        node->firstRank = next;
        return next + node->count;
    }
    for (int32_t i = 0; i < node->count; ++i) next = NumberBelow(node->branches[i].child, next);
    return next;
}

}  // namespace

void RTree::NumberEntries() { NumberBelow(m_root, 0); }

void RTree::MarkEntryIn(RTreeNode* leaf) {
    // The climb stops at the first node already marked, because the pass that marked it also
    // marked the nodes above.
    for (RTreeNode* node = leaf; node && node->marking != m_marking; node = node->parent) node->marking = m_marking;
}

// The entry must be in this leaf; otherwise the result is the rank just past the leaf's last
// entry.
int32_t RTree::RankIn(const RTreeNode* leaf, const CInstance* entry) {
    int32_t i = 0;
    while (i < leaf->count && leaf->branches[i].entry != entry) ++i;
    return leaf->firstRank + i;
}

namespace {

struct SearchState {
    RTree::Callback callback;
    void* context;
    int32_t found = 0;
    bool stopped = false;
};

// Visits the leaves under node whose branches `visit` accepts.
template <typename Visit>
void SearchBelow(const RTreeNode* node, const Visit& visit, SearchState& state) {
    // The stop flag is tested at every level, so one refusal from the callback ends the whole
    // walk. The callback must not insert or remove entries, as the walk is still using the nodes.
    for (int32_t i = 0; i < node->count && !state.stopped; ++i) {
        const RTreeBranch& branch = node->branches[i];
        if (!visit(branch.rect)) continue;
        if (node->level > 0) {
            SearchBelow(branch.child, visit, state);
        } else {
            // The entry that stops the search is counted too. With a null callback the search only
            // counts.
            ++state.found;
            if (state.callback && !state.callback(branch.entry, state.context)) state.stopped = true;
        }
    }
}

}  // namespace

int32_t RTree::Search(const int32_t min[2], const int32_t max[2], Callback callback, void* context) const {
    const RTreeRect query = RectOf(min, max);
    SearchState state{callback, context};
    SearchBelow(m_root, [&query](const RTreeRect& r) { return RTree_Overlap(query, r); }, state);
    return state.found;
}

int32_t RTree::SearchLine(float x1, float y1, float x2, float y2, Callback callback, void* context) const {
    // The ends are swapped as pairs, so the line stays the same and the clipping below can rely on
    // x1 <= x2.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    auto meets = [=](const RTreeRect& r) {
        // The largest coordinates are inclusive, so the far edge lies one further on; the sum is
        // made in 64 bits because the highest 32-bit value would overflow.
        const float left = (float)r.minX, right = (float)((int64_t)r.maxX + 1);
        const float top = (float)r.minY, bottom = (float)((int64_t)r.maxY + 1);
        if (x1 >= right || left > x2 || std::min(y1, y2) >= bottom || top > std::max(y1, y2)) return false;
        float ys = y1, ye = y2;
        // A vertical line has no slope to divide by and keeps its full height.
        if (x2 > x1) {
            const float slope = (y2 - y1) / (x2 - x1);
            // The line is cut to the rectangle's columns. For (0,0)-(10,10) and a rectangle of x 4
            // to 5, y 8 to 9, the part inside runs from y 4 to 6. That is above the top by more
            // than a pixel, so the branch is skipped although the bounding boxes meet.
            if (left > x1) ys = (left - x1) * slope + y1;
            if (x2 > right) ye = (right - x1) * slope + y1;
        }
        // A pixel of slack keeps rounding of the clipped ends from passing
        // over a branch whose instances the exact test would accept.
        return !((ys < top - 1 && ye < top - 1) || (ys >= bottom + 1 && ye >= bottom + 1));
    };
    SearchState state{callback, context};
    SearchBelow(m_root, meets, state);
    return state.found;
}
