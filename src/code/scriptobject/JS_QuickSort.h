// The quicksort of the array methods over any cell type: the middle cell of
// each range is its pivot, cells move as whole values, and the pending
// ranges live on the heap with the smaller one taken first, so they never
// number more than the logarithm of the length.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// compare answers negative, zero or positive, or a stop status (one of
// stops) that ends the sort at once and is answered; else 0.
template <typename Cell, typename Compare>
int32_t JS_QuickSortCells(Cell* cells, int32_t low, int32_t high, Compare compare, int32_t stop1, int32_t stop2) {
    auto swap = [cells](int32_t a, int32_t b) {
        alignas(Cell) unsigned char t[sizeof(Cell)];
        memcpy(t, static_cast<void*>(&cells[a]), sizeof(Cell));
        memcpy(static_cast<void*>(&cells[a]), static_cast<void*>(&cells[b]), sizeof(Cell));
        memcpy(static_cast<void*>(&cells[b]), t, sizeof(Cell));
    };
    std::vector<std::pair<int32_t, int32_t>> pending{{low, high}};
    while (!pending.empty()) {
        auto [lo, hi] = pending.back();
        pending.pop_back();
        if (lo >= hi) continue;
        swap(lo, lo + (hi - lo) / 2);
        int32_t last = lo;
        for (int32_t i = lo + 1; i <= hi; ++i) {
            const int32_t r = compare(cells[i], cells[lo]);
            if (r == stop1 || r == stop2) return r;
            if (r < 0) swap(++last, i);
        }
        swap(lo, last);
        // The larger part waits; the smaller is sorted next.
        std::pair<int32_t, int32_t> left{lo, last - 1}, right{last + 1, hi};
        if (left.second - left.first > right.second - right.first) std::swap(left, right);
        pending.push_back(right);
        pending.push_back(left);
    }
    return 0;
}
