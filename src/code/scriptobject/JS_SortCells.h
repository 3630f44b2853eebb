// The stable sort of the array methods over any cell type: natural runs
// (a falling run turned round), short runs lengthened by binary insertion,
// then neighbouring runs merged pass by pass. It takes O(n log n)
// comparisons whatever the keys, n - 1 on input already in order either
// way, and keeps equal cells in their order. Cells move as whole bytes, so
// no reference count changes; a stop leaves each cell exactly once.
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

}  // namespace js_sort_detail

// Sorts cells[0..n). compare answers negative, zero or positive, or a stop
// status (stop1 or stop2) that ends the sort at once and is answered;
// otherwise 0. Cells are compared as compare(later, earlier) where a run
// or a merge asks which goes first, as the script language's sort does.
template <typename Cell, typename Compare>
int32_t JS_SortCells(Cell* cells, int64_t n, Compare compare, int32_t stop1, int32_t stop2) {
    using namespace js_sort_detail;
    if (n < 2) return 0;
    auto stopped = [&](int32_t r) { return r == stop1 || r == stop2; };
    std::vector<std::pair<int64_t, int64_t>> runs;  // start and end of each run, in order
    const int64_t minimum = MinimumRun(n);
    alignas(Cell) unsigned char held[sizeof(Cell)];
    for (int64_t low = 0; low < n;) {
        // The run starting at low: rising (never falling) or strictly falling.
        int64_t end = low + 1;
        if (end < n) {
            int32_t r = compare(cells[end], cells[low]);
            if (stopped(r)) return r;
            const bool falling = r < 0;
            for (++end; end < n; ++end) {
                r = compare(cells[end], cells[end - 1]);
                if (stopped(r)) {
                    if (falling) Reverse(cells, low, end - 1);
                    return r;
                }
                if (falling ? r >= 0 : r < 0) break;
            }
            if (falling) Reverse(cells, low, end - 1);
        }
        // A short run takes the cells after it by binary insertion; each
        // goes after the cells equal to it.
        const int64_t wanted = std::min(n, low + minimum);
        for (; end < wanted; ++end) {
            int64_t left = low, right = end;
            while (left < right) {
                const int64_t middle = left + (right - left) / 2;
                const int32_t r = compare(cells[end], cells[middle]);
                if (stopped(r)) return r;
                if (r < 0) right = middle;
                else left = middle + 1;
            }
            memcpy(held, static_cast<void*>(&cells[end]), sizeof(Cell));
            MoveCells(cells + left + 1, cells + left, end - left);
            memcpy(static_cast<void*>(&cells[left]), held, sizeof(Cell));
        }
        runs.emplace_back(low, end);
        low = end;
    }
    if (runs.size() < 2) return 0;
    // The left run waits in a buffer while the merge writes over its place;
    // a stop puts the rest of it back before the right run's rest.
    // Made at the first merge that moves cells: input in order needs none.
    std::unique_ptr<unsigned char[]> buffer;
    Cell* waiting = nullptr;
    while (runs.size() > 1) {
        std::vector<std::pair<int64_t, int64_t>> merged;
        for (size_t k = 0; k + 1 < runs.size(); k += 2) {
            const int64_t start = runs[k].first, middle = runs[k].second, end = runs[k + 1].second;
            merged.emplace_back(start, end);
            // Already in order: the right run's first goes after the left's last.
            int32_t r = compare(cells[middle], cells[middle - 1]);
            if (stopped(r)) return r;
            if (r >= 0) continue;
            const int64_t leftCount = middle - start;
            if (!waiting) {
                buffer.reset(new unsigned char[sizeof(Cell) * (size_t)n]);
                waiting = reinterpret_cast<Cell*>(buffer.get());
            }
            MoveCells(waiting, cells + start, leftCount);
            int64_t i = 0, j = middle, out = start;
            while (i < leftCount && j < end) {
                r = compare(cells[j], waiting[i]);
                if (stopped(r)) {
                    MoveCells(cells + out, waiting + i, leftCount - i);
                    return r;
                }
                if (r < 0) MoveCell(cells + out++, cells + j++);
                else MoveCell(cells + out++, waiting + i++);
            }
            MoveCells(cells + out, waiting + i, leftCount - i);
        }
        if (runs.size() % 2) merged.push_back(runs.back());
        runs.swap(merged);
    }
    return 0;
}
