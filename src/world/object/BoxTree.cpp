/*
 * Keeps the boxes of instances in a binary tree whose inner nodes cover their two children, so
 * that a search can skip a whole branch by one test. Nodes live in one array and name each other
 * by index; freed ones form a list for reuse. Insert and Remove mend covers and balance at once,
 * while InsertLoose and MoveLeaf just record the change and leave the work to Settle, which
 * therefore has to run before the tree is searched. A rebuild renumbers the leaves and writes the
 * new index into each instance's query_leaf.
 */
#include "world/object/BoxTree.h"

#include <algorithm>
#include <cmath>

#include "base/Checked.h"
#include "world/object/Instance.h"

namespace {

BoxTreeRect Union(const BoxTreeRect& a, const BoxTreeRect& b) {
    return BoxTreeRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                       std::max(a.maxY, b.maxY)};
}

// Half the perimeter: the cost of a cover, as a query meets a box about in
// proportion to its sides.
int64_t Cost(const BoxTreeRect& r) { return ((int64_t)r.maxX - r.minX) + ((int64_t)r.maxY - r.minY); }

}  // namespace

int32_t BoxTree::NewNode() {
    int32_t index;
    // The free list is linked through the parent field. When it is empty the array grows and may
    // move, so callers must not hold a Node reference across this call. A reused node still has
    // its old box.
    if (m_free != kNone) {
        index = m_free;
        m_free = m_nodes[(size_t)index].parent;
    } else {
        index = (int32_t)m_nodes.size();
        m_nodes.emplace_back();
    }
    Node& node = m_nodes[(size_t)index];
    node.parent = node.left = kNone;
    node.u.entry = nullptr;
    return index;
}

void BoxTree::FreeNode(int32_t index) {
    Node& node = m_nodes[(size_t)index];
    node.parent = m_free;
    node.left = kNone;
    node.u.entry = nullptr;
    m_free = index;
}

// Descends from the root to the node whose cover would grow least by
// taking the box beside it, stopping where a new parent here costs less
// than going further down.
int32_t BoxTree::BestSibling(const BoxTreeRect& box) const {
    int32_t index = m_root;
    while (!m_nodes[(size_t)index].Leaf()) {
        const Node& node = m_nodes[(size_t)index];
        const int64_t combined = Cost(Union(node.box, box));
        // Take a node 0..10 by 0..10 (cost 20) and a new box 20..30 by 0..10. The combined cost is
        // 40, so stopping here costs 80 and going down inherits 40. A leaf child 6..10 by 0..10
        // grows to 34, in total 74, which is less than 80, so the descent goes on.
        const int64_t here = 2 * combined;
        // Every cover above a deeper sibling grows by what this one grows.
        const int64_t inherited = 2 * (combined - Cost(node.box));
        auto descend = [&](int32_t child) {
            const Node& c = m_nodes[(size_t)child];
            const int64_t grown = Cost(Union(c.box, box));
            // Beside a leaf a new parent is needed, which costs its full cover; an inner child
            // already has a cover, so just its growth counts.
            return (c.Leaf() ? grown : grown - Cost(c.box)) + inherited;
        };
        const int64_t left = descend(node.left), right = descend(node.Right());
        if (here < left && here < right) break;
        index = left <= right ? node.left : node.Right();
    }
    return index;
}

int32_t BoxTree::NewLeaf(const BoxTreeRect& box, CInstance* entry) {
    const int32_t leaf = NewNode();
    m_nodes[(size_t)leaf].box = box;
    m_nodes[(size_t)leaf].u.entry = entry;
    ++m_count;
    ++m_changesSinceBuild;
    return leaf;
}

int32_t BoxTree::InsertLoose(const BoxTreeRect& box, CInstance* entry) {
    // The leaf is not reachable from the root yet. The flag makes the next Settle rebuild, so a
    // batch of loose leaves costs one build.
    m_loose = true;
    return NewLeaf(box, entry);
}

void BoxTree::MoveLeaf(int32_t leaf, const BoxTreeRect& box) {
    m_nodes[(size_t)leaf].box = box;
    ++m_changesSinceBuild;
    m_coversStale = true;
}

int32_t BoxTree::Insert(const BoxTreeRect& box, CInstance* entry) {
    const int32_t leaf = NewLeaf(box, entry);
    // The new parent may get a higher index than its children, which breaks the parents-first
    // order RefitAll's plain backward scan relies on.
    m_builtOrder = false;
    if (m_root == kNone) {
        m_root = leaf;
        return leaf;
    }
    const int32_t sibling = BestSibling(box);
    // Read before Adopt overwrites the sibling's parent link.
    const int32_t oldParent = m_nodes[(size_t)sibling].parent;
    const int32_t parent = NewNode();
    m_nodes[(size_t)parent].parent = oldParent;
    Adopt(parent, sibling, leaf);
    if (oldParent == kNone) m_root = parent;
    else ReplaceChild(oldParent, sibling, parent);
    RefitUpFrom(parent);
    KORVANE_CHECKED_WALK(m_count, CheckInvariants());
    return leaf;
}

void BoxTree::Remove(int32_t leaf) {
    --m_count;
    ++m_changesSinceBuild;
    const int32_t parent = m_nodes[(size_t)leaf].parent;
    // A leaf without a parent is either the root or still loose. This has to be decided before
    // FreeNode reuses the parent field for the free list.
    const bool loose = parent == kNone && leaf != m_root;
    FreeNode(leaf);
    if (loose) return;
    m_builtOrder = false;
    if (parent == kNone) {
        m_root = kNone;
        return;
    }
    const Node& p = m_nodes[(size_t)parent];
    const int32_t sibling = p.left == leaf ? p.Right() : p.left;
    // The sibling moves up into its parent's place; the grandparent must be read before the parent
    // is freed, for the same reason.
    const int32_t grand = p.parent;
    m_nodes[(size_t)sibling].parent = grand;
    FreeNode(parent);
    if (grand == kNone) {
        m_root = sibling;
        return;
    }
    ReplaceChild(grand, parent, sibling);
    RefitUpFrom(grand);
    KORVANE_CHECKED_WALK(m_count, CheckInvariants());
}

void BoxTree::Adopt(int32_t parent, int32_t left, int32_t right) {
    Node& p = m_nodes[(size_t)parent];
    p.left = left;
    // Box and height are not set here, so a Refit of the parent has to follow.
    p.u.inner.right = right;
    m_nodes[(size_t)left].parent = parent;
    m_nodes[(size_t)right].parent = parent;
}

void BoxTree::ReplaceChild(int32_t parent, int32_t from, int32_t to) {
    Node& p = m_nodes[(size_t)parent];
    if (p.left == from) p.left = to;
    else p.u.inner.right = to;
}

void BoxTree::Refit(int32_t index) {
    Node& node = m_nodes[(size_t)index];
    const Node& l = m_nodes[(size_t)node.left];
    const Node& r = m_nodes[(size_t)node.Right()];
    node.box = Union(l.box, r.box);
    node.u.inner.height = 1 + std::max(l.Height(), r.Height());
}

void BoxTree::RefitUpFrom(int32_t index) {
    while (index != kNone) {
        // Balance reads just the children's heights, which are already right on the way up, so it
        // can run before this node's own Refit. After a rotation the walk goes on from the riser,
        // the new top of this subtree.
        index = Balance(index);
        Refit(index);
        index = m_nodes[(size_t)index].parent;
    }
}

// Lifts the taller child of an inner node whose children differ in height
// by more than one; returns the node now standing in its place.
int32_t BoxTree::Balance(int32_t index) {
    const Node& node = m_nodes[(size_t)index];
    if (node.Leaf()) return index;
    const int32_t left = node.left, right = node.Right();
    const int32_t skew = m_nodes[(size_t)right].Height() - m_nodes[(size_t)left].Height();
    if (skew > 1) return RotateUp(index, right, left);
    if (skew < -1) return RotateUp(index, left, right);
    return index;
}

// The riser takes top's place; top keeps other and the riser's shorter
// child, the riser keeps its taller child and takes top.
int32_t BoxTree::RotateUp(int32_t top, int32_t riser, int32_t other) {
    Node& t = m_nodes[(size_t)top];
    Node& r = m_nodes[(size_t)riser];
    const int32_t a = r.left, b = r.Right();
    // Take other of height 1 and a riser of height 3 with children of 2 and 1. Top, once 4 high,
    // ends with two children of 1 and becomes 2; the riser holds that and its child of 2 and
    // becomes 3.
    const bool keepLeft = m_nodes[(size_t)a].Height() >= m_nodes[(size_t)b].Height();
    const int32_t taller = keepLeft ? a : b, shorter = keepLeft ? b : a;

    r.parent = t.parent;
    if (r.parent == kNone) m_root = riser;
    else ReplaceChild(r.parent, top, riser);

    t.left = other;
    t.u.inner.right = shorter;
    t.parent = riser;
    m_nodes[(size_t)shorter].parent = top;
    // Top is now below the riser, so it has to be refitted first.
    Refit(top);

    r.left = top;
    r.u.inner.right = taller;
    Refit(riser);
    return riser;
}

BoxTree::Segment::Segment(double x1, double y1, double x2, double y2, double slackPixels) : slack(slackPixels) {
    const double run[2] = {x2 - x1, y2 - y1};
    start[0] = x1;
    start[1] = y1;
    for (int axis = 0; axis < 2; ++axis) {
        along[axis] = run[axis] != 0;
        inverse[axis] = along[axis] ? 1 / run[axis] : 0;
    }
}

bool BoxTree::Segment::Meets(const BoxTreeRect& box) const {
    const double lows[2] = {(double)box.minX - slack, (double)box.minY - slack};
    // Boxes hold whole pixels with both ends included, so the far edge lies one past the maximum.
    // A run from x = 0 to 20 against a box 10..14 without slack enters at 0.5 and leaves at 0.75.
    const double highs[2] = {(double)box.maxX + 1 + slack, (double)box.maxY + 1 + slack};
    double enter = 0, leave = 1;
    for (int axis = 0; axis < 2; ++axis) {
        if (!along[axis]) {
            if (start[axis] < lows[axis] || start[axis] > highs[axis]) return false;
            continue;
        }
        double t1 = (lows[axis] - start[axis]) * inverse[axis];
        double t2 = (highs[axis] - start[axis]) * inverse[axis];
        // A segment running towards lower coordinates reaches the high edge first.
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
    }
    return enter <= leave;
}

void BoxTree::Settle() {
    // With 100 leaves a rebuild comes at 400 changes. An empty tree also takes this path, which
    // clears out its freed nodes. A rebuild makes new covers too, so the stale flag can be dropped
    // after either branch.
    if (m_loose || m_changesSinceBuild >= 4 * (int64_t)m_count) Rebuild();
    else if (m_coversStale) RefitAll();
    m_coversStale = false;
    KORVANE_CHECKED_WALK(m_count, CheckInvariants());
}

void BoxTree::CheckInvariants() const {
    int32_t leaves = 0;
    size_t visited = 0;
    if (m_root != kNone) {
        KORVANE_INVARIANT(m_nodes[(size_t)m_root].parent == kNone);
        std::vector<int32_t> stack{m_root};
        while (!stack.empty()) {
            const Node& node = m_nodes[(size_t)stack.back()];
            const int32_t index = stack.back();
            stack.pop_back();
            // More visits than nodes can only be a cycle.
            ++visited;
            KORVANE_INVARIANT(visited <= m_nodes.size());
            if (node.Leaf()) {
                KORVANE_INVARIANT(node.Entry() != nullptr);
                ++leaves;
                continue;
            }
            const Node& left = m_nodes[(size_t)node.left];
            const Node& right = m_nodes[(size_t)node.Right()];
            KORVANE_INVARIANT(left.parent == index && right.parent == index);
            KORVANE_INVARIANT(node.Height() == 1 + std::max(left.Height(), right.Height()));
            KORVANE_INVARIANT(m_coversStale || (node.box.Contains(left.box) && node.box.Contains(right.box)));
            stack.push_back(node.left);
            stack.push_back(node.Right());
        }
    }
    // Loose leaves are counted but wait outside the tree.
    KORVANE_INVARIANT(m_loose ? leaves <= m_count : leaves == m_count);
}

void BoxTree::Rebuild() {
    m_changesSinceBuild = 0;
    m_loose = false;
    std::vector<Node>& leaves = m_leaves;
    leaves.clear();
    // Copied aside before the array is emptied. Loose leaves are picked up as well; freed nodes
    // have a null entry and are left out.
    for (const Node& node : m_nodes)
        if (node.Leaf() && node.Entry()) leaves.push_back(node);
    m_nodes.clear();
    m_free = kNone;
    m_root = kNone;
    if (leaves.empty()) return;
    m_nodes.reserve(2 * leaves.size());
    m_root = Build(leaves.data(), (int32_t)leaves.size());
    // A lone leaf was copied with its old parent index, and Remove tells the root's case by an
    // empty parent link.
    m_nodes[(size_t)m_root].parent = kNone;
    m_builtOrder = true;
}

// Children before parents: a walk that takes each inner node up again
// once both its children are done.
void BoxTree::RefitAll() {
    if (m_root == kNone) return;
    if (m_builtOrder) {
        // Every parent stands before its children.
        for (size_t i = m_nodes.size(); i-- > 0;)
            if (!m_nodes[i].Leaf()) Refit((int32_t)i);
        return;
    }
    std::vector<RefitVisit>& stack = m_refitStack;
    stack.assign(1, RefitVisit{m_root, false});
    while (!stack.empty()) {
        const RefitVisit visit = stack.back();
        stack.pop_back();
        const Node& node = m_nodes[(size_t)visit.node];
        if (node.Leaf()) continue;
        if (visit.childrenDone) {
            Refit(visit.node);
            continue;
        }
        // Pushed before its children, so it comes off the stack after both are done.
        stack.push_back({visit.node, true});
        stack.push_back({node.left, false});
        stack.push_back({node.Right(), false});
    }
}

// Splits the leaves at the median of their centres along the wider spread,
// laying the nodes out depth first so a search reads them mostly in order.
int32_t BoxTree::Build(Node* leaves, int32_t count) {
    const int32_t index = (int32_t)m_nodes.size();
    if (count == 1) {
        m_nodes.push_back(leaves[0]);
        leaves[0].Entry()->query_leaf = index;
        return index;
    }
    m_nodes.emplace_back();
    int64_t low[2] = {INT64_MAX, INT64_MAX}, high[2] = {INT64_MIN, INT64_MIN};
    auto centre = [](const Node& leaf, int axis) {
        // Twice the centre, which avoids halves: a box 2..5 gives 7. The 64-bit sum cannot
        // overflow.
        return axis == 0 ? (int64_t)leaf.box.minX + leaf.box.maxX : (int64_t)leaf.box.minY + leaf.box.maxY;
    };
    for (int32_t i = 0; i < count; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            low[axis] = std::min(low[axis], centre(leaves[i], axis));
            high[axis] = std::max(high[axis], centre(leaves[i], axis));
        }
    }
    const int axis = high[0] - low[0] >= high[1] - low[1] ? 0 : 1;
    // With two or more leaves neither half is empty, even if the centres coincide, so the
    // recursion ends: 5 leaves split into 2 and 3.
    const int32_t half = count / 2;
    std::nth_element(leaves, leaves + half, leaves + count,
                     [&](const Node& a, const Node& b) { return centre(a, axis) < centre(b, axis); });
    const int32_t left = Build(leaves, half);
    const int32_t right = Build(leaves + half, count - half);
    m_nodes[(size_t)index].parent = kNone;
    Adopt(index, left, right);
    Refit(index);
    return index;
}
