#include <gtest/gtest.h>

#include "CollisionFixture.h"
#include "world/object/Path_Class.h"
#include "world/object/Path_Main.h"

namespace {

class PathFollowing : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        Path_ClearGlobals();
        // An open straight path 100 pixels to the right.
        m_path = Path_Add();
        CPath* p = Path_Data(m_path);
        p->SetClosed(false);
        p->AddPoint(0, 0, 100);
        p->AddPoint(100, 0, 100);
    }
    void TearDown() override {
        Path_Free();
        CollisionFixture::TearDown();
    }
    int m_path = -1;
};

TEST_F(PathFollowing, StopEndsOnceAtTheEndPoint) {
    CInstance* i = Place(0, 0);
    i->StartPath(m_path, 30, 1, 0, false, 0);
    int ends = 0;
    for (int step = 0; step < 10; ++step) ends += i->FollowPath();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(i->x, 100);
    EXPECT_EQ(i->path_index, -1);
    EXPECT_EQ(i->path_position, 1);
}

TEST_F(PathFollowing, ReverseBouncesWithTheSpeedChangingSign) {
    CInstance* i = Place(50, 50);
    i->StartPath(m_path, 40, 1, 0, true, 3);
    std::vector<float> xs;
    // Step 3 overshoots and turns back without moving, so the direction
    // stays; step 5 reaches 0 exactly and turns forward again.
    const float directions[] = {0, 0, 0, 180, 180, 0};
    for (int step = 0; step < 6; ++step) {
        i->FollowPath();
        xs.push_back(i->x);
        // The step leaves no speed behind, and the direction follows the motion.
        EXPECT_EQ(i->speed, 0);
        EXPECT_EQ(i->hspeed, 0);
        EXPECT_EQ(i->vspeed, 0);
        EXPECT_EQ(i->direction, directions[step]) << step;
    }
    const std::vector<float> expected = {90, 130, 130, 90, 50, 90};
    for (size_t k = 0; k < xs.size(); ++k) EXPECT_NEAR(xs[k], expected[k], 1e-4) << k;
    EXPECT_EQ(i->path_index, m_path);
}

TEST_F(PathFollowing, StartRefusesMissingPathsAndNegativeScales) {
    CInstance* i = Place(0, 0);
    i->StartPath(m_path + 1, 1, 1, 0, false, 0);
    EXPECT_EQ(i->path_index, -1);
    i->StartPath(m_path, 1, -1, 0, false, 0);
    EXPECT_EQ(i->path_index, -1);
    EXPECT_FALSE(i->FollowPath());
    // Absolute: the instance moves to the path's start.
    i->SetPosition(7, 7);
    i->StartPath(m_path, -5, 2, 90, false, 1);
    EXPECT_EQ(i->path_position, 1);
    EXPECT_EQ(i->x, 100);
    EXPECT_EQ(i->y, 0);
}

}  // namespace
