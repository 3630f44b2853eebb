/*
 * Checks the collision tests of single instances and of pairs, first with boxes, edges and masks
 * worked out by hand, then with thousands of random cases. BruteForce draws sprites and instance
 * states, and Grid maps room pixels back to mask pixels, giving a second opinion that shares no
 * code with the tested methods. Boxes must be computed before an expectation is built, because the
 * reference code reads the bbox fields directly. One test covers motion: speed, direction, their
 * components, friction and wrapping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CollisionFixture.h"

namespace {

class Boxes : public CollisionFixture {};

// The four edges are checked separately without stopping, so one failure report shows each edge
// that is off, with the label of its case.
void ExpectBox(const CInstance* i, PixelBox expected, const std::string& label) {
    EXPECT_EQ(i->bbox_left, expected.left) << label;
    EXPECT_EQ(i->bbox_top, expected.top) << label;
    EXPECT_EQ(i->bbox_right, expected.right) << label;
    EXPECT_EQ(i->bbox_bottom, expected.bottom) << label;
}

TEST_F(Boxes, FollowTheSpriteScalesAngleAndRoundingRule) {
    // The origin is the centre of the sprite, so mirroring leaves the box unchanged: 100 - 16 = 84
    // to 100 + 16 - 1 = 115.
    const int square = MakeSprite(32, 32, 16, 16, {0, 0, 31, 31}, false);
    struct Case {
        const char* label;
        float x, y, xscale, yscale, angle;
        // Chooses how edges become whole pixels. At 45 degrees the far edge is near 122.63:
        // rounding gives 123 - 1 = 122, truncating gives 122 - 1 = 121.
        bool fast;
        PixelBox expected;
    };
    // The far edge is rounded first and then lowered by one. For x = 100.5 the edges 84.5 and
    // 116.5 go to the even 84 and 116, giving 84 to 115; for y = 101.5 the edges 85.5 and 117.5
    // give 86 to 117.
    const Case cases[] = {
        {"plain", 100, 100, 1, 1, 0, false, {84, 84, 115, 115}},
        {"mirrored", 100, 100, -1, 1, 0, false, {84, 84, 115, 115}},
        {"flipped", 100, 100, 1, -1, 0, false, {84, 84, 115, 115}},
        {"doubled", 100, 100, 2, 0.5f, 0, false, {68, 92, 131, 107}},
        {"half goes to even", 100.5f, 101.5f, 1, 1, 0, false, {84, 86, 115, 117}},
        {"fast collisions truncate", 100.7f, 100.2f, 1, 1, 0, true, {84, 84, 115, 115}},
        {"quarter turn rounds", 100, 100, 1, 1, 90, false, {84, 84, 115, 115}},
        {"eighth turn", 100, 100, 1, 1, 45, false, {77, 77, 122, 122}},
        {"eighth turn truncates", 100, 100, 1, 1, 45, true, {77, 77, 121, 121}},
    };
    for (const Case& c : cases) {
        // The option must be set before the box is computed, since it picks the rounding rule used
        // there.
        g_Options.fastCollisions = c.fast;
        CInstance* i = Place(c.x, c.y, square);
        i->image_xscale = c.xscale;
        i->image_yscale = c.yscale;
        i->image_angle = c.angle;
        i->Compute_BoundingBox(false);
        ExpectBox(i, c.expected, c.label);
        // Computing the box also has to clear the dirty flag.
        EXPECT_EQ(i->bbox_dirty, 0) << c.label;
    }
}

TEST_F(Boxes, WithoutASpriteTheBoxIsThePositionTruncated) {
    CInstance* i = Place(10.7f, 3.2f);
    // Preset to 1 so that the check below proves the computation resets it when there is no
    // sprite.
    i->precise_collision = 1;
    i->Compute_BoundingBox(false);
    ExpectBox(i, {10, 3, 10, 3}, "no sprite");
    EXPECT_EQ(i->precise_collision, 0);
    // The mask wins over the sprite.
    const int big = MakeSprite(8, 8, 0, 0, {0, 0, 7, 7}, true);
    // Its box begins one pixel in, so at (10, 10) it gives 11 to 12, while the sprite's would give
    // 10 to 17. The precise flag must come from the mask too.
    const int small = MakeSprite(4, 4, 0, 0, {1, 1, 2, 2}, false);
    i->SetSpriteIndex(big);
    i->SetMaskIndex(small);
    i->SetPosition(10, 10);
    i->Compute_BoundingBox(false);
    ExpectBox(i, {11, 11, 12, 12}, "mask");
    EXPECT_EQ(i->precise_collision, 0);
}

TEST_F(Boxes, OnlyRealChangesDirtyTheBox) {
    CInstance* i = Place(5, 5, MakeSprite(4, 4, 0, 0, {0, 0, 3, 3}, false));
    // The box has to be clean first, or the flag would say nothing about the setters that follow.
    // They first write values the instance already has.
    i->Compute_BoundingBox(false);
    i->SetPosition(5, 5);
    i->SetImageXScale(1);
    i->SetImageAngle(0);
    EXPECT_EQ(i->bbox_dirty, 0);
    i->SetImageAngle(10);
    EXPECT_EQ(i->bbox_dirty, 1);
}

TEST_F(Boxes, PointEdgesAreInclusiveOnTheLeftAndExclusivePastTheRight) {
    // Pixels 0 to 3 cover the range from 0 up to but not including 4, which is why 3.5 is in and
    // 4.0 is out.
    CInstance* i = Place(0, 0, MakeSprite(4, 4, 0, 0, {0, 0, 3, 3}, false));
    EXPECT_TRUE(i->CollisionPoint(3.5f, 0, false));
    EXPECT_FALSE(i->CollisionPoint(4.0f, 0, false));
    EXPECT_TRUE(i->CollisionPoint(0, 0, false));
    EXPECT_FALSE(i->CollisionPoint(-0.01f, 0, false));
}

TEST_F(Boxes, DestroyedAndSelfMeetNothing) {
    const int s = MakeSprite(4, 4, 0, 0, {0, 0, 3, 3}, false);
    CInstance* a = Place(0, 0, s);
    CInstance* b = Place(1, 1, s);
    // Shows that the pair does meet, so the later misses come from the destroyed flag and not from
    // the positions.
    EXPECT_TRUE(Collision_Instance(a, b, true));
    EXPECT_FALSE(Collision_Instance(a, a, false));
    // Setting the flag is enough: the box still covers 1 to 4, and each shape below would hit it
    // if b were alive.
    b->destroyed = 1;
    EXPECT_FALSE(Collision_Instance(a, b, false));
    EXPECT_FALSE(b->CollisionPoint(1, 1, false));
    EXPECT_FALSE(b->CollisionRectangle(0, 0, 10, 10, false));
    EXPECT_FALSE(b->CollisionLine(0, 0, 10, 10, false));
    EXPECT_FALSE(b->CollisionEllipse(0, 0, 10, 10, false));
}

TEST_F(Boxes, AThinEllipseIsTestedAsItsRectangle) {
    // A ring mask: the ellipse test of a one-pixel-wide column through the
    // hole would miss, the rectangle test of the same column hits the rim.
    const int ring = MakeSprite(5, 5, 0, 0, {0, 0, 4, 4}, true,
                                {{"#####", "#...#", "#...#", "#...#", "#####"}});
    CInstance* i = Place(0, 0, ring);
    // Both x values round to column 2, and they come in descending order, so the tests must sort
    // them as well.
    EXPECT_EQ(i->CollisionEllipse(2.2f, -1, 1.8f, 6, true), i->CollisionRectangle(2.2f, -1, 1.8f, 6, true));
    EXPECT_TRUE(i->CollisionEllipse(2.2f, -1, 1.8f, 6, true));
    // Pixels 1 to 3 are all inside the hole, so the mask gives a miss where the box alone gives a
    // hit.
    EXPECT_FALSE(i->CollisionRectangle(1, 1, 3, 3, true));
    EXPECT_TRUE(i->CollisionRectangle(1, 1, 3, 3, false));
}

TEST_F(Boxes, PreciseTestsLookAtTheMask) {
    // At (10, 10) the solid pixels are (10, 10), (11, 11), (12, 12) and (13, 13); the expectations
    // below follow from these four.
    const int diagonal = MakeSprite(4, 4, 0, 0, {0, 0, 3, 3}, true, {{"#...", ".#..", "..#.", "...#"}});
    CInstance* i = Place(10, 10, diagonal);
    EXPECT_TRUE(i->CollisionPoint(11, 11, true));
    EXPECT_FALSE(i->CollisionPoint(12, 11, true));
    EXPECT_TRUE(i->CollisionPoint(12, 11, false));
    EXPECT_FALSE(i->CollisionLine(11, 13, 12, 14, true));   // clipped to the box, below the diagonal
    // Along this line x + y is 23, while it is even on each solid pixel, so they share none. On
    // the next line the sum is 22, which fits (11, 11).
    EXPECT_FALSE(i->CollisionLine(10, 13, 13, 10, true));    // crosses it between pixels
    EXPECT_TRUE(i->CollisionLine(10, 12, 13, 9, true));      // shares pixel (11, 11)
    // Two diagonals side by side touch only through their boxes.
    CInstance* j = Place(11, 10, diagonal);
    EXPECT_TRUE(Collision_Instance(i, j, false));
    EXPECT_FALSE(Collision_Instance(i, j, true));
    // At the same position all four solid pixels coincide, so the precise test now hits.
    j->SetPosition(10, 10);
    EXPECT_TRUE(Collision_Instance(i, j, true));
}

// ---- Motion ----

TEST_F(Boxes, MotionKeepsSpeedDirectionAndComponentsInStep) {
    CInstance* i = Place(0, 0);
    // Room y grows downwards, so a positive vspeed points to 270 degrees and a negative one to 90.
    i->SetVSpeed(3);
    i->SetHSpeed(0);
    EXPECT_EQ(i->direction, 270);
    EXPECT_EQ(i->speed, 3);
    i->SetVSpeed(-3);
    EXPECT_EQ(i->direction, 90);
    // Directions are stored from 0 up to but not including 360: 725 - 720 = 5, and -90 + 360 =
    // 270.
    const std::pair<float, float> directions[] = {{-90, 270}, {725, 5}, {360, 0}, {45, 45}};
    for (auto [given, stored] : directions) {
        i->SetDirection(given);
        EXPECT_FLOAT_EQ(i->direction, stored) << given;
    }
    i->SetSpeed(1);
    i->SetDirection(90);
    // The comparison is exact, although the cosine of a float quarter turn is not quite 0, so the
    // setter may not leave that small remainder in hspeed.
    EXPECT_EQ(i->hspeed, 0);
    EXPECT_EQ(i->vspeed, -1);
    i->friction = 0.5f;
    // Friction is larger than the speed here. The instance must stop at 0 and not run backwards at
    // -0.2.
    i->SetSpeed(0.3f);
    i->ApplyFrictionGravity();
    EXPECT_EQ(i->speed, 0);
    // For a negative speed friction also works towards zero: -2 + 0.5 = -1.5.
    i->SetSpeed(-2);
    i->ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(i->speed, -1.5f);
}

// ---- Every test against a brute-force walk of the pixel grid ----

constexpr float kPi = 3.1415927f;

// Recomputes which pixels of an instance are solid by turning a room pixel back into sprite
// coordinates. Solid serves the single shapes and PairSolid the pair test; they are kept apart
// because they round differently, and both end in MaskAt.
struct Grid {
    // The room pixels of an instance for the single tests: inside its box,
    // and on a solid mask pixel when the mask decides.
    static bool Solid(const CInstance* i, const CSprite* s, bool precise, int px, int py, bool inBox = true) {
        if (inBox && (px < i->bbox_left || px > i->bbox_right || py < i->bbox_top || py > i->bbox_bottom)) return false;
        // When no mask takes part, lying in the box is the whole answer.
        if (!precise || !i->precise_collision || s->masks.empty()) return true;
        // The position is rounded to a whole pixel before the offset is taken, halves going to the
        // even neighbour: 2.5 becomes 2.
        const float dx = (float)(px - (int)std::nearbyint(i->x)), dy = (float)(py - (int)std::nearbyint(i->y));
        float u, v;
        if (i->image_angle == 0) {
            u = dx / i->image_xscale + (float)s->xorigin;
            v = dy / i->image_yscale + (float)s->yorigin;
        } else {
            // The negated angle undoes the instance's rotation. At 90 degrees sn is -1 and cs
            // about 0, so a pixel 3 above the position, dy = -3, comes from 3 to the right of the
            // origin in the sprite.
            const float a = -i->image_angle * kPi / 180.0f, sn = std::sin(a), cs = std::cos(a);
            u = (dy * sn + dx * cs) / i->image_xscale + (float)s->xorigin;
            v = (dy * cs - dx * sn) / i->image_yscale + (float)s->yorigin;
        }
        return MaskAt(s, (int)std::trunc(i->image_index), std::floor(u), std::floor(v));
    }
    static bool MaskAt(const CSprite* s, int frame, float u, float v) {
        // Written as a negated "inside", so NaN coordinates fail too instead of reaching the index
        // below.
        if (!(u >= 0 && v >= 0 && u < (float)s->width && v < (float)s->height)) return false;
        // Frames wrap around: frame 4 of 3 masks uses mask 1. The list must not be empty, or the
        // remainder would divide by zero; callers check that first.
        const auto& mask = s->masks[(size_t)(frame % (int)s->masks.size())];
        // Masks are stored row by row, so pixel (2, 1) of a sprite 5 wide is entry 1 * 5 + 2 = 7.
        return mask[(size_t)v * (size_t)s->width + (size_t)u] != 0;
    }
    // The pair test's pixels: truncated mapping, one rule for both.
    static bool PairSolid(const CInstance* i, const CSprite* s, bool flat, int px, int py) {
        const float dx = (float)(px - (int)std::nearbyint(i->x)), dy = (float)(py - (int)std::nearbyint(i->y));
        float u, v;
        // The caller passes true only if both instances are unrotated. One rotated partner sends
        // both through the sine and cosine path, so the two are mapped alike.
        if (flat) {
            // Multiplying by the reciprocal can differ from a division in the last bit, and near a
            // pixel border that is enough to choose another mask pixel.
            u = dx * (1.0f / i->image_xscale) + (float)s->xorigin;
            v = dy * (1.0f / i->image_yscale) + (float)s->yorigin;
        } else {
            const float a = -i->image_angle * kPi / 180.0f, sn = std::sin(a), cs = std::cos(a);
            u = (dy * sn + dx * cs) * (1.0f / i->image_xscale) + (float)s->xorigin;
            v = (dy * cs - dx * sn) * (1.0f / i->image_yscale) + (float)s->yorigin;
        }
        // Truncation pulls -0.4 to 0 and so into the sprite, where the floor used by Solid would
        // give -1 and a miss.
        u = std::trunc(u);
        v = std::trunc(v);
        if (!(u >= 0 && v >= 0 && u < (float)s->width && v < (float)s->height)) return false;
        // A sprite without masks is solid over its full size. The box is not tested here; the loop
        // in the pair test already stays inside both boxes.
        return s->masks.empty() || MaskAt(s, (int)std::trunc(i->image_index), u, v);
    }
};

std::string Describe(const CInstance* i) {
    // The instance must have a valid sprite, as its fields are read without a check. Nine
    // significant digits are enough to restore a float exactly, so a failing case can be rebuilt
    // from the text.
    const CSprite* s = Sprite_Data(i->sprite_index);
    char text[400];
    snprintf(text, sizeof text,
             "at (%.9g, %.9g) scale (%g, %g) angle %.9g frame %g box (%d %d %d %d) sprite %dx%d origin (%d %d) "
             "box (%d %d %d %d) precise %d masks %zu",
             i->x, i->y, i->image_xscale, i->image_yscale, i->image_angle, i->image_index, i->bbox_left, i->bbox_top,
             i->bbox_right, i->bbox_bottom, s->width, s->height, s->xorigin, s->yorigin, s->bboxLeft, s->bboxTop,
             s->bboxRight, s->bboxBottom, s->precise, s->masks.size());
    return text;
}

// Supplies random sprites and instance states to the tests below, each of which compares one kind
// of query with its own reference calculation.
class BruteForce : public CollisionFixture {
protected:
    // Each test gets a new fixture and so starts from the same seed. An added or removed draw
    // shifts all later cases.
    std::mt19937 rng{20261214};
    std::vector<int> sprites;

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    void MakeSprites() {
        for (int n = 0; n < 12; ++n) {
            const int w = Int(1, 7), h = Int(1, 7), frames = Int(1, 3);
            // The near edges are drawn first and the far ones from there to the end of the sprite,
            // so a sprite's box is never inverted.
            PixelBox box{Int(0, w - 1), Int(0, h - 1), 0, 0};
            box.right = Int(box.left, w - 1);
            box.bottom = Int(box.top, h - 1);
            std::vector<std::vector<const char*>> none;
            // The origin may lie up to two pixels outside the sprite, which moves the box away
            // from the instance's position.
            int index = MakeSprite(w, h, Int(-2, w + 1), Int(-2, h + 1), box, n % 4 != 0, none, frames);
            CSprite* s = Sprite_Data(index);
            // Every third sprite goes without masks, also when it is flagged precise, so the fall
            // back to plain boxes is covered.
            if (n % 3 != 2) {
                for (int f = 0; f < frames; ++f) {
                    std::vector<uint8_t> mask((size_t)(w * h));
                    // About one pixel in three is solid, which leaves room for both hits and
                    // misses inside a box.
                    for (auto& b : mask) b = Int(0, 2) == 0 ? 1 : 0;
                    s->masks.push_back(mask);
                }
            }
            sprites.push_back(index);
        }
    }
    // One draw in three is a whole number, so shapes often land exactly on pixel edges, where
    // inclusive and exclusive limits differ.
    float Coordinate() { return Int(0, 2) == 0 ? (float)Int(-8, 8) : Uniform(-8, 8); }
    // A box scaled below a pixel is empty; the shape tests are compared on
    // boxes of at least one pixel (the pair test covers empty ones).
    void Randomise(CInstance* i, float spread = 1) {
        // Draws again until the box has a pixel. One pixel at scale 0.5 with its edges at 0 and
        // 0.5 rounds to 0 and 0, and taking one off the far edge leaves right = -1 below left = 0.
        do RandomiseOnce(i, spread);
        while (i->bbox_right < i->bbox_left || i->bbox_bottom < i->bbox_top);
    }
    void RandomiseOnce(CInstance* i, float spread) {
        i->SetSpriteIndex(sprites[(size_t)Int(0, (int)sprites.size() - 1)]);
        // The frame can exceed the number of masks a sprite has, so the wrap in MaskAt is used as
        // well.
        i->image_index = (float)Int(0, 2);
        const float scales[] = {1, 1, -1, 0.5f, 2, -1.5f, 0.75f};
        i->SetImageXScale(scales[Int(0, 6)]);
        i->SetImageYScale(scales[Int(0, 6)]);
        // Half of the cases stay unrotated, because an angle of 0 takes its own path in the
        // mapping.
        i->SetImageAngle(Int(0, 1) ? 0.0f : Uniform(1, 359));
        i->SetPosition(Coordinate() * spread, Coordinate() * spread);
        // Must come last, since the box depends on everything set above and the tests read it
        // straight afterwards.
        i->Compute_BoundingBox(false);
    }
    const CSprite* SpriteOf(const CInstance* i) { return Sprite_Data(i->sprite_index); }
};

TEST_F(BruteForce, SingleShapeTestsMatchTheGrid) {
    MakeSprites();
    CInstance* i = Place(0, 0);
    // Hits are counted for the point, rectangle, ellipse and line tests in this order, to show
    // that neither answer dominates.
    int hits[4] = {0, 0, 0, 0};
    for (int n = 0; n < 10000; ++n) {
        Randomise(i);
        const CSprite* s = SpriteOf(i);
        const bool precise = Int(0, 3) != 0;
        const float x1 = Coordinate() * 2, y1 = Coordinate() * 2, x2 = Coordinate() * 2, y2 = Coordinate() * 2;
        const std::string label = "case " + std::to_string(n);

        // Point (near the instance): the box with its exclusive far edges,
        // then the pixel.
        const float px = i->x + Uniform(-4, 4), py = i->y + Uniform(-4, 4);
        // The far edges are compared as floats against right + 1 and bottom + 1, so a point at 3.7
        // still belongs to a box ending at pixel 3.
        const bool inBox = px >= (float)i->bbox_left && px < (float)i->bbox_right + 1 && py >= (float)i->bbox_top &&
                           py < (float)i->bbox_bottom + 1;
        // Solid skips its box check here: 3.7 is inside by the rule above but rounds to pixel 4,
        // and then the mask alone decides.
        const bool pointExpected = inBox && (!precise || !s->precise ||
                                             Grid::Solid(i, s, true, (int)std::nearbyint(px), (int)std::nearbyint(py), false));
        ASSERT_EQ(i->CollisionPoint(px, py, precise), pointExpected) << label << " point";
        hits[0] += pointExpected;

        // Rectangle: any grid pixel of the rounded rectangle on the instance.
        const float minx = std::min(x1, x2), maxx = std::max(x1, x2), miny = std::min(y1, y2), maxy = std::max(y1, y2);
        // The boxes are compared with the unrounded rectangle; only the mask walk below works on
        // rounded pixels.
        const bool boxesMeet = minx < (float)i->bbox_right + 1 && maxx >= (float)i->bbox_left &&
                               miny < (float)i->bbox_bottom + 1 && maxy >= (float)i->bbox_top;
        bool rectExpected = boxesMeet;
        const bool masked = precise && i->precise_collision && !s->masks.empty();
        // If no mask takes part, the meeting of the boxes is already the answer.
        if (boxesMeet && masked) {
            rectExpected = false;
            for (int py = (int)std::nearbyint(miny); py <= (int)std::nearbyint(maxy); ++py)
                for (int px = (int)std::nearbyint(minx); px <= (int)std::nearbyint(maxx); ++px)
                    rectExpected = rectExpected || Grid::Solid(i, s, true, px, py);
        }
        ASSERT_EQ(i->CollisionRectangle(x1, y1, x2, y2, precise), rectExpected) << label << " rectangle " << Describe(i) << " rect " << x1 << "," << y1 << " " << x2 << "," << y2 << " precise " << precise;
        hits[1] += rectExpected;

        // Ellipse: any grid pixel of the box inside the ellipse of the
        // rounded rectangle (a flat one is its rectangle).
        const int el = (int)std::nearbyint(minx), er = (int)std::nearbyint(maxx);
        const int et = (int)std::nearbyint(miny), eb = (int)std::nearbyint(maxy);
        bool ellipseExpected;
        if (el == er || et == eb) {
            ellipseExpected = rectExpected;
        } else {
            // These are integer divisions: edges -3 and 2 give centre 0 and radius 2. A width of 1
            // gives radius 0, the quotients become infinite or NaN, and no pixel counts as inside.
            const double cx = (el + er) / 2, cy = (et + eb) / 2, rx = (er - el) / 2, ry = (eb - et) / 2;
            ellipseExpected = false;
            for (int py = i->bbox_top; py <= i->bbox_bottom && boxesMeet; ++py)
                for (int px = i->bbox_left; px <= i->bbox_right; ++px) {
                    const double ex = (px - cx) / rx, ey = (py - cy) / ry;
                    const bool inEllipse = masked ? ex * ex + ey * ey <= 1 && px >= el && px <= er && py >= et && py <= eb
                                                  : ex * ex + ey * ey <= 1;
                    // Without a mask Solid merely confirms the box, so the ellipse formula alone
                    // decides.
                    ellipseExpected = ellipseExpected || (inEllipse && Grid::Solid(i, s, masked, px, py));
                }
            // Without the mask the box test also takes the ellipse's centre
            // lines, which meet the box wherever the rectangles do.
            if (!masked && boxesMeet) {
                // The centre uses the unrounded corners, unlike the one in the pixel walk above: 0
                // and 5 give 2.5 here and 2 there.
                const float cxf = (x1 + x2) / 2, cyf = (y1 + y2) / 2;
                ellipseExpected = ellipseExpected || (cxf >= (float)i->bbox_left && cxf <= (float)i->bbox_right) ||
                                  (cyf >= (float)i->bbox_top && cyf <= (float)i->bbox_bottom);
            }
        }
        ASSERT_EQ(i->CollisionEllipse(x1, y1, x2, y2, precise), ellipseExpected) << label << " ellipse " << Describe(i) << " rect " << x1 << "," << y1 << " " << x2 << "," << y2 << " precise " << precise;
        hits[2] += ellipseExpected;
        // Lines are only counted here, for the balance check; their answers are verified in the
        // next test.
        hits[3] += i->CollisionLine(x1, y1, x2, y2, precise);
    }
    // Each kind saw both answers plenty of times.
    for (int h : hits) {
        EXPECT_GT(h, 200);
        EXPECT_LT(h, 9500);
    }
}

TEST_F(BruteForce, SegmentTestMatchesDenseSampling) {
    MakeSprites();
    CInstance* i = Place(0, 0);
    int hits = 0;
    for (int n = 0; n < 10000; ++n) {
        Randomise(i);
        // Integer end points, so rounding does not move them.
        float x1 = (float)Int(-16, 16), y1 = (float)Int(-16, 16), x2 = (float)Int(-16, 16), y2 = (float)Int(-16, 16);
        // Box stage: does the segment meet [left, right + 1) x [top, bottom + 1)?
        const float l = (float)i->bbox_left, r = (float)i->bbox_right + 1;
        const float t = (float)i->bbox_top, b = (float)i->bbox_bottom + 1;
        // The segment over the box's columns (closed) meets its rows
        // (half-open): solved in double precision.
        bool expected = !(std::min(x1, x2) >= r || l > std::max(x1, x2) || std::min(y1, y2) >= b || t > std::max(y1, y2));
        if (expected && x1 != x2) {
            const double lo = std::max<double>(l, std::min(x1, x2)), hi = std::min<double>(r, std::max(x1, x2));
            auto yAt = [&](double x) { return y1 + (y2 - y1) * (x - x1) / (double)(x2 - x1); };
            const double ya = yAt(lo), yb = yAt(hi);
            // Within the box's columns the segment misses only if both ends lie above or both lie
            // below. With rows 0 to 4, ends at -1 and 5 pass through.
            expected = !((ya < t && yb < t) || (ya >= b && yb >= b));
        }
        if (expected && i->precise_collision && !SpriteOf(i)->masks.empty()) {
            // The mask stage samples one point per crossed column (or row).
            const CSprite* s = SpriteOf(i);
            float ax = x1, ay = y1, bx = x2, by = y2;
            // Both coordinates are swapped together, so the segment runs from left to right and
            // the clipping needs to handle one direction only.
            if (ax > bx) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            // The new y is worked out before ax changes: from (0, 0) to (8, 4) with l = 2 it is 2
            // * 4 / 8 = 1. A vertical segment never gets here, since the box stage has placed it
            // between l and r.
            if (l > ax) {
                ay = (l - ax) * (by - ay) / (bx - ax) + ay;
                ax = l;
            }
            // Uses the start point as already clipped on the left, so the order of the two clips
            // affects the rounding.
            if (bx > r) {
                by = (r - bx) * (by - ay) / (bx - ax) + by;
                bx = r;
            }
            const int sx1 = (int)std::nearbyint(ax), sy1 = (int)std::nearbyint(ay);
            const int sx2 = (int)std::nearbyint(bx), sy2 = (int)std::nearbyint(by);
            expected = false;
            // Straight segments are walked pixel by pixel. Columns already ascend, but rows may
            // run either way.
            if (sx1 == sx2 || sy1 == sy2) {
                for (int py = std::min(sy1, sy2); py <= std::max(sy1, sy2); ++py)
                    for (int px = sx1; px <= sx2; ++px) expected = expected || Grid::Solid(i, s, true, px, py);
            } else {
                // Stepping goes along the longer axis, so there is one sample per row when steep
                // and otherwise one per column. Only the steep case can still need its ends
                // swapped.
                const bool steep = std::abs(sx2 - sx1) < std::abs(sy2 - sy1);
                int lx = sx1, ly = sy1, hx = sx2, hy = sy2;
                if (steep && ly > hy) {
                    std::swap(lx, hx);
                    std::swap(ly, hy);
                }
                const int from = steep ? ly : lx, to = steep ? hy : hx;
                for (int k = from; k <= to; ++k) {
                    // The crossing coordinate keeps its fraction: from (0, 0) to (4, 2), column 3
                    // gives 3 * 0.5 = 1.5. That is why the mapping is repeated below, as Solid
                    // takes whole pixels.
                    const float along = steep ? (float)(k - ly) * ((float)(hx - lx) / (float)(hy - ly)) + (float)lx
                                              : (float)(k - lx) * ((float)(hy - ly) / (float)(hx - lx)) + (float)ly;
                    const float px = steep ? along : (float)k, py = steep ? (float)k : along;
                    const float dx = px - (float)(int)std::nearbyint(i->x), dy = py - (float)(int)std::nearbyint(i->y);
                    const float a = -i->image_angle * kPi / 180.0f, sn = std::sin(a), cs = std::cos(a);
                    const float u = (dy * sn + dx * cs) / i->image_xscale + (float)s->xorigin;
                    const float v = (dy * cs - dx * sn) / i->image_yscale + (float)s->yorigin;
                    // Only the stepping axis is held to the box; across it, the sprite's own size
                    // in MaskAt sets the limit.
                    const bool inBoxRows = (int)k >= (steep ? i->bbox_top : i->bbox_left) &&
                                           (int)k <= (steep ? i->bbox_bottom : i->bbox_right);
                    expected = expected || (inBoxRows && Grid::MaskAt(s, (int)i->image_index, std::floor(u), std::floor(v)));
                }
            }
        }
        ASSERT_EQ(i->CollisionLine(x1, y1, x2, y2, true), expected)
            << Describe(i) << " case " << n << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
        hits += expected;
    }
    EXPECT_GT(hits, 200);
    EXPECT_LT(hits, 9800);
}

TEST_F(BruteForce, InstancePairsMatchTheGrid) {
    MakeSprites();
    CInstance* a = Place(0, 0);
    CInstance* b = Place(0, 0);
    int hits = 0;
    for (int n = 0; n < 10000; ++n) {
        // The small spread keeps positions within 1.6 pixels of the room's origin, so pairs
        // overlap often. RandomiseOnce also lets through boxes without a pixel.
        RandomiseOnce(a, 0.2f);
        RandomiseOnce(b, 0.2f);
        const bool precise = Int(0, 3) != 0;
        const CSprite* sa = SpriteOf(a);
        const CSprite* sb = SpriteOf(b);
        const bool flat = a->image_angle == 0 && b->image_angle == 0;
        // One precise sprite is enough to bring the pixel comparison in; the other then takes part
        // with its own mask or its full area.
        const bool masked = precise && (sa->precise || sb->precise);
        // Boxes as half-open pixel ranges; a box scaled below a pixel is empty
        // but still meets what spans its edge.
        bool expected = b->bbox_left < a->bbox_right + 1 && b->bbox_right + 1 > a->bbox_left &&
                        b->bbox_top < a->bbox_bottom + 1 && b->bbox_bottom + 1 > a->bbox_top;
        // Only pixels in both boxes are walked. If a box is empty, say left 5 and right 4, the
        // loop has no columns and the masked answer is a miss.
        if (expected && masked) {
            expected = false;
            for (int py = std::max(a->bbox_top, b->bbox_top); py <= std::min(a->bbox_bottom, b->bbox_bottom); ++py)
                for (int px = std::max(a->bbox_left, b->bbox_left); px <= std::min(a->bbox_right, b->bbox_right); ++px)
                    expected = expected || (Grid::PairSolid(a, sa, flat, px, py) && Grid::PairSolid(b, sb, flat, px, py));
        }
        ASSERT_EQ(Collision_Instance(a, b, precise), expected) << "case " << n << "\n" << Describe(a) << "\n" << Describe(b);
        hits += expected;
    }
    // Both answers must occur often, or a test that returned a constant could nearly pass.
    EXPECT_GT(hits, 200);
    EXPECT_LT(hits, 9800);
}

}  // namespace
