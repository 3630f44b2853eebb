#include "base/DS_Grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Console.h"
#include "base/LayerHooks.h"
#include "base/MemoryManager.h"
#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"

uint8_t DsChecksEnabled = 1;

namespace {

constexpr int32_t kGridHeader = 602;
constexpr int32_t kGridOldHeader = 601;

// "String" for the cell rule: the whole kind word is 1, so a value with
// container marks never counts.
bool IsString(const RValue& v) { return v.kind == VALUE_STRING; }

// Zero-filled storage for the cells: every cell the number 0. Null, with
// the refusal reported, for a size the allocator cannot serve: a grid is
// never smaller than its dimensions.
RValue* AllocCells(int32_t width, int32_t height) {
    const uint64_t bytes = (uint64_t)width * (uint64_t)height * sizeof(RValue);
    auto* storage = static_cast<RValue*>(MemAllocTagged((size_t)bytes, __FILE__, __LINE__, true));
    if (!storage) DsReportRefusedSize(bytes);
    return storage;
}

void ReleaseCells(RValue* cells, int64_t count) {
    for (int64_t i = 0; i < count; ++i) FreeRValue(cells[i]);
    MemFree(cells);
}

// value and then cell read as numbers by the getter (argument 1 of the
// running built-in); the cell becomes the number, its flags word kept.
template <typename Combine>
void CombineNumbers(RValue& cell, const RValue& value, Combine combine) {
    double v, c;
    if (cell.kind == VALUE_REAL && value.kind == VALUE_REAL) {
        // The getter's reading of two plain numbers, without the call.
        v = std::isfinite(value.val) ? value.val : 0.0;
        c = std::isfinite(cell.val) ? cell.val : 0.0;
    } else {
        RValue operand = value;
        v = ZZGetReal(&operand, 0);
        c = ZZGetReal(&cell, 0);
    }
    FreeRValue(cell);
    cell.kind = VALUE_REAL;
    cell.val = combine(c, v);
}

// Both texts joined whole; a string without text adds nothing.
void JoinStrings(RValue& cell, const RValue& value) {
    const char* a = ValueStringText(cell);
    const char* b = ValueStringText(value);
    char* joined = ConcatenateStrings(a ? a : "", b ? b : "");
    ZZCreateString(cell, joined);
    MemFree(joined);
}

}  // namespace

void GridApplyOp(int op, RValue& cell, const RValue& value) {
    switch (op) {
    case GRID_OP_SET: GridSetCell(cell, value); break;
    case GRID_OP_ADD:
        if (IsString(cell) && IsString(value)) JoinStrings(cell, value);
        else if (IsString(cell) || IsString(value)) cell = value;
        else CombineNumbers(cell, value, [](double c, double v) { return c + v; });
        break;
    case GRID_OP_MULTIPLY:
        if (IsString(cell) || IsString(value)) break;
        CombineNumbers(cell, value, [](double c, double v) { return c * v; });
        break;
    default: break;
    }
}

// ---- Storage ----

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid() { SetSize(0, 0); }

bool CDS_Grid::SetSize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    RValue* cells = nullptr;
    if (width > 0 && height > 0 && !(cells = AllocCells(width, height))) return false;
    ReleaseCells(m_cells, (int64_t)m_width * m_height);
    m_cells = cells;
    m_width = width;
    m_height = height;
    return true;
}

void CDS_Grid::Resize(int32_t width, int32_t height) {
    CDS_Grid resized(0, 0);
    if (!resized.SetSize(width, height)) return;
    const int32_t keptWidth = std::min(m_width, resized.m_width);
    const int32_t keptHeight = std::min(m_height, resized.m_height);
    for (int32_t y = 0; y < keptHeight; ++y)
        for (int32_t x = 0; x < keptWidth; ++x) MoveRValue(resized.Cell(x, y), Cell(x, y));
    // The old cells, now in `resized`, are released with the cells left outside the new size.
    Swap(resized);
}

void CDS_Grid::Assign(const CDS_Grid* source) {
    if (!source || source == this) return;
    if (!SetSize(source->m_width, source->m_height)) return;
    const int64_t count = (int64_t)m_width * m_height;
    for (int64_t i = 0; i < count; ++i) m_cells[i] = source->m_cells[i];
}

void CDS_Grid::Clear(const RValue& value) {
    // A copy first: the value may be one of the cells.
    const RValue fill = value;
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y) SetValue(x, y, fill);
}

void CDS_Grid::SetValue(int32_t x, int32_t y, const RValue& value) { Cell(x, y) = value; }

bool CDS_Grid::CellOp(int32_t handle, int op, int32_t x, int32_t y, const RValue& value) {
    if (!Contains(x, y)) {
        g_ThirdConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", handle, x, y,
                               m_width, m_height);
        return false;
    }
    GridApplyOp(op, Cell(x, y), value);
    return true;
}

void CDS_Grid::Swap(CDS_Grid& other) {
    std::swap(m_cells, other.m_cells);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
}

// ---- Text form: cells column by column ----

char* CDS_Grid::WriteToString() const {
    CStream s(0);
    s.WriteInteger(kGridHeader);
    s.WriteInteger(m_width);
    s.WriteInteger(m_height);
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y) WriteValue(&s, &Cell(x, y));
    return DsStreamToText(s);
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    const int mode = DsOpenText(s, text, kGridHeader, kGridOldHeader, legacy);
    if (mode < 0) return false;
    const int32_t width = s.ReadInteger();
    const int32_t height = s.ReadInteger();
    if (s.Overran() || width < 0 || height < 0) return false;
    if (!CountFits(&s, (int64_t)width * height, MinRecordBytes(mode))) return false;
    // Read aside so a damaged text leaves the grid as it was.
    CDS_Grid read(0, 0);
    if (!read.SetSize(width, height)) return false;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            if (!ReadValue(&read.Cell(x, y), &s, mode)) return false;
    Swap(read);
    return true;
}

void CDS_Grid::Mark(uint8_t* marks, int32_t markCount) {
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) g_BaseHooks.markValue(Cell(x, y), marks, markCount);
}

// ---- Table ----

int32_t CreateDsGrid(int32_t width, int32_t height) {
    int32_t handle = g_Ds.grids.AllocIndex();
    g_Ds.grids.items[handle] = new CDS_Grid(width, height);
    return handle;
}

void DestroyDsGrid(int32_t handle) {
    CDS_Grid* grid = g_Ds.grids.items[handle];
    g_Ds.grids.Release(handle);
    delete grid;
}

CDS_Grid** GetDsGrids(int32_t* count) {
    *count = g_Ds.grids.count;
    return g_Ds.grids.items;
}
