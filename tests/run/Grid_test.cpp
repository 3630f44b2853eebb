/*
 * Checks the ds_grid built-ins, and the handle checks of the ds_priority ones, by running them by
 * name through Call and comparing what is left behind. A typical test builds a grid straight in
 * g_Ds.grids with Grid or Zeros, runs a built-in, then compares the text Show makes of the cells,
 * along with the trapped errors and the captured console output. The grid table, the precision,
 * the checks switch and the third console are globals, so the fixture puts them back before and
 * after each test. Handle numbers are expected literally in places, which works because the table
 * starts without live grids.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "base/DsTestSupport.h"
#include "base/Console.h"
#include "base/DS_Grid.h"
#include "base/MemoryManager.h"
#include "base/Random.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"
#include "base/Text.h"
#include "support/ErrorTrap.h"

namespace {

using Row = std::vector<RValue>;

// Every test starts with no live grids, the default precision, the checks
// on, and the third console captured.
class Grids : public ::testing::Test {
protected:
    // The old console pointer is saved before it is replaced, or TearDown would have nothing to
    // put back.
    void SetUp() override {
        Reset();
        m_savedThird = g_ThirdConsole;
        g_ThirdConsole = &m_third;
    }
    // m_third is a member of the fixture, so the global pointer has to leave it before the fixture
    // is destroyed, or later output would go through a dangling pointer.
    void TearDown() override {
        g_ThirdConsole = m_savedThird;
        Reset();
    }
    // Runs on both sides of a test, so one that ends with grids alive or DsChecksEnabled at 0, as
    // the mixed-kinds test does, does not change the next. SetDsGridAccessors is not undone here;
    // a test that switches it must switch it back.
    static void Reset() {
        DestroyAll(g_Ds.grids);
        g_Ds.precision = DS_DEFAULT_PRECISION;
        DsChecksEnabled = 1;
    }
    // What the third console printed since the last call.
    std::string Third() {
        // A null text counts as empty, because a std::string cannot be built from a null pointer.
        const std::string all = m_third.Text() ? m_third.Text() : "";
        // The console text only grows during a test, so the part past m_thirdSeen is what was
        // printed since the last call.
        std::string fresh = all.substr(m_thirdSeen);
        m_thirdSeen = all.size();
        return fresh;
    }

    ErrorTrap trap;

private:
    TErrStreamConsole m_third;
    tagIConsole* m_savedThird = nullptr;
    // Length of the console text already handed out by Third.
    size_t m_thirdSeen = 0;
};

// A new grid whose rows are the given rows (all of one length).
int Grid(std::initializer_list<Row> rows) {
    const int height = (int)rows.size();
    // The first row sets the width for all of them, so a shorter later row would be indexed past
    // its end in the loop below. An empty list gives a 0 by 0 grid.
    const int width = height ? (int)rows.begin()->size() : 0;
    const int h = CreateDsGrid(width, height);
    int y = 0;
    for (const Row& row : rows) {
        for (int x = 0; x < width; ++x) g_Ds.grids.Get(h)->SetValue(x, y, row[x]);
        ++y;
    }
    return h;
}

// A grid of zeros of the given size.
int Zeros(int width, int height) { return CreateDsGrid(width, height); }

// Each kind gets its own notation, so a comparison checks the kind as well as the value: a real
// one shows as 1, a string as '1', an int32 as i1 and a bool as true.
std::string Show(const RValue& v) {
    char number[32];
    switch (v.kind) {
    // Ten significant digits hide rounding noise, so 0.1 + 0.2 shows as 0.3, yet still tell
    // 5.000000001 from 5.
    case VALUE_REAL: snprintf(number, sizeof number, "%.10g", v.val); return number;
    case VALUE_STRING: return std::string("'").append(Text(v)).append("'");
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_BOOL: return v.val != 0 ? "true" : "false";
    case VALUE_INT32: return std::string("i").append(std::to_string(v.v32));
    // Kinds without a case, such as arrays, show by kind name alone, so two different arrays look
    // the same here.
    default: return KindName(v);
    }
}

// Rows separated by " | ", cells by ",".
std::string Show(int handle) {
    // Cells are read directly and not through ds_grid_get, so showing a grid adds nothing to the
    // console text or the trap that a test is about to check.
    const CDS_Grid* g = g_Ds.grids.Get(handle);
    if (!g) return "<no grid>";
    std::string out;
    for (int y = 0; y < g->Height(); ++y) {
        if (y) out += " | ";
        for (int x = 0; x < g->Width(); ++x) out.append(x ? "," : "").append(Show(g->Cell(x, y)));
    }
    return out;
}

// Coordinates are doubles so that tests can pass fractions such as 2.9.
RValue Get(int h, double x, double y) { return Call("ds_grid_get", {Num(h), Num(x), Num(y)}); }

// The tests expect this wording for reads as well: an out-of-range ds_grid_get also says
// "writing".
const char* kOutOfBounds = "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n";

std::string OutOfBounds(int h, int x, int y, int w, int ht) {
    // The fixed part takes 53 characters and five ints take at most 11 each, 108 in all, so the
    // line is never cut.
    char line[128];
    snprintf(line, sizeof line, kOutOfBounds, h, x, y, w, ht);
    return line;
}

// A grid text: header words, then legacy records (kind, double, string).
RValue GridText(std::initializer_list<int32_t> header, std::initializer_list<std::pair<int32_t, const char*>> legacy) {
    // The header and the records are not matched against each other, which lets a test announce
    // four cells and supply one. A record carries its double, here 0, and its string whatever its
    // kind is.
    return HandWrittenText([&](CStream& s) {
        for (int32_t word : header) s.WriteInteger(word);
        for (const auto& [kind, text] : legacy) {
            s.WriteInteger(kind);
            s.WriteReal(0);
            s.WriteString(text);
        }
    });
}

}  // namespace

// ---- Registration ----

TEST_F(Grids, EveryGridAndPriorityBuiltinChecksItsHandle) {
    const char* names[] = {
        "ds_priority_destroy", "ds_priority_clear", "ds_priority_copy", "ds_priority_size", "ds_priority_empty",
        "ds_priority_add", "ds_priority_change_priority", "ds_priority_find_priority", "ds_priority_delete_value",
        "ds_priority_delete_min", "ds_priority_find_min", "ds_priority_delete_max", "ds_priority_find_max",
        "ds_priority_write", "ds_priority_read", "ds_grid_destroy", "ds_grid_copy", "ds_grid_resize",
        "ds_grid_width", "ds_grid_height", "ds_grid_clear", "ds_grid_set", "ds_grid_set_pre", "ds_grid_set_post",
        "ds_grid_add", "ds_grid_multiply", "ds_grid_set_region", "ds_grid_add_region", "ds_grid_multiply_region",
        "ds_grid_set_disk", "ds_grid_add_disk", "ds_grid_multiply_disk", "ds_grid_set_grid_region",
        "ds_grid_add_grid_region", "ds_grid_multiply_grid_region", "ds_grid_get", "ds_grid_get_sum",
        "ds_grid_get_max", "ds_grid_get_min", "ds_grid_get_mean", "ds_grid_get_disk_sum", "ds_grid_get_disk_max",
        "ds_grid_get_disk_min", "ds_grid_get_disk_mean", "ds_grid_value_exists", "ds_grid_value_x",
        "ds_grid_value_y", "ds_grid_value_disk_exists", "ds_grid_value_disk_x", "ds_grid_value_disk_y",
        "ds_grid_shuffle", "ds_grid_write", "ds_grid_read", "ds_grid_sort",
    };
    // Index 5 names no grid, since SetUp has just destroyed them all. One list of eight arguments
    // serves all the names, and eight is what the grid-region calls take.
    for (const char* name : names) {
        // Without this, the message left by the previous name would satisfy the check for the next
        // one.
        trap.Reset();
        RValue r = Call(name, {Num(5), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
        EXPECT_TRUE(trap.Says("Data structure with index does not exist.")) << name << ": " << trap.Text();
        // A bad handle is reported but does not end the game, unlike a resize to a non-positive
        // size.
        EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE) << name;
        // The two size queries answer the number 0 for a missing grid; the other names give
        // undefined.
        const bool zero = std::string(name) == "ds_grid_width" || std::string(name) == "ds_grid_height";
        EXPECT_EQ(Show(r), zero ? "0" : "undefined") << name;
    }
    Function_Free();
}

// ---- Storage and single cells ----

TEST_F(Grids, AGridWithAZeroDimensionHasNoCells) {
    const int h = Handle(Call("ds_grid_create", {Num(3), Num(0)}));
    // The width stays 3 although there are no rows: the two dimensions are kept separately and one
    // being 0 does not clear the other.
    EXPECT_EQ(Call("ds_grid_width", {Num(h)}).val, 3);
    EXPECT_EQ(Call("ds_grid_height", {Num(h)}).val, 0);
    EXPECT_EQ(Show(Get(h, 0, 0)), "undefined");
    EXPECT_EQ(Third(), OutOfBounds(h, 0, 0, 3, 0));
    // A negative size makes an empty dimension.
    const int n = Handle(Call("ds_grid_create", {Num(-2), Num(4)}));
    EXPECT_EQ(Call("ds_grid_width", {Num(n)}).val, 0);
    EXPECT_EQ(Call("ds_grid_height", {Num(n)}).val, 4);
}

TEST_F(Grids, NewAndGrownCellsHoldTheNumberZero) {
    const int h = Handle(Call("ds_grid_create", {Num(2), Num(1)}));
    RValue cell = Get(h, 1, 0);
    EXPECT_EQ(cell.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(cell.val, 0);
    // Growing from 2 by 1 to 3 by 2 adds both a column and a row, so both kinds of new cell are
    // covered.
    Call("ds_grid_resize", {Num(h), Num(3), Num(2)});
    EXPECT_EQ(Show(h), "0,0,0 | 0,0,0");
}

TEST_F(Grids, ResizeKeepsEachCellAtItsPlace) {
    RValue c = Str("c");
    const int h = Grid({{Str("a"), Str("b")}, {c, Str("d")}});
    // One reference is the local c and one is the cell; the temporaries used to build the grid are
    // gone by now.
    EXPECT_EQ(c.str->refcount, 2);
    // Dropping the second row must release its strings, which brings c back to one reference,
    // while the added third column is filled with 0.
    Call("ds_grid_resize", {Num(h), Num(3), Num(1)});
    EXPECT_EQ(Show(h), "'a','b',0");
    EXPECT_EQ(c.str->refcount, 1);
    // The second row returns as 0 and not as 'c': cells cut away by the earlier resize are not
    // remembered.
    Call("ds_grid_resize", {Num(h), Num(1), Num(2)});
    EXPECT_EQ(Show(h), "'a' | 0");
}

TEST_F(Grids, ResizeToANonPositiveSizeIsFatalAndChangesNothing) {
    const int h = Grid({{Num(1), Num(2)}});
    // Creation turns a negative size into 0, but a resize is refused as a whole even when only one
    // of the two dimensions is not positive.
    for (auto [w, ht] : {std::pair{0, 1}, {1, 0}, {-3, 2}}) {
        trap.Reset();
        Call("ds_grid_resize", {Num(h), Num(w), Num(ht)});
        EXPECT_TRUE(trap.Says("Error: Can not resize a grid with a dimension of <=0"));
        EXPECT_NE(g_PendingRoomRequest, ROOM_REQUEST_NONE);  // the game ends
        EXPECT_EQ(Show(h), "1,2");
    }
}

TEST_F(Grids, TheCellRuleForAddAndMultiply) {
    // For add, two strings are joined, and when just one side is a string the value replaces the
    // cell. For multiply, a string on either side leaves the cell as it was. Two numbers of any
    // listed kinds give a real, hence 42 and not i42 for an int32 plus an int64.
    const struct { const char* op; RValue cell; RValue value; const char* after; } cases[] = {
        {"ds_grid_add", Str("ab"), Str("cd"), "'abcd'"},
        {"ds_grid_add", Str("ab"), Num(5), "5"},
        {"ds_grid_add", Num(5), Str("cd"), "'cd'"},
        {"ds_grid_add", Num(2), RValue::Bool(true), "3"},
        {"ds_grid_add", RValue::Int32(2), RValue::Int64(40), "42"},
        {"ds_grid_add", Num(1), Num(0.0 / 0.0), "1"},  // NaN counts as 0
        {"ds_grid_multiply", Str("ab"), Num(2), "'ab'"},
        {"ds_grid_multiply", Num(2), Str("ab"), "2"},
        {"ds_grid_multiply", Num(2), Num(3.5), "7"},
        {"ds_grid_multiply", RValue::Bool(true), Num(4), "4"},
    };
    for (const auto& c : cases) {
        const int h = Grid({{c.cell}});
        Call(c.op, {Num(h), Num(0), Num(0), c.value});
        EXPECT_EQ(Show(h), c.after) << c.op << " " << Show(c.cell) << " " << Show(c.value);
    }
    // Mixing strings and numbers is part of the rule and not an error, so none of the cases may
    // raise one.
    EXPECT_FALSE(trap.Raised());
}

TEST_F(Grids, AddingToAKindTheGetterRefusesRaisesItsError) {
    const int h = Grid({{RValue::Null()}});
    // The refused operand is the null already in the cell, not the 1 being passed; the message
    // still calls it argument 1.
    Call("ds_grid_add", {Num(h), Num(0), Num(0), Num(1)});
    EXPECT_TRUE(trap.Says("ds_grid_add argument 1 incorrect type (null)")) << trap.Text();
}

TEST_F(Grids, SingleCellAccessOutsideTheGridPrintsAndChangesNothing) {
    const int h = Handle(Call("ds_grid_create", {Num(3), Num(2)}));
    // The first grid of a test gets handle 0, which the expected message below uses as a literal.
    EXPECT_EQ(h, 0);
    // The columns are 0 to 2, so x = 3 is the first one outside.
    EXPECT_EQ(Show(Get(h, 3, 0)), "undefined");
    EXPECT_EQ(Third(), OutOfBounds(0, 3, 0, 3, 2));
    // Out of range, ds_grid_set_pre and ds_grid_set_post also return undefined, although inside
    // the grid they return a value.
    for (const char* name : {"ds_grid_set", "ds_grid_set_pre", "ds_grid_set_post", "ds_grid_add", "ds_grid_multiply"})
        EXPECT_EQ(Show(Call(name, {Num(h), Num(-1), Num(1), Num(7)})), "undefined") << name;
    EXPECT_EQ(Show(h), "0,0,0 | 0,0,0");
    EXPECT_FALSE(trap.Raised());
}

TEST_F(Grids, SetPreAndSetPostResults) {
    const int h = Grid({{Num(1)}});
    // The post form returns what the cell held before the write; the pre form below returns the
    // value just written.
    EXPECT_EQ(Show(Call("ds_grid_set_post", {Num(h), Num(0), Num(0), Str("new")})), "1");
    EXPECT_EQ(Show(Call("ds_grid_set_pre", {Num(h), Num(0), Num(0), Str("newer")})), "'newer'");
    EXPECT_EQ(Show(h), "'newer'");
}

TEST_F(Grids, CoordinatesAreTruncatedTowardZero) {
    const int h = Zeros(3, 1);
    // 2.9 becomes column 2 and -0.5 becomes row 0. Rounding down would make the row -1 and the
    // write would fall outside the grid.
    Call("ds_grid_set", {Num(h), Num(2.9), Num(-0.5), Str("x")});
    EXPECT_EQ(Show(h), "0,0,'x'");
    EXPECT_EQ(Show(Get(h, 2.9, -0.5)), "'x'");
}

TEST_F(Grids, DestroyedGridsReportAndHandlesAreReusedLowestFirst) {
    const int a = Handle(Call("ds_grid_create", {Num(1), Num(1)}));
    const int b = Handle(Call("ds_grid_create", {Num(1), Num(1)}));
    const int c = Handle(Call("ds_grid_create", {Num(1), Num(1)}));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    // The count is of table slots and not of live grids, so destroying b must leave it unchanged.
    const int32_t count = g_Ds.grids.count;
    Call("ds_grid_destroy", {Num(b)});
    EXPECT_EQ(Call("ds_grid_width", {Num(b)}).val, 0);
    EXPECT_TRUE(trap.Says("Data structure with index does not exist."));
    EXPECT_EQ(g_Ds.grids.count, count);
    // The freed middle slot is taken again before the table grows, so a script that keeps an old
    // handle may find another grid behind it.
    EXPECT_EQ(Handle(Call("ds_grid_create", {Num(1), Num(1)})), b);
    Call("ds_grid_destroy", {Num(a)});
    EXPECT_EQ(Handle(Call("ds_grid_create", {Num(1), Num(1)})), a);
}

TEST_F(Grids, CopyMakesAnIndependentGridOfTheSourceSize) {
    RValue s = Str("s");
    const int from = Grid({{s, Num(1)}, {Num(2), Num(3)}});
    // The target differs in both dimensions, so the copy has to take over the size as well as the
    // cells.
    const int to = Zeros(5, 1);
    Call("ds_grid_copy", {Num(to), Num(from)});
    EXPECT_EQ(Show(to), "'s',1 | 2,3");
    // The copy shares the string: one reference is the local s, one the source cell and one the
    // target cell. Independence is a matter of cells, so overwriting the target's cell leaves the
    // source's alone.
    EXPECT_EQ(s.str->refcount, 3);
    Call("ds_grid_set", {Num(to), Num(0), Num(0), Num(9)});
    EXPECT_EQ(Show(from), "'s',1 | 2,3");
}

TEST_F(Grids, ClearFillsEveryCell) {
    const int h = Grid({{Num(1), Str("a")}, {Num(2), Num(3)}});
    Call("ds_grid_clear", {Num(h), Str("z")});
    EXPECT_EQ(Show(h), "'z','z' | 'z','z'");
}

TEST_F(Grids, TextRoundTripsSizeAndValuesColumnByColumn) {
    const int h = Grid({{Num(1), Str("b")}, {RValue::Int32(3), RValue::Bool(true)}});
    // The header is three int32 words, 24 hex digits. A real cell takes 24 more, its kind and an
    // 8-byte double, and an int32 cell takes 16. The int32 3 from the second row comes second
    // because cells are written down each column.
    RValue text = Call("ds_grid_write", {Num(h)});
    // Header 602, width 2, height 2, then cell (0, 0) and cell (0, 1).
    EXPECT_EQ(Text(text).substr(0, 24 + 24 + 16), "5A020000020000000200000000000000000000000000F03F0700000003000000");
    // The 5 by 7 target shows that reading replaces the size too, not just the cells that fit.
    const int back = Zeros(5, 7);
    Call("ds_grid_read", {Num(back), text});
    EXPECT_EQ(Show(back), "1,'b' | i3,true");

    // A text whose first word is 600 and not 602 leaves the grid as it was.
    Call("ds_grid_read", {Num(back), GridText({600, 1, 1}, {{VALUE_REAL, ""}})});
    EXPECT_EQ(Show(back), "1,'b' | i3,true");
}

TEST_F(Grids, ReadRefusesDamagedTextsAndLeavesTheGrid) {
    // Covers a negative width, too few cells, a size whose product is too large and a header that
    // stops before the size. 65536 by 65536 is 2 to the power 32, which a 32-bit product would
    // wrap to 0 and take for an empty grid.
    const RValue texts[] = {
        GridText({602, -1, 2}, {}),
        GridText({602, 2, 2}, {{VALUE_REAL, ""}}),  // four cells announced, one present
        GridText({602, 65536, 65536}, {}),
        GridText({602}, {}),
    };
    const int h = Grid({{Str("keep")}});
    for (const RValue& text : texts) {
        Call("ds_grid_read", {Num(h), text});
        EXPECT_EQ(Show(h), "'keep'") << Text(text);
    }
    // Refusal is silent: the script sees an unchanged grid and no error.
    EXPECT_FALSE(trap.Raised());
}

TEST_F(Grids, LegacyReadTakesAnIntegerAboveZero) {
    const RValue legacy = GridText({602, 1, 1}, {{VALUE_STRING, "hi"}});
    const int h = Zeros(1, 1);
    Call("ds_grid_read", {Num(h), legacy, Num(0.7)});  // reads as 0: the current form
    EXPECT_NE(Show(h), "'hi'");
    Call("ds_grid_read", {Num(h), legacy, Num(1)});
    EXPECT_EQ(Show(h), "'hi'");
}

TEST_F(Grids, UnguardedAccessorsSkipTheMessageButNeverTheBounds) {
    Call("ds_exists", {Num(0), Num(0)});  // registers the built-ins
    // With the accessors at 0, bad cells and bad handles still read as undefined and ignore
    // writes, but nothing is printed or raised.
    SetDsGridAccessors(0);
    const int h = Grid({{Num(1), Num(2)}});
    EXPECT_EQ(Show(Get(h, 1, 0)), "2");
    Call("ds_grid_set", {Num(h), Num(0), Num(0), Str("u")});
    EXPECT_EQ(Show(h), "'u',2");
    // On this 2 by 1 grid the cases are one column too far, one row too far, a negative column, a
    // handle with no grid and a negative handle.
    for (auto [id, x, y] : {std::tuple{h, 2, 0}, {h, 0, 1}, {h, -1, 0}, {7, 0, 0}, {-1, 0, 0}}) {
        EXPECT_EQ(Show(Get(id, x, y)), "undefined");
        Call("ds_grid_set", {Num(id), Num(x), Num(y), Num(5)});
    }
    EXPECT_EQ(Show(h), "'u',2");
    EXPECT_EQ(Third(), "");
    EXPECT_FALSE(trap.Raised());

    // The switch is global and the fixture does not restore it, so it goes back to 1 here; the
    // message returning shows that it took effect.
    SetDsGridAccessors(1);
    EXPECT_EQ(Show(Get(h, 2, 0)), "undefined");
    EXPECT_EQ(Third(), OutOfBounds(h, 2, 0, 2, 1));
    Function_Free();
}

// ---- Regions and disks ----

TEST_F(Grids, RegionsClampToTheGridWithCornersInAnyOrder) {
    // The corners are put in order first and then clamped. A region wholly outside, such as
    // columns 4 to 9 of a 4-wide grid, must come out empty and not be pulled onto the last column.
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    const struct { int x1, y1, x2, y2; const char* after; } cases[] = {
        {3, 3, 1, 1, "0,0,0,0 | 0,1,1,1 | 0,1,1,1 | 0,1,1,1"},
        {1, 1, 3, 3, "0,0,0,0 | 0,1,1,1 | 0,1,1,1 | 0,1,1,1"},
        {-5, 0, 1, 0, "1,1,0,0 | 0,0,0,0 | 0,0,0,0 | 0,0,0,0"},
        {4, 0, 9, 3, "0,0,0,0 | 0,0,0,0 | 0,0,0,0 | 0,0,0,0"},
        {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, "1,1,1,1 | 1,1,1,1 | 1,1,1,1 | 1,1,1,1"},
    };
    for (const auto& c : cases) {
        const int h = Zeros(4, 4);
        Call("ds_grid_set_region", {Num(h), Num(c.x1), Num(c.y1), Num(c.x2), Num(c.y2), Num(1)});
        EXPECT_EQ(Show(h), c.after) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(Grids, DisksSelectCellsByDistanceWithoutCentreOffsets) {
    // A cell counts by the distance from its integer coordinates to the centre. With centre (0.2,
    // 0.2) and radius 1, cell (1, 0) has squared distance 0.64 + 0.04 = 0.68 and is in, while (1,
    // 1) has 1.28 and is out. Radius 0 takes a cell only when the centre hits it exactly, so 2.5
    // selects none. Radius -1 selects nothing although its square is 1, yet -0.4 still takes the
    // centre cell.
    const struct { int w, h; double xm, ym, r; const char* after; } cases[] = {
        {5, 5, 2, 2, 1, "0,0,0,0,0 | 0,0,1,0,0 | 0,1,1,1,0 | 0,0,1,0,0 | 0,0,0,0,0"},
        {3, 3, 2, 2, 0, "0,0,0 | 0,0,0 | 0,0,1"},
        {4, 3, 2.5, 2, 0, "0,0,0,0 | 0,0,0,0 | 0,0,0,0"},
        {5, 5, 2, 2, -1, "0,0,0,0,0 | 0,0,0,0,0 | 0,0,0,0,0 | 0,0,0,0,0 | 0,0,0,0,0"},
        {3, 3, 2, 2, -0.4, "0,0,0 | 0,0,0 | 0,0,1"},
        {3, 3, 0.2, 0.2, 1, "1,1,0 | 1,0,0 | 0,0,0"},
        {2, 2, 1e300, 0, 1, "0,0 | 0,0"},
        {2, 2, 0, -1e300, 1e300, "1,1 | 0,0"},  // squares beyond the doubles: infinities compare in
        {2, 2, 0.0 / 0.0, 0, 5, "1,1 | 1,1"},   // the getter reads NaN as 0
    };
    for (const auto& c : cases) {
        const int h = Zeros(c.w, c.h);
        Call("ds_grid_set_disk", {Num(h), Num(c.xm), Num(c.ym), Num(c.r), Num(1)});
        EXPECT_EQ(Show(h), c.after) << c.xm << "," << c.ym << " r " << c.r;
    }
    // A NaN reaching the grid itself selects nothing.
    const int h = Zeros(2, 2);
    // DiskOp is called directly because the getter behind Call would turn the NaN into 0 first.
    // The two calls put it in the centre and then in the radius.
    g_Ds.grids.Get(h)->DiskOp(GRID_OP_SET, 0.0 / 0.0, 0, 5, Num(1));
    g_Ds.grids.Get(h)->DiskOp(GRID_OP_SET, 0, 0, 0.0 / 0.0, Num(1));
    EXPECT_EQ(Show(h), "0,0 | 0,0");
}

TEST_F(Grids, RegionAndDiskArithmeticFollowTheCellRule) {
    const int h = Grid({{Str("a"), Num(1)}});
    Call("ds_grid_add_region", {Num(h), Num(0), Num(0), Num(1), Num(0), Str("x")});
    EXPECT_EQ(Show(h), "'ax','x'");
    const int m = Grid({{Str("a"), Num(1)}});
    Call("ds_grid_multiply_region", {Num(m), Num(0), Num(0), Num(1), Num(0), Num(2)});
    EXPECT_EQ(Show(m), "'a',2");
    const int d = Grid({{Num(1), Num(2)}, {Num(3), Num(4)}});
    // Radius 1 around (0, 0) reaches (1, 0) and (0, 1) but not (1, 1), so the cells become 11, 12,
    // 13 and 4. The radius 0 disk below then turns just that 4 into -4.
    Call("ds_grid_add_disk", {Num(d), Num(0), Num(0), Num(1), Num(10)});
    Call("ds_grid_multiply_disk", {Num(d), Num(1), Num(1), Num(0), Num(-1)});
    EXPECT_EQ(Show(d), "11,12 | 13,-4");
}

TEST_F(Grids, SumCountsEveryKindTheGetterReadsAndMeanOnlyPlainNumbers) {
    const int h = Grid({{Num(1), Num(2), RValue::Bool(true), RValue::Int32(4)}});
    // 1 + 2 + 1 for true + 4 gives 8. The mean below uses the two real cells for both its total
    // and its divisor, 3 / 2 = 1.5.
    EXPECT_EQ(Show(Call("ds_grid_get_sum", {Num(h), Num(0), Num(0), Num(3), Num(0)})), "8");
    EXPECT_EQ(Show(Call("ds_grid_get_mean", {Num(h), Num(0), Num(0), Num(3), Num(0)})), "1.5");
    // The disk reaches all four cells, the farthest being 1.5 away, so the 3 comes from skipping
    // the bool and the int32, which the region sum includes.
    EXPECT_EQ(Show(Call("ds_grid_get_disk_sum", {Num(h), Num(1.5), Num(0), Num(2)})), "3");
    EXPECT_EQ(Show(Call("ds_grid_get_disk_mean", {Num(h), Num(1.5), Num(0), Num(2)})), "1.5");

    const int s = Grid({{Str("a"), Str("b")}});
    // With no plain number to count, the mean is 0 and not the result of dividing by zero.
    EXPECT_EQ(Show(Call("ds_grid_get_mean", {Num(s), Num(0), Num(0), Num(1), Num(0)})), "0");
    // The sum reads strings as numbers; the disk sum skips them.
    const int t = Grid({{Str("5"), Num(2)}});
    EXPECT_EQ(Show(Call("ds_grid_get_sum", {Num(t), Num(0), Num(0), Num(1), Num(0)})), "7");
    EXPECT_EQ(Show(Call("ds_grid_get_disk_sum", {Num(t), Num(0), Num(0), Num(1)})), "2");
    EXPECT_EQ(Show(Call("ds_grid_get_disk_sum", {Num(s), Num(0), Num(0), Num(3)})), "0");
    // Empty selections: sums and means 0, extremes left undefined.
    EXPECT_EQ(Show(Call("ds_grid_get_sum", {Num(h), Num(9), Num(0), Num(9), Num(0)})), "0");
    EXPECT_EQ(Show(Call("ds_grid_get_max", {Num(h), Num(9), Num(0), Num(9), Num(0)})), "undefined");
    EXPECT_EQ(Show(Call("ds_grid_get_disk_min", {Num(h), Num(-9), Num(0), Num(1)})), "undefined");
    // Selections that miss the grid print nothing, whereas a single cell outside it prints the
    // out-of-bounds line.
    EXPECT_EQ(Third(), "");
}

TEST_F(Grids, SumOfAKindTheGetterRefusesRaisesItsError) {
    // RValue() is undefined, which unlike a string cannot be read as a number, so the sum raises
    // an error where the disk sum above skips a string.
    const int h = Grid({{Num(1), RValue()}});
    Call("ds_grid_get_sum", {Num(h), Num(0), Num(0), Num(1), Num(0)});
    EXPECT_TRUE(trap.Says("ds_grid_get_sum argument 1 incorrect type (undefined)")) << trap.Text();
}

TEST_F(Grids, ExtremesKeepTheFirstOfEqualCellsInVisitingOrder) {
    // Cells are visited down each column, so 5.000000001 at (0, 1) is met before 5 at (1, 0), and
    // the later 5 does not replace it.
    const int h = Grid({{Num(0), Num(5)}, {Num(5.000000001), Num(0)}});
    EXPECT_EQ(Show(Call("ds_grid_get_max", {Num(h), Num(0), Num(0), Num(1), Num(1)})), "5.000000001");
    EXPECT_EQ(Show(Call("ds_grid_get_disk_max", {Num(h), Num(0), Num(0), Num(2)})), "5.000000001");
    EXPECT_EQ(Show(Call("ds_grid_get_min", {Num(h), Num(0), Num(0), Num(1), Num(1)})), "0");
}

TEST_F(Grids, MixedStringsAndNumbersWarnWhileTheChecksAreOn) {
    // A string ranks above a number, so the maximum is 'a' and the minimum 1. The name in the
    // warning has its own column because it can differ from the built-in that was called.
    const struct { const char* name; bool disk; const char* result; const char* warning; } cases[] = {
        {"ds_grid_get_max", false, "'a'", "ds_grid_get_max"},
        {"ds_grid_get_min", false, "1", "ds_grid_get_min"},
        {"ds_grid_get_disk_max", true, "'a'", "ds_grid_get_max"},
        {"ds_grid_get_disk_min", true, "1", "ds_grid_get_disk_min"},
    };
    // Both orders are tried because the result and the warning must not depend on which kind is
    // met first.
    for (bool stringFirst : {false, true}) {
        const int h = stringFirst ? Grid({{Str("a"), Num(1)}}) : Grid({{Num(1), Str("a")}});
        for (const auto& c : cases) {
            for (uint8_t checks : {1, 0}) {
                DsChecksEnabled = checks;
                // Discards earlier output, so the comparison below sees this call's text alone.
                Third();
                RValue r = c.disk ? Call(c.name, {Num(h), Num(0), Num(0), Num(1)})
                                  : Call(c.name, {Num(h), Num(0), Num(0), Num(1), Num(0)});
                EXPECT_EQ(Show(r), c.result) << c.name;
                const std::string expected = checks ? std::string("Warning:: ") + c.warning +
                                                          " called on grid with mix of strings and numerical values\n"
                                                    : "";
                EXPECT_EQ(Third(), expected) << c.name << " checks " << (int)checks;
            }
        }
    }
}

// ---- Grid regions ----

TEST_F(Grids, GridRegionOntoItselfReadsEverySourceCellBeforeItIsOverwritten) {
    // Columns x1 to x2 are laid so that x1 lands on xpos. Copying 0-2 to 1 from left to right
    // would spread 'a' over the whole row, because each source cell would already be overwritten
    // when its turn came.
    const struct { int x1, x2, xpos; const char* after; } cases[] = {
        {0, 2, 1, "'a','a','b','c'"},
        {0, 2, -1, "'b','c','c','d'"},
        {1, 3, 0, "'b','c','d','d'"},
        {0, 3, 2, "'a','b','a','b'"},  // cut at the right edge
    };
    for (const auto& c : cases) {
        const int h = Grid({{Str("a"), Str("b"), Str("c"), Str("d")}});
        Call("ds_grid_set_grid_region", {Num(h), Num(h), Num(c.x1), Num(0), Num(c.x2), Num(0), Num(c.xpos), Num(0)});
        EXPECT_EQ(Show(h), c.after) << c.x1 << "-" << c.x2 << " at " << c.xpos;
    }
}

// Laying a grid onto itself equals laying a snapshot of it, in every
// direction, for every operation.
TEST_F(Grids, GridRegionOntoItselfEqualsOneFromASnapshot) {
    for (const char* op : {"ds_grid_set_grid_region", "ds_grid_add_grid_region", "ds_grid_multiply_grid_region"}) {
        // The 3 by 2 source region starts at -1, 1 or 3 on each axis and the target at -2 to 3, so
        // both overlap in all directions and hang over the grid's edges.
        for (int x1 = -1; x1 <= 4; x1 += 2)
            for (int y1 = -1; y1 <= 4; y1 += 2)
                for (int xpos = -2; xpos <= 3; ++xpos)
                    for (int ypos = -2; ypos <= 3; ++ypos) {
                        const int self = Zeros(4, 4), snapshot = Zeros(4, 4), result = Zeros(4, 4);
                        for (int i = 0; i < 16; ++i) {
                            // Every third cell is a string, so adding and multiplying also meet
                            // pairs of different kinds.
                            const RValue v = i % 3 ? Num(i) : Str(std::string(1, (char)('a' + i)).c_str());
                            Call("ds_grid_set", {Num(self), Num(i % 4), Num(i / 4), v});
                        }
                        Call("ds_grid_copy", {Num(snapshot), Num(self)});
                        // The result starts equal to self because add and multiply also read the
                        // old target cells; the two runs then differ only in where the source is.
                        Call("ds_grid_copy", {Num(result), Num(self)});
                        const int x2 = x1 + 2, y2 = y1 + 1;
                        Call(op, {Num(self), Num(self), Num(x1), Num(y1), Num(x2), Num(y2), Num(xpos), Num(ypos)});
                        Call(op, {Num(result), Num(snapshot), Num(x1), Num(y1), Num(x2), Num(y2), Num(xpos), Num(ypos)});
                        ASSERT_EQ(Show(self), Show(result)) << op << " " << x1 << "," << y1 << " at " << xpos << "," << ypos;
                        // There are 972 passes with three grids each; destroying them here lets
                        // the slots be used again.
                        for (int g : {self, snapshot, result}) Call("ds_grid_destroy", {Num(g)});
                    }
    }
}

TEST_F(Grids, GridRegionIsCutAtTheDestinationsEdges) {
    const int from = Grid({{Num(1), Num(2), Num(3)}, {Num(4), Num(5), Num(6)}, {Num(7), Num(8), Num(9)}});
    const int to = Zeros(3, 3);
    // With the corner at (1, 2), only the source's 1 and 2 still fall inside the grid, both in the
    // last row.
    Call("ds_grid_set_grid_region", {Num(to), Num(from), Num(0), Num(0), Num(2), Num(2), Num(1), Num(2)});
    EXPECT_EQ(Show(to), "0,0,0 | 0,0,0 | 0,1,2");
    // With the corner at (-1, -2), source cells (1, 2) and (2, 2), holding 8 and 9, land on (0, 0)
    // and (1, 0).
    Call("ds_grid_add_grid_region", {Num(to), Num(from), Num(0), Num(0), Num(2), Num(2), Num(-1), Num(-2)});
    EXPECT_EQ(Show(to), "8,9,0 | 0,0,0 | 0,1,2");
    // Positions far away in any direction lay nothing and never wrap.
    for (int pos : {-2147483647 - 1, 2147483647})
        Call("ds_grid_set_grid_region", {Num(to), Num(from), Num(0), Num(0), Num(2), Num(2), Num(pos), Num(pos)});
    EXPECT_EQ(Show(to), "8,9,0 | 0,0,0 | 0,1,2");
}

// ---- Search ----

TEST_F(Grids, SearchVisitsColumnsFirst) {
    // Going row by row would meet the 7 at (2, 0) first. Going down the columns meets the one at
    // (1, 3), which is why x is 1 and y is 3.
    const int h = Zeros(3, 4);
    Call("ds_grid_set", {Num(h), Num(2), Num(0), Num(7)});
    Call("ds_grid_set", {Num(h), Num(1), Num(3), Num(7)});
    EXPECT_EQ(Show(Call("ds_grid_value_x", {Num(h), Num(0), Num(0), Num(2), Num(3), Num(7)})), "1");
    EXPECT_EQ(Show(Call("ds_grid_value_y", {Num(h), Num(0), Num(0), Num(2), Num(3), Num(7)})), "3");
    EXPECT_EQ(Show(Call("ds_grid_value_exists", {Num(h), Num(0), Num(0), Num(2), Num(3), Num(7)})), "1");
    EXPECT_EQ(Show(Call("ds_grid_value_exists", {Num(h), Num(0), Num(0), Num(0), Num(3), Num(7)})), "0");
    EXPECT_EQ(Show(Call("ds_grid_value_disk_x", {Num(h), Num(2), Num(0), Num(0.5), Num(7)})), "2");
    EXPECT_EQ(Show(Call("ds_grid_value_disk_y", {Num(h), Num(1), Num(3), Num(0), Num(7)})), "3");
}

TEST_F(Grids, SearchComparesWithinTheContainerPrecision) {
    // As doubles, 0.1 + 0.2 is not exactly 0.3, so finding it depends on the precision. The string
    // "0.3" does not match the number at all.
    const int h = Grid({{Num(0.1 + 0.2)}});
    EXPECT_EQ(Show(Call("ds_grid_value_exists", {Num(h), Num(0), Num(0), Num(0), Num(0), Num(0.3)})), "1");
    EXPECT_EQ(Show(Call("ds_grid_value_exists", {Num(h), Num(0), Num(0), Num(0), Num(0), Str("0.3")})), "0");
}

TEST_F(Grids, SearchingAnEmptySelectionGivesZeroOrMinusOne) {
    // The grid is full of the value searched for, so a -1 can only mean that no cell was selected.
    const int h = Zeros(2, 2);
    EXPECT_EQ(Show(Call("ds_grid_value_disk_exists", {Num(h), Num(10), Num(10), Num(1), Num(0)})), "0");
    EXPECT_EQ(Show(Call("ds_grid_value_disk_x", {Num(h), Num(10), Num(10), Num(1), Num(0)})), "-1");
    EXPECT_EQ(Show(Call("ds_grid_value_disk_y", {Num(h), Num(10), Num(10), Num(1), Num(0)})), "-1");
    EXPECT_EQ(Show(Call("ds_grid_value_x", {Num(h), Num(5), Num(5), Num(6), Num(6), Num(0)})), "-1");
}

// ---- Shuffle and sort ----

TEST_F(Grids, ShuffleKeepsTheValuesAndFollowsTheSeed) {
    auto arranged = [](uint32_t seed) {
        const int h = Zeros(4, 3);
        for (int i = 0; i < 12; ++i) Call("ds_grid_set", {Num(h), Num(i % 4), Num(i / 4), Num(i)});
        // Seeding comes right before the shuffle, so the arrangement depends on the seed and
        // nothing drawn earlier.
        RandomSetSeed(seed);
        Call("ds_grid_shuffle", {Num(h)});
        std::string shown = Show(h);
        double sum = Call("ds_grid_get_sum", {Num(h), Num(0), Num(0), Num(3), Num(2)}).val;
        EXPECT_EQ(sum, 66);
        // The sum of 0 to 11 is 66, but a duplicate and a loss could cancel out in it, so each
        // value is also looked up.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(Show(Call("ds_grid_value_exists", {Num(h), Num(0), Num(0), Num(3), Num(2), Num(i)})), "1");
        Call("ds_grid_destroy", {Num(h)});
        return shown;
    };
    const std::string first = arranged(42);
    EXPECT_EQ(arranged(42), first);
    EXPECT_NE(first, "0,1,2,3 | 4,5,6,7 | 8,9,10,11");
    EXPECT_NE(arranged(43), first);
}

TEST_F(Grids, ShuffleDrawsEightTimesFourNumbersPerCell) {
    // The next number after the shuffle shows how many were drawn, since the sequence is fixed by
    // the seed.
    auto drawAfter = [](int w, int h) {
        const int g = Zeros(w, h);
        RandomSetSeed(7);
        Call("ds_grid_shuffle", {Num(g)});
        return RandomNext();
    };
    RandomSetSeed(7);
    const uint32_t first = RandomNext();
    RandomSetSeed(7);
    // One cell takes 8 times 4 = 32 draws, even in a 1 by 1 grid where nothing can move. A grid
    // without cells draws none, so its next number is still the first.
    for (int i = 0; i < 32; ++i) RandomNext();
    const uint32_t after32 = RandomNext();
    EXPECT_EQ(drawAfter(0, 5), first);
    EXPECT_EQ(drawAfter(3, 0), first);
    EXPECT_EQ(drawAfter(1, 1), after32);
}

TEST_F(Grids, ShuffleMovesArraysWithTheirOwnership) {
    RValue array;
    *ArrayElementForWrite(array, 0) = Num(1);
    const int h = Grid({{Num(0), Num(0)}, {Num(0), Num(0)}});
    Call("ds_grid_set", {Num(h), Num(0), Num(0), array});
    RandomSetSeed(3);
    Call("ds_grid_shuffle", {Num(h)});
    Call("ds_grid_sort", {Num(h), Num(0), Num(1)});
    const RValue found = Call("ds_grid_value_exists", {Num(h), Num(0), Num(0), Num(1), Num(1), array});
    EXPECT_EQ(Show(found), "1");
    // One reference is the local array and one is the single cell that holds it, wherever it ended
    // up. Moving cells must neither add nor drop a reference, and destroying the grid then gives
    // the cell's back.
    EXPECT_EQ(array.arr->refcount, 2);
    Call("ds_grid_destroy", {Num(h)});
    EXPECT_EQ(array.arr->refcount, 1);
}

TEST_F(Grids, SortOrdersWholeRowsByOneColumn) {
    // Column 0 holds the keys and column 1 the original row number, which shows that whole rows
    // move together. Numbers sort below strings when ascending, and descending reverses the whole
    // order.
    const struct { Row keys; bool ascending; const char* after; } cases[] = {
        {{Num(3), Num(1), Num(2)}, true, "1,1 | 2,2 | 3,0"},
        {{Num(3), Num(1), Num(2)}, false, "3,0 | 2,2 | 1,1"},
        {{Str("b"), Num(2), Str("a"), Num(1)}, true, "1,3 | 2,1 | 'a',2 | 'b',0"},
        {{Str("b"), Num(2), Str("a"), Num(1)}, false, "'b',0 | 'a',2 | 2,1 | 1,3"},
    };
    for (const auto& c : cases) {
        const int h = Zeros(2, (int)c.keys.size());
        for (int y = 0; y < (int)c.keys.size(); ++y) {
            Call("ds_grid_set", {Num(h), Num(0), Num(y), c.keys[y]});
            Call("ds_grid_set", {Num(h), Num(1), Num(y), Num(y)});
        }
        Call("ds_grid_sort", {Num(h), Num(0), RValue::Bool(c.ascending)});
        EXPECT_EQ(Show(h), c.after);
    }
}

TEST_F(Grids, SortWithAColumnOutsideTheGridChangesNothing) {
    const int h = Grid({{Num(2), Num(1)}, {Num(1), Num(2)}});
    // 2 is just past the last column of this two-wide grid. A bad column is ignored without an
    // error.
    for (int column : {2, -1, 1000000})
        Call("ds_grid_sort", {Num(h), Num(column), Num(1)});
    EXPECT_EQ(Show(h), "2,1 | 1,2");
    EXPECT_FALSE(trap.Raised());
}

TEST_F(Grids, SortKeepsReferenceCountsAndSurvivesKindsThatNeverCompareEqual) {
    RValue s = Str("s");
    const int h = Zeros(1, 40);
    for (int y = 0; y < 40; ++y) {
        const RValue v = y % 3 == 0 ? s : (y % 3 == 1 ? RValue::Null() : Num(40 - y));
        Call("ds_grid_set", {Num(h), Num(0), Num(y), v});
    }
    // s fills rows 0, 3 and so on up to 39, which is 14 cells, and the local s is the fifteenth
    // reference.
    EXPECT_EQ(s.str->refcount, 15);
    Call("ds_grid_sort", {Num(h), Num(0), Num(1)});
    Call("ds_grid_sort", {Num(h), Num(0), Num(0)});
    EXPECT_EQ(s.str->refcount, 15);
    // 38 was stored in row 2, so finding it after both sorts shows that it was not lost among the
    // strings and nulls.
    EXPECT_EQ(Show(Call("ds_grid_value_exists", {Num(h), Num(0), Num(0), Num(0), Num(39), Num(38)})), "1");
    Call("ds_grid_destroy", {Num(h)});
    EXPECT_EQ(s.str->refcount, 1);
}

// ---- CSV text into a grid ----

namespace {
// The grid a CSV text makes, shown; "-1" when none is made.
std::string CsvGrid(const std::string& csv) {
    // CsvTextToGrid gets a private, writable copy; the zero pushed at the end marks where the text
    // stops, even for an empty string.
    std::vector<char> text(csv.begin(), csv.end());
    text.push_back('\0');
    const int h = CsvTextToGrid(text.data());
    // A negative handle is returned as text before Show or the destroy call can use it.
    if (h < 0) return std::to_string(h);
    std::string shown = Show(h);
    Call("ds_grid_destroy", {Num(h)});
    return shown;
}
}  // namespace

TEST_F(Grids, CsvTextFollowsTheQuotingRules) {
    // The first line sets the width. In the text with a break inside "one two", the first line
    // ends after one, so the grid is one column wide and the x that follows two on the next line
    // is cut. Fields stay strings, so '1' is not 1, and an empty field is '' while a cell that was
    // not reached is 0.
    const struct { const char* csv; const char* grid; } cases[] = {
        // Quoted commas and doubled quotes, with and without a last break.
        {"a,b\n1,\"x,y\"\n\"p\"\"q\",3\n", "'a','b' | '1','x,y' | 'p\"q','3'"},
        {"a,b\n1,\"x,y\"\n\"p\"\"q\",3", "'a','b' | '1','x,y' | 'p\"q','3'"},
        // Text after the last line break is a line; a text without a line
        // break is one line.
        {"a,b\n1,2", "'a','b' | '1','2'"},
        {"a,b", "'a','b'"},
        // A longer later row is cut to the first line's width; a shorter one
        // leaves the cells it does not reach at 0.
        {"a,b,c\n1,2,3,4\n5\n", "'a','b','c' | '1','2','3' | '5',0,0"},
        // CR LF, lone CR and LF all end lines; a blank line is one empty cell.
        {"a,b\r\n\r\nc,d\re,f\n", "'a','b' | '',0 | 'c','d' | 'e','f'"},
        // Lines come first: a line break inside quotes ends the line, and
        // the quoted field with it; the next line starts afresh.
        {"\"one\ntwo\",x\n", "'one' | 'two'"},
        {"\"one\ntwo\",x", "'one' | 'two'"},
        {"\"a\r\nb\",\"c\"\"\nd\"\ne,f\r\n", "'a' | 'b' | 'd' | 'e'"},
        {"x,\"a\nb\",y\n1,2,3", "'x','a' | 'b','y' | '1','2'"},
        {"\n", "''"},
        {"", "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvGrid(c.csv), c.grid) << c.csv;
}

TEST_F(Grids, CsvTextTooLargeForAGridIsRefused) {
    // 65,536 columns by 8,193 rows: more cells than the allocator can hold.
    std::string csv(65535, ',');
    // The first of these breaks ends the line of commas and the other 8,192 are blank lines, which
    // makes 536,936,448 cells in all.
    csv += std::string(8193, '\n');
    const int32_t before = g_Ds.grids.count;
    EXPECT_EQ(CsvGrid(csv), "-1");
    // A refused text must not leave a slot taken in the table.
    EXPECT_EQ(g_Ds.grids.count, before);
}

TEST_F(Grids, ArraysACellOwnsStayOwnedByItAfterSortAndShuffle) {
    const int h = Zeros(2, 5);
    // The pointer is kept across the calls below, which is valid while the grid is neither
    // destroyed nor replaced.
    CDS_Grid* g = g_Ds.grids.Get(h);
    for (int y = 0; y < 5; ++y) {
        // The keys run from 5 down to 1, so an ascending sort moves each row except the middle
        // one.
        g->SetValue(0, y, Num(5 - y));
        *ArrayElementForWrite(g->Cell(1, y), 0) = Num(y);  // made in place: the cell owns it
    }
    // An array records the address of the cell that owns it, so moving a value to another cell has
    // to update that record too, or the owner would point at a cell now holding something else.
    auto ownedInPlace = [&] {
        for (int y = 0; y < 5; ++y)
            if (g->Cell(1, y).arr->owner != &g->Cell(1, y)) return false;
        return true;
    };
    ASSERT_TRUE(ownedInPlace());
    Call("ds_grid_sort", {Num(h), Num(0), Num(1)});
    EXPECT_TRUE(ownedInPlace());
    // The smallest key, 1, was in row 4, so the array that came with it holds 4.
    EXPECT_EQ(g->Cell(1, 0).arr->rows[0].items[0].val, 4);
    RandomSetSeed(5);
    Call("ds_grid_shuffle", {Num(h)});
    // After the shuffle the arrays may lie in either column among the numbers, so all cells are
    // visited and the kind is tested before arr is read.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 5; ++y)
            if (g->Cell(x, y).Kind() == VALUE_ARRAY) { EXPECT_EQ(g->Cell(x, y).arr->owner, &g->Cell(x, y)); }
}
