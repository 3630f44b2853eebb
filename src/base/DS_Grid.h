// CDS_Grid: the script grid, width x height values in row order (cell (x, y)
// is element y * width + x). Every cell always holds a value; a new cell is
// the number 0. Regions, disks and searches visit their cells column by
// column: x outer ascending, y inner ascending.
#pragma once
#include <cstdint>

#include "base/Builtin.h"
#include "base/RValue.h"

// The operation codes of the cell rule.
enum GridOp : int {
    GRID_OP_SET = 1,
    GRID_OP_ADD = 2,
    GRID_OP_MULTIPLY = 3,
};

// The cell rule: set copies the value; add joins two strings, takes the
// value when exactly one of the two is a string and adds numbers otherwise;
// multiply leaves strings alone and multiplies numbers. Other codes do nothing.
void GridApplyOp(int op, RValue& cell, const RValue& value);

// The set rule alone: the cell takes a copy of the value.
inline void GridSetCell(RValue& cell, const RValue& value) {
    if (RValue::IsPlainData(cell.Kind()) && RValue::IsPlainData(value.Kind())) {
        // Nothing to release or count: the bits are the copy.
        cell.v64 = value.v64;
        cell.flags = value.flags;
        cell.kind = value.kind;
    } else {
        cell = value;
    }
}

// While 1, the maximum and minimum built-ins warn about strings mixed with
// other values; written only by the release-mode switch.
extern uint8_t DsChecksEnabled;

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }
    // The caller guarantees Contains(x, y).
    RValue& Cell(int32_t x, int32_t y) { return m_cells[(int64_t)y * m_width + x]; }
    const RValue& Cell(int32_t x, int32_t y) const { return m_cells[(int64_t)y * m_width + x]; }

    // Drops every cell; the new cells are the number 0. A negative size is
    // taken as 0. False, with the grid as it was and the refusal reported,
    // when the cells cannot be allocated.
    bool SetSize(int32_t width, int32_t height);
    // Keeps each cell that stays inside at its (x, y); new cells are 0. A
    // size that cannot be allocated leaves the grid as it was.
    void Resize(int32_t width, int32_t height);
    void Assign(const CDS_Grid* source);
    void Clear(const RValue& value);
    void SetValue(int32_t x, int32_t y, const RValue& value);
    // The cell rule on one cell; outside the grid the third console names the
    // grid by its handle and nothing changes. False when outside.
    bool CellOp(int32_t handle, int op, int32_t x, int32_t y, const RValue& value);

    // ---- Regions and disks ----
    void RegionOp(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void DiskOp(int op, double xm, double ym, double r, const RValue& value);
    // Lays the source region (x1, y1)-(x2, y2) onto this grid with its first
    // cell at (xpos, ypos). Reading a grid onto itself gives what a snapshot
    // of the source region would.
    void GridRegionOp(int op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                      int32_t ypos);

    void GetSum(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMean(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Leave the result as it was for an empty region. While DsChecksEnabled,
    // a region holding strings and other values prints the warning.
    void GetMax(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskSum(RValue& result, double xm, double ym, double r);
    void GetDiskMean(RValue& result, double xm, double ym, double r);
    void GetDiskMax(RValue& result, double xm, double ym, double r);
    void GetDiskMin(RValue& result, double xm, double ym, double r);

    // ---- Search, shuffle, sort ----
    void ValueExists(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void ValueX(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void ValueY(RValue& result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void ValueDiskExists(RValue& result, double xm, double ym, double r, const RValue& value);
    void ValueDiskX(RValue& result, double xm, double ym, double r, const RValue& value);
    void ValueDiskY(RValue& result, double xm, double ym, double r, const RValue& value);
    // 8 x width x height exchanges of two cells drawn from the script
    // generator.
    void Shuffle();
    // Reorders whole rows by the cells of one column; direction +1 ascending,
    // -1 descending. A column outside the grid changes nothing.
    void Sort(int32_t column, int direction);

    // The grid text (header 602); the caller frees the text.
    char* WriteToString() const;
    // Accepts headers 601 and 602; false (grid unchanged) for any other
    // header, a negative size or a text that announces more than it holds.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* marks, int32_t markCount);

private:
    void Swap(CDS_Grid& other);

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// A new grid in the lowest free slot of the grid table; its handle.
int32_t CreateDsGrid(int32_t width, int32_t height);
// Deletes the grid of a live handle and empties its slot.
void DestroyDsGrid(int32_t handle);
// The grid table's item array (null for emptied slots) and its count.
CDS_Grid** GetDsGrids(int32_t* count);
// The routines for ds_grid_set and ds_grid_get: the checked ones, or the
// unchecked ones, which skip the out-of-bounds message but never the bounds.
TRoutine DsGridSetRoutine(bool checked);
TRoutine DsGridGetRoutine(bool checked);
