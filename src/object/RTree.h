// The collision index: an R-tree of instance bounding boxes (Guttman's,
// quadratic split, 2 to 6 branches a node). Its operations are
// deterministic, so the same changes give the same tree and search order.
#pragma once
#include <cstdint>
#include <vector>

class CInstance;

constexpr int32_t RTREE_MAX_BRANCHES = 6;
constexpr int32_t RTREE_MIN_BRANCHES = 2;

// Closed on all sides.
struct RTreeRect {
    int32_t minX, minY, maxX, maxY;
};

struct RTreeNode;

// Internal nodes use the child, leaves the entry.
struct RTreeBranch {
    RTreeRect rect;
    union {
        RTreeNode* child;
        CInstance* entry;
    };
    static RTreeBranch Child(const RTreeRect& rect, RTreeNode* child) {
        RTreeBranch b;
        b.rect = rect;
        b.child = child;
        return b;
    }
    static RTreeBranch Entry(const RTreeRect& rect, CInstance* entry) {
        RTreeBranch b;
        b.rect = rect;
        b.entry = entry;
        return b;
    }
};

struct RTreeNode {
    int32_t count;
    int32_t level;  // 0 leaf
    RTreeNode* parent;  // null at the root
    // At a leaf, the place of its first entry in the order of a search of
    // everything, as NumberEntries last found it.
    int32_t firstRank;
    // Equal to the tree's marking while an entry below is marked.
    uint32_t marking;
    RTreeBranch branches[RTREE_MAX_BRANCHES];
};

// Nodes carved from blocks and recycled through a free list; blocks go only
// with the pool.
class RTreeNodePool {
public:
    explicit RTreeNodePool(int32_t nodesPerBlock);
    ~RTreeNodePool();
    RTreeNodePool(const RTreeNodePool&) = delete;
    RTreeNodePool& operator=(const RTreeNodePool&) = delete;

    RTreeNode* AllocNode();
    void FreeNode(RTreeNode* node);

private:
    int32_t m_nodesPerBlock;
    std::vector<RTreeNode*> m_blocks;
    int32_t m_usedInBlock;
    RTreeNode* m_freeList = nullptr;
};

class RTree {
public:
    // Returns false to stop the search.
    using Callback = bool (*)(CInstance* entry, void* context);
    // Told the leaf an entry lands in whenever it is filed or moved between
    // leaves, so its owner can take it out again without a search.
    using LeafNote = void (*)(CInstance* entry, RTreeNode* leaf);

    explicit RTree(int32_t nodesPerBlock, LeafNote leafNote = nullptr);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const int32_t min[2], const int32_t max[2], CInstance* entry);
    // True when the entry was not found. With retry a miss is searched again
    // under the cover of the whole tree.
    bool Remove(const int32_t min[2], const int32_t max[2], CInstance* entry, bool retry);
    // The same removal for an entry whose leaf the leaf note gave: the tree
    // ends as Remove leaves it, without searching. True when the leaf does
    // not hold the entry.
    bool RemoveFromLeaf(RTreeNode* leaf, CInstance* entry);
    // Calls back for every entry whose rectangle meets the query, depth
    // first; returns how many it met (the one that stopped it included).
    int32_t Search(const int32_t min[2], const int32_t max[2], Callback callback, void* context) const;
    // The same for a segment: a branch is visited when the segment, clipped
    // to the branch's columns, meets its rows. A branch is taken to reach to
    // the far edge of its last pixel, as the instance tests take boxes.
    int32_t SearchLine(float x1, float y1, float x2, float y2, Callback callback, void* context) const;
    // Calls visit(entry) for every entry whose rectangle meets the query, in
    // the order of Search, to the end.
    template <typename Visit>
    void ForEachMeeting(const RTreeRect& query, Visit visit) const;
    // Calls visit(a, rank of a, b, rank of b) once for every two entries
    // whose rectangles meet, at least one of them marked since the last
    // StartMarking, ranks as NumberEntries gives them; the pairs come in no
    // particular order. Does what a search around every marked entry would,
    // in one walk of the parts of the tree that hold them.
    template <typename Visit>
    void ForEachMeetingPair(Visit visit) const;
    void StartMarking() { ++m_marking; }
    // Marks the entry filed in the leaf (the pairs of the other entries of
    // the leaf may come too).
    void MarkEntryIn(RTreeNode* leaf);
    // Numbers the entries in the order a search of everything meets them.
    void NumberEntries();
    // The rank of the entry filed in the leaf, as NumberEntries gave it.
    static int32_t RankIn(const RTreeNode* leaf, const CInstance* entry);

    const RTreeNode* Root() const { return m_root; }
    // How many entries the tree holds.
    int32_t EntryCount() const { return m_entryCount; }
    // The height of the tree (0 while the root is a leaf).
    int32_t RootLevel() const { return m_root->level; }

private:
    RTreeNodePool m_pool;
    RTreeNode* m_root;
    LeafNote m_leafNote;
    int32_t m_entryCount = 0;
    uint32_t m_marking = 0;
    // Nodes left under-full by a removal, to be filed again (kept, so a
    // removal allocates nothing).
    std::vector<RTreeNode*> m_detached;

    RTreeNode* NewNode(int32_t level);
    void InsertRect(const RTreeBranch& branch, int32_t level);
    bool InsertRectBelow(const RTreeBranch& branch, RTreeNode* node, RTreeNode** split, int32_t level);
    bool AddBranch(const RTreeBranch& branch, RTreeNode* node, RTreeNode** split);
    void SplitNode(RTreeNode* node, const RTreeBranch& branch, RTreeNode** split);
    bool RemoveRect(const RTreeRect& rect, CInstance* entry, bool containing);
    bool RemoveBelow(const RTreeRect& rect, CInstance* entry, RTreeNode* node, bool containing);
    void Adopt(RTreeNode* node, int32_t i);
    void RefileDetached();
    template <typename Visit>
    void JoinWithin(const RTreeNode* node, Visit& visit) const;
    template <typename Visit>
    void JoinBetween(const RTreeNode* a, const RTreeNode* b, Visit& visit) const;
};

// Cover and area helpers, exposed for the tests of the split rules.
RTreeRect RTree_Combine(const RTreeRect& a, const RTreeRect& b);
float RTree_Area(const RTreeRect& r);

inline bool RTree_Overlap(const RTreeRect& a, const RTreeRect& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

template <typename Visit>
void RTree::ForEachMeeting(const RTreeRect& query, Visit visit) const {
    // Depth first, branches in order: a stack of (node, next branch).
    struct Frame {
        const RTreeNode* node;
        int32_t next;
    };
    Frame stack[64];
    int32_t depth = 0;
    stack[0] = Frame{m_root, 0};
    for (;;) {
        Frame& frame = stack[depth];
        const RTreeNode* node = frame.node;
        if (node->level == 0) {
            for (int32_t i = 0; i < node->count; ++i)
                if (RTree_Overlap(query, node->branches[i].rect)) visit(node->branches[i].entry);
        } else {
            int32_t i = frame.next;
            while (i < node->count && !RTree_Overlap(query, node->branches[i].rect)) ++i;
            if (i < node->count) {
                frame.next = i + 1;
                stack[++depth] = Frame{node->branches[i].child, 0};
                continue;
            }
        }
        if (depth == 0) return;
        --depth;
    }
}

template <typename Visit>
void RTree::ForEachMeetingPair(Visit visit) const {
    if (m_root->marking == m_marking) JoinWithin(m_root, visit);
}

// The pairs of entries under one marked node: those under one of its
// branches, and those under two of them whose rectangles meet, one marked.
template <typename Visit>
void RTree::JoinWithin(const RTreeNode* node, Visit& visit) const {
    for (int32_t i = 0; i < node->count; ++i) {
        if (node->level > 0 && node->branches[i].child->marking != m_marking) {
            // Nothing marked below: only its pairs with a marked branch count.
            const RTreeBranch& bi = node->branches[i];
            for (int32_t j = i + 1; j < node->count; ++j) {
                const RTreeBranch& bj = node->branches[j];
                if (bj.child->marking == m_marking && RTree_Overlap(bi.rect, bj.rect)) JoinBetween(bi.child, bj.child, visit);
            }
            continue;
        }
        const RTreeBranch& bi = node->branches[i];
        for (int32_t j = i + 1; j < node->count; ++j) {
            const RTreeBranch& bj = node->branches[j];
            if (!RTree_Overlap(bi.rect, bj.rect)) continue;
            if (node->level == 0) visit(bi.entry, node->firstRank + i, bj.entry, node->firstRank + j);
            else JoinBetween(bi.child, bj.child, visit);
        }
        if (node->level > 0) JoinWithin(bi.child, visit);
    }
}

// The pairs of entries one under a, the other under b (two nodes of one
// level whose covers meet, one of them marked).
template <typename Visit>
void RTree::JoinBetween(const RTreeNode* a, const RTreeNode* b, Visit& visit) const {
    for (int32_t i = 0; i < a->count; ++i) {
        const RTreeBranch& bi = a->branches[i];
        const bool iMarked = a->level == 0 || bi.child->marking == m_marking;
        for (int32_t j = 0; j < b->count; ++j) {
            const RTreeBranch& bj = b->branches[j];
            if (!iMarked && bj.child->marking != m_marking) continue;
            if (!RTree_Overlap(bi.rect, bj.rect)) continue;
            if (a->level == 0) visit(bi.entry, a->firstRank + i, bj.entry, b->firstRank + j);
            else JoinBetween(bi.child, bj.child, visit);
        }
    }
}
