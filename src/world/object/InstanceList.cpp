/*
 * Keeps instances in doubly linked lists, ordered by depth where InsertByDepth is used, and finds
 * instances by id. DepthRunIndex holds one entry per distinct depth with the first and last
 * instance of that run, so an insertion finds its neighbours without walking the list.
 * InsertByDepth and Unlink change the index and the links together. The index is split into blocks
 * of limited size, so an insertion or removal shifts few entries.
 */
#include "world/object/InstanceList.h"

#include <algorithm>

#include "base/Checked.h"
#include "base/MemoryManager.h"
#include "world/object/Instance.h"

InstanceMap g_InstanceMap;

namespace {

// Equality is taken from the ordering itself, so it agrees with the searches in Locate.
bool SameDepth(float a, float b) {
    InstanceDepthLess less;
    return !less(a, b) && !less(b, a);
}

}  // namespace

// ---- DepthRunIndex ----

DepthRunIndex::Place DepthRunIndex::Locate(float depth) const {
    // Finds the place just after the last entry not above depth, first among the blocks and then
    // inside one. With smaller depths first and blocks {10, 20} and {30, 40}, 25 gives block 0,
    // entry 2; 30 gives block 1, entry 1; 5 gives block 0, entry 0. A block is chosen only if its
    // first depth is not above the one sought, so entry 0 comes back only for the front of the
    // index.
    InstanceDepthLess less;
    auto firstAbove = std::upper_bound(m_blockFirstDepth.begin(), m_blockFirstDepth.end(), depth, less);
    if (firstAbove == m_blockFirstDepth.begin()) return {0, 0};
    const size_t block = (size_t)(firstAbove - m_blockFirstDepth.begin()) - 1;
    const std::vector<float>& depths = m_blocks[block].depths;
    return {block, (size_t)(std::upper_bound(depths.begin(), depths.end(), depth, less) - depths.begin())};
}

DepthRunIndex::Ends* DepthRunIndex::Before(Place place) {
    // Only the very front of the index has nothing before it.
    if (place.entry == 0) return nullptr;
    return &m_blocks[place.block].ends[place.entry - 1];
}

DepthRunIndex::Ends* DepthRunIndex::After(Place place) {
    // Locate answers block 0 for an empty index too, and that block does not exist.
    if (m_blocks.empty()) return nullptr;
    if (place.entry < m_blocks[place.block].ends.size()) return &m_blocks[place.block].ends[place.entry];
    // A place at the end of a block continues in the next one, which has an entry 0 because Erase
    // removes emptied blocks.
    if (place.block + 1 < m_blocks.size()) return &m_blocks[place.block + 1].ends[0];
    return nullptr;
}

bool DepthRunIndex::BeforeHasDepth(Place place, float depth) const {
    return place.entry > 0 && SameDepth(m_blocks[place.block].depths[place.entry - 1], depth);
}

// The place must come from Locate with the index unchanged since. Pointers got earlier from
// Before, After or Find may dangle afterwards, as the vectors shift or reallocate.
void DepthRunIndex::InsertAt(Place place, float depth, Ends ends) {
    if (m_blocks.empty()) {
        m_blocks.push_back(Block{{depth}, {ends}});
        m_blockFirstDepth.push_back(depth);
        return;
    }
    Block& block = m_blocks[place.block];
    block.depths.insert(block.depths.begin() + (ptrdiff_t)place.entry, depth);
    block.ends.insert(block.ends.begin() + (ptrdiff_t)place.entry, ends);
    if (place.entry == 0) m_blockFirstDepth[place.block] = depth;
    if (block.depths.size() <= kBlockEntries) return;
    // A full block gives its upper half to a new block after it.
    constexpr ptrdiff_t kHalf = kBlockEntries / 2;
    Block upper{{block.depths.begin() + kHalf, block.depths.end()}, {block.ends.begin() + kHalf, block.ends.end()}};
    // The lower block keeps kHalf entries and the upper one takes the rest, the extra one
    // included: with a limit of 4, a fifth entry would split them into 2 and 3.
    block.depths.resize(kHalf);
    block.ends.resize(kHalf);
    // Read before upper is moved from. The insertion below can also move the blocks, so the
    // reference block must not be used after it.
    const float upperFirst = upper.depths.front();
    m_blocks.insert(m_blocks.begin() + (ptrdiff_t)place.block + 1, std::move(upper));
    m_blockFirstDepth.insert(m_blockFirstDepth.begin() + (ptrdiff_t)place.block + 1, upperFirst);
}

DepthRunIndex::Ends* DepthRunIndex::Find(float depth) {
    const Place place = Locate(depth);
    return BeforeHasDepth(place, depth) ? Before(place) : nullptr;
}

void DepthRunIndex::Erase(float depth) {
    const Place place = Locate(depth);
    if (!BeforeHasDepth(place, depth)) return;
    Block& block = m_blocks[place.block];
    // Locate points just past the match, hence the entry before it.
    block.depths.erase(block.depths.begin() + (ptrdiff_t)place.entry - 1);
    block.ends.erase(block.ends.begin() + (ptrdiff_t)place.entry - 1);
    if (block.depths.empty()) {
        m_blocks.erase(m_blocks.begin() + (ptrdiff_t)place.block);
        m_blockFirstDepth.erase(m_blockFirstDepth.begin() + (ptrdiff_t)place.block);
    } else if (place.entry == 1) {
        // The block lost its first entry, so the copy of its first depth that Locate searches must
        // follow.
        m_blockFirstDepth[place.block] = block.depths.front();
    }
}

void DepthRunIndex::CheckInvariants(const InstanceList& list) const {
    KORVANE_INVARIANT(m_blockFirstDepth.size() == m_blocks.size());
    InstanceDepthLess less;
    const float* previous = nullptr;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const Block& block = m_blocks[b];
        KORVANE_INVARIANT(!block.depths.empty() && block.depths.size() == block.ends.size());
        KORVANE_INVARIANT(SameDepth(m_blockFirstDepth[b], block.depths.front()));
        for (size_t e = 0; e < block.depths.size(); ++e) {
            const float depth = block.depths[e];
            const Ends& ends = block.ends[e];
            // previous is carried from block to block, so depths must rise strictly over the whole
            // index and no depth can have two runs.
            KORVANE_INVARIANT(previous == nullptr || less(*previous, depth));
            KORVANE_INVARIANT(ends.first->linked_list == &list && ends.last->linked_list == &list);
            KORVANE_INVARIANT(SameDepth(ends.first->sort_depth, depth) && SameDepth(ends.last->sort_depth, depth));
            previous = &block.depths[e];
        }
    }
}

// ---- InstanceList ----

void InstanceList::InsertByDepth(CInstance* inst) {
    // The depth is frozen here. Later changes to depth leave the instance in place, and
    // ForgetInIndex can still find its run by sort_depth.
    inst->sort_depth = inst->depth;
    // The new instance ends the run of its depth: it follows the last
    // instance of the greatest depth not above its own and precedes the
    // first of the next depth.
    const DepthRunIndex::Place place = m_runs.Locate(inst->sort_depth);
    DepthRunIndex::Ends* beforeRun = m_runs.Before(place);
    DepthRunIndex::Ends* afterRun = m_runs.After(place);
    // The neighbours are taken out before InsertAt can invalidate the two run pointers. In a list
    // of depths 10, 10, 20, a new 10 gets the second 10 before it and the 20 after it.
    CInstance* before = beforeRun ? beforeRun->last : nullptr;
    CInstance* after = afterRun ? afterRun->first : nullptr;
    // The neighbours are anywhere in memory: fetch both while the index changes.
    if (before) __builtin_prefetch(&before->next, 1);
    if (after) __builtin_prefetch(&after->previous, 1);
    if (m_runs.BeforeHasDepth(place, inst->sort_depth)) beforeRun->last = inst;
    else m_runs.InsertAt(place, inst->sort_depth, {inst, inst});
    LinkBetween(before, after, inst);
    KORVANE_CHECKED_WALK(count, CheckInvariants());
}

void InstanceList::Append(CInstance* inst) {
    // Makes no entry in the run index and leaves sort_depth alone.
    LinkBetween(tail, nullptr, inst);
    KORVANE_CHECKED_WALK(count, CheckInvariants());
}

void InstanceList::CheckInvariants() const {
    KORVANE_INVARIANT((head == nullptr) == (count == 0) && (tail == nullptr) == (count == 0));
    KORVANE_INVARIANT(head == nullptr || head->previous == nullptr);
    int32_t walked = 0;
    for (const CInstance* inst = head; inst; inst = inst->next) {
        // A walk longer than count has met an instance twice.
        ++walked;
        KORVANE_INVARIANT(walked <= count);
        KORVANE_INVARIANT(inst->linked_list == this);
        KORVANE_INVARIANT(inst->next ? inst->next->previous == inst : inst == tail);
    }
    KORVANE_INVARIANT(walked == count);
    m_runs.CheckInvariants(*this);
}

// Links inst between two neighbours (null: the list's end on that side).
void InstanceList::LinkBetween(CInstance* before, CInstance* after, CInstance* inst) {
    // One counter serves all lists, so a later link has the higher number whichever list it joins,
    // and relinking gives a new one.
    static uint64_t links = 0;
    inst->linked_list = this;
    inst->linked_order = ++links;
    // Advanced at each link and unlink, so an unchanged value means the list has the same members
    // in the same order.
    ++m_shape;
    ++count;
    inst->previous = before;
    inst->next = after;
    if (before) before->next = inst;
    else head = inst;
    if (after) after->previous = inst;
    else tail = inst;
}

// While inst is still linked: its run shrinks by it, or leaves the index.
void InstanceList::ForgetInIndex(CInstance* inst) {
    DepthRunIndex::Ends* run = m_runs.Find(inst->sort_depth);
    // An appended instance may have no run at all.
    if (!run) return;
    if (run->first == inst && run->last == inst) {
        m_runs.Erase(inst->sort_depth);
    } else if (run->first == inst) {
        // The run has another member and its members are adjacent in the list, so the next
        // instance has the same depth. An instance inside a run changes neither end.
        run->first = inst->next;
    } else if (run->last == inst) {
        run->last = inst->previous;
    }
}

void InstanceList::Unlink(CInstance* inst) {
    // An instance still linked in the other list (one reactivated before the
    // lists were brought up to date) leaves that one, so both counts stay
    // right; its links are undone just the same.
    if (inst->linked_list && inst->linked_list != this) return inst->linked_list->Unlink(inst);
    // An instance of no list is left alone.
    if (inst->previous) {
        if (inst->previous->next != inst) return;
    } else if (head != inst) {
        return;
    }
    // Must come before the links are undone, as it reads next and previous to shorten the run.
    ForgetInIndex(inst);
    ++m_shape;
    if (inst->previous) inst->previous->next = inst->next;
    else head = inst->next;
    if (inst->next) inst->next->previous = inst->previous;
    else tail = inst->previous;
    // With its links cleared and head elsewhere, a second Unlink of the instance returns early.
    inst->next = inst->previous = nullptr;
    inst->linked_list = nullptr;
    --count;
    KORVANE_CHECKED_WALK(count, CheckInvariants());
}

// ---- InstanceMap ----

void InstanceMap::Insert(int32_t id, CInstance* instance) { m_table.Insert(id, instance); }

// HASH_KEEP_VALUE asks for the entry to go without the instance being deleted along with it.
bool InstanceMap::Delete(int32_t id) { return m_table.Delete(id, HASH_KEEP_VALUE); }

void InstanceMap::Clear(int mode) { m_table.Clear(mode); }

CInstance* InstanceMap::Find(int32_t id) const { return m_table.Find(id); }

CInstance* CurrentInstance = nullptr;

CInstance* Instance_FindById(int32_t id) {
    if (id < 0) return nullptr;
    return g_InstanceMap.Find(id);
}

// Deleting runs ~CInstance, which still uses the object definitions, the registry, the collision
// index and the deferred lists, so those must be freed after this call.
void Instance_FreeAll() { g_InstanceMap.Clear(INSTANCE_DELETE); }
