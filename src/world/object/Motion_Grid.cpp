/*
 * Plans ways across rasters of cells, where one int32 array holds both the map and the scratch
 * distances of a search. FindPath turns two room positions into cells, lets Spread number the free
 * cells outward from the start, has WalkBack follow falling numbers from the goal, then writes the
 * path and calls ClearDistances. That last step must follow each search, because the next one
 * takes only cells equal to FREE as open. Searches share the single queue in g_GridTable, so two
 * cannot run at once. The MPGrid functions own the grids and hand out table positions as ids.
 */
#include "world/object/Motion_Grid.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "graphics/Graphics_Primitive.h"
#include "world/object/Instance.h"
#include "world/object/Path_Class.h"

namespace {

constexpr float kPathPointSpeed = 100;
constexpr uint32_t kForbiddenColour = 255, kFreeColour = 32768;  // red, green
// Beyond this the cells (and a search queue as long) would not be allocated.
constexpr int64_t kMostCells = int64_t{1} << 28;

// One FIFO ring of cell indices for every search; it only grows, so a
// search allocates nothing once the ring has reached its grid's size.
class CellQueue {
public:
    // Only the positions are reset; the storage stays for the next search.
    void Reset() { m_head = m_count = 0; }
    bool Empty() const { return m_count == 0; }
    void Push(int32_t cell) {
        // A new ring has size 0 and count 0, so the first push lands here and allocates before the
        // mask is used.
        if (m_count == m_cells.size()) Grow();
        // Masking stands in for a modulo and needs a power-of-two capacity. With 4096 entries,
        // head 4090 and count 10, the slot is 4100 & 4095 = 4.
        m_cells[(m_head + m_count) & m_mask] = cell;
        ++m_count;
    }
    // The queue must not be empty: the count is unsigned and would wrap below 0. Spread tests
    // Empty() before each call.
    int32_t Pop() {
        const int32_t cell = m_cells[m_head];
        m_head = (m_head + 1) & m_mask;
        --m_count;
        return cell;
    }

private:
    // Must be a power of two, since Grow only doubles it and m_mask is the size less 1.
    static constexpr size_t kFirstCapacity = 4096;
    // Doubles and lays the queued cells out from the start again.
    void Grow() {
        std::vector<int32_t> grown(m_cells.empty() ? kFirstCapacity : m_cells.size() * 2);
        // Copies in queue order, oldest first, so a ring that had wrapped round becomes one
        // straight run and head can return to 0.
        for (size_t k = 0; k < m_count; ++k) grown[k] = m_cells[(m_head + k) & m_mask];
        m_cells.swap(grown);
        m_mask = m_cells.size() - 1;
        m_head = 0;
    }
    std::vector<int32_t> m_cells;
    size_t m_mask = 0, m_head = 0, m_count = 0;
};

// The run's grids by id, and the queue of cells a path search walks.
struct GridTable {
    // An id is an index here, so a destroyed grid leaves a null slot; erasing it would shift the
    // ids of the grids behind it.
    std::vector<std::unique_ptr<CGrid>> grids;
    CellQueue queue;
};
GridTable g_GridTable;

// A quotient truncated toward zero, then held to 0 .. count - 1 (the range
// may come out empty).
int64_t ToCell(int64_t offset, int32_t size) { return offset / size; }

}  // namespace

// Takes ownership of the cells, which the destructor hands to MemFree; they must therefore come
// from MemAlloc. The count is widened before the multiplication so that it cannot overflow 32
// bits.
CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight,
             int32_t* cells)
    : m_left(left),
      m_top(top),
      m_hcells(hcells),
      m_vcells(vcells),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_cells(cells),
      m_cellCount((int64_t)hcells * vcells) {}

CGrid::~CGrid() { MemFree(m_cells); }

void CGrid::ClearAll() { std::fill(m_cells, m_cells + m_cellCount, FREE); }

int32_t CGrid::GetCell(int32_t h, int32_t v) const { return Inside(h, v) ? m_cells[Index(h, v)] : FORBIDDEN; }

void CGrid::SetCell(int32_t h, int32_t v, int32_t value) {
    if (Inside(h, v)) m_cells[Index(h, v)] = value;
}

// With left 0, cells 32 wide and 10 columns, x from 40 to 100 gives columns 1 to 3. A span wholly
// to the right, 400 to 500, gives first 10 and last 9; one far to the left gives first 0 and last
// -1. Both are empty, so the callers' loops do not run.
CGrid::CellRange CGrid::ColumnRange(int64_t x1, int64_t x2) const {
    const int64_t first = std::max<int64_t>(ToCell(std::min(x1, x2) - m_left, m_cellWidth), 0);
    const int64_t last = std::min<int64_t>(ToCell(std::max(x1, x2) - m_left, m_cellWidth), m_hcells - 1);
    // The second clamp on each end brings the 64-bit quotient within int32 before the cast, while
    // still leaving an empty range empty.
    return {(int32_t)std::min<int64_t>(first, m_hcells), (int32_t)std::max<int64_t>(last, -1)};
}

CGrid::CellRange CGrid::RowRange(int64_t y1, int64_t y2) const {
    const int64_t first = std::max<int64_t>(ToCell(std::min(y1, y2) - m_top, m_cellHeight), 0);
    const int64_t last = std::min<int64_t>(ToCell(std::max(y1, y2) - m_top, m_cellHeight), m_vcells - 1);
    return {(int32_t)std::min<int64_t>(first, m_vcells), (int32_t)std::max<int64_t>(last, -1)};
}

void CGrid::FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    const CellRange columns = ColumnRange(x1, x2), rows = RowRange(y1, y2);
    for (int32_t h = columns.first; h <= columns.last; ++h)
        for (int32_t v = rows.first; v <= rows.last; ++v) m_cells[Index(h, v)] = value;
}

void CGrid::AddInstance(CInstance* instance, bool prec) {
    // The box is recomputed only on demand, so a stale one must be refreshed before its edges
    // choose the cells.
    if (instance->bbox_dirty) instance->Compute_BoundingBox(true);
    const CellRange columns = ColumnRange(instance->bbox_left, instance->bbox_right);
    const CellRange rows = RowRange(instance->bbox_top, instance->bbox_bottom);
    for (int32_t h = columns.first; h <= columns.last; ++h) {
        for (int32_t v = rows.first; v <= rows.last; ++v) {
            int32_t& cell = m_cells[Index(h, v)];
            // Nothing can change for a cell already forbidden, and skipping it saves the collision
            // test below.
            if (cell == FORBIDDEN) continue;
            if (prec) {
                const float left = (float)((int64_t)m_left + (int64_t)h * m_cellWidth);
                const float top = (float)((int64_t)m_top + (int64_t)v * m_cellHeight);
                // The far edges are inclusive, hence the less 1: a 32-wide cell starting at 64 is
                // tested from 64 to 95 and does not reach into its neighbour.
                if (!instance->CollisionRectangle(left, top, left + (float)(m_cellWidth - 1),
                                                  top + (float)(m_cellHeight - 1), true))
                    continue;
            }
            cell = FORBIDDEN;
        }
    }
}

bool CGrid::CellAt(int32_t x, int32_t y, int32_t* h, int32_t* v) const {
    const int64_t dx = (int64_t)x - m_left, dy = (int64_t)y - m_top;
    // The range is tested before dividing because division truncates toward zero: an offset of -5
    // would otherwise land in cell 0. The far edge is exclusive, so 10 columns of 32 accept
    // offsets 0 to 319. On false, h and v are not written.
    if (dx < 0 || dx >= (int64_t)m_hcells * m_cellWidth || dy < 0 || dy >= (int64_t)m_vcells * m_cellHeight)
        return false;
    *h = (int32_t)(dx / m_cellWidth);
    *v = (int32_t)(dy / m_cellHeight);
    return true;
}

// Cells are addressed by index; the column's neighbours lie vcells away.
bool CGrid::Spread(int32_t start, int32_t goal, bool allowdiag) {
    int32_t* const c = m_cells;
    const int32_t rows = m_vcells, lastColumn = m_hcells - 1, lastRow = m_vcells - 1;
    g_GridTable.queue.Reset();
    // The start gets 1, not 0, because 0 is FREE and the wave would enter the cell again.
    c[start] = 1;
    g_GridTable.queue.Push(start);
    while (!g_GridTable.queue.Empty()) {
        const int32_t cell = g_GridTable.queue.Pop();
        // Cells leave the queue in order of distance, so the goal's number is final and the
        // smallest possible by now. The rest of the grid need not be numbered.
        if (cell == goal) return true;
        // Undoes Index: with 4 rows, cell 9 is column 2, row 1.
        const int32_t h = cell / rows, v = cell - h * rows;
        const int32_t next = c[cell] + 1;
        const int32_t left = cell - rows, right = cell + rows, up = cell - 1, down = cell + 1;
        // These flags stop an index from running into another column. With 4 rows, the cell above
        // 8 would be 7, which is really the bottom of column 1.
        const bool hasLeft = h > 0, hasRight = h < lastColumn, hasUp = v > 0, hasDown = v < lastRow;
        // Forbidden is the only thing that blocks a corner: a cell already
        // reached still lets the wave pass diagonally beside it.
        const bool openLeft = hasLeft && c[left] != FORBIDDEN, openRight = hasRight && c[right] != FORBIDDEN;
        const bool openUp = hasUp && c[up] != FORBIDDEN, openDown = hasDown && c[down] != FORBIDDEN;
        // A cell is numbered when it is queued, not when it is popped, so it is no longer FREE for
        // its other neighbours and enters the queue once at most.
        auto reach = [&](int32_t n) {
            c[n] = next;
            g_GridTable.queue.Push(n);
        };
        if (openLeft && c[left] == FREE) reach(left);
        if (openRight && c[right] == FREE) reach(right);
        if (openUp && c[up] == FREE) reach(up);
        if (openDown && c[down] == FREE) reach(down);
        if (!allowdiag) continue;
        // Two open orthogonal cells also prove that the diagonal one lies inside the grid. A
        // diagonal step adds 1 just as a straight one does, so the shortest way is the one with
        // the fewest steps, not the fewest pixels.
        if (openLeft && openDown && c[left + 1] == FREE) reach(left + 1);
        if (openLeft && openUp && c[left - 1] == FREE) reach(left - 1);
        if (openRight && openDown && c[right + 1] == FREE) reach(right + 1);
        if (openRight && openUp && c[right - 1] == FREE) reach(right - 1);
    }
    return false;
}

// Each step goes to a neighbour one nearer the start, by the same moves the
// wave may make, so the way never cuts a forbidden corner either.
void CGrid::WalkBack(int32_t start, int32_t goal, bool allowdiag, std::vector<int32_t>& cells) const {
    // Needs the numbers left by a Spread that reached the goal, with the same allowdiag. Neither
    // end is recorded; when both are the same cell the list stays empty.
    const int32_t* const c = m_cells;
    const int32_t rows = m_vcells, lastColumn = m_hcells - 1, lastRow = m_vcells - 1;
    for (int32_t cell = goal; cell != start;) {
        const int32_t h = cell / rows, v = cell - h * rows;
        const int32_t nearer = c[cell] - 1;
        const int32_t left = cell - rows, right = cell + rows, up = cell - 1, down = cell + 1;
        const bool hasLeft = h > 0, hasRight = h < lastColumn, hasUp = v > 0, hasDown = v < lastRow;
        const bool openLeft = hasLeft && c[left] != FORBIDDEN, openRight = hasRight && c[right] != FORBIDDEN;
        const bool openUp = hasUp && c[up] != FORBIDDEN, openDown = hasDown && c[down] != FORBIDDEN;
        int32_t step = -1;
        // The order of the tests settles ties: a straight step wins over a diagonal one, and left
        // is tried before right, up and down.
        if (openLeft && c[left] == nearer) step = left;
        else if (openRight && c[right] == nearer) step = right;
        else if (openUp && c[up] == nearer) step = up;
        else if (openDown && c[down] == nearer) step = down;
        else if (allowdiag && openLeft && openDown && c[left + 1] == nearer) step = left + 1;
        else if (allowdiag && openRight && openDown && c[right + 1] == nearer) step = right + 1;
        else if (allowdiag && openLeft && openUp && c[left - 1] == nearer) step = left - 1;
        else if (allowdiag && openRight && openUp && c[right - 1] == nearer) step = right - 1;
        if (step < 0) return;  // cannot happen after a wave; never loop on it
        if (step != start) cells.push_back(step);
        cell = step;
    }
}

void CGrid::ClearDistances() {
    // Positive entries are distances; FREE is 0 and FORBIDDEN is negative, so the map itself
    // survives.
    for (int64_t k = 0; k < m_cellCount; ++k)
        if (m_cells[k] > 0) m_cells[k] = FREE;
}

bool CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowdiag) {
    int32_t hs, vs, hg, vg;
    if (!CellAt(xstart, ystart, &hs, &vs) || !CellAt(xgoal, ygoal, &hg, &vg)) return false;
    const int32_t start = (int32_t)Index(hs, vs), goal = (int32_t)Index(hg, vg);
    // The start is tested too, so an instance standing on a forbidden cell gets no path.
    if (m_cells[start] != FREE || m_cells[goal] != FREE) return false;
    const bool found = Spread(start, goal, allowdiag);
    if (found) {
        std::vector<int32_t> crossed;
        WalkBack(start, goal, allowdiag, crossed);
        std::vector<PathPoint> points;
        points.reserve(crossed.size() + 2);
        // The ends keep the exact positions asked for, not their cells' centres. A start and goal
        // within one cell thus give a path of two points.
        points.push_back({(float)xstart, (float)ystart, kPathPointSpeed});
        // WalkBack listed the cells from the goal's side, so they are read backwards.
        for (auto k = crossed.rbegin(); k != crossed.rend(); ++k)
            points.push_back({CentreX(*k / m_vcells), CentreY(*k % m_vcells), kPathPointSpeed});
        points.push_back({(float)xgoal, (float)ygoal, kPathPointSpeed});
        path->SetStraightOpen(std::move(points));
    }
    // Runs whether or not a way was found, and only after WalkBack has read the distances.
    ClearDistances();
    return found;
}

void CGrid::Draw() const {
    for (int32_t h = 0; h < m_hcells; ++h) {
        for (int32_t v = 0; v < m_vcells; ++v) {
            // Anything other than FORBIDDEN is drawn as free.
            const uint32_t colour = m_cells[Index(h, v)] == FORBIDDEN ? kForbiddenColour : kFreeColour;
            const float left = (float)((int64_t)m_left + (int64_t)h * m_cellWidth);
            const float top = (float)((int64_t)m_top + (int64_t)v * m_cellHeight);
            GR_Draw_RectangleColor(left, top, left + (float)m_cellWidth, top + (float)m_cellHeight, colour, colour,
                                   colour, colour, false);
        }
    }
}

// ---- The grid table ----

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight) {
    // A cell size of 0 would divide by zero and a count below 1 size the
    // cells wrongly: such a grid is refused.
    const int64_t count = (int64_t)hcells * vcells;
    // The allocation comes last in the chain of tests, so it is tried only with a checked count.
    // The limit of 2^28 cells means 1 GiB of int32 and keeps each cell index within int32, which
    // FindPath's casts and the queue rely on.
    int32_t* cells = nullptr;
    if (cellWidth == 0 || cellHeight == 0 || hcells < 1 || vcells < 1 || count > kMostCells ||
        !(cells = static_cast<int32_t*>(MemAlloc((size_t)count * sizeof(int32_t), __FILE__, __LINE__, true)))) {
        ShowRuntimeError("mp_grid_create: the cell size must not be 0 and the cell counts must be 1 or more", false);
        return -1;
    }
    auto grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellWidth, cellHeight, cells);
    // The lowest empty slot is reused: after grids 0, 1 and 2 are made and 1 is destroyed, the
    // next grid gets id 1. An old id may thus name a newer grid.
    const auto empty = std::find(g_GridTable.grids.begin(), g_GridTable.grids.end(), nullptr);
    if (empty != g_GridTable.grids.end()) {
        *empty = std::move(grid);
        return (int32_t)(empty - g_GridTable.grids.begin());
    }
    g_GridTable.grids.push_back(std::move(grid));
    return (int32_t)g_GridTable.grids.size() - 1;
}

// Also null for a destroyed grid whose slot has not been reused.
CGrid* MPGrid_Get(int32_t id) { return id >= 0 && (size_t)id < g_GridTable.grids.size() ? g_GridTable.grids[(size_t)id].get() : nullptr; }

void MPGrid_Destroy(int32_t id) {
    // Destroying an unknown id, or the same one twice, does nothing.
    if (MPGrid_Get(id)) g_GridTable.grids[(size_t)id].reset();
}

// Assigning a fresh table deletes the grids, drops the queue's storage and makes ids start from 0
// again.
void MPGrid_Free() { g_GridTable = GridTable{}; }
