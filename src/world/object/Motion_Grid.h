// Motion-planning grids: a raster of equal cells over part of the room,
// cells marked forbidden one by one, by rectangles or under instances, and
// the shortest way between two points through the free ones, found by a
// breadth-first wave and written into a path.
#pragma once
#include <cstdint>
#include <vector>

class CInstance;
class CPath;

class CGrid {
public:
    static constexpr int32_t FREE = 0, FORBIDDEN = -1;

    // The caller has checked the sizes and allocated the cleared cells.
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight,
          int32_t* cells);
    ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    int32_t Columns() const { return m_hcells; }
    int32_t Rows() const { return m_vcells; }

    void ClearAll();
    // Cells outside the grid are left alone; GetCell answers FORBIDDEN there.
    void ClearCell(int32_t h, int32_t v) { SetCell(h, v, FREE); }
    void AddCell(int32_t h, int32_t v) { SetCell(h, v, FORBIDDEN); }
    int32_t GetCell(int32_t h, int32_t v) const;
    // Every cell the room rectangle touches, corners in any order.
    void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { FillRectangle(x1, y1, x2, y2, FREE); }
    void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { FillRectangle(x1, y1, x2, y2, FORBIDDEN); }
    // Forbids the cells under the instance's box; with prec only those its
    // mask meets.
    void AddInstance(CInstance* instance, bool prec);

    // Writes the shortest way from start to goal into the path (straight,
    // open): the start, the centres of the cells crossed, the goal. A
    // diagonal step is taken only where neither orthogonal cell beside it is
    // forbidden. False, with the path untouched, when either end lies outside
    // the grid or in a forbidden cell, or no way exists.
    bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowdiag);

    // Each cell a filled rectangle: red forbidden, green free.
    void Draw() const;

private:
    struct CellRange {
        int32_t first, last;  // empty when first > last
    };
    int64_t Index(int32_t h, int32_t v) const { return (int64_t)h * m_vcells + v; }
    bool Inside(int64_t h, int64_t v) const { return h >= 0 && h < m_hcells && v >= 0 && v < m_vcells; }
    // The cell of a room position, false outside the grid's area.
    bool CellAt(int32_t x, int32_t y, int32_t* h, int32_t* v) const;
    CellRange ColumnRange(int64_t x1, int64_t x2) const;
    CellRange RowRange(int64_t y1, int64_t y2) const;
    void SetCell(int32_t h, int32_t v, int32_t value);
    void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // The wave from start; true once it reaches goal.
    bool Spread(int32_t start, int32_t goal, bool allowdiag);
    // The cells from goal back to start, goal first and start left out.
    void WalkBack(int32_t start, int32_t goal, bool allowdiag, std::vector<int32_t>& cells) const;
    void ClearDistances();
    float CentreX(int32_t h) const { return (float)((int64_t)m_left + (int64_t)h * m_cellWidth + m_cellWidth / 2); }
    float CentreY(int32_t v) const { return (float)((int64_t)m_top + (int64_t)v * m_cellHeight + m_cellHeight / 2); }

    int32_t m_left, m_top, m_hcells, m_vcells, m_cellWidth, m_cellHeight;
    // Column by column: cell (h, v) is entry h x vcells + v. During a search
    // a positive entry is 1 + the cell's distance from the start.
    int32_t* m_cells;
    int64_t m_cellCount;
};

// ---- The grid table ----

// A new grid in the first empty slot; its id. -1, with a runtime error, for
// a cell size of 0 or a count below 1 (or too many cells).
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
// The grid of an id, null for a bad id.
CGrid* MPGrid_Get(int32_t id);
void MPGrid_Destroy(int32_t id);
// Every grid and the table (game end).
void MPGrid_Free();
