// The checked build's invariant checks fire on a deliberately broken
// instance list and collision index.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/Checked.h"
#include "world/object/BoxTree.h"
#include "world/object/Instance.h"
#include "world/object/InstanceList.h"
#include "world/object/RTree.h"

namespace {

// Without the checks nothing aborts and EXPECT_DEATH would fail, so the test is skipped. It has to
// be a macro, because GTEST_SKIP returns from the function it stands in.
#define SKIP_UNLESS_CHECKED() \
    if (!kCheckedBuild) GTEST_SKIP() << "invariants are checked only in the checked build"

std::vector<std::unique_ptr<CInstance>> MakeInstances(int count) {
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int n = 0; n < count; ++n) instances.emplace_back(new CInstance(0, 0, 100000 + n, -1, false));
    return instances;
}

TEST(InvariantsDeathTest, AnInstanceListWithABrokenBackLinkAbortsAtTheNextInsertion) {
    SKIP_UNLESS_CHECKED();
    auto instances = MakeInstances(4);
    InstanceList list;
    for (int n = 0; n < 3; ++n) {
        instances[(size_t)n]->depth = (float)n;
        list.InsertByDepth(instances[(size_t)n].get());
    }
    CInstance* middle = instances[1].get();
    CInstance* before = middle->previous;
    // The instance before middle still points to it, while middle no longer points back. Depth 10
    // sends the new instance to the tail, away from the break. EXPECT_DEATH runs the insertion in
    // a child process, so here the list stays at three.
    middle->previous = nullptr;
    instances[3]->depth = 10;
    EXPECT_DEATH(list.InsertByDepth(instances[3].get()),
                 "invariant failed: inst->next \\? inst->next->previous == inst");
    middle->previous = before;
    for (auto& instance : instances) list.Unlink(instance.get());
    EXPECT_EQ(list.count, 0);
}

TEST(InvariantsDeathTest, AQueryTreeLeafOutsideItsCoverAbortsWhenTheTreeSettles) {
    SKIP_UNLESS_CHECKED();
    auto instances = MakeInstances(4);
    BoxTree tree;
    for (int n = 0; n < 4; ++n)
        instances[(size_t)n]->query_leaf = tree.InsertLoose(BoxTreeRect{n * 10, 0, n * 10 + 5, 5}, instances[(size_t)n].get());
    tree.Settle();
    // A reference into the tree's own storage, so the change reaches the filed box: its right edge
    // goes from 5 to 1005, beyond the box of the node above.
    BoxTreeRect& filed = const_cast<BoxTreeRect&>(tree.LeafBox(instances[0]->query_leaf));
    const BoxTreeRect kept = filed;
    filed.maxX += 1000;
    EXPECT_DEATH(tree.Settle(), "invariant failed: .*node.box.Contains\\(left.box\\)");
    filed = kept;
    for (auto& instance : instances) instance->query_leaf = BoxTree::kNone;  // not the game's tree
}

// A distinct, non-null address for each n (0 gives 64) with no object behind it, so it must not be
// dereferenced.
CInstance* FakeEntry(int n) { return reinterpret_cast<CInstance*>((uintptr_t)(n + 1) * 64); }

// Called directly: an insertion may split the nodes above and so mend the link.
TEST(InvariantsDeathTest, ACollisionIndexNodeThatForgetsItsParentFailsTheCheck) {
    SKIP_UNLESS_CHECKED();
    RTree tree(64);
    for (int n = 0; n < 20; ++n) {
        const int32_t min[2] = {n * 10, 0}, max[2] = {n * 10 + 5, 5};
        tree.Insert(min, max, FakeEntry(n));
    }
    // The twenty entries must have split the root, or it has no child node to damage.
    ASSERT_GT(tree.RootLevel(), 0);
    RTreeNode* child = const_cast<RTreeNode*>(tree.Root())->children[0];
    RTreeNode* parent = child->parent;
    child->parent = nullptr;
    EXPECT_DEATH(tree.CheckInvariants(), "invariant failed: child->parent == node");
    child->parent = parent;
    // Passes once the link is back, so the link alone caused the abort.
    tree.CheckInvariants();
}

}  // namespace
