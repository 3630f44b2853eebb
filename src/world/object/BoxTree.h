// A binary tree of instance boxes kept balanced as entries come and go:
// every inner node covers its two children, and a search descends only
// into nodes whose cover meets the query. Entries may be filed under a
// box wider than the instance's, so small moves leave the tree alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class CInstance;

// Closed on all sides.
struct BoxTreeRect {
    int32_t minX, minY, maxX, maxY;

    bool Contains(const BoxTreeRect& r) const {
        return minX <= r.minX && minY <= r.minY && r.maxX <= maxX && r.maxY <= maxY;
    }
    bool Meets(const BoxTreeRect& r) const {
        return minX <= r.maxX && r.minX <= maxX && minY <= r.maxY && r.minY <= maxY;
    }
};

class BoxTree {
public:
    static constexpr int32_t kNone = -1;

    // Files the entry; returns its leaf.
    int32_t Insert(const BoxTreeRect& box, CInstance* entry);
    void Remove(int32_t leaf);
    // For many changes at once: a leaf not yet placed in the tree, and a
    // leaf given a new box while the covers above it wait. Searches are
    // right again after Settle.
    int32_t InsertLoose(const BoxTreeRect& box, CInstance* entry);
    void MoveLeaf(int32_t leaf, const BoxTreeRect& box);
    // Places the loose leaves and brings the covers up to date. The tree is
    // built afresh when it has loose leaves or changed more since it was
    // last built than it holds (filed one by one, entries make a looser
    // tree than built at once); the leaves move then, and each entry's
    // query_leaf follows.
    void Settle();
    const BoxTreeRect& LeafBox(int32_t leaf) const { return m_nodes[(size_t)leaf].box; }
    CInstance* LeafEntry(int32_t leaf) const { return m_nodes[(size_t)leaf].Entry(); }
    int32_t Count() const { return m_count; }
    // The longest path from the root to a leaf (0 for a lone leaf).
    int32_t Height() const { return m_root == kNone ? 0 : m_nodes[(size_t)m_root].Height(); }
    // Checked build: parents and children name each other, heights and the
    // count are right and, unless covers wait for Settle, every cover holds
    // its children.
    void CheckInvariants() const;

    // Calls visit(entry) for every entry whose box meets the rectangle.
    template <typename Visit>
    void Search(const BoxTreeRect& rect, Visit visit) const {
        Walk([&](const BoxTreeRect& box) { return box.Meets(rect); }, visit);
    }
    // Calls visit(entry) for every entry whose box, taken to reach slack
    // pixels further on every side, the segment meets.
    template <typename Visit>
    void SearchSegment(double x1, double y1, double x2, double y2, double slack, Visit visit) const {
        const Segment segment(x1, y1, x2, y2, slack);
        Walk([&](const BoxTreeRect& box) { return segment.Meets(box); }, visit);
    }

    // A segment ready to be tested against many boxes.
    struct Segment {
        Segment(double x1, double y1, double x2, double y2, double slack);
        bool Meets(const BoxTreeRect& box) const;

        double start[2];
        double inverse[2];  // of the run along each axis; 0 where it has none
        bool along[2];      // whether it runs along the axis
        double slack;
    };

private:
    struct Node {
        BoxTreeRect box;
        int32_t parent;
        int32_t left;  // kNone for a leaf
        // A leaf keeps its entry where an inner node keeps its right child
        // and its height: 32 bytes a node, two to a cache line.
        union {
            struct {
                int32_t right;
                int32_t height;
            } inner;
            CInstance* entry;
        } u;
        bool Leaf() const { return left == kNone; }
        int32_t Right() const { return u.inner.right; }
        int32_t Height() const { return Leaf() ? 0 : u.inner.height; }
        CInstance* Entry() const { return u.entry; }
    };
    static_assert(sizeof(Node) == 32);

    template <typename Meets, typename Visit>
    void Walk(Meets meets, Visit& visit) const {
        if (m_root == kNone) return;
        // The stack holds at most one node a level; the tree is kept balanced.
        constexpr int32_t kDeepest = 120;
        int32_t stack[kDeepest + 2];
        int32_t size = 0;
        stack[size++] = m_root;
        while (size > 0) {
            const Node& node = m_nodes[(size_t)stack[--size]];
            if (!meets(node.box)) continue;
            if (node.Leaf()) {
                visit(node.Entry());
            } else if (size < kDeepest) {
                stack[size++] = node.Right();
                stack[size++] = node.left;
            } else {
                WalkBelow(node, meets, visit);
            }
        }
    }

    // Recursion for a tree deeper than the walk's stack (never when balanced).
    template <typename Meets, typename Visit>
    void WalkBelow(const Node& node, Meets& meets, Visit& visit) const {
        for (int32_t child : {node.left, node.Right()}) {
            const Node& c = m_nodes[(size_t)child];
            if (!meets(c.box)) continue;
            if (c.Leaf()) visit(c.Entry());
            else WalkBelow(c, meets, visit);
        }
    }

    int32_t NewNode();
    void FreeNode(int32_t index);
    int32_t BestSibling(const BoxTreeRect& box) const;
    // Refits covers and heights from index to the root, rotating where one
    // side grew two taller than the other.
    void RefitUpFrom(int32_t index);
    int32_t Balance(int32_t index);
    int32_t RotateUp(int32_t top, int32_t riser, int32_t other);
    // Makes left and right the children of parent.
    void Adopt(int32_t parent, int32_t left, int32_t right);
    void ReplaceChild(int32_t parent, int32_t from, int32_t to);
    void Refit(int32_t index);
    void Rebuild();
    int32_t Build(Node* leaves, int32_t count);
    void RefitAll();
    int32_t NewLeaf(const BoxTreeRect& box, CInstance* entry);

    std::vector<Node> m_nodes;
    int32_t m_root = kNone;
    int32_t m_free = kNone;
    int32_t m_count = 0;
    int64_t m_changesSinceBuild = 0;
    bool m_loose = false;         // leaves wait to be placed
    bool m_coversStale = false;   // moved leaves wait for their covers
    std::vector<Node> m_leaves;   // the rebuild's, kept for its capacity
    // Nodes still in the order a build laid them out, parents first.
    bool m_builtOrder = false;
    struct RefitVisit {
        int32_t node;
        bool childrenDone;
    };
    std::vector<RefitVisit> m_refitStack;
};
