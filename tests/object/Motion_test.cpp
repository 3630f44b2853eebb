// The motion built-ins, called by name on instances of a room with solid
// and non-solid blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "CollisionFixture.h"
#include "base/Random.h"
#include "code/Code_Function.h"
#include "world/object/BuiltinTables.h"
#include "world/object/Function_Game.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "support/BuiltinCall.h"

namespace {

// Objects: 0 the mover, 1 solid blocks, 2 non-solid blocks.
class Motion : public CollisionFixture {
protected:
    // The function table is emptied and filled from just these two row lists, so calls by name and
    // the order test see a known table. The fixed seed makes the move_random tests draw the same
    // numbers on each run.
    void SetUp() override {
        CollisionFixture::SetUp();
        Function_Free();
        RegisterTables({GameBuiltinRows, MotionBuiltinRows});
        for (int n = 0; n < 3; ++n) Object_Add();
        m_square = MakeSprite(8, 8, 4, 4, {0, 0, 7, 7}, false);
        m_block = MakeSprite(8, 8, 0, 0, {0, 0, 7, 7}, false);
        // The wall is 400 high and the floor 400 wide, so one placed at coordinate 0 along its
        // length spans the mover at 100.
        m_wall = MakeSprite(8, 400, 0, 0, {0, 0, 7, 399}, false);
        m_floor = MakeSprite(400, 8, 0, 0, {0, 0, 399, 7}, false);
        m_everything = MakeSprite(2000, 2000, 0, 0, {0, 0, 1999, 1999}, false);
        g_pCurrentRoom = &m_room;
        RandomSetSeed(7);
    }
    // The room is emptied and the global pointer to it cleared before the base fixture tears down,
    // because m_room ends with this test object and the pointer would otherwise outlive it.
    void TearDown() override {
        m_room.Clear();
        g_pCurrentRoom = nullptr;
        Function_Free();
        CollisionFixture::TearDown();
    }
    CInstance* Mover(float x, float y) { return Create(0, x, y, m_square); }
    CInstance* Create(int object, float x, float y, int sprite) {
        CInstance* i = m_room.CreateInstance(x, y, object);
        i->SetSpriteIndex(sprite);
        i->solid = object == 1;
        return i;
    }
    // A result that is not a real number becomes -999, which no table here expects. The tests of
    // moves ignore the return value and look at the instance instead.
    static double Call(CInstance* self, const char* name, std::vector<RValue> args) {
        const RValue r = CallBuiltin(name, std::move(args), self);
        return r.Kind() == VALUE_REAL ? r.val : -999;
    }
    CRoom m_room;
    int m_square = -1, m_block = -1, m_wall = -1, m_floor = -1, m_everything = -1;
};

TEST_F(Motion, ContactMovesAtMostItsDistance) {
    struct Case {
        const char* name;
        double dir, maxdist;
        int blocker;  // object of a wall at x 116..123, -1 for none
        float expectedX;
    };
    // A distance of 0 or less stands for 1000 steps, so a free run from 100 ends at 1100. Against
    // the wall the mover stops at 112, where its box ends at 115, one pixel before 116. Only the
    // "all" form stops at the non-solid wall.
    const Case cases[] = {
        {"move_contact_solid", 0, 0, -1, 1100},  // 0 means 1000 steps
        {"move_contact_solid", 0, 5, -1, 105},
        {"move_contact_solid", 0, -3, -1, 1100},
        {"move_contact_solid", 0, 0, 1, 112},  // stops touching the wall
        {"move_contact_solid", 0, 50, 1, 112},
        {"move_contact_solid", 0, 0, 2, 1100},  // a non-solid wall is passed
        {"move_contact_all", 0, 0, 2, 112},
        {"move_contact_all", 180, 10, 2, 90},
    };
    for (const Case& c : cases) {
        if (c.blocker >= 0) Create(c.blocker, 116, 0, m_wall);
        CInstance* i = Mover(100, 100);
        Call(i, c.name, {R(c.dir), R(c.maxdist)});
        EXPECT_FLOAT_EQ(i->x, c.expectedX) << c.name << " " << c.maxdist << " " << c.blocker;
        EXPECT_FLOAT_EQ(i->y, 100) << c.name;
        m_room.Clear();
    }
}

TEST_F(Motion, FromAnOccupiedPlaceContactStaysAndOutsideMovesOut) {
    struct Case {
        const char* name;
        std::vector<double> args;
        int blocker;
        float expectedX;
    };
    // The mover at 118 overlaps the wall 116..123; its box is x-4..x+3.
    const Case cases[] = {
        {"move_contact_solid", {0, 0}, 1, 118},
        {"move_contact", {0}, 1, 128},  // moves out to the right instead
        {"move_contact", {180}, 1, 112},
        {"move_outside_solid", {0, 0}, 1, 128},
        {"move_outside_solid", {0, 3}, 1, 121},  // never beyond maxdist
        {"move_outside_solid", {0, 0}, 2, 118},  // a non-solid wall is free
        {"move_outside_all", {0, 0}, 2, 128},
        {"move_contact", {0}, 2, 1118},  // free: contact goes its 1000 steps
    };
    // Going right, the first free place is 128, whose box starts at 124 just past the wall; going
    // left it is 112, whose box ends at 115. With a limit of 3 the mover gets from 118 only to 121
    // and still overlaps. The plain move_contact leaves an occupied place, while
    // move_contact_solid stays in it.
    for (const Case& c : cases) {
        Create(c.blocker, 116, 0, m_wall);
        CInstance* i = Mover(118, 100);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(R(a));
        Call(i, c.name, args);
        EXPECT_FLOAT_EQ(i->x, c.expectedX) << c.name << " " << c.args.back() << " " << c.blocker;
        m_room.Clear();
    }
}

TEST_F(Motion, SimpleBounceNegatesTheBlockedComponents) {
    struct Case {
        const char* what;
        int sprite;
        float bx, by;
        float hspeed, vspeed;
        float expectedH, expectedV;
    };
    // The mover's box at (100, 100) is 96..103 both ways.
    const Case cases[] = {
        {"flat floor below", m_floor, 0, 106, 3, 4, 3, -4},
        {"wall on the right", m_wall, 106, 0, 4, 3, -4, 3},
        {"outer corner", m_block, 106, 106, 4, 4, -4, -4},
        {"nothing near", m_block, 300, 300, 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        // The bounce looks at where the speed would carry the box. With vspeed 4 the bottom edge
        // goes from 103 to 107 and meets a floor at 106, so only vspeed turns round. The corner
        // block at (106, 106) is missed by moving along x alone or y alone and hit only by both
        // together, so both components are negated.
        Create(1, c.bx, c.by, c.sprite);
        CInstance* i = Mover(100, 100);
        i->SetHSpeed(c.hspeed);
        i->SetVSpeed(c.vspeed);
        Call(i, "move_bounce", {R(0)});
        EXPECT_FLOAT_EQ(i->hspeed, c.expectedH) << c.what;
        EXPECT_FLOAT_EQ(i->vspeed, c.expectedV) << c.what;
        // Changing signs must leave the length of the motion alone: 3 and 4 still give a speed of
        // 5.
        EXPECT_NEAR(i->speed, std::hypot(c.hspeed, c.vspeed), 1e-5) << c.what;
        m_room.Clear();
    }
}

TEST_F(Motion, BounceModesChooseTheirTest) {
    Create(2, 0, 106, m_floor);  // not solid
    CInstance* i = Mover(100, 100);
    i->SetVSpeed(4);
    // The solid form passes over the non-solid floor and leaves vspeed at 4, so the same instance
    // can serve for the second call, which counts any instance.
    Call(i, "move_bounce_solid", {R(0)});
    EXPECT_FLOAT_EQ(i->vspeed, 4);
    Call(i, "move_bounce_all", {R(0)});
    EXPECT_FLOAT_EQ(i->vspeed, -4);
}

TEST_F(Motion, AdvancedBounceTurnsBackFromAWall) {
    // The wall starts at 104, right beside the mover's edge at 103, so the first pixel to the
    // right is already blocked. Heading 0 straight into it turns to 180 with the speed kept.
    Create(1, 104, 0, m_wall);
    CInstance* i = Mover(100, 100);
    i->SetDirection(0);
    i->SetSpeed(4);
    Call(i, "move_bounce", {R(1)});
    EXPECT_FLOAT_EQ(i->direction, 180);
    EXPECT_FLOAT_EQ(i->speed, 4);

    // The wall has to go before the second half, which checks that a mover with nothing in its way
    // keeps its direction.
    m_room.Clear();
    CInstance* free = Mover(100, 100);
    free->SetDirection(33);
    free->SetSpeed(4);
    Call(free, "move_bounce", {R(1)});
    EXPECT_FLOAT_EQ(free->direction, 33) << "nothing met: no change";
}

TEST_F(Motion, MoveRandomLandsOnTheGridInsideTheRoom) {
    for (int n = 0; n < 200; ++n) {
        CInstance* i = Mover(100, 100);
        Call(i, "move_random", {R(32), R(32)});
        // x' runs over 4..636 and y' over 4..476 before flooring to 32.
        EXPECT_EQ(std::fmod(i->x, 32.0f), 0) << i->x;
        EXPECT_EQ(std::fmod(i->y, 32.0f), 0) << i->y;
        EXPECT_GE(i->x, 0);
        // The limits are the largest multiples of 32 in the ranges: 636 floors to 19 * 32 = 608
        // and 476 to 14 * 32 = 448. The smallest value, 4, floors to 0.
        EXPECT_LE(i->x, 608);
        EXPECT_LE(i->y, 448);
        m_room.Clear();
    }
}

TEST_F(Motion, MoveRandomStaysPutWhenEveryTryIsOccupied) {
    // The block covers -500..1499 both ways, more than the whole room, so no drawn place can be
    // free.
    Create(1, -500, -500, m_everything);
    CInstance* i = Mover(100, 100);
    const uint32_t drawsBefore = RandomGetState().index;
    Call(i, "move_random", {R(32), R(32)});
    EXPECT_EQ(i->x, 100);
    EXPECT_EQ(i->y, 100);
    // An unchanged position alone would also fit a call that did nothing; the moved index of the
    // random state shows that numbers were drawn.
    EXPECT_NE(RandomGetState().index, drawsBefore) << "the tries were made";
}

TEST_F(Motion, MoveRandomOverAnEmptyRangeKeepsItsMinimum) {
    for (int n = 0; n < 20; ++n) {
        m_room.width = 7;  // the 8-wide box has no room to move: xmin = xmax = 4
        CInstance* i = Mover(50, 50);
        // Snap sizes of 0 mean no flooring, so x shows the minimum 4 as it is. The height is
        // unchanged, so y still varies over 4..476.
        Call(i, "move_random", {R(0), R(0)});
        EXPECT_EQ(i->x, 4);
        EXPECT_GE(i->y, 4);
        EXPECT_LE(i->y, 476);
        m_room.Clear();
    }
}

TEST_F(Motion, PlaceSnappedAndWrap) {
    struct Snapped {
        float x, y;
        double hsnap, vsnap;
        double expected;
    };
    // A small error is forgiven: 32.0005 counts as on the grid of 16 and 32.01 does not. A snap of
    // 0 leaves its axis out, so 32.01 passes with hsnap 0, and y 31 passes with vsnap 0 but fails
    // with 2.
    const Snapped snapped[] = {
        {32.0005f, 32, 16, 16, 1}, {32.01f, 32, 16, 16, 0}, {32.01f, 32, 0, 16, 1}, {40, 31, 8, 0, 1},
        {40, 31, 8, 2, 0},
    };
    for (const Snapped& c : snapped) {
        CInstance* i = Mover(c.x, c.y);
        EXPECT_EQ(Call(i, "place_snapped", {R(c.hsnap), R(c.vsnap)}), c.expected) << c.x << " " << c.hsnap;
    }
    struct Wrap {
        float x, y;
        bool hor, vert;
        double margin;
        float ex, ey;
    };
    // An instance wraps only once it is beyond the margin, and then moves by the room size plus
    // twice the margin. With width 640 and margin 10, x -5 stays while -11 becomes -11 + 640 + 20
    // = 649. An axis whose flag is off keeps its value even outside the room.
    const Wrap wraps[] = {
        {-1, 10, true, false, 0, 639, 10},  {641, 10, true, false, 0, 1, 10}, {-1, -1, false, true, 0, -1, 479},
        {-5, 10, true, false, 10, -5, 10},  {-11, 10, true, false, 10, 649, 10},
    };
    for (const Wrap& c : wraps) {
        CInstance* i = Mover(c.x, c.y);
        Call(i, "move_wrap", {R(c.hor), R(c.vert), R(c.margin)});
        EXPECT_FLOAT_EQ(i->x, c.ex) << c.x;
        EXPECT_FLOAT_EQ(i->y, c.ey) << c.y;
    }
}

TEST_F(Motion, DistancesFromTheBoundingBox) {
    CInstance* i = Mover(100, 100);  // box 96..103
    EXPECT_EQ(Call(i, "distance_to_object", {R(1)}), 1000000) << "no instance";
    // Distance is measured from the nearest edge of the box and not from the origin: 110 - 103 =
    // 7, and a point inside gives 0. The point (93, 107) is 3 left of 96 and 4 below 103, which
    // makes 5.
    EXPECT_EQ(Call(i, "distance_to_point", {R(110), R(100)}), 7);
    EXPECT_EQ(Call(i, "distance_to_point", {R(100), R(100)}), 0);
    EXPECT_EQ(Call(i, "distance_to_point", {R(93), R(107)}), 5);
    Create(1, 106, 107, m_block);  // box 106..113 x 107..114: 3 and 4 away
    EXPECT_EQ(Call(i, "distance_to_object", {R(1)}), 5);
    // The first block is still there at distance 5, so the answer 0 shows that the nearest
    // instance counts.
    Create(1, 98, 98, m_block);  // overlaps
    EXPECT_EQ(Call(i, "distance_to_object", {R(1)}), 0);
    EXPECT_EQ(Call(i, "distance_to_object", {R(0)}), 1000000) << "the caller is passed over";
    EXPECT_EQ(Call(i, "distance_to_object", {R(-1)}), 1000000);
}

TEST_F(Motion, DistanceToFarBoxesDoesNotOverflow) {
    // 50000 squared passes the 32-bit range.
    CInstance* i = Mover(100, 100);
    // The gap runs from the mover's right edge 103 to 50103. The boxes share rows 100..103, so the
    // vertical part is 0 and the answer is exactly 50000.
    Create(1, 50103, 100, m_block);
    EXPECT_EQ(Call(i, "distance_to_object", {R(1)}), 50000);
}

TEST_F(Motion, MotionSetAndAdd) {
    CInstance* i = Mover(0, 0);
    Call(i, "motion_set", {R(90), R(5)});
    EXPECT_FLOAT_EQ(i->vspeed, -5);
    EXPECT_FLOAT_EQ(i->hspeed, 0);
    // Adding 5 to the right to the present 5 upwards gives hspeed 5 and vspeed -5, hence direction
    // 45. The later move_towards_point replaces this motion instead of adding to it.
    Call(i, "motion_add", {R(0), R(5)});
    EXPECT_FLOAT_EQ(i->hspeed, 5);
    EXPECT_FLOAT_EQ(i->direction, 45);
    Call(i, "move_towards_point", {R(0), R(-10), R(2)});
    EXPECT_FLOAT_EQ(i->direction, 90);
    EXPECT_FLOAT_EQ(i->speed, 2);
}

TEST_F(Motion, RegisteredInTheirPlaces) {
    const char* order[] = {"move_random", "place_free", "place_empty", "place_meeting", "place_snapped",
                           "move_snap", "move_towards_point", "move_contact", "move_contact_solid",
                           "move_contact_all", "move_outside_solid", "move_outside_all", "move_bounce",
                           "move_bounce_solid", "move_bounce_all", "move_wrap", "motion_set", "motion_add",
                           "distance_to_point", "distance_to_object", "path_start", "path_end"};
    // Starting at -1 lets the first name have id 0. Each id need only be greater than the one
    // before, so other functions may be registered between these names, but swapping two of them
    // fails.
    int previous = -1;
    for (const char* name : order) {
        int id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
}

}  // namespace
