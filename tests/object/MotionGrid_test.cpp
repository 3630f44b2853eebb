// Motion-planning grids called by name as a game calls them, and the wave
// checked against a plain breadth-first search on random grids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <string>

#include "MotionPlanningFixture.h"
#include "base/DS_Grid.h"
#include "world/object/Path_Class.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

// Each test starts with one object definition, used as object 0 by the instance test, and one
// empty path, which the grid calls fill and Points reads back.
class MotionGrid : public MotionPlanningFixture {
protected:
    void SetUp() override {
        MotionPlanningFixture::SetUp();
        Object_Add();
        m_path = Path_Add();
    }
    // Passes the numbers as reals. A result of another kind comes back as -999, which no test here
    // expects, so a call that gives no number fails the comparison.
    static double Call(const char* name, const std::vector<double>& numbers) {
        std::vector<RValue> args;
        for (double d : numbers) args.push_back(R(d));
        const RValue r = CallBuiltin(name, args);
        return r.Kind() == VALUE_REAL ? r.val : -999;
    }
    // A grid of 32-pixel cells at (0, 0).
    static int32_t Grid(int columns = 10, int rows = 10) {
        return (int32_t)Call("mp_grid_create", {0, 0, (double)columns, (double)rows, 32, 32});
    }
    const CPath& Path() const { return *Path_Data(m_path); }
    // The path's points as "x,y x,y ...".
    std::string Points() const {
        std::string text;
        for (int32_t k = 0; k < Path().PointCount(); ++k) {
            text.append(k ? " " : "").append(std::to_string((int)Path().GetPoint(k).x)).append(",");
            text.append(std::to_string((int)Path().GetPoint(k).y));
        }
        return text;
    }
    int32_t m_path = -1;
};

// The centre of column h lies at 32 * h + 16, so the ten cells of row 0 give 16 to 304. Start and
// goal are centres themselves, and the last argument 0 forbids diagonal moves.
TEST_F(MotionGrid, AFreeRowIsCrossedThroughTheCellCentres) {
    const int32_t id = Grid();
    EXPECT_EQ(Call("mp_grid_path", {(double)id, (double)m_path, 16, 16, 304, 16, 0}), 1);
    EXPECT_EQ(Points(), "16,16 48,16 80,16 112,16 144,16 176,16 208,16 240,16 272,16 304,16");
    EXPECT_EQ(Path().Kind(), 0);
    EXPECT_FALSE(Path().Closed());
    EXPECT_EQ(Path().GetPoint(1).speed, 100);
    // A wall with one gap at row 9: the way goes down the wall and back up.
    for (int v = 0; v < 9; ++v) Call("mp_grid_add_cell", {(double)id, 5, (double)v});
    // Column 5 is now closed in rows 0 to 8. The expected count is the start plus 20 moves; row 9
    // has its centre at 9 * 32 + 16 = 304, and columns 4, 5 and 6 at 144, 176 and 208.
    EXPECT_EQ(Call("mp_grid_path", {(double)id, (double)m_path, 16, 16, 304, 16, 1}), 1);
    // Down to (4, 9) in 9 moves; through the gap straight, as the wall's
    // corners forbid a diagonal into or out of it (2 moves); up in 9.
    EXPECT_EQ(Path().PointCount(), 1 + 9 + 2 + 9);
    EXPECT_NE(Points().find(" 144,304 176,304 208,304 "), std::string::npos) << Points();
    // The search must leave no marks in the cells: they read 0 when free and -1 when forbidden, as
    // before it.
    for (int h = 0; h < 10; ++h)
        for (int v = 0; v < 10; ++v)
            EXPECT_EQ(Call("mp_grid_get_cell", {(double)id, (double)h, (double)v}), h == 5 && v < 9 ? -1 : 0);
}

TEST_F(MotionGrid, UnreachableEndsLeaveThePathAsItWas) {
    const int32_t id = Grid();
    Call("mp_grid_add_cell", {(double)id, 9, 0});
    // A marker point that no way on this grid could produce, so a write to the path by a failed
    // search shows.
    Path_Data(m_path)->AddPoint(-1, -1, 7);
    struct Case {
        const char* what;
        double xs, ys, xg, yg;
    };
    // Cell 9, 0 covers x 288 to 319, so a goal at 300, 10 falls in it. The grid ends before 320,
    // the first coordinate outside. An x of -1 divided by 32 truncates to 0 in C++, so the left
    // edge cannot be judged by the quotient alone.
    const Case cases[] = {
        {"goal in a forbidden cell", 16, 16, 300, 10},
        {"start left of the grid", -1, 16, 48, 16},
        {"start below the grid", 16, 320, 48, 16},
        {"goal right of the grid", 16, 16, 320, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("mp_grid_path", {(double)id, (double)m_path, c.xs, c.ys, c.xg, c.yg, 1}), 0) << c.what;
        EXPECT_EQ(Points(), "-1,-1") << c.what;
    }
    // Walled in: the wave runs dry.
    Call("mp_grid_add_rectangle", {(double)id, 32, 0, 32, 40});
    // The rectangle closed column 1 in rows 0 and 1 (40 / 32 is 1), and this cell closes the way
    // down, so nothing leads out of cell 0, 0 even by diagonals. The goal lies in the open cell 6,
    // 6, so only the search itself can find that there is no way.
    Call("mp_grid_add_cell", {(double)id, 0, 1});
    EXPECT_EQ(Call("mp_grid_path", {(double)id, (double)m_path, 16, 16, 200, 200, 1}), 0);
    EXPECT_EQ(Points(), "-1,-1");
    for (int h = 0; h < 10; ++h)
        for (int v = 0; v < 10; ++v) {
            const double cell = Call("mp_grid_get_cell", {(double)id, (double)h, (double)v});
            EXPECT_TRUE(cell == 0 || cell == -1) << h << "," << v;
        }
}

TEST_F(MotionGrid, RectanglesReachTheCellsTheyTouch) {
    struct Case {
        double x1, y1, x2, y2;
        std::vector<std::pair<int, int>> forbidden;
    };
    // The expected cells follow from dividing by 32, truncating towards zero, and clipping to the
    // grid. 33 and 70 give columns 1 and 2, while 40 and 63 both give row 1; 300 gives 9 and 1000
    // is clipped to it. -40 gives -1 and 320 gives 10, so those rectangles lie wholly outside.
    const Case cases[] = {
        {-10, -10, -5, -5, {{0, 0}}},  // less than a cell outside still reaches cell 0
        {70, 40, 33, 63, {{1, 1}, {2, 1}}},  // corners in any order
        {300, 300, 1000, 1000, {{9, 9}}},
        {-100, 0, -40, 0, {}},
        {320, 0, 400, 10, {}},
    };
    for (const Case& c : cases) {
        const int32_t id = Grid();
        Call("mp_grid_add_rectangle", {(double)id, c.x1, c.y1, c.x2, c.y2});
        int count = 0;
        for (int h = 0; h < 10; ++h)
            for (int v = 0; v < 10; ++v) count += Call("mp_grid_get_cell", {(double)id, (double)h, (double)v}) == -1;
        EXPECT_EQ(count, (int)c.forbidden.size()) << c.x1;
        for (auto [h, v] : c.forbidden) EXPECT_EQ(Call("mp_grid_get_cell", {(double)id, (double)h, (double)v}), -1);
        Call("mp_grid_clear_rectangle", {(double)id, c.x1, c.y1, c.x2, c.y2});
        for (auto [h, v] : c.forbidden) EXPECT_EQ(Call("mp_grid_get_cell", {(double)id, (double)h, (double)v}), 0);
        Call("mp_grid_destroy", {(double)id});
    }
}

TEST_F(MotionGrid, CellsIdsAndTheTable) {
    const int32_t a = Grid(), b = Grid(2, 3);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    Call("mp_grid_add_cell", {(double)b, 1, 2});
    Call("mp_grid_add_cell", {(double)b, 2, 0});  // outside: ignored
    EXPECT_EQ(Call("mp_grid_get_cell", {(double)b, 1, 2}), -1);
    EXPECT_EQ(Call("mp_grid_get_cell", {(double)b, 0, 0}), 0);
    // Column 2 and row -1 lie outside a grid of 2 by 3, and a read outside gives -1, the same as a
    // forbidden cell.
    EXPECT_EQ(Call("mp_grid_get_cell", {(double)b, 2, 0}), -1);
    EXPECT_EQ(Call("mp_grid_get_cell", {(double)b, 0, -1}), -1);
    Call("mp_grid_clear_cell", {(double)b, 1, 2});
    EXPECT_EQ(Call("mp_grid_get_cell", {(double)b, 1, 2}), 0);
    Call("mp_grid_add_rectangle", {(double)b, 0, 0, 100, 100});
    Call("mp_grid_clear_all", {(double)b});
    EXPECT_EQ(Call("mp_grid_get_cell", {(double)b, 1, 1}), 0);
    Call("mp_grid_destroy", {(double)a});
    // A negative id, the one just destroyed and one past those handed out. A cell reads as
    // forbidden, a path is not found, and the other calls must simply return.
    for (double bad : {-1.0, 0.0, 5.0}) {
        EXPECT_EQ(Call("mp_grid_get_cell", {bad, 0, 0}), -1);
        EXPECT_EQ(Call("mp_grid_path", {bad, (double)m_path, 16, 16, 48, 16, 0}), 0);
        Call("mp_grid_add_cell", {bad, 0, 0});
        Call("mp_grid_draw", {bad});
        Call("mp_grid_destroy", {bad});
    }
    EXPECT_EQ(Grid(), 0) << "the first empty slot is taken again";
    EXPECT_EQ(Grid(), 2);
}

TEST_F(MotionGrid, UnusableSizesAreRefused) {
    // Columns, rows, cell width, cell height. The last row asks for 2 to the power 40 cells, a
    // product that does not fit in 32 bits.
    const std::vector<std::vector<double>> sizes = {
        {10, 10, 0, 32}, {10, 10, 32, 0}, {0, 10, 32, 32}, {10, -3, 32, 32}, {1 << 20, 1 << 20, 1, 1}};
    for (const auto& s : sizes) {
        ErrorTrap trap;
        EXPECT_EQ(Call("mp_grid_create", {0, 0, s[0], s[1], s[2], s[3]}), -1) << s[0] << " " << s[2];
        EXPECT_TRUE(trap.Says("mp_grid_create")) << trap.Text();
    }
    EXPECT_EQ(Grid(), 0);
}

TEST_F(MotionGrid, ErrorsForAMissingPathOrContainer) {
    const int32_t id = Grid(3, 2);
    {
        ErrorTrap trap;
        // Called directly and not through Call, because the kind of the result is checked: an
        // error must yield no real.
        const RValue r = CallBuiltin("mp_grid_path", {R(id), R(99), R(16), R(16), R(48), R(16), R(0)});
        EXPECT_TRUE(trap.Says("Trying to assign to a non-existing path.")) << trap.Text();
        EXPECT_NE(r.Kind(), (uint32_t)VALUE_REAL);
    }
    Call("mp_grid_add_cell", {(double)id, 2, 1});
    // Both have six cells, so only comparing width and height, not the total, tells them apart.
    const int32_t wrong = CreateDsGrid(2, 3), right = CreateDsGrid(3, 2);
    int32_t count = 0;
    CDS_Grid** grids = GetDsGrids(&count);
    // The copy writes 0 or -1 and not 5, so an untouched cell can be told from a copied one.
    grids[wrong]->SetValue(0, 0, R(5));
    grids[right]->SetValue(1, 1, R(5));
    struct Case {
        double source, destination;
        const char* error;
    };
    const Case cases[] = {{(double)id, (double)wrong, "Error, grid sizes do not match (mp_grid_to_ds_grid) "},
                          {7, (double)right, "Invalid source or destination grid"},
                          {(double)id, 50, "Invalid source or destination grid"}};
    for (const Case& c : cases) {
        ErrorTrap trap;
        Call("mp_grid_to_ds_grid", {c.source, c.destination});
        EXPECT_TRUE(trap.Says(c.error)) << trap.Text();
    }
    EXPECT_EQ(grids[wrong]->Cell(0, 0).val, 5) << "nothing copied";
    EXPECT_EQ(grids[right]->Cell(1, 1).val, 5);
    ErrorTrap trap;
    Call("mp_grid_to_ds_grid", {(double)id, (double)right});
    EXPECT_FALSE(trap.Raised()) << trap.Text();
    for (int h = 0; h < 3; ++h)
        for (int v = 0; v < 2; ++v) EXPECT_EQ(grids[right]->Cell(h, v).val, h == 2 && v == 1 ? -1 : 0);
    DestroyDsGrid(wrong);
    DestroyDsGrid(right);
}

TEST_F(MotionGrid, InstancesForbidTheirBoxOrWithPrecTheirMask) {
    // 40 x 40 at (20, 20): its box spans cells (0..1, 0..1); its mask only
    // the top-left 10 x 10 pixels, within cell (0, 0).
    std::vector<std::string> rows(40, std::string(40, '.'));
    for (int y = 0; y < 10; ++y) rows[y].replace(0, 10, std::string(10, '#'));
    // The pointers look into the strings of rows, so rows must be complete by now and outlive the
    // MakeSprite call.
    std::vector<const char*> mask;
    for (const std::string& row : rows) mask.push_back(row.c_str());
    const int sprite = MakeSprite(40, 40, 0, 0, {0, 0, 39, 39}, true, {mask});
    CInstance* shape = m_room.CreateInstance(20, 20, 0);
    shape->SetSpriteIndex(sprite);
    for (bool prec : {false, true}) {
        const int32_t id = Grid(4, 4);
        Call("mp_grid_add_instances", {(double)id, 0, prec ? 1.0 : 0.0});
        for (int h = 0; h < 4; ++h)
            for (int v = 0; v < 4; ++v) {
                const bool under = h < 2 && v < 2 && (!prec || (h == 0 && v == 0));
                EXPECT_EQ(Call("mp_grid_get_cell", {(double)id, (double)h, (double)v}), under ? -1 : 0)
                    << prec << " " << h << "," << v;
            }
    }
}

// ---- The wave against a plain breadth-first search ----

struct RandomGrid {
    int32_t left, top, columns, rows, cellWidth, cellHeight;
    std::vector<uint8_t> walls;  // column by column
    bool Wall(int h, int v) const { return walls[(size_t)h * rows + v]; }
    bool Open(int h, int v) const { return h >= 0 && h < columns && v >= 0 && v < rows && !Wall(h, v); }
    // Tests a single step. Diagonally from 0, 0 to 1, 1 both 1, 0 and 0, 1 must be open, so no
    // wall corner is cut.
    bool Move(int h1, int v1, int h2, int v2, bool diag) const {
        const int dh = h2 - h1, dv = v2 - v1;
        if (std::abs(dh) > 1 || std::abs(dv) > 1 || (dh == 0 && dv == 0) || !Open(h2, v2)) return false;
        if (dh == 0 || dv == 0) return true;
        return diag && Open(h1 + dh, v1) && Open(h1, v1 + dv);
    }
    // Moves from one cell to the other, -1 when there is no way.
    int Distance(int hs, int vs, int hg, int vg, bool diag) const {
        // -1 marks a cell not yet reached. The queue hands out cells in order of distance, so when
        // the goal comes out its number is the shortest; a goal equal to the start gives 0.
        std::vector<int> distance(walls.size(), -1);
        std::deque<std::pair<int, int>> queue{{hs, vs}};
        distance[(size_t)hs * rows + vs] = 0;
        while (!queue.empty()) {
            const auto [h, v] = queue.front();
            queue.pop_front();
            if (h == hg && v == vg) return distance[(size_t)h * rows + v];
            for (int dh = -1; dh <= 1; ++dh)
                for (int dv = -1; dv <= 1; ++dv) {
                    // Move comes first because it rejects cells outside the grid, which must not
                    // be used as an index into distance.
                    if (!Move(h, v, h + dh, v + dv, diag) || distance[(size_t)(h + dh) * rows + v + dv] >= 0) continue;
                    distance[(size_t)(h + dh) * rows + v + dv] = distance[(size_t)h * rows + v] + 1;
                    queue.push_back({h + dh, v + dv});
                }
        }
        return -1;
    }
    // Valid only for points inside the grid, since the division truncates towards zero and would
    // put a point just left of it in column 0.
    int CellColumn(float x) const { return (int)(((int64_t)x - left) / cellWidth); }
    int CellRow(float y) const { return (int)(((int64_t)y - top) / cellHeight); }
};

TEST_F(MotionGrid, WaysAreAsShortAsABreadthFirstSearchAndCutNoCorner) {
    std::mt19937 random(88);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int found = 0;
    for (int round = 0; round < 1000; ++round) {
        RandomGrid g{between(-50, 50), between(-50, 50), between(1, 24), between(1, 24),
                     between(1, 16),   between(1, 16),   {}};
        const int density = between(0, 45);
        for (int k = 0; k < g.columns * g.rows; ++k) g.walls.push_back(between(0, 99) < density);
        const int32_t id = MPGrid_Create(g.left, g.top, g.columns, g.rows, g.cellWidth, g.cellHeight);
        CGrid* grid = MPGrid_Get(id);
        for (int h = 0; h < g.columns; ++h)
            for (int v = 0; v < g.rows; ++v)
                if (g.Wall(h, v)) grid->AddCell(h, v);
        auto anyX = [&] { return g.left + between(0, g.columns * g.cellWidth - 1); };
        auto anyY = [&] { return g.top + between(0, g.rows * g.cellHeight - 1); };
        const int32_t xs = anyX(), ys = anyY(), xg = anyX(), yg = anyY();
        const int hs = g.CellColumn(xs), vs = g.CellRow(ys), hg = g.CellColumn(xg), vg = g.CellRow(yg);
        // Both searches use the same grid, so the second also relies on the first having cleared
        // its marks.
        for (bool diag : {false, true}) {
            const std::string where = "round " + std::to_string(round) + (diag ? " diagonal" : "");
            // A blocked end counts as no way, -1. A 0 means that start and goal share a cell, and
            // still counts as found.
            const int expected = g.Open(hs, vs) && g.Open(hg, vg) ? g.Distance(hs, vs, hg, vg, diag) : -1;
            ASSERT_EQ(grid->FindPath(Path_Data(m_path), xs, ys, xg, yg, diag), expected >= 0) << where;
            for (int h = 0; h < g.columns; ++h)
                for (int v = 0; v < g.rows; ++v) ASSERT_EQ(grid->GetCell(h, v), g.Wall(h, v) ? -1 : 0) << where;
            if (expected < 0) continue;
            ++found;
            const CPath& p = Path();
            ASSERT_EQ(p.GetPoint(0).x, xs);
            ASSERT_EQ(p.GetPoint(p.PointCount() - 1).y, yg);
            // The cells the points lie in, start and goal included.
            int h = hs, v = vs, moves = 0;
            for (int32_t k = 1; k < p.PointCount(); ++k) {
                const int h2 = g.CellColumn(p.GetPoint(k).x), v2 = g.CellRow(p.GetPoint(k).y);
                // Move rejects a step that stays in its cell, so without this break a way within
                // one cell would fail; moves then stays 0, as expected is.
                if (k == p.PointCount() - 1 && h2 == h && v2 == v) break;  // start and goal share a cell
                ASSERT_TRUE(g.Move(h, v, h2, v2, diag)) << where << ": " << h << "," << v << " to " << h2 << "," << v2;
                h = h2, v = v2, ++moves;
            }
            EXPECT_EQ(h, hg) << where;
            EXPECT_EQ(v, vg) << where;
            EXPECT_EQ(moves, expected) << where;
        }
        MPGrid_Destroy(id);
    }
    // Counted over at most 2000 searches, two a round, so that the test cannot pass with hardly
    // any way compared.
    EXPECT_GT(found, 500) << "most rounds should have a way";
}

}  // namespace
