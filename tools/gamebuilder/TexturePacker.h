// Places rectangles on one square page without overlap (maximal free
// rectangles, best short side fit), in a fixed order so every run places
// them alike.
#pragma once
#include <cstdint>
#include <vector>

struct PackedRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Each size gets a place with `gap` clear pixels right of and below it.
// False when they do not all fit.
bool PackRectangles(int32_t pageSize, int32_t gap, const std::vector<PackedRect>& sizes, std::vector<PackedRect>* places);
