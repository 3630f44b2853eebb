// A binary tree of instance boxes kept balanced as entries come and go:
// every inner node covers its two children, and a search descends only
// into nodes whose cover meets the query. Entries may be filed under a
// box wider than the instance's, so small moves leave the tree alone.
#pragma once
#include <cstddef>
#include <cstdint>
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
    const BoxTreeRect& LeafBox(int32_t leaf) const { return m_nodes[(size_t)leaf].box; }
    int32_t Count() const { return m_count; }
    // The longest path from the root to a leaf (0 for a lone leaf).
    int32_t Height() const { return m_root == kNone ? 0 : m_nodes[(size_t)m_root].height; }

    // Calls visit(entry) for every entry whose box meets the rectangle.
    template <typename Visit>
    void Search(const BoxTreeRect& rect, Visit visit) const {
        Walk([&](const BoxTreeRect& box) { return box.Meets(rect); }, visit);
    }
    // Calls visit(entry) for every entry whose box, taken to reach slack
    // pixels further on every side, the segment meets.
    template <typename Visit>
    void SearchSegment(double x1, double y1, double x2, double y2, double slack, Visit visit) const {
        Walk([&](const BoxTreeRect& box) { return SegmentMeets(box, x1, y1, x2, y2, slack); }, visit);
    }

    static bool SegmentMeets(const BoxTreeRect& box, double x1, double y1, double x2, double y2, double slack);

private:
    struct Node {
        BoxTreeRect box;
        int32_t parent;
        int32_t left;  // kNone for a leaf
        int32_t right;
        int32_t height;  // 0 for a leaf
        CInstance* entry;
        bool Leaf() const { return left == kNone; }
    };

    template <typename Meets, typename Visit>
    void Walk(Meets meets, Visit& visit) const {
        if (m_root == kNone) return;
        std::vector<int32_t>& stack = m_stack;
        stack.clear();
        stack.push_back(m_root);
        while (!stack.empty()) {
            const Node& node = m_nodes[(size_t)stack.back()];
            stack.pop_back();
            if (!meets(node.box)) continue;
            if (node.Leaf()) {
                visit(node.entry);
            } else {
                stack.push_back(node.right);
                stack.push_back(node.left);
            }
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
    void ReplaceChild(int32_t parent, int32_t from, int32_t to);
    void Refit(int32_t index);

    std::vector<Node> m_nodes;
    int32_t m_root = kNone;
    int32_t m_free = kNone;
    int32_t m_count = 0;
    mutable std::vector<int32_t> m_stack;
};
