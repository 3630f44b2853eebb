// An instance's skeleton state on the hand-made skeleton, at 30 frames per
// second (no room, older data): frame counts, the wrap step from the last
// frame, poses that repeat are skipped until a track frame is set, a
// negative x scale, bone maps, made attachments, copies, bounds before and
// after the first pose, and the shape tests against references that sample
// points of the posed polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"
#include "base/RValue.h"
#include "base/Support_Data_Structures.h"
#include "io/AsyncMap.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/Sprite_Class.h"
#include "support/ConsoleCapture.h"
#include "support/GameSpeedScope.h"
#include "support/SkeletonFixture.h"

namespace {

// Builds the hand-made skeleton in memory and checks an instance of it: animation time, bones,
// attachments, copying, bounds and collisions. Pose sets the frame and the placement, and later
// checks read what it left behind, so the order of calls within a test matters. The collision
// calls take a placement of their own and need no Pose first. FixtureData makes the atlas before
// it reads the JSON, because the reader is handed that atlas; the error text is dropped, and the
// first test checks IsValid instead. Random shapes are compared with slow point sampling of the
// posed polygon.
SkeletonSpriteData FixtureData() {
    SkeletonSpriteData data;
    const std::string atlas = fixture::kSkeletonAtlas, json = fixture::kSkeletonJson;
    data.atlas = skel::Atlas::FromText(atlas.data(), atlas.size(), {});
    std::string error;
    data.skeletonData = skel::ReadSkeletonJson(json.data(), json.size(), data.atlas.get(), error);
    return data;
}

// data must stay declared before s: members are built in order, and s is given the address of
// data.
class SkeletonInstance : public ::testing::Test {
protected:
    SkeletonSpriteData data = FixtureData();
    CSkeletonInstance s{&data};
    // Bone 1 is the arm and bone 0 the root. The reference is fetched anew on each call, so a test
    // can also write through it.
    skel::Bone& Arm() { return *s.skeleton->bones[1]; }
    void PoseAt(int32_t frame, float xscale = 1, float angle = 0) { s.Pose(frame, 100, 50, xscale, 1, angle, nullptr); }
};

TEST_F(SkeletonInstance, StartsOnTheFirstAnimationWithItsFrames) {
    ASSERT_TRUE(data.IsValid());
    EXPECT_EQ(s.GetTrackAnimationName(0), "walk");
    EXPECT_EQ(s.GetTrackFrames(0), 30);
    EXPECT_EQ(s.GetAnimationFrames("walk"), 30);  // 1.0 s
    EXPECT_EQ(s.GetAnimationFrames("wave"), 30);  // 0.99 x 30 + 0.5 = 30.2
    EXPECT_EQ(s.GetSkinName(), "default");
    ReleaseConsoleCapture console;
    // An unknown animation yields 0 and prints one warning per call, hence the two equal lines
    // below.
    EXPECT_EQ(s.GetAnimationFrames("run"), 0);
    EXPECT_FLOAT_EQ(s.GetAnimationDuration("run"), 0);
    EXPECT_EQ(console.Text(), "WARNING: Could not find animation \"run\"\nWARNING: Could not find animation \"run\"\n");
}

TEST_F(SkeletonInstance, TheLastFrameStepsForwardToTheFirst) {
    // The steps share one instance and must run in this order, since each expected time builds on
    // the step before. The arm starts at 90 degrees and turns 3 degrees a frame, so frame 29 gives
    // 90 + 87.
    const struct {
        int32_t frame;
        float trackFrame, armRotation, seconds;
    } steps[] = {
        {29, 29, 90 + 87, 29 / 30.0f},  // forward 29 frames
        {0, 0, 90, 1},                  // one frame on, into the next loop, not back 29
        {28, 28, 90 + 84, 1 + 28 / 30.0f},
        {20, 20, 90 + 60, 1 + 20 / 30.0f},  // any other step back goes back
    };
    for (const auto& step : steps) {
        PoseAt(step.frame);
        // The track's own time keeps growing across loops, while GetTrackFrame wraps it: after the
        // step to frame 0 the time is 1 second but the frame reads 0.
        EXPECT_NEAR(s.state->Track(0)->time, step.seconds, 1e-5) << step.frame;
        EXPECT_NEAR(s.GetTrackFrame(0), step.trackFrame, 1e-3) << step.frame;
        EXPECT_NEAR(Arm().rotation, step.armRotation, 1e-3) << step.frame;
    }
}

TEST_F(SkeletonInstance, ARepeatedPoseIsSkippedUntilATrackFrameIsSet) {
    PoseAt(5);
    EXPECT_NEAR(Arm().rotation, 105, 1e-3);
    // A wrong value is planted by hand. Had the second PoseAt(5) done its work, the rotation would
    // be back at 105.
    Arm().rotation = 0;
    PoseAt(5);
    EXPECT_EQ(Arm().rotation, 0);
    // Setting the track frame lifts the skip, and the next pose keeps the track where it was put:
    // the arm shows frame 10, 90 + 30 = 120, although frame 5 is passed again.
    s.SetTrackFrame(0, 10);
    PoseAt(5);
    EXPECT_NEAR(Arm().rotation, 120, 1e-3);
    s.SetTrackFrame(0, 40);  // wraps to 10
    EXPECT_NEAR(s.GetTrackFrame(0), 10, 1e-3);
}

TEST_F(SkeletonInstance, ANegativeXScaleFlipsAndKeepsTheRootScalePositive) {
    PoseAt(0, -2);
    EXPECT_TRUE(s.skeleton->flipX);
    EXPECT_FLOAT_EQ(s.skeleton->bones[0]->scaleX, 2);
    // Unscaled, the arm sits 10 to the right of the root, at 110. Scale 2 makes that 20, and the
    // flip puts it on the left, at 80.
    EXPECT_NEAR(Arm().worldX, 100 - 20, 1e-3);
}

// The keys of a map made from a bone, as "key=value" texts.
std::string MapText(int32_t map, const char* key) {
    RValue k = RValue::String(key);
    // The map must exist, as the result of Get is used unchecked. Only a missing key reads as
    // "(none)".
    DsMapElement* e = g_Ds.maps.Get(map)->Find(k);
    if (!e) return "(none)";
    if (e->value.Kind() == VALUE_STRING) return e->value.str->text ? e->value.str->text : "";
    char text[32];
    // With %g a whole number prints without decimals, so 110.0 compares equal to "110".
    snprintf(text, sizeof text, "%g", RValueToReal(e->value));
    return text;
}

TEST_F(SkeletonInstance, BoneMapsReadAndWriteTheBones) {
    PoseAt(0);
    const int32_t rootMap = DsMap_Create(), armMap = DsMap_Create(), stateMap = DsMap_Create();
    EXPECT_TRUE(s.GetBoneData("root", rootMap));
    EXPECT_EQ(MapText(rootMap, "parent"), "(none)");
    EXPECT_TRUE(s.GetBoneData("arm", armMap));
    EXPECT_EQ(MapText(armMap, "parent"), "root");
    EXPECT_EQ(MapText(armMap, "length"), "20");
    EXPECT_EQ(MapText(armMap, "angle"), "90");
    EXPECT_TRUE(s.GetBoneState("arm", stateMap));
    EXPECT_EQ(MapText(stateMap, "worldX"), "110");
    // The arm's own angle is 90 but its world angle reads -90: the two maps report the turn with
    // opposite signs.
    EXPECT_EQ(MapText(stateMap, "worldAngleX"), "-90");
    // Both lookups can fail on their own: first an unknown bone with a good map, then a known bone
    // with a map id that was not created.
    EXPECT_FALSE(s.GetBoneData("leg", rootMap));
    EXPECT_FALSE(s.GetBoneData("arm", 999));
    const int32_t set = AsyncMap_Create({{"x", 33.0}});
    EXPECT_TRUE(s.SetBoneState("arm", set));
    EXPECT_FLOAT_EQ(Arm().x, 33);
    // The maps live in the global table, not in the fixture, so they would outlast the test if not
    // destroyed here.
    for (int32_t map : {rootMap, armMap, stateMap, set}) DestroyDsMap(map);
}

TEST_F(SkeletonInstance, MadeAttachmentsComeAfterTheSkinsUnlessMadeOnly) {
    // This name is also in the default skin, which lets the two SetAttachment calls below show
    // which source wins. "patch" is found only among the made attachments.
    s.CreateAttachment("square", "page", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0);
    s.CreateAttachment("patch", "page", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0);
    EXPECT_TRUE(s.FindAttachment("body", "patch"));
    EXPECT_FALSE(s.FindAttachment("body", "nothing"));
    s.SetAttachment("body", "square", false);
    EXPECT_EQ(s.skeleton->slots[0]->attachment, data.skeletonData->defaultSkin->Get(0, "square"));
    s.SetAttachment("body", "square", true);
    EXPECT_EQ(s.skeleton->slots[0]->attachment, s.madeAttachments[0].get());
    s.SetAttachment("body", "nothing", false);  // nothing found: unchanged
    EXPECT_EQ(s.GetSlotAttachmentName("body"), "square");
    // A null name empties the slot, unlike an unknown name, which leaves it as it was.
    s.SetAttachment("body", nullptr, false);
    EXPECT_EQ(s.GetSlotAttachmentName("body"), "");
    EXPECT_EQ(s.GetSlotAttachmentName("wing"), "");
}

TEST_F(SkeletonInstance, ACopyTakesAnimationSkinAttachmentsAndPose) {
    s.SetAnimation("wave");
    s.CreateAttachment("patch", "page", -1, 8, 8, 0, 0, 1, 1, 2, 3, 1, 1, 0);
    s.SetAttachment("hit", "patch", false);
    s.SetMix("walk", "wave", 0.25f);
    s.drawCollision = true;
    s.Pose(7, 40, 60, 1, 1, 30, nullptr);
    // The copy starts without sprite data, so whatever it reports below must have come through
    // CopyFrom.
    CSkeletonInstance copy(nullptr);
    copy.CopyFrom(s);
    EXPECT_EQ(copy.GetTrackAnimationName(0), "wave");
    EXPECT_EQ(copy.GetSlotAttachmentName("hit"), "patch");
    EXPECT_TRUE(copy.drawCollision);
    EXPECT_EQ(copy.frame, 7);
    EXPECT_FLOAT_EQ(copy.skeleton->x, 40);
    // The placement's angle of 30 is carried by the root bone's rotation.
    EXPECT_FLOAT_EQ(copy.skeleton->bones[0]->rotation, 30);
    EXPECT_EQ(copy.stateData->mixes.size(), 1u);
}

TEST_F(SkeletonInstance, BoundsAreEmptyBeforeTheFirstPose) {
    PixelBox box{};
    float minX, minY, maxX, maxY;
    EXPECT_FALSE(s.GetMinMax(&minX, &minY, &maxX, &maxY));
    // GetBoundingBox does not pose the skeleton itself, even though it is given a full placement.
    EXPECT_FALSE(s.GetBoundingBox(box, 0, 100, 50, 1, 1, 0));
    PoseAt(0);
    ASSERT_TRUE(s.GetBoundingBox(box, 0, 100, 50, 1, 1, 0));
    // The box reaches 16 pixels each way from the placement (100, 50): 84 to 116 across and 34 to
    // 66 down.
    EXPECT_EQ(box.left, 84);
    EXPECT_EQ(box.top, 34);
    EXPECT_EQ(box.right, 116);
    EXPECT_EQ(box.bottom, 66);
    EXPECT_EQ(s.GetBoundsCount(), 1);
    std::string name;
    std::vector<float> points;
    ASSERT_TRUE(s.GetBounds(0, name, points));
    EXPECT_EQ(name, "box");
    // Four corners, stored as x and y in turn.
    EXPECT_EQ(points.size(), 8u);
    EXPECT_FALSE(s.GetBounds(1, name, points));
    s.SetAttachment("hit", nullptr, false);  // hidden boxes: no polygons
    EXPECT_EQ(s.GetBoundsCount(), 0);
    EXPECT_FALSE(s.GetBoundingBox(box, 0, 100, 50, 1, 1, 0));
}

TEST_F(SkeletonInstance, ARectangleInsideThePolygonDoesNotCollide) {
    const CSkeletonInstance::Placement at{0, 100, 50, 1, 1, 0};
    // The rectangle lies within 84 to 116 by 34 to 66 and touches no edge, so it misses. Widened
    // to 130 it crosses the right edge at 116. The ellipse in the same small box does hit, because
    // its inner points count.
    EXPECT_FALSE(s.CollideRectangle(at, 90, 40, 110, 60));
    EXPECT_TRUE(s.CollideRectangle(at, 90, 40, 130, 60));
    EXPECT_TRUE(s.ContainsPoint(at, 100, 50));
    EXPECT_TRUE(s.CollideEllipse(at, 90, 40, 110, 60));
    EXPECT_FALSE(s.CollideEllipse(at, 0, 0, 20, 20));
}

// Random placements against references over the posed polygon: a shape's
// outline meets the polygon where points sampled along it change sides;
// an ellipse meets it where a whole point inside both lies in the polygon.
bool Inside(const std::vector<float>& poly, float x, float y) { return skel::PolygonContainsPoint(poly, x, y); }

// Walks the segment in 2000 steps and reports the first change of side. A segment wholly inside or
// wholly outside gives false. The sides here are under 60 long, so even a diagonal of about 85
// pixels is sampled every 0.04 pixels or so.
bool SampledCrossing(const std::vector<float>& poly, float x1, float y1, float x2, float y2) {
    bool before = Inside(poly, x1, y1);
    for (int k = 1; k <= 2000; ++k) {
        const float t = (float)k / 2000;
        const bool now = Inside(poly, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
        if (now != before) return true;
    }
    return false;
}

TEST_F(SkeletonInstance, ShapeTestsAgreeWithSampledReferences) {
    std::mt19937 rng(119);
    std::uniform_real_distribution<float> place(20, 180), scale(0.5f, 2.5f), turn(0, 360), size(1, 60);
    int hits = 0;
    for (int round = 0; round < 200; ++round) {
        const CSkeletonInstance::Placement at{0, 100, 100, scale(rng) * (rng() % 2 ? 1 : -1), scale(rng), turn(rng)};
        s.Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
        // Taken as a copy, so the reference stays fixed whatever the collision calls below do to
        // the instance's bounds.
        const std::vector<float> poly = s.bounds->polygons.at(0).vertices;
        const float x1 = place(rng), y1 = place(rng), x2 = x1 + size(rng), y2 = y1 + size(rng);
        // The first entry is the diagonal, followed by the four sides. A polygon lying wholly
        // within the rectangle therefore counts only if the diagonal cuts it.
        const float sides[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
        bool crossing = false;
        for (const auto& side : sides) crossing |= SampledCrossing(poly, side[0], side[1], side[2], side[3]);
        hits += crossing;
        EXPECT_EQ(s.CollideRectangle(at, x1, y1, x2, y2), crossing) << round;
        EXPECT_EQ(s.CollideLine(at, x1, y1, x2, y2), SampledCrossing(poly, x1, y1, x2, y2)) << round;

        const int l = (int)x1, t = (int)y1, r = (int)x2, b = (int)y2;
        // Whole-number halves shape the ellipse: l = 21 and r = 50 give centre 35 and radius 14,
        // so column 50, 15 away, falls outside.
        const int cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
        bool ellipse = false;
        // A box under two pixels wide or high has a zero radius. The loop is then skipped, which
        // avoids dividing by zero and expects no hit.
        for (int py = t; py <= b && rx > 0 && ry > 0; ++py)
            for (int px = l; px <= r; ++px) {
                const double ex = double(px - cx) / rx, ey = double(py - cy) / ry;
                ellipse |= ex * ex + ey * ey <= 1.0 && Inside(poly, (float)px, (float)py);
            }
        EXPECT_EQ(s.CollideEllipse(at, (float)l, (float)t, (float)r, (float)b), ellipse) << round;
    }
    // Guards against a run in which nearly every answer is false and agreement would prove little.
    EXPECT_GT(hits, 20);
}

TEST_F(SkeletonInstance, AMaskOverlapCountsOnlySolidPixelsInsideThePolygon) {
    CSprite sprite;
    sprite.width = sprite.height = 10;
    sprite.xorigin = sprite.yorigin = 0;
    sprite.frameCount = 1;
    sprite.masks.assign(1, std::vector<uint8_t>(100, 0));
    sprite.masks[0][5 * 10 + 5] = 1;  // one solid pixel at (5, 5) of the frame
    const CSkeletonInstance::Placement at{0, 100, 50, 1, 1, 0};
    // Both frames overlap the polygon's box; the second shares only 112 to 116 by 62 to 66. The
    // mask alone makes the second one miss.
    const CSkeletonInstance::Placement inside{0, 110, 40, 1, 1, 0}, outside{0, 112, 62, 1, 1, 0};
    EXPECT_TRUE(s.CollideMask(at, &sprite, PixelBox{110, 40, 119, 49}, inside));   // (115, 45) is inside
    EXPECT_FALSE(s.CollideMask(at, &sprite, PixelBox{112, 62, 121, 71}, outside));  // (117, 67) is not
    sprite.masks.clear();
    EXPECT_TRUE(s.CollideMask(at, &sprite, PixelBox{112, 62, 121, 71}, outside));  // no masks: the whole frame
    sprite.frameCount = 0;
}

// A sprite deleted under a live instance leaves its skeleton whole.
TEST(SkeletonInstanceLife, AStateOutlivesItsSpriteData) {
    SkeletonSpriteData data = FixtureData();
    CSkeletonInstance s(&data);
    CSkeletonInstance copy(nullptr);
    copy.CopyFrom(s);
    // Freed while both instances are live: posing afterwards works only if each keeps hold of the
    // skeleton data it uses.
    data.Free();
    s.Pose(3, 10, 10, 1, 1, 0, nullptr);
    copy.Pose(3, 10, 10, 1, 1, 0, nullptr);
    PixelBox box{};
    EXPECT_TRUE(s.GetBoundingBox(box, 3, 10, 10, 1, 1, 0));
    EXPECT_EQ(copy.GetTrackAnimationName(0), "walk");
}

// Animations step at the game speed; an older room's speed of 0 or less, or
// no room, reads as 30.
TEST(SkeletonFrames, FollowTheGameSpeedWithThirtyForNoUsableRoomSpeed) {
    GameSpeedScope speed;
    EXPECT_EQ(Skeleton_FramesPerSecond(), 30);
    for (int32_t roomSpeed : {45, 0, -1}) {
        speed.OlderRoom(roomSpeed);
        EXPECT_EQ(Skeleton_FramesPerSecond(), roomSpeed > 0 ? roomSpeed : 30);
    }
    // The newer speed is cut to a whole number, so 0.5 gives 0, and the fallback to 30 does not
    // apply to it.
    speed.Newer(0.5);
    EXPECT_EQ(Skeleton_FramesPerSecond(), 0);
    speed.Newer(75.9);
    EXPECT_EQ(Skeleton_FramesPerSecond(), 75);
}

}  // namespace
