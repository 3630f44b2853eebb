/*
 * Fits rectangles onto a square page by keeping a list of free rectangles that may overlap one
 * another. The tallest inputs go first; each takes the top left corner of the free rectangle it
 * fits most tightly, and the list is then cut around it so that no free rectangle overlaps
 * occupied space. Choices depend only on the sizes, the input order and the list order.
 */
#include "TexturePacker.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

bool Contains(const PackedRect& outer, const PackedRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool Overlaps(const PackedRect& a, const PackedRect& b) {
    // The comparisons are strict, so rectangles that merely share an edge do not overlap and such
    // a free one is kept whole.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The parts of a free rectangle that the used one leaves free.
void Split(const PackedRect& freeRect, const PackedRect& used, std::vector<PackedRect>* out) {
    // Each piece spans the full height or width of the free rectangle, so pieces can overlap.
    // Using 30x20 at the corner of a free 100x100 gives {30, 0, 70, 100} and {0, 20, 100, 80}.
    if (used.x > freeRect.x) out->push_back({freeRect.x, freeRect.y, used.x - freeRect.x, freeRect.height});
    if (used.x + used.width < freeRect.x + freeRect.width)
        out->push_back({used.x + used.width, freeRect.y, freeRect.x + freeRect.width - used.x - used.width, freeRect.height});
    if (used.y > freeRect.y) out->push_back({freeRect.x, freeRect.y, freeRect.width, used.y - freeRect.y});
    if (used.y + used.height < freeRect.y + freeRect.height)
        out->push_back({freeRect.x, used.y + used.height, freeRect.width, freeRect.y + freeRect.height - used.y - used.height});
}

void Place(std::vector<PackedRect>& freeRects, const PackedRect& used) {
    std::vector<PackedRect> next;
    for (const PackedRect& f : freeRects) {
        if (Overlaps(f, used)) {
            Split(f, used, &next);
        } else {
            next.push_back(f);
        }
    }
    // Drop the rectangles another one holds (the earlier of two equal ones stays).
    std::vector<PackedRect> kept;
    for (size_t i = 0; i < next.size(); ++i) {
        bool held = false;
        for (size_t j = 0; j < next.size() && !held; ++j) {
            if (i == j || !Contains(next[j], next[i])) continue;
            held = !Contains(next[i], next[j]) || j < i;
        }
        if (!held) kept.push_back(next[i]);
    }
    freeRects = std::move(kept);
}

}  // namespace

bool PackRectangles(int32_t pageSize, int32_t gap, const std::vector<PackedRect>& sizes, std::vector<PackedRect>* places) {
    places->assign(sizes.size(), {});
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    // Tall ones first, then wide ones, then by index.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].height != sizes[b].height) return sizes[a].height > sizes[b].height;
        return sizes[a].width > sizes[b].width;
    });
    std::vector<PackedRect> freeRects = {{0, 0, pageSize, pageSize}};
    for (size_t index : order) {
        // The gap is part of the space taken, even at the page's edge: with a gap of 2, a
        // rectangle as wide as the page does not fit.
        const int32_t w = sizes[index].width + gap, h = sizes[index].height + gap;
        const PackedRect* best = nullptr;
        int32_t bestShort = INT32_MAX, bestLong = INT32_MAX;
        for (const PackedRect& f : freeRects) {
            if (f.width < w || f.height < h) continue;
            const int32_t leftX = f.width - w, leftY = f.height - h;
            const int32_t shortSide = std::min(leftX, leftY), longSide = std::max(leftX, leftY);
            if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong)) {
                best = &f;
                bestShort = shortSide;
                bestLong = longSide;
            }
        }
        // On failure the places set so far remain and the others stay all zero.
        if (!best) return false;
        // Copied before Place runs, because best points into the list that Place replaces.
        const PackedRect used = {best->x, best->y, w, h};
        (*places)[index] = {used.x, used.y, sizes[index].width, sizes[index].height};
        Place(freeRects, used);
    }
    return true;
}
