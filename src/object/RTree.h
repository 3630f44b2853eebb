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

    explicit RTree(int32_t nodesPerBlock);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const int32_t min[2], const int32_t max[2], CInstance* entry);
    // True when the entry was not found. With retry a miss is searched again
    // under the cover of the whole tree.
    bool Remove(const int32_t min[2], const int32_t max[2], CInstance* entry, bool retry);
    // Calls back for every entry whose rectangle meets the query, depth
    // first; returns how many it met (the one that stopped it included).
    int32_t Search(const int32_t min[2], const int32_t max[2], Callback callback, void* context) const;
    // The same for a segment: a branch is visited when the segment, clipped
    // to the branch's columns, meets its rows. A branch is taken to reach to
    // the far edge of its last pixel, as the instance tests take boxes.
    int32_t SearchLine(float x1, float y1, float x2, float y2, Callback callback, void* context) const;

    const RTreeNode* Root() const { return m_root; }
    // The height of the tree (0 while the root is a leaf).
    int32_t RootLevel() const { return m_root->level; }

private:
    RTreeNodePool m_pool;
    RTreeNode* m_root;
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
};

// Cover and area helpers, exposed for the tests of the split rules.
RTreeRect RTree_Combine(const RTreeRect& a, const RTreeRect& b);
float RTree_Area(const RTreeRect& r);
bool RTree_Overlap(const RTreeRect& a, const RTreeRect& b);
