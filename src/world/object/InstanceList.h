// A room's depth-ordered instance lists and the map from instance id to
// instance.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/Hash.h"
#include "world/object/Instance.h"

// What Clear does with the instances.
enum InstanceDisposal : int {
    INSTANCE_KEEP = 0,
    INSTANCE_DELETE = 1,             // through its virtual destructor
    INSTANCE_FREE_BLOCK = 2,         // its memory only, no destructor
    INSTANCE_DESTRUCT_AND_FREE = 3,  // destructor, then its memory
};

struct InstanceList;

// Orders depths for the list's index: ascending, with NaN after every
// number so the order stays strict.
struct InstanceDepthLess {
    bool operator()(float a, float b) const {
        if (std::isnan(a)) return false;
        return std::isnan(b) || a < b;
    }
};

// The runs of instances that share a sort_depth, in ascending depth, kept in
// small sorted blocks: a search reads one short array of block starts and
// one block's depths, and an insertion moves at most one block's entries.
class DepthRunIndex {
public:
    // The first and the last instance of a run.
    struct Ends {
        CInstance* first;
        CInstance* last;
    };
    // Where a depth goes: after every run whose depth is not above it.
    struct Place {
        size_t block;
        size_t entry;
    };

    Place Locate(float depth) const;
    // The run just before or just after a place; null at either end.
    Ends* Before(Place place);
    Ends* After(Place place);
    // Whether the run just before a place has exactly that depth.
    bool BeforeHasDepth(Place place, float depth) const;
    void InsertAt(Place place, float depth, Ends ends);
    // The run of exactly that depth, or null.
    Ends* Find(float depth);
    void Erase(float depth);
    // Checked build: the runs ascend in depth, each block's first depth is
    // right, and every run's ends are instances of the list at its depth.
    void CheckInvariants(const InstanceList& list) const;

private:
    static constexpr size_t kBlockEntries = 64;
    // Depths apart from the ends, so a search reads only depths.
    struct Block {
        std::vector<float> depths;
        std::vector<Ends> ends;
    };
    std::vector<Block> m_blocks;
    std::vector<float> m_blockFirstDepth;  // depth of each block's first run
};

// Linked through the instances' next and previous, ascending sort_depth:
// drawing walks it from the tail, the deepest first. Beside the links an
// index keeps, for every sort_depth present, the first and the last instance
// that have it, so an insertion finds both its neighbours without walking
// the list or reading the instances.
struct InstanceList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;

    // After the last instance whose sort_depth <= its depth: equal depths
    // keep insertion order. sort_depth := depth.
    void InsertByDepth(CInstance* instance);
    // Whether a stands before b in a list both joined by InsertByDepth:
    // the lower sort_depth, then the earlier link.
    static bool DepthOrderBefore(const CInstance* a, const CInstance* b) {
        InstanceDepthLess less;
        if (less(a->sort_depth, b->sort_depth)) return true;
        if (less(b->sort_depth, a->sort_depth)) return false;
        return a->linked_order < b->linked_order;
    }
    // At the tail whatever its depth, for lists kept in arrival order (the
    // deactivated instances); such an instance is not in the depth index.
    void Append(CInstance* instance);
    // Takes the instance out of the list it is linked in (normally this one);
    // it is not deleted.
    void Unlink(CInstance* instance);

    // Visits every instance from head to tail exactly as a loop that reads
    // each instance's next before visiting it: the visit may unlink, delete
    // or insert instances. While the list keeps its shape between walks the
    // walk reads a kept array of the order and fetches instances ahead of
    // the visit, instead of waiting on each instance for the next.
    template <typename Visit>
    void ForEach(Visit&& visit) {
        Walk<true>(visit);
    }
    // The same from tail to head, as a loop that reads each instance's
    // previous before visiting it: the drawing order.
    template <typename Visit>
    void ForEachBackward(Visit&& visit) {
        Walk<false>(visit);
    }
    // Advances with every change of the links.
    uint64_t Shape() const { return m_shape; }
    // Checked build: head and tail end the links, each next names its
    // previous, every instance says it is in this list, no instance comes
    // twice, count is the length and the depth index agrees.
    void CheckInvariants() const;

private:
    void LinkBetween(CInstance* before, CInstance* after, CInstance* instance);
    void ForgetInIndex(CInstance* instance);
    // Starts the memory of an instance the walk will soon visit on its way.
    static void FetchAhead(const CInstance* instance) { __builtin_prefetch(&instance->x); }
    template <bool Forward>
    static CInstance* Following(const CInstance* instance) {
        return Forward ? instance->next : instance->previous;
    }
    template <bool Forward, typename Visit>
    void WalkLinksFrom(CInstance* instance, Visit& visit);
    template <bool Forward, typename Visit>
    void Walk(Visit& visit);

    DepthRunIndex m_runs;
    // Every change of the links advances the shape; the order array is good
    // while it was recorded at the current shape.
    uint64_t m_shape = 0;
    uint64_t m_orderShape = ~(uint64_t)0;
    std::vector<CInstance*> m_order;
    int32_t m_walks = 0;  // walks under way (a visit may start another)
};

template <bool Forward, typename Visit>
void InstanceList::WalkLinksFrom(CInstance* instance, Visit& visit) {
    while (instance) {
        CInstance* following = Following<Forward>(instance);
        visit(instance);
        instance = following;
    }
}

template <bool Forward, typename Visit>
void InstanceList::Walk(Visit& visit) {
    // Far enough ahead that a fetch from memory arrives before its visit,
    // though a visit that does little takes a few nanoseconds.
    constexpr size_t kFetchDistance = 32;
    struct WalkCount {
        int32_t& walks;
        explicit WalkCount(int32_t& w) : walks(w) { ++walks; }
        ~WalkCount() { --walks; }
    } counted(m_walks);

    if (m_orderShape == m_shape) {
        // Only the outermost walk records the array, so it stays as it is
        // while this walk goes on. It holds the order from head to tail.
        CInstance* const* order = m_order.data();
        const size_t n = m_order.size();
        auto step = [order, n](size_t k) { return order[Forward ? k : n - 1 - k]; };
        for (size_t k = 0; k < n; ++k) {
            if (k + kFetchDistance < n) FetchAhead(step(k + kFetchDistance));
            const uint64_t shape = m_shape;
            visit(step(k));
            // A changed list: on along the links from the following
            // instance as it was before the visit.
            if (m_shape != shape) return WalkLinksFrom<Forward>(k + 1 < n ? step(k + 1) : nullptr, visit);
        }
        return;
    }
    // A walk inside another one leaves the array to the outer walk.
    if (m_walks > 1) return WalkLinksFrom<Forward>(Forward ? head : tail, visit);
    // Walks by the links, recording the order; it is kept when no visit
    // changed the list.
    const uint64_t shape = m_shape;
    m_order.clear();
    m_order.reserve((size_t)count);
    for (CInstance* instance = Forward ? head : tail; instance;) {
        CInstance* following = Following<Forward>(instance);
        m_order.push_back(instance);
        visit(instance);
        if (m_shape != shape) return WalkLinksFrom<Forward>(following, visit);
        instance = following;
    }
    if (!Forward) std::reverse(m_order.begin(), m_order.end());
    m_orderShape = shape;
}

// The one map from instance id to instance (512 buckets).
class InstanceMap {
public:
    static constexpr int32_t BUCKETS = 512;

    void Insert(int32_t id, CInstance* instance);
    // Removes the node and leaves the instance alone; false when absent.
    bool Delete(int32_t id);
    void Clear(int mode);
    CInstance* Find(int32_t id) const;
    int32_t Count() const { return m_table.Count(); }

    Hash<CInstance>& Table() { return m_table; }

private:
    Hash<CInstance> m_table{BUCKETS};
};
extern InstanceMap g_InstanceMap;

static_assert((int)INSTANCE_DELETE == (int)HASH_DELETE_VALUE && (int)INSTANCE_FREE_BLOCK == (int)HASH_FREE_VALUE_BLOCK &&
              (int)INSTANCE_DESTRUCT_AND_FREE == (int)HASH_DESTRUCT_AND_FREE);
