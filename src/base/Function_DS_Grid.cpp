// Grids: the built-ins scripts call, and the two routine pairs that
// ds_grid_set and ds_grid_get are bound to.
#include "base/Console.h"

#include "base/BuiltinTables.h"
#include "base/DS_Grid.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"

namespace {

// Looks the handle up in the shared table g_Ds.grids. On null the error has already been reported,
// so callers just return.
CDS_Grid* ArgGrid(int argc, RValue* args, int i = 0) { return DsArgContainer(g_Ds.grids, argc, args, i); }

// The cell (x, y) of arguments 1 and 2, or null after the out-of-bounds
// message (which says "writing" for a read too).
RValue* ArgCell(CDS_Grid& g, int argc, RValue* args) {
    // Missing coordinates read as 0, so a call that gives only the handle addresses cell (0, 0).
    const int32_t x = DsArgInt32(argc, args, 1), y = DsArgInt32(argc, args, 2);
    // The pointer leads into the grid's own storage. Use it at once, before anything can resize or
    // destroy the grid.
    if (g.Contains(x, y)) return &g.Cell(x, y);
    // A message on the console is all that happens; no runtime error is raised here and the
    // calling built-in simply returns.
    g_ThirdConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n",
                           DsArgInt32(argc, args, 0), x, y, g.Width(), g.Height());
    return nullptr;
}

// The cell named by the arguments of an unguarded call: no message for a
// bad handle or a cell outside the grid, but never a cell outside it.
RValue* ArgCellUnchecked(int argc, RValue* args) {
    // Asks the table directly, because ArgGrid would report a bad handle.
    CDS_Grid* g = g_Ds.grids.Get(DsArgInt32(argc, args, 0));
    if (!g) return nullptr;
    const int32_t x = DsArgInt32(argc, args, 1), y = DsArgInt32(argc, args, 2);
    return g->Contains(x, y) ? &g->Cell(x, y) : nullptr;
}

// Arguments are (id, x, y, value). The cell is not checked here, unlike in ds_grid_set: x and y go
// to CellOp as they came, together with the handle number.
void CellOpBuiltin(int op, int argc, RValue* args) {
    if (CDS_Grid* g = ArgGrid(argc, args))
        g->CellOp(DsArgInt32(argc, args, 0), op, DsArgInt32(argc, args, 1), DsArgInt32(argc, args, 2),
                  DsArgValue(argc, args, 3));
}

// (id, x1, y1, x2, y2, value)
void RegionBuiltin(int op, int argc, RValue* args) {
    // The corners are handed on in the order the script gave them, neither sorted nor clipped, so
    // RegionOp has to cope with any four numbers. A missing value arrives as undefined.
    if (CDS_Grid* g = ArgGrid(argc, args))
        g->RegionOp(op, DsArgInt32(argc, args, 1), DsArgInt32(argc, args, 2), DsArgInt32(argc, args, 3),
                    DsArgInt32(argc, args, 4), DsArgValue(argc, args, 5));
}

// (id, xm, ym, r, value)
void DiskBuiltin(int op, int argc, RValue* args) {
    // Centre and radius are read as reals, not whole numbers, so a centre such as (2.5, 2.5)
    // reaches DiskOp without being rounded.
    if (CDS_Grid* g = ArgGrid(argc, args))
        g->DiskOp(op, DsArgReal(argc, args, 1), DsArgReal(argc, args, 2), DsArgReal(argc, args, 3), DsArgValue(argc, args, 4));
}

// (destination, source, x1, y1, x2, y2, xpos, ypos)
void GridRegionBuiltin(int op, int argc, RValue* args) {
    // The destination is looked up first and a failure ends the call, so two bad handles give one
    // report, not two. Nothing here stops both handles from naming the same grid.
    CDS_Grid* to = ArgGrid(argc, args, 0);
    if (!to) return;
    CDS_Grid* from = ArgGrid(argc, args, 1);
    if (!from) return;
    // Arguments 2 to 5 are the source corners, 6 and 7 the target position. Each sits one place
    // later than in the other region calls, since a second handle comes before them.
    to->GridRegionOp(op, from, DsArgInt32(argc, args, 2), DsArgInt32(argc, args, 3), DsArgInt32(argc, args, 4),
                     DsArgInt32(argc, args, 5), DsArgInt32(argc, args, 6), DsArgInt32(argc, args, 7));
}

using RegionQuery = void (CDS_Grid::*)(RValue&, int32_t, int32_t, int32_t, int32_t);
using DiskQuery = void (CDS_Grid::*)(RValue&, double, double, double);
using RegionSearch = void (CDS_Grid::*)(RValue&, int32_t, int32_t, int32_t, int32_t, const RValue&);
using DiskSearch = void (CDS_Grid::*)(RValue&, double, double, double, const RValue&);

// (id, x1, y1, x2, y2)
void RegionQueryBuiltin(RegionQuery query, RValue& result, int argc, RValue* args) {
    // The member pointer selects the query, so the argument reading is written once for all four.
    // With a bad handle nothing is called and result keeps what the caller put there.
    if (CDS_Grid* g = ArgGrid(argc, args))
        (g->*query)(result, DsArgInt32(argc, args, 1), DsArgInt32(argc, args, 2), DsArgInt32(argc, args, 3),
                    DsArgInt32(argc, args, 4));
}

// (id, xm, ym, r)
void DiskQueryBuiltin(DiskQuery query, RValue& result, int argc, RValue* args) {
    // Same scheme as the region queries, but with three reals in place of four whole numbers.
    if (CDS_Grid* g = ArgGrid(argc, args))
        (g->*query)(result, DsArgReal(argc, args, 1), DsArgReal(argc, args, 2), DsArgReal(argc, args, 3));
}

// (id, x1, y1, x2, y2, value)
void RegionSearchBuiltin(RegionSearch search, RValue& result, int argc, RValue* args) {
    // The value searched for comes last, as argument 5. When it is missing, the search is for
    // undefined.
    if (CDS_Grid* g = ArgGrid(argc, args))
        (g->*search)(result, DsArgInt32(argc, args, 1), DsArgInt32(argc, args, 2), DsArgInt32(argc, args, 3),
                     DsArgInt32(argc, args, 4), DsArgValue(argc, args, 5));
}

// (id, xm, ym, r, value)
void DiskSearchBuiltin(DiskSearch search, RValue& result, int argc, RValue* args) {
    // A disk takes one number less than a region, so here the value is argument 4.
    if (CDS_Grid* g = ArgGrid(argc, args))
        (g->*search)(result, DsArgReal(argc, args, 1), DsArgReal(argc, args, 2), DsArgReal(argc, args, 3),
                     DsArgValue(argc, args, 4));
}

// The unguarded routines behind ds_grid_set and ds_grid_get; the guarded
// ones are the registered F_DsGridSet and F_DsGridGet.
void UnguardedGridSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Does nothing on a bad handle or cell. A missing value stores undefined in the cell.
    if (RValue* cell = ArgCellUnchecked(argc, args)) *cell = DsArgValue(argc, args, 3);
}

void UnguardedGridGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // When there is no such cell, result is left alone, so the script sees whatever the caller had
    // set beforehand.
    if (RValue* cell = ArgCellUnchecked(argc, args)) result = *cell;
}

}  // namespace

// Both choices refuse a bad handle or cell and differ only in whether they say so. With checked
// true, a write outside the grid prints a message; with false, it vanishes without a trace.
TRoutine DsGridSetRoutine(bool checked) { return checked ? F_DsGridSet : UnguardedGridSet; }
TRoutine DsGridGetRoutine(bool checked) { return checked ? F_DsGridGet : UnguardedGridGet; }

// ---- Storage and single cells ----

// Sizes are not checked here: a negative one makes an empty dimension.
void F_DsGridCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The new grid's handle goes back to the script as a real. Other built-ins read it again
    // through DsArgInt32.
    DsSetReal(result, CreateDsGrid(DsArgInt32(argc, args, 0), DsArgInt32(argc, args, 1)));
}

void F_DsGridDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The lookup serves only as the check and its report; the grid itself is destroyed by handle,
    // not by pointer.
    if (ArgGrid(argc, args)) DestroyDsGrid(DsArgInt32(argc, args, 0));
}

void F_DsGridCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The grid to overwrite comes first and the one to copy from second. Assign runs only when
    // both exist.
    CDS_Grid* to = ArgGrid(argc, args, 0);
    if (!to) return;
    if (CDS_Grid* from = ArgGrid(argc, args, 1)) to->Assign(from);
}

void F_DsGridResize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Grid* g = ArgGrid(argc, args);
    if (!g) return;
    const int32_t width = DsArgInt32(argc, args, 1), height = DsArgInt32(argc, args, 2);
    // Stricter than creation: a dimension below 1 is an error and the grid keeps its size. A
    // missing argument reads as 0, so a call with a width but no height ends here too.
    if (width < 1 || height < 1) {
        ShowRuntimeError("Error: Can not resize a grid with a dimension of <=0\n", true);
        return;
    }
    g->Resize(width, height);
}

void F_DsGridWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Sets 0 before the lookup, so a bad handle yields 0 after its report instead of an old
    // result.
    DsSetReal(result, 0.0);
    if (CDS_Grid* g = ArgGrid(argc, args)) DsSetReal(result, g->Width());
}

void F_DsGridHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The same early 0 as for the width.
    DsSetReal(result, 0.0);
    if (CDS_Grid* g = ArgGrid(argc, args)) DsSetReal(result, g->Height());
}

void F_DsGridClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Without a second argument the cells are cleared to undefined, not to 0.
    if (CDS_Grid* g = ArgGrid(argc, args)) g->Clear(DsArgValue(argc, args, 1));
}

void F_DsGridSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The handle has to be resolved before the cell, because ArgCell needs the grid both for the
    // bounds test and for the size in its message.
    CDS_Grid* g = ArgGrid(argc, args);
    if (!g) return;
    // The value is read only once the cell is known to exist, and a failed call changes nothing.
    if (RValue* cell = ArgCell(*g, argc, args)) *cell = DsArgValue(argc, args, 3);
}

void F_DsGridGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Grid* g = ArgGrid(argc, args);
    if (!g) return;
    // Outside the grid result is not touched; unlike width and height, this function puts no 0
    // there first.
    if (RValue* cell = ArgCell(*g, argc, args)) result = *cell;
}

void F_DsGridSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Grid* g = ArgGrid(argc, args);
    if (!g) return;
    RValue* cell = ArgCell(*g, argc, args);
    if (!cell) return;
    *cell = DsArgValue(argc, args, 3);
    // Copied after the write, so the script gets the new value: a cell holding 3 that is set to 7
    // returns 7.
    result = *cell;
}

void F_DsGridSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Grid* g = ArgGrid(argc, args);
    if (!g) return;
    RValue* cell = ArgCell(*g, argc, args);
    if (!cell) return;
    // Has to come before the write, or the old value would be lost: a cell holding 3 that is set
    // to 7 returns 3.
    result = *cell;
    *cell = DsArgValue(argc, args, 3);
}

void F_DsGridAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Add and multiply differ only in the operation code; CellOp does the work.
    CellOpBuiltin(GRID_OP_ADD, argc, args);
}
void F_DsGridMultiply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CellOpBuiltin(GRID_OP_MULTIPLY, argc, args);
}

void F_DsGridWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // DsSetTextResult takes over the text and releases it with MemFree, so WriteToString must
    // return memory that MemFree can release, or null, which becomes an empty string.
    if (CDS_Grid* g = ArgGrid(argc, args)) DsSetTextResult(result, g->WriteToString());
}

void F_DsGridRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Grid* g = ArgGrid(argc, args);
    if (!g) return;
    const char* text = DsArgString(argc, args, 1);
    // Without text the grid stays as it was. The call (id, text, 1) asks for the legacy form; (id,
    // text) and (id, text, 0) do not.
    if (text) g->ReadFromString(text, DsLegacyFlag(argc, args));
}

// ---- Regions, disks and grid regions ----

void F_DsGridSetRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The three region writers differ only in the operation code, so a change to how their
    // arguments are read belongs in RegionBuiltin.
    RegionBuiltin(GRID_OP_SET, argc, args);
}
void F_DsGridAddRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RegionBuiltin(GRID_OP_ADD, argc, args);
}
void F_DsGridMultiplyRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RegionBuiltin(GRID_OP_MULTIPLY, argc, args);
}
void F_DsGridSetDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // As with regions, only the operation code varies, and DiskBuiltin reads the arguments.
    DiskBuiltin(GRID_OP_SET, argc, args);
}
void F_DsGridAddDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DiskBuiltin(GRID_OP_ADD, argc, args);
}
void F_DsGridMultiplyDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DiskBuiltin(GRID_OP_MULTIPLY, argc, args);
}
void F_DsGridSetGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Argument 0 is the grid that is written to and argument 1 the one the values come from.
    GridRegionBuiltin(GRID_OP_SET, argc, args);
}
void F_DsGridAddGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GridRegionBuiltin(GRID_OP_ADD, argc, args);
}
void F_DsGridMultiplyGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GridRegionBuiltin(GRID_OP_MULTIPLY, argc, args);
}

void F_DsGridGetSum(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Another region query needs only a CDS_Grid method with the RegionQuery signature, a wrapper
    // like this one and a row in the table below.
    RegionQueryBuiltin(&CDS_Grid::GetSum, result, argc, args);
}
void F_DsGridGetMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RegionQueryBuiltin(&CDS_Grid::GetMax, result, argc, args);
}
void F_DsGridGetMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RegionQueryBuiltin(&CDS_Grid::GetMin, result, argc, args);
}
void F_DsGridGetMean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RegionQueryBuiltin(&CDS_Grid::GetMean, result, argc, args);
}
void F_DsGridGetDiskSum(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // For the disk queries the method must match DiskQuery instead, which takes reals.
    DiskQueryBuiltin(&CDS_Grid::GetDiskSum, result, argc, args);
}
void F_DsGridGetDiskMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DiskQueryBuiltin(&CDS_Grid::GetDiskMax, result, argc, args);
}
void F_DsGridGetDiskMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DiskQueryBuiltin(&CDS_Grid::GetDiskMin, result, argc, args);
}
void F_DsGridGetDiskMean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DiskQueryBuiltin(&CDS_Grid::GetDiskMean, result, argc, args);
}

// ---- Search, shuffle and sort ----

void F_DsGridValueExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The three region searches take the same arguments and differ in what they report. A script
    // that wants a position makes two calls, one for x and one for y, with the same region and
    // value.
    RegionSearchBuiltin(&CDS_Grid::ValueExists, result, argc, args);
}
void F_DsGridValueX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RegionSearchBuiltin(&CDS_Grid::ValueX, result, argc, args);
}
void F_DsGridValueY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RegionSearchBuiltin(&CDS_Grid::ValueY, result, argc, args);
}
void F_DsGridValueDiskExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The disk searches follow the same pattern, with (xm, ym, r) in place of the corners.
    DiskSearchBuiltin(&CDS_Grid::ValueDiskExists, result, argc, args);
}
void F_DsGridValueDiskX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DiskSearchBuiltin(&CDS_Grid::ValueDiskX, result, argc, args);
}
void F_DsGridValueDiskY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DiskSearchBuiltin(&CDS_Grid::ValueDiskY, result, argc, args);
}

void F_DsGridShuffle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Shuffles the grid in place; nothing is written to result.
    if (CDS_Grid* g = ArgGrid(argc, args)) g->Shuffle();
}

void F_DsGridSort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Sort takes a direction of 1 or -1, not a flag: true becomes 1, while false or a missing
    // third argument becomes -1.
    if (CDS_Grid* g = ArgGrid(argc, args)) g->Sort(DsArgInt32(argc, args, 1), DsArgBool(argc, args, 2) ? 1 : -1);
}

// The rows are static, so the span outlives the call. ds_grid_set and ds_grid_get are entered with
// their reporting versions; the silent ones can be had only through DsGridSetRoutine and
// DsGridGetRoutine.
std::span<const BuiltinRow> DSGridBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"ds_grid_create", F_DsGridCreate, 2, 1},
        {"ds_grid_destroy", F_DsGridDestroy, 1, 1},
        {"ds_grid_copy", F_DsGridCopy, 2, 1},
        {"ds_grid_resize", F_DsGridResize, 3, 1},
        {"ds_grid_width", F_DsGridWidth, 1, 1},
        {"ds_grid_height", F_DsGridHeight, 1, 1},
        {"ds_grid_clear", F_DsGridClear, 2, 1},
        {"ds_grid_set", F_DsGridSet, 4, 1},
        {"ds_grid_set_pre", F_DsGridSetPre, 4, 1},
        {"ds_grid_set_post", F_DsGridSetPost, 4, 1},
        {"ds_grid_add", F_DsGridAdd, 4, 1},
        {"ds_grid_multiply", F_DsGridMultiply, 4, 1},
        {"ds_grid_set_region", F_DsGridSetRegion, 6, 1},
        {"ds_grid_add_region", F_DsGridAddRegion, 6, 1},
        {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6, 1},
        {"ds_grid_set_disk", F_DsGridSetDisk, 5, 1},
        {"ds_grid_add_disk", F_DsGridAddDisk, 5, 1},
        {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5, 1},
        {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8, 1},
        {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8, 1},
        {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8, 1},
        {"ds_grid_get", F_DsGridGet, 3, 1},
        {"ds_grid_get_sum", F_DsGridGetSum, 5, 1},
        {"ds_grid_get_max", F_DsGridGetMax, 5, 1},
        {"ds_grid_get_min", F_DsGridGetMin, 5, 1},
        {"ds_grid_get_mean", F_DsGridGetMean, 5, 1},
        {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4, 1},
        {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4, 1},
        {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4, 1},
        {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4, 1},
        {"ds_grid_value_exists", F_DsGridValueExists, 6, 1},
        {"ds_grid_value_x", F_DsGridValueX, 6, 1},
        {"ds_grid_value_y", F_DsGridValueY, 6, 1},
        {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5, 1},
        {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5, 1},
        {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5, 1},
        {"ds_grid_shuffle", F_DsGridShuffle, 1, 1},
        {"ds_grid_write", F_DsGridWrite, 1, 1},
        {"ds_grid_read", F_DsGridRead, 2, 1},
        {"ds_grid_sort", F_DsGridSort, 3, 1},
    };
    return rows;
}
