// The collision index's bookkeeping (the tree, the active and moved lists
// and the hooks that keep them) and the collision event pass.
#include "world/object/Collision.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/Checked.h"
#include "code/EventState.h"
#include "code/Option.h"
#include "base/Profiler.h"
#include "world/object/BoxTree.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/object/RTree.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Sprite_Main.h"

// An intrusive circular list of instances through one of their collision
// links; the head is a link of no instance.
struct CollisionList {
    CollisionList() {
        head.instance = nullptr;
        head.next = head.previous = &head;
        head.owner = this;
    }
    bool Empty() const { return head.next == &head; }
    CollisionLink* First() { return head.next; }

    static void Unlink(CollisionLink& link) {
        if (!link.owner) return;
        link.previous->next = link.next;
        link.next->previous = link.previous;
        link.next = link.previous = &link;
        link.owner = nullptr;
    }
    void PushFront(CollisionLink& link) {
        Unlink(link);
        link.next = head.next;
        link.previous = &head;
        head.next->previous = &link;
        head.next = &link;
        link.owner = this;
    }
    void Clear() {
        while (!Empty()) Unlink(*First());
    }

    CollisionLink head;
};

namespace {

constexpr int32_t kNodesPerBlock = 1024;
constexpr int kActiveLink = 0;
constexpr int kMovedLink = 1;

struct CollisionPairEntry {
    CInstance* searched;
    CInstance* found;
};

// While the pass without the index tests a pair, the instances its events
// move or reshape, in order.
bool g_RecordShapeChanges = false;
std::vector<CInstance*> g_ShapeChanged;

CollisionList g_ActiveList;
CollisionList g_MovedList;
std::unique_ptr<RTree> g_Tree;
// Found pairs of one index pass; keeps its capacity from pass to pass.
std::vector<CollisionPairEntry> g_PairBuffer;
int32_t g_CollisionPass = 0;
uint32_t g_TreesMade = 0;

void NoteLeaf(CInstance* instance, RTreeNode* leaf) { instance->collision_leaf = leaf; }

std::unique_ptr<RTree> NewTree() {
    ++g_TreesMade;
    return std::make_unique<RTree>(kNodesPerBlock, NoteLeaf);
}

bool Live(const CInstance* instance) { return !instance->destroyed && !instance->deactivated; }

bool TakesPart(const CInstance* instance) {
    return instance->object && (instance->object->flags & OBJECT_TAKES_PART_IN_COLLISIONS);
}

void NormalisedRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t min[2], int32_t max[2]) {
    min[0] = std::min(left, right);
    max[0] = std::max(left, right);
    min[1] = std::min(top, bottom);
    max[1] = std::max(top, bottom);
}

void BoxRect(const CInstance* instance, int32_t min[2], int32_t max[2]) {
    NormalisedRect(instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom, min, max);
}

RTree& Tree() {
    if (!g_Tree) g_Tree = NewTree();
    return *g_Tree;
}

// Whether the leaf holds the instance's entry once, under the box given.
bool FiledOnceUnder(const RTreeNode* leaf, const CInstance* instance, const int32_t min[2], const int32_t max[2]) {
    if (!leaf || leaf->level != 0) return false;
    int32_t found = 0;
    for (int32_t i = 0; i < leaf->count; ++i) {
        if (leaf->entries[i] != instance) continue;
        const RTreeRect r = leaf->Rect(i);
        if (r.minX != min[0] || r.minY != min[1] || r.maxX != max[0] || r.maxY != max[1]) return false;
        ++found;
    }
    return found == 1;
}

// near: the leaf the instance was filed in before, or null.
void File(CInstance* instance, const RTreeNode* near = nullptr) {
    int32_t min[2], max[2];
    BoxRect(instance, min, max);
    Tree().Insert(min, max, instance, near);
    KORVANE_INVARIANT(FiledOnceUnder(instance->collision_leaf, instance, min, max));
}

// Takes the instance's entry out by its leaf: the same removal as a search
// under its box, as the entry is in the tree once.
void Unfile(CInstance* instance) {
    if (g_Tree && instance->collision_leaf) g_Tree->RemoveFromLeaf(instance->collision_leaf, instance);
    instance->collision_leaf = nullptr;
}

}  // namespace

// ---- The query index ----
//
// A tree of every instance's box, apart from the pass's index, that the
// queries search with the index off. Moves only queue the instance; the next
// query refiles what waits, and an instance filed once is filed again with
// room to spare, so small moves after that leave the tree alone.

namespace {

constexpr int kQueryLink = 2;
constexpr int32_t kQuerySpare = 4;

CollisionList g_QueryWaiting;
int32_t g_QueryWaitingCount = 0;
BoxTree g_QueryTree;

void QueueForQueries(CInstance* instance) {
    CollisionLink& link = instance->collision_links[kQueryLink];
    if (link.owner) return;
    g_QueryWaiting.PushFront(link);
    ++g_QueryWaitingCount;
}

void LeaveQueryQueue(CInstance* instance) {
    CollisionLink& link = instance->collision_links[kQueryLink];
    if (!link.owner) return;
    CollisionList::Unlink(link);
    --g_QueryWaitingCount;
}

int32_t Saturated(int64_t value) { return (int32_t)std::clamp<int64_t>(value, INT32_MIN, INT32_MAX); }

BoxTreeRect Widened(const BoxTreeRect& r, int32_t by) {
    return BoxTreeRect{Saturated((int64_t)r.minX - by), Saturated((int64_t)r.minY - by),
                       Saturated((int64_t)r.maxX + by), Saturated((int64_t)r.maxY + by)};
}

// A box filed with far more room than it needs makes searches meet it in vain.
bool TooLoose(const BoxTreeRect& filed, const BoxTreeRect& box) {
    constexpr int64_t kSlack = 4 * kQuerySpare;
    return (int64_t)filed.maxX - filed.minX > (int64_t)box.maxX - box.minX + kSlack ||
           (int64_t)filed.maxY - filed.minY > (int64_t)box.maxY - box.minY + kSlack;
}

// Files the instance under its box; with many waiting, the tree is settled
// once after all of them.
void RefileForQueries(CInstance* instance, bool many) {
    if (instance->bbox_dirty) instance->Compute_BoundingBox(false);
    int32_t min[2], max[2];
    BoxRect(instance, min, max);
    const BoxTreeRect box{min[0], min[1], max[0], max[1]};
    if (instance->query_leaf == BoxTree::kNone) {
        instance->query_leaf = many ? g_QueryTree.InsertLoose(box, instance) : g_QueryTree.Insert(box, instance);
        return;
    }
    const BoxTreeRect& filed = g_QueryTree.LeafBox(instance->query_leaf);
    if (filed.Contains(box) && !TooLoose(filed, box)) return;
    // It moves: give it room.
    const BoxTreeRect roomy = Widened(box, kQuerySpare);
    if (many) {
        g_QueryTree.MoveLeaf(instance->query_leaf, roomy);
        return;
    }
    g_QueryTree.Remove(instance->query_leaf);
    instance->query_leaf = g_QueryTree.Insert(roomy, instance);
    KORVANE_INVARIANT(g_QueryTree.LeafEntry(instance->query_leaf) == instance &&
                      g_QueryTree.LeafBox(instance->query_leaf).Contains(box));
}

// Checked build: every instance the settled query index holds names the
// leaf that holds it, and the index holds as many as it counts.
void CheckQueryEntries() {
    const BoxTreeRect everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    int32_t entries = 0;
    g_QueryTree.Search(everywhere, [&entries](CInstance* instance) {
        ++entries;
        KORVANE_INVARIANT(instance->query_leaf != BoxTree::kNone &&
                          g_QueryTree.LeafEntry(instance->query_leaf) == instance);
    });
    KORVANE_INVARIANT(entries == g_QueryTree.Count());
}

}  // namespace

void Collision_RefreshQueryIndex(const CInstance* skip) {
    // Past this share of the tree waiting, one settling beats refiling each.
    const bool many = g_QueryWaitingCount > g_QueryTree.Count() / 8;
    const bool refiling = g_QueryWaitingCount > 0;
    for (CollisionLink* link = g_QueryWaiting.First(); link != &g_QueryWaiting.head;) {
        CollisionLink* next = link->next;
        CInstance* instance = link->instance;
        if (instance != skip) {
            LeaveQueryQueue(instance);
            RefileForQueries(instance, many);
        }
        link = next;
    }
    g_QueryTree.Settle();
    if (refiling) KORVANE_CHECKED_WALK(g_QueryTree.Count(), CheckQueryEntries());
}

const BoxTree& Collision_QueryIndex() { return g_QueryTree; }

int32_t Collision_QueryIndexWaiting() { return g_QueryWaitingCount; }

bool Collision_IndexOn() { return g_Options.fastCollisions; }

RTree* Collision_Tree() { return g_Tree.get(); }

uint32_t Collision_TreesMade() { return g_TreesMade; }

void Collision_MarkActive(CInstance* instance) {
    if (!Collision_IndexOn()) return;
    g_ActiveList.PushFront(instance->collision_links[kActiveLink]);
}

void Collision_MarkMoved(CInstance* instance) {
    if (g_RecordShapeChanges) g_ShapeChanged.push_back(instance);
    QueueForQueries(instance);
    if (!Collision_IndexOn()) return;
    g_MovedList.PushFront(instance->collision_links[kMovedLink]);
    Collision_MarkActive(instance);
}

void Collision_AddInstance(CInstance* instance) {
    QueueForQueries(instance);
    if (!Collision_IndexOn()) return;
    Tree();
    instance->Compute_BoundingBox(true);
    Collision_MarkActive(instance);
}

void Collision_UpdateInstance(CInstance* instance) {
    if (!Collision_IndexOn() || !Live(instance) || !TakesPart(instance)) return;
    Tree();
    const RTreeNode* was = instance->collision_leaf;
    Unfile(instance);
    File(instance, was);
}

void Collision_RemoveInstance(CInstance* instance) {
    Unfile(instance);
    LeaveQueryQueue(instance);
    if (instance->query_leaf != BoxTree::kNone) g_QueryTree.Remove(instance->query_leaf);
    instance->query_leaf = BoxTree::kNone;
    CollisionList::Unlink(instance->collision_links[kMovedLink]);
    CollisionList::Unlink(instance->collision_links[kActiveLink]);
}

namespace {

// The walks of the moved and active lists read each instance and, when
// refiling, its leaf and the nodes above the leaf, none of them where the
// processor could guess; they are fetched a few instances ahead, so their
// reads overlap the work before. A prefetch only reads, so what changes
// meanwhile costs nothing but a fetch.
void Fetch(const void* from, size_t size) {
    for (size_t at = 0; at < size; at += 64) __builtin_prefetch(static_cast<const char*>(from) + at);
}

void FetchNode(const RTreeNode* node) { Fetch(node, sizeof(RTreeNode)); }

template <typename Field, typename Last>
void FetchFields(const Field* first, const Last* last) {
    Fetch(first, (size_t)(reinterpret_cast<const char*>(last + 1) - reinterpret_cast<const char*>(first)));
}

// What the pass reads of an instance: its place, shape, flags and box; its
// collision stamps, links and leaf.
void FetchInstance(const CInstance* instance) {
    FetchFields(&instance->x, &instance->bbox_bottom);
    FetchFields(&instance->collision_stamp, &instance->collision_leaf);
}

// A place in the list a set number of links ahead of the walk.
struct Ahead {
    const CollisionList& list;
    CollisionLink* link;

    Ahead(const CollisionList& l, int32_t by) : list(l), link(l.head.next) {
        for (int32_t n = 0; n < by && link != &list.head; ++n) link = link->next;
    }
    // The instance there, then one link on; null at the end.
    const CInstance* Next() {
        if (link == &list.head) return nullptr;
        const CInstance* instance = link->instance;
        link = link->next;
        return instance;
    }
};

// Each instance is fetched eight steps of the walk ahead (its link one
// further, so the walk ahead does not wait either); when refiling, its leaf
// seven ahead and the leaf's parent six ahead, once the leaf has come. The
// nodes above are met by enough refilings to stay at hand.
class ListFetcher {
public:
    ListFetcher(const CollisionList& list, bool refiling)
        : m_refiling(refiling),
          m_instances(list, kInstanceAhead),
          m_leaves(list, kInstanceAhead - 1),
          m_parents(list, kInstanceAhead - 2) {}
    void Step() {
        if (const CInstance* instance = m_instances.Next()) {
            FetchInstance(instance);
            Fetch(m_instances.link, sizeof(CollisionLink));
        }
        if (!m_refiling) return;
        if (const CInstance* instance = m_leaves.Next(); instance && instance->collision_leaf)
            FetchNode(instance->collision_leaf);
        if (const CInstance* instance = m_parents.Next(); instance && instance->collision_leaf &&
                                                          instance->collision_leaf->parent)
            FetchNode(instance->collision_leaf->parent);
    }

private:
    static constexpr int32_t kInstanceAhead = 8;
    bool m_refiling;
    Ahead m_instances, m_leaves, m_parents;
};

}  // namespace

void Collision_UpdateMoved() {
    ListFetcher fetcher(g_MovedList, true);
    while (!g_MovedList.Empty()) {
        fetcher.Step();
        CollisionLink* link = g_MovedList.First();
        CInstance* instance = link->instance;
        if (Live(instance)) instance->Compute_BoundingBox(true);
        CollisionList::Unlink(*link);
    }
}

void Collision_DeleteTree() {
    if (!g_Tree) return;
    // The entries forget their leaves, so none points into the freed tree.
    const RTreeRect everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    g_Tree->ForEachMeeting(everywhere, [](CInstance* instance) { instance->collision_leaf = nullptr; });
    g_Tree.reset();
}

void Collision_RebuildTree() {
    Collision_DeleteTree();
    g_Tree = NewTree();
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    for (CInstance* instance = room->activeInstances.head; instance; instance = instance->next) {
        if (!Live(instance) || !TakesPart(instance)) continue;
        if (instance->bbox_dirty) instance->Compute_BoundingBox(true);
        else File(instance);
    }
}

// ---- The pass ----

namespace {

void StepBack(CInstance* instance) {
    instance->SetPosition(instance->xprevious, instance->yprevious);
    instance->path_position = instance->path_positionprevious;
}

void StepOn(CInstance* instance) { instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed); }

// Events on both, then the solid rule: a solid pair goes back, tries its
// motion again and goes back once more when it still collides.
void ResolveCollision(CInstance* a, CInstance* b) {
    if (a->solid || b->solid) {
        StepBack(a);
        StepBack(b);
    }
    PerformEventOn(a, b, EVENT_COLLISION, b->object_index);
    PerformEventOn(b, a, EVENT_COLLISION, a->object_index);
    if (!a->solid && !b->solid) return;
    a->FollowPath();
    b->FollowPath();
    StepOn(a);
    StepOn(b);
    if (Collision_Instance(a, b, true)) {
        StepBack(a);
        StepBack(b);
    }
}

bool SkippedByPass(const CInstance* instance, uint64_t stamp) {
    return !Live(instance) || instance->create_stamp > stamp;
}

// ---- The pass without the index ----
//
// Every instance of the pair's first object is tested against every one of
// the second, in list order, each row skipping an instance that does not
// take part. Only pairs whose boxes meet can collide, so those are found by
// a sweep over the boxes and visited in the same order; while the events
// move nothing the result is the same. Once an event moves or reshapes an
// instance, that instance's pairs are looked for again (below).

// a's row from the column bn on.
void TestRow(CInstance* a, ObjectInstanceNode* bn, uint64_t stamp) {
    for (; bn; bn = bn->next) {
        CInstance* b = bn->instance;
        if (!b || SkippedByPass(b, stamp)) continue;
        if (Collision_Instance(a, b, true)) ResolveCollision(a, b);
    }
}

// The rows from an on.
void TestRows(ObjectInstanceNode* an, const ObjectDef* second, uint64_t stamp) {
    for (; an; an = an->next) {
        CInstance* a = an->instance;
        if (!a || SkippedByPass(a, stamp)) continue;
        TestRow(a, second->instances.first, stamp);
    }
}

// An instance of a list with its place in it and its box, edges included
// and put in order (the box test meets only boxes that overlap so).
struct SweptBox {
    ObjectInstanceNode* node;
    int32_t place;
    int64_t min[2], max[2];
};

struct Candidate {
    int32_t row, column;
    ObjectInstanceNode* a;
    ObjectInstanceNode* b;
    bool operator<(const Candidate& other) const {
        return row != other.row ? row < other.row : column < other.column;
    }
};

// Kept from pass to pass for their capacity.
std::vector<SweptBox> g_RowBoxes, g_ColumnBoxes;
std::vector<const SweptBox*> g_OpenRows, g_OpenColumns;
std::vector<Candidate> g_Candidates;

void GatherBoxes(const ObjectDef* def, std::vector<SweptBox>& out) {
    out.clear();
    int32_t place = 0;
    for (ObjectInstanceNode* n = def->instances.first; n; n = n->next, ++place) {
        CInstance* instance = n->instance;
        if (!instance) continue;
        if (instance->bbox_dirty) instance->Compute_BoundingBox(true);
        // The test compares left with right + 1: the span [left, right + 1].
        const int64_t left = instance->bbox_left, right = (int64_t)instance->bbox_right + 1;
        const int64_t top = instance->bbox_top, bottom = (int64_t)instance->bbox_bottom + 1;
        out.push_back(SweptBox{n, place, {std::min(left, right), std::min(top, bottom)},
                               {std::max(left, right), std::max(top, bottom)}});
    }
    std::sort(out.begin(), out.end(), [](const SweptBox& l, const SweptBox& r) { return l.min[0] < r.min[0]; });
}

bool SpansMeet(const SweptBox& l, const SweptBox& r) {
    return l.min[1] <= r.max[1] && r.min[1] <= l.max[1] && l.min[0] <= r.max[0] && r.min[0] <= l.max[0];
}

// Pairs box with each box of the other list still open along x (begun no
// later, not yet ended), dropping those that ended before it begins.
void MeetOpen(const SweptBox& box, bool boxIsRow, std::vector<const SweptBox*>& open) {
    for (size_t i = 0; i < open.size();) {
        const SweptBox* other = open[i];
        if (other->max[0] < box.min[0]) {
            open[i] = open.back();
            open.pop_back();
            continue;
        }
        const SweptBox& r = boxIsRow ? box : *other;
        const SweptBox& c = boxIsRow ? *other : box;
        if (r.node->instance != c.node->instance && SpansMeet(r, c))
            g_Candidates.push_back(Candidate{r.place, c.place, r.node, c.node});
        ++i;
    }
}

// Every (row, column) whose boxes meet, in the full test's order: a sweep
// along x over both lists, each box met by the boxes open when it begins.
void CollectCandidates(const ObjectDef* first, const ObjectDef* second) {
    GatherBoxes(first, g_RowBoxes);
    GatherBoxes(second, g_ColumnBoxes);
    g_Candidates.clear();
    std::vector<const SweptBox*>& openRows = g_OpenRows;
    std::vector<const SweptBox*>& openColumns = g_OpenColumns;
    openRows.clear();
    openColumns.clear();
    size_t r = 0, c = 0;
    while (r < g_RowBoxes.size() || c < g_ColumnBoxes.size()) {
        const bool rowNext =
            c == g_ColumnBoxes.size() || (r < g_RowBoxes.size() && g_RowBoxes[r].min[0] <= g_ColumnBoxes[c].min[0]);
        if (rowNext) {
            MeetOpen(g_RowBoxes[r], true, openColumns);
            openRows.push_back(&g_RowBoxes[r++]);
        } else {
            MeetOpen(g_ColumnBoxes[c], false, openRows);
            openColumns.push_back(&g_ColumnBoxes[c++]);
        }
    }
    std::sort(g_Candidates.begin(), g_Candidates.end());
}

// ---- After events moved something ----
//
// The gathered boxes still hold for the instances no event touched, so
// their candidates stand; the pairs of a moved or reshaped instance are
// found again around its box in the query index, and the rest of the
// full test's order is followed through both.

// Where each instance of a list stands, and which changed shape since its
// box was gathered.
struct ListPlaces {
    std::vector<ObjectInstanceNode*> nodes;
    std::unordered_map<const CInstance*, int32_t> places;
    std::vector<char> changed;

    // False when an instance stands twice in the list.
    bool Build(const ObjectDef* def) {
        nodes.clear();
        places.clear();
        for (ObjectInstanceNode* n = def->instances.first; n; n = n->next) {
            if (n->instance && !places.emplace(n->instance, (int32_t)nodes.size()).second) return false;
            nodes.push_back(n);
        }
        changed.assign(nodes.size(), 0);
        return true;
    }
    int32_t PlaceOf(const CInstance* instance) const {
        const auto found = places.find(instance);
        return found == places.end() ? -1 : found->second;
    }
};

BoxTreeRect CurrentBox(CInstance* instance) {
    if (instance->bbox_dirty) instance->Compute_BoundingBox(false);
    int32_t min[2], max[2];
    BoxRect(instance, min, max);
    return BoxTreeRect{min[0], min[1], max[0], max[1]};
}

BoxTreeRect Cover(const BoxTreeRect& a, const BoxTreeRect& b) {
    return BoxTreeRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                       std::max(a.maxY, b.maxY)};
}

class RestOfPair {
public:
    RestOfPair(const ObjectDef* first, const ObjectDef* second, uint64_t stamp) : m_stamp(stamp) {
        m_ready = m_rows.Build(first) && m_columns.Build(second);
    }
    bool Ready() const { return m_ready; }

    // Goes on after the candidate at index done, whose events changed shapes.
    void TestFrom(size_t done) {
        const Candidate& last = g_Candidates[done];
        size_t next = done + 1;
        int32_t after = last.column;
        const int32_t rows = (int32_t)m_rows.nodes.size();
        for (int32_t row = last.row; row < rows;) {
            CInstance* a = m_rows.nodes[(size_t)row]->instance;
            // The row of the last candidate took part when it began.
            if (a && (row == last.row || !SkippedByPass(a, m_stamp))) TestRowFrom(row, a, after, next);
            while (next < g_Candidates.size() && g_Candidates[next].row <= row) ++next;
            after = -1;
            ++row;
            // With no changed column, only rows with candidates or changed rows need a test.
            const int32_t candidateRow = next < g_Candidates.size() ? g_Candidates[next].row : rows;
            while (m_changedColumns == 0 && row < candidateRow && !m_rows.changed[(size_t)row]) ++row;
        }
    }

private:
    // Marks the instances the events changed; true when there were any.
    bool Absorb() {
        if (g_ShapeChanged.empty()) return false;
        for (CInstance* instance : g_ShapeChanged) {
            const int32_t row = m_rows.PlaceOf(instance);
            if (row >= 0) m_rows.changed[(size_t)row] = 1;
            const int32_t column = m_columns.PlaceOf(instance);
            if (column < 0) continue;
            const BoxTreeRect box = CurrentBox(instance);
            m_columnCover = m_changedColumns == 0 ? box : Cover(m_columnCover, box);
            if (!m_columns.changed[(size_t)column]) ++m_changedColumns;
            m_columns.changed[(size_t)column] = 1;
        }
        g_ShapeChanged.clear();
        return true;
    }

    // The columns after the given one that a's row must test, in order:
    // the candidates of an unchanged row with unchanged columns, and what
    // the query index finds around a of the changed ones (of every column
    // when a changed).
    void ColumnsToTest(int32_t row, CInstance* a, int32_t after, size_t candidates) {
        m_toTest.clear();
        const bool rowChanged = m_rows.changed[(size_t)row];
        if (!rowChanged)
            for (size_t i = candidates; i < g_Candidates.size() && g_Candidates[i].row == row; ++i) {
                const int32_t column = g_Candidates[i].column;
                if (column > after && !m_columns.changed[(size_t)column]) m_toTest.push_back(column);
            }
        if (!rowChanged && m_changedColumns == 0) return;
        // The box test meets boxes a pixel apart.
        const BoxTreeRect around = Widened(CurrentBox(a), 1);
        if (!rowChanged && !around.Meets(m_columnCover)) return;
        Collision_RefreshQueryIndex(nullptr);
        Collision_QueryIndex().Search(around, [&](CInstance* found) {
            const int32_t column = m_columns.PlaceOf(found);
            if (column > after && (rowChanged || m_columns.changed[(size_t)column])) m_toTest.push_back(column);
        });
        std::sort(m_toTest.begin(), m_toTest.end());
        m_toTest.erase(std::unique(m_toTest.begin(), m_toTest.end()), m_toTest.end());
    }

    void TestRowFrom(int32_t row, CInstance* a, int32_t after, size_t candidates) {
        Absorb();
        ColumnsToTest(row, a, after, candidates);
        for (size_t k = 0; k < m_toTest.size(); ++k) {
            const int32_t column = m_toTest[k];
            CInstance* b = m_columns.nodes[(size_t)column]->instance;
            if (!b || SkippedByPass(b, m_stamp) || !Collision_Instance(a, b, true)) continue;
            ResolveCollision(a, b);
            if (!Absorb()) continue;
            ColumnsToTest(row, a, column, candidates);
            k = (size_t)-1;
        }
    }

    uint64_t m_stamp;
    bool m_ready = false;
    ListPlaces m_rows, m_columns;
    int32_t m_changedColumns = 0;
    BoxTreeRect m_columnCover{};
    std::vector<int32_t> m_toTest;
};

// Records the shapes changed while it lives.
struct ShapeChangeRecording {
    ShapeChangeRecording() {
        g_ShapeChanged.clear();
        g_RecordShapeChanges = true;
    }
    ~ShapeChangeRecording() {
        g_RecordShapeChanges = false;
        g_ShapeChanged.clear();
    }
};

void TestPair(const ObjectDef* first, const ObjectDef* second, uint64_t stamp) {
    CollectCandidates(first, second);
    ShapeChangeRecording recording;
    ObjectInstanceNode* row = nullptr;
    bool rowTakesPart = false;
    for (size_t i = 0; i < g_Candidates.size(); ++i) {
        const Candidate c = g_Candidates[i];
        if (c.a != row) {
            row = c.a;
            rowTakesPart = !SkippedByPass(row->instance, stamp);
        }
        if (!rowTakesPart) continue;
        CInstance* a = row->instance;
        CInstance* b = c.b->instance;
        if (SkippedByPass(b, stamp) || !Collision_Instance(a, b, true)) continue;
        ResolveCollision(a, b);
        if (g_ShapeChanged.empty()) continue;
        RestOfPair rest(first, second, stamp);
        if (rest.Ready()) {
            rest.TestFrom(i);
            return;
        }
        // An instance listed twice: the plain full test.
        TestRow(a, c.b->next, stamp);
        TestRows(c.a->next, second, stamp);
        return;
    }
}

void HandleCollisionPairs() {
    const CollisionPairList& list = g_CollisionPairs;
    for (int32_t p = 0; p < list.count; ++p) {
        const CollisionPair& pair = list.pairs[p];
        if (!pair.active) continue;
        ObjectDef* first = Object_Data(pair.objectA);
        ObjectDef* second = Object_Data(pair.objectB);
        if (!first || !second || !first->instances.first || !first->instances.first->instance) continue;
        TestPair(first, second, DispatchCounter++);
    }
}

// Answers of CaresAbout for object pairs met during one search phase (no
// event runs then, so no answer can change), direct-mapped.
struct PairAnswerCache {
    static constexpr size_t kSize = 256;
    uint64_t keys[kSize];
    bool answers[kSize];
    void Clear() { std::fill(std::begin(keys), std::end(keys), ~(uint64_t)0); }
};
PairAnswerCache g_PairAnswers;

// Whether the instance's object is on either side of a Collision event.
bool InCollisionEvents(const CInstance* instance) {
    return instance->object && (instance->object->flags & OBJECT_COLLISION_HANDLER);
}

// Whether either object has, or inherits, a Collision event with the other.
bool CaresAbout(const CInstance* s, const CInstance* f) {
    if (!InCollisionEvents(s) || !InCollisionEvents(f)) return false;
    ObjectDef* so = s->object;
    ObjectDef* fo = f->object;
    const uint64_t key = (uint64_t)(uint32_t)s->object_index << 32 | (uint32_t)f->object_index;
    const size_t slot = (size_t)((key * 0x9E3779B97F4A7C15ull) >> 56);
    if (g_PairAnswers.keys[slot] == key) return g_PairAnswers.answers[slot];
    const bool answer = so->FindInheritedEvent(EVENT_COLLISION, f->object_index) ||
                        fo->FindInheritedEvent(EVENT_COLLISION, s->object_index);
    g_PairAnswers.keys[slot] = key;
    g_PairAnswers.answers[slot] = answer;
    return answer;
}

// ---- The searches of the index pass ----
//
// Every live instance of the active list, front to back, searches the tree
// around its box; a found instance makes a pair with it unless it is the
// same, was searched from earlier in the pass (the pair was recorded then)
// or neither object cares about the other. The pairs come searched instance
// by searched instance, each one's finds in the tree's order. No event runs
// while the pass searches, so the searches can be made in any way that
// gives those pairs in that order: with many searching, one walk of the
// tree finds every two entries that meet, and each searched instance's
// finds are put in the tree's order by their ranks.

// The searched instances of the pass whose searches can record pairs (their
// object is named by a Collision event), in order; by rank in the tree,
// whether the entry's instance is searched by the walk (filed under the box
// it searches with).
std::vector<CInstance*> g_Searchers;
std::vector<char> g_WalkSearcherAt;

struct RankedPair {
    int32_t order;  // of the searched instance
    int32_t rank;   // of the found one, in the searched one's finds
    CInstance* searched;
    CInstance* found;
    bool operator<(const RankedPair& other) const {
        return order != other.order ? order < other.order : rank < other.rank;
    }
};
std::vector<RankedPair> g_Ranked;

bool SearchedThisPass(const CInstance* instance) { return instance->collision_stamp == g_CollisionPass; }

// Whether the search around searched records found (both stamped before
// any search, so earlier means a smaller order).
bool Records(const CInstance* searched, const CInstance* found) {
    if (found == searched) return false;
    if (SearchedThisPass(found) && found->collision_order < searched->collision_order) return false;
    return CaresAbout(searched, found);
}

RTreeRect SearchBox(const CInstance* instance) {
    int32_t min[2], max[2];
    BoxRect(instance, min, max);
    return RTreeRect{min[0], min[1], max[0], max[1]};
}

// Whether the instance's entry is filed under the box it searches with.
bool FiledUnderItsBox(const CInstance* instance) {
    const RTreeNode* leaf = instance->collision_leaf;
    if (!leaf) return false;
    const RTreeRect box = SearchBox(instance);
    for (int32_t i = 0; i < leaf->count; ++i) {
        if (leaf->entries[i] != instance) continue;
        const RTreeRect filed = leaf->Rect(i);
        return filed.minX == box.minX && filed.minY == box.minY && filed.maxX == box.maxX && filed.maxY == box.maxY;
    }
    return false;
}

void SearchOneByOne() {
    for (CInstance* s : g_Searchers)
        g_Tree->ForEachMeeting(SearchBox(s), [s](CInstance* found) {
            if (Records(s, found)) g_PairBuffer.push_back(CollisionPairEntry{s, found});
        });
}

void SearchTogether() {
    g_Tree->NumberEntries();
    g_Tree->StartMarking();
    g_Ranked.clear();
    g_WalkSearcherAt.assign((size_t)g_Tree->EntryCount(), 0);
    // Their boxes and leaves are fetched ahead, as in the walks of the lists.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < g_Searchers.size(); ++i) {
        if (i + kAhead < g_Searchers.size()) FetchInstance(g_Searchers[i + kAhead]);
        if (i + kAhead / 2 < g_Searchers.size())
            if (const RTreeNode* leaf = g_Searchers[i + kAhead / 2]->collision_leaf) FetchNode(leaf);
        CInstance* s = g_Searchers[i];
        if (FiledUnderItsBox(s)) {
            g_WalkSearcherAt[(size_t)RTree::RankIn(s->collision_leaf, s)] = 1;
            g_Tree->MarkEntryIn(s->collision_leaf);
            continue;
        }
        int32_t rank = 0;
        g_Tree->ForEachMeeting(SearchBox(s), [s, &rank](CInstance* found) {
            if (Records(s, found)) g_Ranked.push_back(RankedPair{s->collision_order, rank++, s, found});
        });
    }
    g_Tree->ForEachMeetingPair(
        [](CInstance* a, int32_t aRank, CInstance* b, int32_t bRank) {
            if (g_WalkSearcherAt[(size_t)aRank] && Records(a, b))
                g_Ranked.push_back(RankedPair{a->collision_order, bRank, a, b});
            if (g_WalkSearcherAt[(size_t)bRank] && Records(b, a))
                g_Ranked.push_back(RankedPair{b->collision_order, aRank, b, a});
        },
        [](const CInstance* a, const CInstance* b) {
            FetchInstance(a);
            FetchInstance(b);
        });
    std::sort(g_Ranked.begin(), g_Ranked.end());
    for (const RankedPair& pair : g_Ranked) g_PairBuffer.push_back(CollisionPairEntry{pair.searched, pair.found});
}

void Collision_HandlePair(CInstance* s, CInstance* f) {
    if (!Collision_Instance(s, f, true) || s->deactivated || f->deactivated) return;
    Collision_MarkActive(f);
    ResolveCollision(s, f);
}

// Precise instances with animated masks are searched every pass.
bool SearchedEveryPass(const CInstance* instance) {
    if (!instance->precise_collision) return false;
    const CSprite* sprite = Sprite_Data(instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index);
    return sprite && sprite->frameCount >= 2;
}

void HandleCollisionIndex() {
    g_PairBuffer.clear();
    if (!g_Tree) return;
    Collision_UpdateMoved();
    g_PairAnswers.Clear();
    CollisionList keep;
    g_Searchers.clear();
    int32_t order = 0;
    ListFetcher fetcher(g_ActiveList, false);
    while (!g_ActiveList.Empty()) {
        fetcher.Step();
        CollisionLink* link = g_ActiveList.First();
        CInstance* s = link->instance;
        CollisionList::Unlink(*link);
        if (!Live(s)) continue;
        if (SearchedEveryPass(s)) keep.PushFront(*link);
        s->collision_stamp = g_CollisionPass;
        s->collision_order = order++;
        // A search from an instance no Collision event names records nothing.
        if (InCollisionEvents(s)) g_Searchers.push_back(s);
    }
    // One walk of the tree beats searches from this share of its entries on.
    constexpr size_t kWalkShare = 8;
    if (g_Searchers.size() * kWalkShare >= (size_t)g_Tree->EntryCount()) SearchTogether();
    else SearchOneByOne();
    ++g_CollisionPass;
    // Keep-list order front to back, each pushed to the front.
    while (!keep.Empty()) g_ActiveList.PushFront(*keep.First());
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < g_PairBuffer.size(); ++i) {
        if (i + kAhead < g_PairBuffer.size()) {
            FetchInstance(g_PairBuffer[i + kAhead].searched);
            FetchInstance(g_PairBuffer[i + kAhead].found);
        }
        CollisionPairEntry pair = g_PairBuffer[i];
        Collision_HandlePair(pair.searched, pair.found);
    }
}

}  // namespace

void HandleCollision() {
    ProfileScope section(PROFILE_HANDLE_COLLISION);
    if (Collision_IndexOn()) HandleCollisionIndex();
    else HandleCollisionPairs();
}
