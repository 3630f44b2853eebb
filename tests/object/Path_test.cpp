/*
 * Checks how a path turns its points into a computed polyline, how positions and lengths are read
 * from it, and how the global path table hands out indices. Most path tests build a CPath with
 * MakePath and compare its polyline, through ComputedXY and ExpectPoints, with worked coordinates.
 * Each edit is expected to recompute the polyline at once, so no test asks for a rebuild. The
 * table tests share global state, which their fixture clears before each test and frees after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world/object/Path_Class.h"
#include "world/object/Path_Main.h"
#include "support/ErrorTrap.h"

namespace {

// A bare coordinate, so that points and computed points can be compared without their speed or
// distance.
struct Pt {
    float x, y;
};

// Sets the shape explicitly because a new path is closed with precision 4. At the default speed of
// 100 the timed length equals the plain length.
CPath MakePath(int kind, bool closed, int precision, const std::vector<Pt>& points, float speed = 100) {
    CPath p;
    p.SetKind(kind);
    p.SetClosed(closed);
    p.SetPrecision(precision);
    for (const Pt& q : points) p.AddPoint(q.x, q.y, speed);
    return p;
}

std::vector<Pt> ComputedXY(const CPath& p) {
    std::vector<Pt> out;
    for (const PathComputedPoint& c : p.Computed()) out.push_back({c.x, c.y});
    return out;
}

void ExpectPoints(const std::vector<Pt>& actual, const std::vector<Pt>& expected, const std::string& what) {
    // The assertion leaves only this helper, not the calling test; it keeps the loop from reading
    // past the shorter list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < actual.size(); ++k) {
        EXPECT_FLOAT_EQ(actual[k].x, expected[k].x) << what << " point " << k;
        EXPECT_FLOAT_EQ(actual[k].y, expected[k].y) << what << " point " << k;
    }
}

// The square measures 40 when closed and 30 when open. The corner turns by a right angle at (100,
// 0), which a smooth path must cut.
const std::vector<Pt> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<Pt> kCorner = {{0, 0}, {100, 0}, {100, 100}};

}  // namespace

TEST(PathCompute, ThePolylineOfEachRule) {
    struct Case {
        const char* what;
        int kind;
        bool closed;
        int precision;
        std::vector<Pt> points;
        std::vector<Pt> computed;
        // 0 means the length is not compared with a worked value.
        float length;
    };
    // For precision 1 the curve at the corner runs from (50, 0) to (100, 50), the middles of the
    // two sides, pulled towards (100, 0). Its middle is a quarter of each end plus half the
    // corner: x = 12.5 + 50 + 25 = 87.5, y = 12.5. At precision 0 an open path keeps just its two
    // ends, 141.42 apart, while a closed one has no points at all.
    const Case cases[] = {
        {"closed straight square", 0, true, 4, kSquare, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 40},
        {"open straight square", 0, false, 4, kSquare, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 30},
        {"smooth open, 2 points", 1, false, 4, {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}, 10},
        {"smooth open, 1 point", 1, false, 4, {{3, 4}}, {{3, 4}, {3, 4}}, 0},
        {"smooth open, precision 0", 1, false, 0, kCorner, {{0, 0}, {100, 100}}, 141.42136f},
        {"smooth closed, precision 0", 1, true, 0, kCorner, {}, 0},
        {"smooth open, precision 1", 1, false, 1, kCorner, {{0, 0}, {87.5f, 12.5f}, {100, 100}}, 0},
        // Depth 2: the first half of the corner is split once more, the
        // second half's step stops after one point.
        {"smooth open, precision 2",
         1,
         false,
         2,
         kCorner,
         {{0, 0}, {71.875f, 3.125f}, {87.5f, 12.5f}, {96.875f, 28.125f}, {100, 100}},
         0},
        {"no points", 1, true, 4, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const CPath p = MakePath(c.kind, c.closed, c.precision, c.points);
        ExpectPoints(ComputedXY(p), c.computed, c.what);
        if (c.length > 0) {
            EXPECT_FLOAT_EQ(p.Length(), c.length) << c.what;
        }
        // Distances run along the polyline and end at the length.
        if (!p.Computed().empty()) {
            EXPECT_FLOAT_EQ(p.Computed().back().distance, p.Length()) << c.what;
        }
    }
}

TEST(PathCompute, ASmoothCornerNeverPassesItsMiddlePoint) {
    for (bool closed : {false, true}) {
        const CPath p = MakePath(1, closed, 4, kCorner);
        // Without enough points the loop below would pass without checking anything.
        ASSERT_GT(p.Computed().size(), 3u);
        for (const PathComputedPoint& c : p.Computed()) EXPECT_FALSE(c.x == 100 && c.y == 0) << closed;
        // An open smooth path still begins and ends on its outer points; a closed one must return
        // to where its polyline starts.
        if (!closed) {
            EXPECT_EQ(p.Computed().front().x, 0);
            EXPECT_EQ(p.Computed().back().y, 100);
        } else {
            EXPECT_EQ(p.Computed().front().x, p.Computed().back().x);
            EXPECT_EQ(p.Computed().front().y, p.Computed().back().y);
        }
    }
}

TEST(PathCompute, TimedLengthWeighsEachSegmentBySpeed) {
    CPath p = MakePath(0, false, 4, {});
    p.AddPoint(0, 0, 50);
    p.AddPoint(10, 0, 150);  // mean 100: the timed length equals the length
    p.AddPoint(10, 10, 50);  // mean 100 again
    // Each segment counts as its length divided by its mean speed over 100, so both segments count
    // 10 here. After the change the second has mean (150 + 150) / 2 = 150 and counts 6.67, which
    // shows that ChangePoint refreshes the timed length too.
    EXPECT_FLOAT_EQ(p.TimedLength(), 20);
    p.ChangePoint(2, 10, 10, 150);  // mean 150: 10 / 1.5
    EXPECT_FLOAT_EQ(p.TimedLength(), 10 + 10 / 1.5f);
}

TEST(PathPosition, AtFractionsOfTheLength) {
    CPath line = MakePath(0, false, 4, {});
    line.AddPoint(0, 0, 50);
    line.AddPoint(10, 0, 150);
    const PathPoint mid = line.GetPosition(0.5f);
    // Half of 10 pixels is x = 5, and the speed is blended the same way, halfway from 50 to 150.
    EXPECT_FLOAT_EQ(mid.x, 5);
    EXPECT_FLOAT_EQ(mid.y, 0);
    EXPECT_FLOAT_EQ(mid.speed, 100);
    // Fractions outside 0 to 1 are held to the ends of the path.
    EXPECT_FLOAT_EQ(line.GetX(-1), 0);
    EXPECT_FLOAT_EQ(line.GetX(2), 10);

    const CPath square = MakePath(0, true, 4, kSquare);
    EXPECT_FLOAT_EQ(square.GetX(0.375f), 10);  // 15 of 40 pixels: on the right side
    EXPECT_FLOAT_EQ(square.GetY(0.375f), 5);
    // 0.875 of 40 is 35 pixels: 30 for three sides, then 5 up from (0, 10) towards the start.
    EXPECT_FLOAT_EQ(square.GetY(0.875f), 5);  // on the closing side
    EXPECT_FLOAT_EQ(square.GetX(0.875f), 0);

    // Three points, but a closed smooth path of precision 0 computes none, so the position falls
    // back to the origin with speed 100.
    const CPath empty = MakePath(1, true, 0, kCorner);
    const PathPoint none = empty.GetPosition(0.5f);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.speed, 100);

    const CPath still = MakePath(0, false, 4, {{7, 8}, {7, 8}});  // length 0
    // With no length to take a fraction of, the position must still be the point itself.
    EXPECT_EQ(still.GetX(0.5f), 7);
}

TEST(PathEdit, SettersHoldTheirRanges) {
    CPath p;
    EXPECT_TRUE(p.Closed());
    EXPECT_EQ(p.Precision(), 4);
    // Precision is held to 0 to 8: 12 becomes 8 and -3 becomes 0.
    const std::pair<int, int> precisions[] = {{12, 8}, {-3, 0}, {5, 5}};
    for (auto [given, stored] : precisions) {
        p.SetPrecision(given);
        EXPECT_EQ(p.Precision(), stored) << given;
    }
    // Unlike the precision, an unknown kind is not moved to the nearest valid one: 5 becomes 0,
    // not 1.
    const std::pair<int, int> kinds[] = {{5, 0}, {-1, 0}, {1, 1}, {0, 0}};
    for (auto [given, stored] : kinds) {
        p.SetKind(given);
        EXPECT_EQ(p.Kind(), stored) << given;
    }
}

TEST(PathEdit, EveryEditRecomputesThePolyline) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the edits capture nothing.
        void (*edit)(CPath&);
        std::vector<Pt> points;
    };
    // The open straight path (0,0) (10,0) (10,20), centre (5,10).
    const Case cases[] = {
        {"insert at 1", [](CPath& p) { p.InsertPoint(1, 5, 5, 100); }, {{0, 0}, {5, 5}, {10, 0}, {10, 20}}},
        {"insert at the end", [](CPath& p) { p.InsertPoint(3, 1, 1, 100); }, {{0, 0}, {10, 0}, {10, 20}, {1, 1}}},
        {"insert past the end", [](CPath& p) { p.InsertPoint(4, 1, 1, 100); }, {{0, 0}, {10, 0}, {10, 20}}},
        {"change 2", [](CPath& p) { p.ChangePoint(2, 0, 20, 100); }, {{0, 0}, {10, 0}, {0, 20}}},
        {"change -1", [](CPath& p) { p.ChangePoint(-1, 0, 20, 100); }, {{0, 0}, {10, 0}, {10, 20}}},
        {"delete 0", [](CPath& p) { p.DeletePoint(0); }, {{10, 0}, {10, 20}}},
        {"delete 3", [](CPath& p) { p.DeletePoint(3); }, {{0, 0}, {10, 0}, {10, 20}}},
        {"reverse", [](CPath& p) { p.Reverse(); }, {{10, 20}, {10, 0}, {0, 0}}},
        {"shift", [](CPath& p) { p.Shift(1, -1); }, {{1, -1}, {11, -1}, {11, 19}}},
        {"mirror", [](CPath& p) { p.Mirror(); }, {{10, 0}, {0, 0}, {0, 20}}},
        {"flip", [](CPath& p) { p.Flip(); }, {{0, 20}, {10, 20}, {10, 0}}},
        {"rescale", [](CPath& p) { p.Rescale(2, 0.5f); }, {{-5, 5}, {15, 5}, {15, 15}}},
        // A quarter turn counter-clockwise on the y-down screen.
        {"rotate 90", [](CPath& p) { p.Rotate(90); }, {{-5, 15}, {-5, 5}, {15, 5}}},
        {"append itself", [](CPath& p) { p.Append(&p); },
         {{0, 0}, {10, 0}, {10, 20}, {0, 0}, {10, 0}, {10, 20}}},
        {"append none", [](CPath& p) { p.Append(nullptr); }, {{0, 0}, {10, 0}, {10, 20}}},
        {"clear", [](CPath& p) { p.Clear(); }, {}},
    };
    // The transforms work about the centre (5, 10). Mirror takes x to 10 - x, flip takes y to 20 -
    // y, and rescaling by 2 and 0.5 takes (0, 0) to (5 - 10, 10 - 5) = (-5, 5). Indices out of
    // range change nothing, except that inserting at 3, the point count, appends. Appending a path
    // to itself must add its three original points once and stop.
    for (const Case& c : cases) {
        // A fresh path for each case keeps the edits from adding up.
        CPath p = MakePath(0, false, 4, {{0, 0}, {10, 0}, {10, 20}});
        c.edit(p);
        std::vector<Pt> points;
        for (int k = 0; k < p.PointCount(); ++k) points.push_back({p.GetPoint(k).x, p.GetPoint(k).y});
        std::vector<Pt> expected = c.points;
        for (Pt& q : points) {  // the rotation leaves rounding dust
            q.x = std::round(q.x * 1e4f) / 1e4f;
            q.y = std::round(q.y * 1e4f) / 1e4f;
        }
        ExpectPoints(points, expected, c.what);
        // An open straight path's polyline is its own points, so one expected list serves both
        // comparisons.
        ExpectPoints(ComputedXY(p), expected, std::string(c.what) + " (computed)");
        float length = 0;
        for (size_t k = 1; k < expected.size(); ++k)
            length += std::hypot(expected[k].x - expected[k - 1].x, expected[k].y - expected[k - 1].y);
        EXPECT_NEAR(p.Length(), length, 1e-3) << c.what;
    }
}

TEST(PathEdit, OutOfRangePointsReadAsTheSharedDefault) {
    const CPath p = MakePath(0, false, 4, {{1, 2}});
    // The path has one point, so 1 is the first index past the end.
    for (int index : {-1, 1, 100}) {
        const PathPoint& q = p.GetPoint(index);
        EXPECT_EQ(q.x, 0);
        EXPECT_EQ(q.y, 0);
        // The default's speed is 1, not the 100 given to the real point nor the 100 of an empty
        // path's position.
        EXPECT_EQ(q.speed, 1);
    }
}

TEST(PathEdit, AssignCopiesShapeAndPoints) {
    const CPath source = MakePath(1, false, 2, kCorner);
    // The target differs from the source in kind, closing, precision and points, so each must be
    // copied to pass.
    CPath target = MakePath(0, true, 4, kSquare);
    target.Assign(source);
    EXPECT_EQ(target.Kind(), 1);
    EXPECT_FALSE(target.Closed());
    EXPECT_EQ(target.Precision(), 2);
    EXPECT_EQ(target.PointCount(), 3);
    EXPECT_EQ(target.Computed().size(), source.Computed().size());
    // Both polylines have five points, so it is the length, 40 for the square, that shows the old
    // one was replaced.
    EXPECT_FLOAT_EQ(target.Length(), source.Length());
}

// Gives each test an empty global table, so indices start at 0.
class PathTable : public ::testing::Test {
protected:
    void SetUp() override { Path_ClearGlobals(); }
    void TearDown() override { Path_Free(); }
};

TEST_F(PathTable, AddNamesEachPathByItsIndex) {
    for (int n = 0; n < 3; ++n) Path_Add();
    EXPECT_EQ(Path_Add(), 3);
    EXPECT_EQ(Path_Add(), 4);
    EXPECT_STREQ(Path_Name(3), "__newpath3");
    EXPECT_STREQ(Path_Name(4), "__newpath4");
    EXPECT_EQ(Path_Find("__newpath4"), 4);
    // Names are matched by case.
    EXPECT_EQ(Path_Find("__NEWPATH4"), -1);
    EXPECT_STREQ(Path_Name(5), "<undefined>");
}

TEST_F(PathTable, DeletedSlotsStayEmpty) {
    Path_Add();
    Path_Add();
    EXPECT_TRUE(Path_Delete(0));
    EXPECT_FALSE(Path_Delete(0));
    EXPECT_FALSE(Path_Exists(0));
    EXPECT_EQ(Path_Data(0), nullptr);
    EXPECT_STREQ(Path_Name(0), "<undefined>");
    EXPECT_EQ(Path_Find("__newpath0"), -1);
    // Slot 0 is empty, but the new path goes after slot 1, so an old index can't come to mean
    // another path.
    EXPECT_EQ(Path_Add(), 2);  // indices are never reused
    EXPECT_EQ(Path_Duplicate(0), -1);
}

TEST_F(PathTable, DuplicateAndAssignCopy) {
    const int a = Path_Add(), b = Path_Add();
    Path_Data(a)->AddPoint(0, 0, 100);
    Path_Data(a)->AddPoint(30, 40, 100);
    const int copy = Path_Duplicate(a);
    EXPECT_EQ(copy, 2);
    // The points are 50 apart (30, 40, 50), and a new path is closed, so the way back doubles it.
    EXPECT_FLOAT_EQ(Path_Data(copy)->Length(), 100);  // closed: there and back
    EXPECT_TRUE(Path_Assign(b, a));
    EXPECT_EQ(Path_Data(b)->PointCount(), 2);
    EXPECT_TRUE(Path_Delete(b));
    EXPECT_TRUE(Path_Assign(b, a)) << "an empty target slot gets a new path";
    EXPECT_TRUE(Path_Exists(b));
    // The table has three slots, so 3 is just past the end: assigning fills an emptied slot but
    // doesn't grow the table. An absent source, 7, is refused too.
    EXPECT_FALSE(Path_Assign(3, a));
    EXPECT_FALSE(Path_Assign(-1, a));
    EXPECT_FALSE(Path_Assign(a, 7));
}

TEST_F(PathTable, AssigningAPathToItselfIsAnError) {
    ErrorTrap trap;
    for (int n = 0; n < 3; ++n) Path_Add();
    Path_Data(2)->AddPoint(1, 1, 100);
    EXPECT_FALSE(Path_Assign(2, 2));
    EXPECT_TRUE(trap.Says("ERROR: Can not assign a path to itself!")) << trap.Text();
    // The refused assignment must leave the path's point in place, not clear the target before
    // copying.
    EXPECT_EQ(Path_Data(2)->PointCount(), 1);
}
