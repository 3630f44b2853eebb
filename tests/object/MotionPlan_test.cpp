// Straight-line and potential-field stepping and the paths they plan,
// called by name on instances of a room with solid blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "MotionPlanningFixture.h"
#include "world/object/Path_Class.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

constexpr float kPi = 3.1415927410125732f;

// Objects: 0 the mover, 1 solid blocks.
class MotionPlan : public MotionPlanningFixture {
protected:
    // Two Object_Add calls must come before any Create, which uses object indexes 0 and 1. The
    // square has its origin at its middle, so a mover at (100, 100) covers 96..103 both ways; the
    // other two sprites have theirs at the top left, so a block at x 110 covers 110..117.
    void SetUp() override {
        MotionPlanningFixture::SetUp();
        for (int n = 0; n < 2; ++n) Object_Add();
        m_square = MakeSprite(8, 8, 4, 4, {0, 0, 7, 7}, false);
        m_block = MakeSprite(8, 8, 0, 0, {0, 0, 7, 7}, false);
        m_everything = MakeSprite(2000, 2000, 0, 0, {0, 0, 1999, 1999}, false);
    }
    // Only object 1 is made solid, so a test picks a solid or a plain instance by its object index
    // alone.
    CInstance* Create(int object, float x, float y, int sprite) {
        CInstance* i = m_room.CreateInstance(x, y, object);
        i->SetSpriteIndex(sprite);
        i->solid = object == 1;
        return i;
    }
    CInstance* Mover(float x, float y, float direction = 0) {
        CInstance* i = Create(0, x, y, m_square);
        i->SetDirection(direction);
        return i;
    }
    static RValue Call(CInstance* self, const char* name, std::vector<RValue> args) {
        return CallBuiltin(name, std::move(args), self);
    }
    // A path holding one marker point, to see whether a call touched it.
    static int32_t MarkedPath() {
        // The marker values (-1, -1, speed 7) differ from anything a planner writes in these
        // tests: planned paths start at x 100 with speed 100.
        const int32_t index = Path_Add();
        Path_Data(index)->AddPoint(-1, -1, 7);
        return index;
    }
    // The count is tested first, so point 0 is read only when the path holds exactly one point.
    static bool Untouched(int32_t path) {
        const CPath* p = Path_Data(path);
        return p->PointCount() == 1 && p->GetPoint(0).x == -1 && p->GetPoint(0).speed == 7;
    }
    int m_square = -1, m_block = -1, m_everything = -1;
};

}  // namespace

TEST_F(MotionPlan, DirectionsAndAngles) {
    struct Case {
        float x2, y2, direction;
    };
    // Directions run counterclockwise in degrees while y grows downwards, so a target 5 below
    // gives 270 and one 5 above gives 90. Two equal points give 0.
    const Case directions[] = {{0, 0, 0}, {0, 5, 270}, {0, -5, 90}, {5, 0, 0}, {-5, 0, 180}, {5, -5, 45}, {5, 5, 315}};
    for (const Case& c : directions) EXPECT_FLOAT_EQ(MP_PointDirection(0, 0, c.x2, c.y2), c.direction) << c.x2 << c.y2;
    // The result is the shorter way round, from 0 to 180: 350 and 10 are 340 apart one way and 20
    // the other. Whole turns drop out, so 720 against 90 counts as 0 against 90.
    EXPECT_FLOAT_EQ(MP_AngleDifference(350, 10), 20);
    EXPECT_FLOAT_EQ(MP_AngleDifference(-30, 30), 60);
    EXPECT_FLOAT_EQ(MP_AngleDifference(0, 180), 180);
    EXPECT_FLOAT_EQ(MP_AngleDifference(720, 90), 90);
}

TEST_F(MotionPlan, StepsMoveAsTheFanAndTheBlocksAllow) {
    struct Case {
        const char* what;
        const char* name;
        int blocker;  // sprite of a solid block at (110, 96), -1 for none
        float goalX, goalY, speed;
        double answer;
        float x, y, direction;
    };
    // One step of length 2 at 30 degrees moves about 1.73 to the right and 1 up. Up is subtracted
    // from y in the table.
    const float c30 = 2 * std::cos(30 * kPi / 180), s30 = 2 * std::sin(30 * kPi / 180);
    // The answer tells whether the goal was within one step, not whether the mover got there: a
    // blocked goal at distance 10 with speed 20 still answers 1 while the mover stays at 100. In
    // the fan rows with the goal behind, the goal lies at 180 and the mover faces 0, so it may
    // turn only as far as 30 in one step.
    const Case cases[] = {
        {"straight, a step short", "mp_linear_step", -1, 150, 100, 5, 0, 105, 100, 0},
        {"straight, within reach", "mp_linear_step", -1, 103, 100, 5, 1, 103, 100, 0},
        {"straight, blocked goal within reach", "mp_linear_step", 0, 110, 100, 20, 1, 100, 100, 0},
        {"straight, blocked on the way", "mp_linear_step", 0, 150, 100, 10, 0, 100, 100, 0},
        {"straight, already there", "mp_linear_step", -1, 100, 100, 5, 1, 100, 100, 0},
        {"fan, goal behind: first direction within 30", "mp_potential_step", -1, 50, 100, 2, 0, 100 + c30, 100 - s30,
         30},
        {"fan, everything occupied: turns on the spot", "mp_potential_step", 1, 50, 100, 2, 0, 100, 100, 30},
        {"fan, blocked goal within reach", "mp_potential_step", 0, 110, 100, 20, 1, 100, 100, 0},
        {"fan, goal within reach", "mp_potential_step", -1, 90, 100, 20, 1, 90, 100, 180},
    };
    for (const Case& c : cases) {
        // Blocker 0 fills 110..117, which a mover at x 110 (106..113) would overlap. Blocker 1
        // fills 0..1999 both ways, so no place near the mover is free and only its direction can
        // change.
        if (c.blocker == 0) Create(1, 110, 96, m_block);
        if (c.blocker == 1) Create(1, 0, 0, m_everything);
        CInstance* mover = Mover(100, 100);
        const RValue r = Call(mover, c.name, {R(c.goalX), R(c.goalY), R(c.speed), R(0)});
        EXPECT_EQ(r.val, c.answer) << c.what;
        EXPECT_FLOAT_EQ(mover->x, c.x) << c.what;
        EXPECT_FLOAT_EQ(mover->y, c.y) << c.what;
        EXPECT_FLOAT_EQ(mover->direction, c.direction) << c.what;
        // Without this the blocks and movers of one case would stand in the way of the next.
        m_room.Clear();
    }
}

TEST_F(MotionPlan, ObjectFormsAvoidOnlyThatTarget) {
    Create(1, 110, 96, m_block);
    CInstance* mover = Mover(100, 100);
    // The last argument names the object to avoid. The step of 10 would put the mover at 106..113,
    // over the block at 110..117, so it stays at 100 and the second call starts from the same
    // place.
    Call(mover, "mp_linear_step_object", {R(150), R(100), R(10), R(1)});
    EXPECT_FLOAT_EQ(mover->x, 100) << "the block's object stops it";
    Call(mover, "mp_linear_step_object", {R(150), R(100), R(10), R(0)});  // the mover's own object
    EXPECT_FLOAT_EQ(mover->x, 110);
}

TEST_F(MotionPlan, SettingsBelowOneAreHeldAtOne) {
    // The first three settings are raised to 1 when given as 0, while the fourth is a plain flag
    // and may be off. The settings are global, so no instance is passed, and the fixture's
    // TearDown puts the defaults back for later tests.
    Call(nullptr, "mp_potential_settings", {R(0), R(0), R(0), R(0)});
    EXPECT_EQ(g_PotentialSettings.maxrot, 1);
    EXPECT_EQ(g_PotentialSettings.rotstep, 1);
    EXPECT_EQ(g_PotentialSettings.ahead, 1);
    EXPECT_FALSE(g_PotentialSettings.onspot);
    Call(nullptr, "mp_potential_settings", {R(45), R(5), R(2), R(1)});
    EXPECT_EQ(g_PotentialSettings.maxrot, 45);
    EXPECT_EQ(g_PotentialSettings.rotstep, 5);
    EXPECT_EQ(g_PotentialSettings.ahead, 2);
    EXPECT_TRUE(g_PotentialSettings.onspot);
}

TEST_F(MotionPlan, PathFormsPlanWithoutMovingTheInstance) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<double> args;  // after the path
        bool wall;  // a solid column of blocks at x 140..147
        double answer;
        bool touched;
    };
    // An answer of 0 has two forms here. With a step of 0, a factor below 1 or a goal too large
    // for a float, the call refuses before it changes the path, so the marker stays. When a wall
    // stops the straight planner, the path is still replaced by the part that was planned.
    const Case cases[] = {
        {"straight to a free goal", "mp_linear_path", {200, 100, 10, 0}, false, 1, true},
        {"straight into a wall", "mp_linear_path", {200, 100, 10, 0}, true, 0, true},
        {"straight with step 0", "mp_linear_path", {200, 100, 0, 0}, false, 0, false},
        {"fan to a free goal", "mp_potential_path", {200, 100, 4, 2, 0}, false, 1, true},
        {"fan around a wall", "mp_potential_path", {200, 100, 4, 4, 0}, true, 1, true},
        {"fan with factor 0.5", "mp_potential_path", {200, 100, 4, 0.5, 0}, false, 0, false},
        {"fan with step 0", "mp_potential_path", {200, 100, 0, 2, 0}, false, 0, false},
        {"straight to a goal beyond float", "mp_linear_path", {1e300, 100, 10, 0}, false, 0, false},
        {"fan to a goal beyond float", "mp_potential_path", {200, -1e300, 4, 2, 0}, false, 0, false},
        {"fan, object form", "mp_potential_path_object", {200, 100, 4, 2, 1}, false, 1, true},
        {"straight, object form", "mp_linear_path_object", {200, 100, 10, 1}, true, 0, true},
    };
    for (const Case& c : cases) {
        // Ten blocks from y 60 to 132 make a wall covering 60..139. The straight line at y 100
        // runs into it, and the fan has to pass one of its ends.
        if (c.wall)
            for (int y = 60; y < 140; y += 8) Create(1, 140, (float)y, m_block);
        // The starting direction is 10 and not 0, so a planner that left the instance turned, or
        // reset it to 0, would be noticed.
        CInstance* mover = Mover(100, 100, 10);
        const int32_t path = MarkedPath();
        std::vector<RValue> args = {R(path)};
        for (double a : c.args) args.push_back(R(a));
        EXPECT_EQ(Call(mover, c.name, args).val, c.answer) << c.what;
        EXPECT_EQ(mover->x, 100) << c.what;
        EXPECT_EQ(mover->y, 100) << c.what;
        EXPECT_EQ(mover->direction, 10) << c.what;
        EXPECT_EQ(!Untouched(path), c.touched) << c.what;
        const CPath* p = Path_Data(path);
        if (c.touched) {
            // A planned path replaces the marker: it is of kind 0 and open, and begins at the
            // instance's own position with speed 100.
            EXPECT_EQ(p->Kind(), 0) << c.what;
            EXPECT_FALSE(p->Closed()) << c.what;
            EXPECT_EQ(p->GetPoint(0).x, 100) << c.what;
            EXPECT_EQ(p->GetPoint(0).speed, 100) << c.what;
            // On success the last point is the goal exactly, not just near it. For the straight
            // path into the wall, steps of 10 reach 130, where the box ends at 133; at 140 it
            // would cover 136..143 and hit the blocks.
            const PathPoint last = p->GetPoint(p->PointCount() - 1);
            if (c.answer == 1) EXPECT_TRUE(last.x == 200 && last.y == 100) << c.what;
            else EXPECT_LT(last.x, 140) << c.what << ": the partial path stops before the wall";
        }
        m_room.Clear();
    }
    // The straight path to a free goal: a point every 10 pixels.
    CInstance* mover = Mover(100, 100);
    const int32_t path = MarkedPath();
    Call(mover, "mp_linear_path", {R(path), R(130), R(100), R(10), R(0)});
    // Start, 110, 120 and the goal 130 make four points. The assertion ends the test on another
    // count, since the loop would then read points that may not exist.
    ASSERT_EQ(Path_Data(path)->PointCount(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(Path_Data(path)->GetPoint(k).x, 100 + 10 * k);
}

TEST_F(MotionPlan, APotentialPathThatOnlyTurnsGivesUp) {
    Create(1, 0, 0, m_everything);
    CInstance* mover = Mover(100, 100);
    const int32_t path = MarkedPath();
    EXPECT_EQ(Call(mover, "mp_potential_path", {R(path), R(200), R(100), R(4), R(10), R(0)}).val, 0);
    // The start, then one point per turn until more than 100 turns in a row.
    EXPECT_EQ(Path_Data(path)->PointCount(), 1 + 101);
    // Although the planned points come from turning on the spot, the instance faces 0 again
    // afterwards.
    EXPECT_EQ(mover->direction, 0);
}

TEST_F(MotionPlan, PathFormsReportAMissingPath) {
    CInstance* mover = Mover(100, 100);
    for (const char* name : {"mp_linear_path", "mp_linear_path_object", "mp_potential_path", "mp_potential_path_object"}) {
        // A new trap for each name keeps the message of one call from satisfying the check of the
        // next.
        ErrorTrap trap;
        std::vector<RValue> args = {R(42), R(200), R(100), R(4), R(0)};
        // The potential forms take a factor between the step and the last argument, so 2 goes in
        // at index 4: path 42, goal 200 and 100, step 4, factor 2, then 0.
        if (std::string(name).find("potential") != std::string::npos) args.insert(args.begin() + 4, R(2));
        const RValue r = Call(mover, name, args);
        EXPECT_TRUE(trap.Says("Trying to assign to a non-existing path.")) << name << trap.Text();
        EXPECT_NE(r.Kind(), (uint32_t)VALUE_REAL) << name << ": no result";
    }
}
