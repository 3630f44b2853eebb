// The collision index: an R-tree of instance bounding boxes (Guttman's,
// quadratic split, 2 to 6 branches a node). Its operations are
// deterministic, so the same changes give the same tree and search order.
#pragma once
#include <cstddef>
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

// Lanes of a node's rectangle sides: the branches and two spare lanes, so
// all branches are compared at once.
constexpr int32_t RTREE_LANES = 8;

struct RTreeNode {
    // Each side of the branches' rectangles in a row of its own. A lane past
    // count holds the empty rectangle (minimum INT32_MAX, maximum INT32_MIN),
    // which leaves a cover as it is.
    int32_t minX[RTREE_LANES], minY[RTREE_LANES], maxX[RTREE_LANES], maxY[RTREE_LANES];
    union {
        RTreeNode* children[RTREE_MAX_BRANCHES];
        CInstance* entries[RTREE_MAX_BRANCHES];
    };
    int32_t count;
    int32_t level;  // 0 leaf
    RTreeNode* parent;  // null at the root
    // At a leaf, the place of its first entry in the order of a search of
    // everything, as NumberEntries last found it.
    int32_t firstRank;
    // Equal to the tree's marking while an entry below is marked.
    uint32_t marking;

    RTreeRect Rect(int32_t i) const { return RTreeRect{minX[i], minY[i], maxX[i], maxY[i]}; }
    void SetRect(int32_t i, const RTreeRect& r) {
        minX[i] = r.minX;
        minY[i] = r.minY;
        maxX[i] = r.maxX;
        maxY[i] = r.maxY;
    }
    RTreeBranch Branch(int32_t i) const {
        RTreeBranch b;
        b.rect = Rect(i);
        b.child = children[i];
        return b;
    }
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

// Two entries whose rectangles meet, each with its rank.
struct RTreeMeetingPair {
    CInstance* a;
    int32_t aRank;
    CInstance* b;
    int32_t bRank;
};

// A piece of the walk for pairs: the pairs under a (b null), or those
// between a and b, whose covers are given.
struct RTreeJoin {
    const RTreeNode* a;
    const RTreeNode* b;
    RTreeRect coverB;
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

    // near: a node the entry is likely to land in (the leaf it left when it
    // moves), or null; it saves time and changes nothing.
    void Insert(const int32_t min[2], const int32_t max[2], CInstance* entry, const RTreeNode* near = nullptr);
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
    // the order of Search, to the end; visit must not search the tree.
    template <typename Visit>
    void ForEachMeeting(const RTreeRect& query, Visit visit) const;
    // Calls visit(a, rank of a, b, rank of b) once for every two entries
    // whose rectangles meet, at least one of them marked since the last
    // StartMarking, ranks as NumberEntries gives them; the pairs come in no
    // particular order. Does what a search around every marked entry would,
    // in one walk of the parts of the tree that hold them.
    template <typename Visit>
    void ForEachMeetingPair(Visit visit) const;
    // The same, calling ahead(a, b) for the pair a few after the one visited,
    // so what the visit reads of them can be fetched in time.
    template <typename Visit, typename FetchAhead>
    void ForEachMeetingPair(Visit visit, FetchAhead ahead) const;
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
    // Checked build: parents and children name each other, levels fall by
    // one, nodes below the root hold 2 to 6 branches, unused lanes are
    // empty, every branch's rectangle is its child's exact cover and the
    // leaves hold EntryCount entries.
    void CheckInvariants() const;

private:
    RTreeNodePool m_pool;
    RTreeNode* m_root;
    LeafNote m_leafNote;
    int32_t m_entryCount = 0;
    uint32_t m_marking = 0;
    // Nodes left under-full by a removal, to be filed again (kept, so a
    // removal allocates nothing).
    std::vector<RTreeNode*> m_detached;
    // The walk for pairs: its work list and its finds (kept for their room).
    mutable std::vector<RTreeJoin> m_joins;
    mutable std::vector<RTreeMeetingPair> m_meetingPairs;
    // The finds of ForEachMeeting.
    mutable std::vector<CInstance*> m_meeting;

    RTreeNode* NewNode(int32_t level);
    void InsertRect(const RTreeBranch& branch, int32_t level, const RTreeNode* near = nullptr);
    bool AddBranch(const RTreeBranch& branch, RTreeNode* node, RTreeNode** split);
    void SplitNode(RTreeNode* node, const RTreeBranch& branch, RTreeNode** split);
    bool RemoveRect(const RTreeRect& rect, CInstance* entry, bool containing);
    bool RemoveBelow(const RTreeRect& rect, CInstance* entry, RTreeNode* node, bool containing);
    void Append(RTreeNode* node, const RTreeBranch& branch);
    void RefileDetached();
    // Fill m_meeting for ForEachMeeting and m_meetingPairs for
    // ForEachMeetingPair.
    void CollectMeeting(const RTreeRect& query) const;
    void CollectMeetingPairs() const;
};

// Cover and area helpers, exposed for the tests of the split rules.
inline RTreeRect RTree_Combine(const RTreeRect& a, const RTreeRect& b) {
    return RTreeRect{a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                     a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
}
// In single precision, with no +1 for the last pixel.
inline float RTree_Area(const RTreeRect& r) {
    return ((float)r.maxY - (float)r.minY) * ((float)r.maxX - (float)r.minX);
}

inline bool RTree_Overlap(const RTreeRect& a, const RTreeRect& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Bit i set when branch i of the node meets the rectangle: every branch
// tested at once.
[[gnu::always_inline]] inline uint32_t RTree_Meeting(const RTreeNode* node, const RTreeRect& r) {
    typedef int32_t Lanes __attribute__((vector_size(sizeof(int32_t) * RTREE_LANES)));
    Lanes minX, minY, maxX, maxY;
    __builtin_memcpy(&minX, node->minX, sizeof minX);
    __builtin_memcpy(&minY, node->minY, sizeof minY);
    __builtin_memcpy(&maxX, node->maxX, sizeof maxX);
    __builtin_memcpy(&maxY, node->maxY, sizeof maxY);
    const Lanes meets = (minX <= Lanes{} + r.maxX) & (Lanes{} + r.minX <= maxX) & (minY <= Lanes{} + r.maxY) &
                        (Lanes{} + r.minY <= maxY);
    const Lanes bits = meets & Lanes{1, 2, 4, 8, 16, 32, 0, 0};
    return (uint32_t)((bits[0] | bits[1] | bits[2]) | (bits[3] | bits[4] | bits[5])) & ((1u << node->count) - 1);
}

template <typename Visit>
void RTree::ForEachMeeting(const RTreeRect& query, Visit visit) const {
    CollectMeeting(query);
    for (CInstance* entry : m_meeting) visit(entry);
}

template <typename Visit>
void RTree::ForEachMeetingPair(Visit visit) const {
    ForEachMeetingPair(visit, [](CInstance*, CInstance*) {});
}

template <typename Visit, typename FetchAhead>
void RTree::ForEachMeetingPair(Visit visit, FetchAhead ahead) const {
    CollectMeetingPairs();
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < m_meetingPairs.size(); ++i) {
        if (i + kAhead < m_meetingPairs.size()) ahead(m_meetingPairs[i + kAhead].a, m_meetingPairs[i + kAhead].b);
        const RTreeMeetingPair& p = m_meetingPairs[i];
        visit(p.a, p.aRank, p.b, p.bRank);
    }
}
