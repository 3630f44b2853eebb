// The stable sort of the array methods over any cell type: natural runs
// (a falling run turned round), short runs lengthened by binary insertion,
// each merged with its neighbours as soon as the run after it is found, in
// the order of the powersort merge tree (a run is merged while its cells
// are still in the processor's cache; the cells of script objects are far
// apart in memory, and a merge pass over the whole array would reach each
// of them cold). It takes O(n log n) comparisons whatever the keys, n - 1
// on input already in order either way, and keeps equal cells in their
// order. Cells move as whole bytes, so no reference count changes; a stop
// leaves each cell exactly once.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace js_sort_detail {

template <typename Cell>
void MoveCells(Cell* to, const Cell* from, int64_t n) {
    if (n > 0) memmove(static_cast<void*>(to), static_cast<const void*>(from), sizeof(Cell) * (size_t)n);
}

template <typename Cell>
void MoveCell(Cell* to, const Cell* from) {
    memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(Cell));
}

template <typename Cell>
void Reverse(Cell* cells, int64_t low, int64_t high) {
    alignas(Cell) unsigned char t[sizeof(Cell)];
    for (; low < high; ++low, --high) {
        memcpy(t, static_cast<void*>(&cells[low]), sizeof(Cell));
        memcpy(static_cast<void*>(&cells[low]), static_cast<void*>(&cells[high]), sizeof(Cell));
        memcpy(static_cast<void*>(&cells[high]), t, sizeof(Cell));
    }
}

// The shortest run worth merging for n cells: between 32 and 64, such that
// n / it is close to a power of two (the merges then stay balanced).
inline int64_t MinimumRun(int64_t n) {
    int64_t low = 0;
    while (n >= 64) {
        low |= n & 1;
        n >>= 1;
    }
    return n + low;
}

// How many steps `touch` hears of a cell in (see JS_SortCells), and how
// many comparisons apart the steps are.
constexpr int32_t kTouchSteps = 4;
constexpr int32_t kTouchSpacing = 2;

// A sort's cells, comparison, toucher and stop statuses, and the buffer a
// merge parks its left run in.
template <typename Cell, typename Compare, typename Touch>
class SortRun {
public:
    SortRun(Cell* cells, int64_t n, Compare& compare, Touch& touch, int32_t stop1, int32_t stop2)
        : cells_(cells), n_(n), compare_(compare), touch_(touch), stop1_(stop1), stop2_(stop2) {}

    // The end of the run starting at low, lengthened to `minimum` cells (or
    // to the end) when shorter. A stop sets status and ends it at once.
    int64_t Run(int64_t low, int64_t minimum, int32_t& status) {
        int64_t end = low + 1;
        if (end < n_) {
            // Rising (never falling) or strictly falling.
            int32_t r = compare_(cells_[end], cells_[low]);
            if (Stopped(r, status)) return end;
            const bool falling = r < 0;
            for (++end; end < n_; ++end) {
                TouchAhead(cells_ + end, n_ - end);
                r = compare_(cells_[end], cells_[end - 1]);
                if (Stopped(r, status)) break;
                if (falling ? r >= 0 : r < 0) break;
            }
            if (falling) Reverse(cells_, low, end - 1);
            if (status) return end;
        }
        // A short run takes the cells after it by binary insertion; each
        // goes after the cells equal to it.
        const int64_t wanted = std::min(n_, low + minimum);
        for (; end < wanted; ++end) {
            TouchAhead(cells_ + end, n_ - end);
            int64_t left = low, right = end;
            while (left < right) {
                const int64_t middle = left + (right - left) / 2;
                const int32_t r = compare_(cells_[end], cells_[middle]);
                if (Stopped(r, status)) return end;
                if (r < 0) right = middle;
                else left = middle + 1;
            }
            alignas(Cell) unsigned char held[sizeof(Cell)];
            memcpy(held, static_cast<void*>(&cells_[end]), sizeof(Cell));
            MoveCells(cells_ + left + 1, cells_ + left, end - left);
            memcpy(static_cast<void*>(&cells_[left]), held, sizeof(Cell));
        }
        return end;
    }

    // Merges the neighbouring runs [start, middle) and [middle, end); the
    // status of a stop, else 0. The left run waits in the buffer while the
    // merge writes over its place; a stop puts the rest of it back before
    // the right run's rest.
    int32_t Merge(int64_t start, int64_t middle, int64_t end) {
        int32_t status = 0;
        // Already in order: the right run's first goes after the left's last.
        int32_t r = compare_(cells_[middle], cells_[middle - 1]);
        if (Stopped(r, status) || r >= 0) return status;
        const int64_t leftCount = middle - start;
        Cell* waiting = Waiting();
        MoveCells(waiting, cells_ + start, leftCount);
        int64_t i = 0, j = middle, out = start;
        TouchAhead(cells_ + j, end - j);
        TouchAhead(waiting, leftCount);
        while (i < leftCount && j < end) {
            r = compare_(cells_[j], waiting[i]);
            if (Stopped(r, status)) break;
            if (r < 0) {
                MoveCell(cells_ + out++, cells_ + j++);
                TouchAhead(cells_ + j, end - j);
            } else {
                MoveCell(cells_ + out++, waiting + i++);
                TouchAhead(waiting + i, leftCount - i);
            }
        }
        MoveCells(cells_ + out, waiting + i, leftCount - i);
        return status;
    }

private:
    // The cells after front (of `left` still to compare) have come one
    // comparison nearer.
    void TouchAhead(const Cell* front, int64_t left) {
        for (int32_t step = 1; step <= kTouchSteps && step * kTouchSpacing < left; ++step)
            touch_(front[step * kTouchSpacing], step);
    }
    bool Stopped(int32_t r, int32_t& status) const {
        if (r != stop1_ && r != stop2_) return false;
        status = r;
        return true;
    }
    // Made at the first merge that moves cells: input in order needs none.
    Cell* Waiting() {
        if (!buffer_) buffer_.reset(new unsigned char[sizeof(Cell) * (size_t)n_]);
        return reinterpret_cast<Cell*>(buffer_.get());
    }

    Cell* cells_;
    int64_t n_;
    Compare& compare_;
    Touch& touch_;
    int32_t stop1_, stop2_;
    std::unique_ptr<unsigned char[]> buffer_;
};

// The powersort depth of the merge between the neighbouring runs of
// lengths n1 (from start) and n2 among n cells: the first binary digit at
// which the fractions of their midpoints in the array differ. Merges of
// greater depth are done first.
inline int32_t MergeDepth(int64_t start, int64_t n1, int64_t n2, int64_t n) {
    // Twice the midpoints against twice n: each stays below it.
    uint64_t a = 2 * (uint64_t)start + (uint64_t)n1, b = a + (uint64_t)n1 + (uint64_t)n2;
    const uint64_t whole = 2 * (uint64_t)n;
    for (int32_t depth = 1;; ++depth) {
        a *= 2;
        b *= 2;
        const bool aBit = a >= whole, bBit = b >= whole;
        if (aBit != bBit) return depth;
        if (aBit) {
            a -= whole;
            b -= whole;
        }
    }
}

}  // namespace js_sort_detail

// Sorts cells[0..n). compare answers negative, zero or positive, or a stop
// status (stop1 or stop2) that ends the sort at once and is answered;
// otherwise 0. Cells are compared as compare(later, earlier) where a run
// or a merge asks which goes first, as the script language's sort does.
// touch(cell, step) hears of a cell in steps before compare reads it
// (kTouchSteps down to 1, kTouchSpacing comparisons apart), so that it can
// bring what compare will read into the cache one level a step; it must
// not change anything.
template <typename Cell, typename Compare, typename Touch>
int32_t JS_SortCells(Cell* cells, int64_t n, Compare compare, Touch touch, int32_t stop1, int32_t stop2) {
    using namespace js_sort_detail;
    if (n < 2) return 0;
    SortRun<Cell, Compare, Touch> sort(cells, n, compare, touch, stop1, stop2);
    const int64_t minimum = MinimumRun(n);
    // Runs waiting for their merge, left to right, each with the depth of
    // its merge with the run after it (rising up the stack).
    struct Pending {
        int64_t start;
        int32_t depth;
    };
    std::vector<Pending> pending;
    int32_t status = 0;
    int64_t start = 0, end = sort.Run(0, minimum, status);
    while (status == 0 && end < n) {
        const int64_t nextEnd = sort.Run(end, minimum, status);
        if (status) break;
        const int32_t depth = MergeDepth(start, end - start, nextEnd - end, n);
        while (status == 0 && !pending.empty() && pending.back().depth > depth) {
            status = sort.Merge(pending.back().start, start, end);
            start = pending.back().start;
            pending.pop_back();
        }
        pending.push_back({start, depth});
        start = end;
        end = nextEnd;
    }
    while (status == 0 && !pending.empty()) {
        status = sort.Merge(pending.back().start, start, end);
        start = pending.back().start;
        pending.pop_back();
    }
    return status;
}

// The same with nothing to bring near.
template <typename Cell, typename Compare>
int32_t JS_SortCells(Cell* cells, int64_t n, Compare compare, int32_t stop1, int32_t stop2) {
    return JS_SortCells(cells, n, compare, [](const Cell&, int32_t) {}, stop1, stop2);
}
