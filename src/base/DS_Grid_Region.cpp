// Grid operations over many cells: regions, disks, grid regions, their
// statistics and searches, shuffling and sorting rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Console.h"
#include "base/DS_Grid.h"
#include "base/MemoryManager.h"
#include "base/Random.h"
#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"

namespace {

// The cells a region or a disk selects, bounds already clamped to the grid.
struct Selection {
    int32_t firstX, lastX, firstY, lastY;
    bool disk = false;
    double xm = 0, ym = 0, r = 0;

    bool Holds(int32_t x, int32_t y) const {
        if (!disk) return true;
        const double dx = x - xm, dy = y - ym;
        return dx * dx + dy * dy <= r * r;
    }
};

Selection RegionOf(const CDS_Grid& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {std::max(0, std::min(x1, x2)), std::min(g.Width() - 1, std::max(x1, x2)), std::max(0, std::min(y1, y2)),
            std::min(g.Height() - 1, std::max(y1, y2))};
}

// First bound max(0, floor(lo)), last bound min(size - 1, ceil(hi)), kept
// in the grid's range before they become integers (NaN and huge centres).
void DiskBounds(double lo, double hi, int32_t size, int32_t& first, int32_t& last) {
    double f = std::max(0.0, std::floor(lo));
    double l = std::min(size - 1.0, std::ceil(hi));
    first = (int32_t)std::min(f, (double)size);
    last = (int32_t)std::max(l, -1.0);
}

Selection DiskOf(const CDS_Grid& g, double xm, double ym, double r) {
    Selection s{};
    DiskBounds(xm - r, xm + r, g.Width(), s.firstX, s.lastX);
    DiskBounds(ym - r, ym + r, g.Height(), s.firstY, s.lastY);
    s.disk = true;
    s.xm = xm;
    s.ym = ym;
    s.r = r;
    return s;
}

// Visits the selection column by column; the visitor returns true to stop.
template <typename Visit>
void ForEachCell(CDS_Grid& g, const Selection& s, Visit visit) {
    for (int32_t x = s.firstX; x <= s.lastX; ++x)
        for (int32_t y = s.firstY; y <= s.lastY; ++y)
            if (s.Holds(x, y) && visit(x, y, g.Cell(x, y))) return;
}

// The same cells in storage order, for work whose outcome cannot depend on
// the order (setting cells reports nothing and reads no other cell).
template <typename Visit>
void ForEachCellInStorageOrder(CDS_Grid& g, const Selection& s, Visit visit) {
    for (int32_t y = s.firstY; y <= s.lastY; ++y)
        for (int32_t x = s.firstX; x <= s.lastX; ++x)
            if (s.Holds(x, y)) visit(x, y, g.Cell(x, y));
}

bool IsString(const RValue& v) { return v.kind == VALUE_STRING; }
bool IsPlainNumber(const RValue& v) { return v.kind == VALUE_REAL; }

int Compare(const RValue& a, const RValue& b) { return CompareRValues(&a, &b, g_Ds.precision); }

void SetNumber(RValue& result, double d) { result = RValue::Real(d); }

void Apply(CDS_Grid& g, const Selection& s, int op, const RValue& value) {
    // A copy first: the value may be one of the cells being changed.
    const RValue operand = value;
    auto apply = [&](int32_t, int32_t, RValue& cell) {
        GridApplyOp(op, cell, operand);
        return false;
    };
    if (op == GRID_OP_SET) ForEachCellInStorageOrder(g, s, apply);
    else ForEachCell(g, s, apply);
}

// The sum of the plain numbers and how many there were.
void PlainNumbers(CDS_Grid& g, const Selection& s, double& sum, int64_t& count) {
    sum = 0;
    count = 0;
    ForEachCell(g, s, [&](int32_t, int32_t, RValue& cell) {
        if (IsPlainNumber(cell)) {
            sum += cell.val;
            ++count;
        }
        return false;
    });
}

void Mean(CDS_Grid& g, const Selection& s, RValue& result) {
    double sum;
    int64_t count;
    PlainNumbers(g, s, sum, count);
    SetNumber(result, count > 0 ? sum / (double)count : 0.0);
}

constexpr int kMinimum = -1;
constexpr int kMaximum = 1;

// The first of the extreme cells in visiting order; while the checks are
// on, strings met together with other values print the warning.
void Extreme(CDS_Grid& g, const Selection& s, RValue& result, int wanted, const char* warning) {
    const RValue* best = nullptr;
    bool mixed = false;
    ForEachCell(g, s, [&](int32_t, int32_t, RValue& cell) {
        if (!best) {
            best = &cell;
            return false;
        }
        if (DsChecksEnabled == 1 && IsString(*best) != IsString(cell)) mixed = true;
        const int c = Compare(*best, cell);
        if ((wanted == kMaximum && c < 0) || (wanted == kMinimum && c > 0)) best = &cell;
        return false;
    });
    if (!best) return;
    if (mixed) g_ThirdConsole->Output("%s", warning);
    result = *best;
}

constexpr const char* kMaxWarning = "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n";
constexpr const char* kMinWarning = "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n";
constexpr const char* kDiskMinWarning =
    "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n";

enum class Found { Exists, X, Y };

void Search(CDS_Grid& g, const Selection& s, RValue& result, const RValue& value, Found what) {
    SetNumber(result, what == Found::Exists ? 0.0 : -1.0);
    ForEachCell(g, s, [&](int32_t x, int32_t y, RValue& cell) {
        if (Compare(cell, value) != 0) return false;
        SetNumber(result, what == Found::Exists ? 1.0 : (what == Found::X ? x : y));
        return true;
    });
}

// Rows ordered by their key; a merge sort, so an inconsistent comparison
// (numbers equal within a tolerance, kinds that never compare equal) can
// only misorder, never read outside the rows.
template <typename Less>
void MergeSortRows(int32_t* rows, int32_t* scratch, int32_t count, Less less) {
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t lo = 0; lo < count; lo += 2 * width) {
            const int32_t mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
            int32_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) scratch[out++] = less(rows[b], rows[a]) ? rows[b++] : rows[a++];
            while (a < mid) scratch[out++] = rows[a++];
            while (b < hi) scratch[out++] = rows[b++];
        }
        std::copy(scratch, scratch + count, rows);
    }
}

}  // namespace

// ---- Regions, disks and grid regions ----

void CDS_Grid::RegionOp(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    Apply(*this, RegionOf(*this, x1, y1, x2, y2), op, value);
}

void CDS_Grid::DiskOp(int op, double xm, double ym, double r, const RValue& value) {
    Apply(*this, DiskOf(*this, xm, ym, r), op, value);
}

void CDS_Grid::GridRegionOp(int op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t xpos, int32_t ypos) {
    const Selection r = RegionOf(*source, x1, y1, x2, y2);
    // 64-bit: positions far outside either grid must not wrap.
    int64_t xs = r.firstX, xe = r.lastX, ys = r.firstY, ye = r.lastY, px = xpos, py = ypos;
    if (px < 0) { xs -= px; px = 0; }
    if (py < 0) { ys -= py; py = 0; }
    if (xe - xs + px > m_width - 1) xe = m_width - 1 - px + xs;
    if (ye - ys + py > m_height - 1) ye = m_height - 1 - py + ys;
    // From here on every cell of the rectangle lies inside both grids.
    if (xe < xs || ye < ys) return;
    if (op == GRID_OP_SET && source != this) {
        // Two grids never share cells: a plain copy, row by row.
        for (int64_t y = ys; y <= ye; ++y) {
            const RValue* from = &source->Cell((int32_t)xs, (int32_t)y);
            RValue* to = &Cell((int32_t)px, (int32_t)(py + y - ys));
            for (int64_t n = 0; n <= xe - xs; ++n) GridSetCell(to[n], from[n]);
        }
        return;
    }
    // Visiting away from the direction of travel reads every source cell
    // before the same grid's overlapping destination overwrites it.
    const bool columnsDown = xs < px, rowsDown = ys < py;
    CDS_Grid* from = const_cast<CDS_Grid*>(source);
    auto visit = [&](int64_t i, int64_t j) {
        const int64_t x = columnsDown ? xe - i : xs + i;
        const int64_t y = rowsDown ? ye - j : ys + j;
        const int64_t dx = px + x - xs, dy = py + y - ys;
        if (!Contains(dx, dy) || !from->Contains(x, y)) return;
        RValue& target = Cell((int32_t)dx, (int32_t)dy);
        const RValue& cell = from->Cell((int32_t)x, (int32_t)y);
        if (&target != &cell) {
            GridApplyOp(op, target, cell);
        } else if (op != GRID_OP_SET) {
            const RValue operand = cell;  // the cell is both operands
            GridApplyOp(op, target, operand);
        }
    };
    // Columns outer as the visiting order has it; setting reports nothing
    // and the directions alone keep the snapshot, so it goes row by row.
    if (op == GRID_OP_SET) {
        for (int64_t j = 0; j <= ye - ys; ++j)
            for (int64_t i = 0; i <= xe - xs; ++i) visit(i, j);
    } else {
        for (int64_t i = 0; i <= xe - xs; ++i)
            for (int64_t j = 0; j <= ye - ys; ++j) visit(i, j);
    }
}

// ---- Statistics ----

void CDS_Grid::GetSum(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double sum = 0;
    ForEachCell(*this, RegionOf(*this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue& cell) {
        sum += ZZGetReal(&cell, 0);
        return false;
    });
    SetNumber(result, sum);
}

void CDS_Grid::GetMean(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Mean(*this, RegionOf(*this, x1, y1, x2, y2), result);
}

void CDS_Grid::GetMax(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme(*this, RegionOf(*this, x1, y1, x2, y2), result, kMaximum, kMaxWarning);
}

void CDS_Grid::GetMin(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme(*this, RegionOf(*this, x1, y1, x2, y2), result, kMinimum, kMinWarning);
}

void CDS_Grid::GetDiskSum(RValue& result, double xm, double ym, double r) {
    double sum;
    int64_t count;
    PlainNumbers(*this, DiskOf(*this, xm, ym, r), sum, count);
    SetNumber(result, sum);
}

void CDS_Grid::GetDiskMean(RValue& result, double xm, double ym, double r) {
    Mean(*this, DiskOf(*this, xm, ym, r), result);
}

// The disk maximum shares the region maximum's warning text.
void CDS_Grid::GetDiskMax(RValue& result, double xm, double ym, double r) {
    Extreme(*this, DiskOf(*this, xm, ym, r), result, kMaximum, kMaxWarning);
}

void CDS_Grid::GetDiskMin(RValue& result, double xm, double ym, double r) {
    Extreme(*this, DiskOf(*this, xm, ym, r), result, kMinimum, kDiskMinWarning);
}

// ---- Search ----

void CDS_Grid::ValueExists(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    Search(*this, RegionOf(*this, x1, y1, x2, y2), result, value, Found::Exists);
}

void CDS_Grid::ValueX(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    Search(*this, RegionOf(*this, x1, y1, x2, y2), result, value, Found::X);
}

void CDS_Grid::ValueY(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    Search(*this, RegionOf(*this, x1, y1, x2, y2), result, value, Found::Y);
}

void CDS_Grid::ValueDiskExists(RValue& result, double xm, double ym, double r, const RValue& value) {
    Search(*this, DiskOf(*this, xm, ym, r), result, value, Found::Exists);
}

void CDS_Grid::ValueDiskX(RValue& result, double xm, double ym, double r, const RValue& value) {
    Search(*this, DiskOf(*this, xm, ym, r), result, value, Found::X);
}

void CDS_Grid::ValueDiskY(RValue& result, double xm, double ym, double r, const RValue& value) {
    Search(*this, DiskOf(*this, xm, ym, r), result, value, Found::Y);
}

// ---- Shuffle and sort ----

void CDS_Grid::Shuffle() {
    const int64_t cells = (int64_t)m_width * m_height;
    for (int64_t n = 8 * cells; n > 0; --n) {
        const int32_t x1 = (int32_t)RandomInt(m_width), x2 = (int32_t)RandomInt(m_width);
        const int32_t y1 = (int32_t)RandomInt(m_height), y2 = (int32_t)RandomInt(m_height);
        if (x1 == x2 && y1 == y2) continue;
        RValue held;
        MoveRValue(held, Cell(x1, y1));
        MoveRValue(Cell(x1, y1), Cell(x2, y2));
        MoveRValue(Cell(x2, y2), held);
    }
}

void CDS_Grid::Sort(int32_t column, int direction) {
    if (column < 0 || column >= m_width || m_height == 0) return;
    const size_t rowBytes = sizeof(int32_t) * (size_t)m_height;
    auto* order = static_cast<int32_t*>(MemAllocTagged(rowBytes, __FILE__, __LINE__, false));
    auto* scratch = static_cast<int32_t*>(MemAllocTagged(rowBytes, __FILE__, __LINE__, false));
    for (int32_t y = 0; y < m_height; ++y) order[y] = y;
    MergeSortRows(order, scratch, m_height, [&](int32_t a, int32_t b) {
        return Compare(Cell(column, a), Cell(column, b)) * direction < 0;
    });
    MemFree(scratch);

    // Whole rows move bytewise through a copy: no reference is gained or
    // lost. An array a cell owns is owned by that cell's new place after.
    const int64_t count = (int64_t)m_width * m_height;
    const size_t rowSize = sizeof(RValue) * (size_t)m_width;
    std::vector<std::pair<RefDynamicArray*, int64_t>> owned;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            const RValue& cell = Cell(x, order[y]);
            if (cell.Kind() == VALUE_ARRAY && cell.arr && cell.arr->owner == &cell)
                owned.emplace_back(cell.arr, (int64_t)y * m_width + x);
        }
    }
    auto* copy = static_cast<RValue*>(MemAllocTagged(sizeof(RValue) * (size_t)count, __FILE__, __LINE__, false));
    memcpy(static_cast<void*>(copy), m_cells, sizeof(RValue) * (size_t)count);
    for (int32_t y = 0; y < m_height; ++y)
        if (order[y] != y) memcpy(static_cast<void*>(&Cell(0, y)), &copy[(int64_t)order[y] * m_width], rowSize);
    for (const auto& [array, index] : owned) array->owner = &m_cells[index];
    MemFree(copy);
    MemFree(order);
}
