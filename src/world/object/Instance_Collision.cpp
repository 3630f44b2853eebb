// Bounding boxes of instances and the collision tests of one instance
// against a point, a rectangle, an ellipse, a segment or another instance:
// first by the box, then, when asked and the sprite wants it, by its mask.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "code/Option.h"
#include "base/Profiler.h"
#include "world/object/Collision.h"
#include "world/object/Instance.h"
#include "world/object/Instance_Skeleton.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// Pi rounded to single precision. Angle arithmetic stays in float; a double here could shift a
// sine or cosine enough to move a box side by a pixel.
constexpr float PI_SINGLE = 3.1415927410125732f;

// Under fast collisions (unless the older boxes are asked for) box
// coordinates are truncated; otherwise they go to the nearest integer,
// halves to even.
bool TruncatingBoxes() { return g_Options.fastCollisions && !g_Options.collisionCompatibility; }

// The limits are tested before the cast because converting an out-of-range double or a NaN to int
// is undefined in C++. NaN becomes 0, and a fraction that gets this far is cut toward zero.
int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= (double)INT32_MIN) return INT32_MIN;
    if (value >= (double)INT32_MAX) return INT32_MAX;
    return (int32_t)value;
}

// The two modes differ by up to a pixel: 3.5 gives 3 truncated and 4 rounded, -1.7 gives -1 and
// -2, while 2.5 gives 2 in both.
int32_t BoxCoordinate(double value) {
    return SaturateToInt32(TruncatingBoxes() ? std::trunc(value) : std::nearbyint(value));
}

// Goes to the nearest integer whatever the collision options say, unlike BoxCoordinate.
int32_t Rounded(float value) { return SaturateToInt32(std::nearbyint((double)value)); }

// One less, kept within the int range.
int32_t Before(int32_t value) { return value == INT32_MIN ? value : value - 1; }
// The exclusive edge of an inclusive box side.
float After(int32_t value) { return (float)((int64_t)value + 1); }

// The collision sprite: the mask, else the sprite; null when there is none
// or it has no frames.
const CSprite* CollisionSprite(const CInstance* instance) {
    const CSprite* sprite = Sprite_Data(instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index);
    return sprite && sprite->frameCount > 0 ? sprite : nullptr;
}

// Copies the box as it stands, so the caller must have refreshed it first. The frame number is cut
// toward zero: an image_index of 2.9 selects frame 2.
SpritePlacement PlacementOf(const CInstance* instance, int32_t x, int32_t y) {
    return SpritePlacement{SaturateToInt32(std::trunc((double)instance->image_index)),
                           PixelBox{instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom},
                           x,
                           y,
                           instance->image_xscale,
                           instance->image_yscale,
                           instance->image_angle};
}

SpritePlacement RoundedPlacement(const CInstance* instance) {
    return PlacementOf(instance, Rounded(instance->x), Rounded(instance->y));
}

void FreshBox(CInstance* instance) {
    if (instance->bbox_dirty) instance->Compute_BoundingBox(true);
}

// A skeleton's posed bounds give its box; the sprite's box is the fallback.
void RefreshedBox(CInstance* instance) {
    // The skeleton goes first, so that the sprite's box is computed only if the box is still dirty
    // afterwards.
    SkeletonRefresh(instance);
    FreshBox(instance);
}

// Whether the box lies wholly to one side of the ordered rectangle.
bool BoxMisses(const CInstance* i, float minx, float miny, float maxx, float maxy) {
    // The far sides are exclusive at the next whole pixel. A box with columns 10 to 19 is met by a
    // rectangle starting at 19.5 but not by one starting at 20; one ending exactly at 10 still
    // meets it.
    return minx >= After(i->bbox_right) || (float)i->bbox_left > maxx || miny >= After(i->bbox_bottom) ||
           (float)i->bbox_top > maxy;
}

}  // namespace

// Stores inclusive pixel sides, in one of three ways: a single pixel without a sprite, a scaled
// box at angle 0, or the upright box around the turned one. Passing false for updateIndex leaves
// the collision index untold of the new sides.
void CInstance::Compute_BoundingBox(bool updateIndex) {
    ProfileScope section(PROFILE_COMPUTE_BOUNDING_BOX);
    const CSprite* sprite = Sprite_Data(mask_index >= 0 ? mask_index : sprite_index);
    if (!sprite) {
        bbox_left = bbox_right = SaturateToInt32(std::trunc((double)x));
        bbox_top = bbox_bottom = SaturateToInt32(std::trunc((double)y));
        precise_collision = 0;
    } else if (image_angle == 0) {
        const int64_t w = (int64_t)sprite->bboxRight - sprite->bboxLeft + 1;
        const int64_t h = (int64_t)sprite->bboxBottom - sprite->bboxTop + 1;
        // With sprite columns 2 to 9, origin 4, scale 2 and x 100, left is (2 - 4) * 2 + 100 = 96
        // and right is 8 * 2 + 96 = 112, stored as 96 to 111. Right is built on the already
        // rounded left, so a whole scaled width stays the same while x moves by fractions.
        int32_t left = BoxCoordinate((double)((int64_t)sprite->bboxLeft - sprite->xorigin) * (double)image_xscale + (double)x);
        int32_t right = BoxCoordinate((double)w * (double)image_xscale + (double)left);
        // A negative scale mirrors the box and reverses the sides. The same sprite at scale -1
        // gives 102 and 94, stored as 94 to 101 after the swap.
        if (left > right) std::swap(left, right);
        int32_t top = BoxCoordinate((double)((int64_t)sprite->bboxTop - sprite->yorigin) * (double)image_yscale + (double)y);
        int32_t bottom = BoxCoordinate((double)h * (double)image_yscale + (double)top);
        if (top > bottom) std::swap(top, bottom);
        bbox_left = left;
        bbox_top = top;
        // Turns the exclusive edge into an inclusive side. At scale 0 both edges coincide, so
        // right ends up one below left.
        bbox_right = Before(right);
        bbox_bottom = Before(bottom);
    } else {
        const float ox = (float)sprite->xorigin, oy = (float)sprite->yorigin;
        // Edges are measured from the origin, about which the sprite turns. The + 1 on the far
        // ones makes them exclusive, as in the unrotated case.
        const float x0 = ((float)std::min(sprite->bboxLeft, sprite->bboxRight) - ox) * image_xscale;
        const float x1 = ((float)std::max(sprite->bboxLeft, sprite->bboxRight) - ox + 1) * image_xscale;
        const float y0 = ((float)std::min(sprite->bboxTop, sprite->bboxBottom) - oy) * image_yscale;
        const float y1 = ((float)std::max(sprite->bboxTop, sprite->bboxBottom) - oy + 1) * image_yscale;
        const float theta = image_angle * PI_SINGLE / 180.0f;
        const float c = std::cos(theta), s = std::sin(theta);
        // A corner (px, py) lands at x + c * px + s * py, y + c * py - s * px. The two terms vary
        // independently, so taking each one's minimum or maximum gives the extremes of all four
        // corners, also for negative scales. At 90 degrees, edges 0 to 10 by 0 to 4 placed at
        // (100, 100) give columns 100 to 103 and rows 90 to 99.
        bbox_left = BoxCoordinate(x + std::min(c * x0, c * x1) + std::min(s * y0, s * y1));
        bbox_right = Before(BoxCoordinate(x + std::max(c * x0, c * x1) + std::max(s * y0, s * y1)));
        bbox_top = BoxCoordinate(y + std::min(c * y0, c * y1) - std::max(s * x0, s * x1));
        bbox_bottom = Before(BoxCoordinate(y + std::max(c * y0, c * y1) - std::min(s * x0, s * x1)));
    }
    // Keeps the sprite's flag on the instance, where the rectangle, ellipse and line tests read it
    // to decide whether the box alone settles the answer.
    if (sprite) precise_collision = sprite->precise ? 1 : 0;
    bbox_dirty = 0;
    // Comes after all four sides are stored and the dirty mark is cleared, so the index is told of
    // a finished box.
    if (updateIndex) Collision_UpdateInstance(this);
}

bool CInstance::CollisionPoint(float px, float py, bool precise) {
    RefreshedBox(this);
    if (px < (float)bbox_left || px >= After(bbox_right) || py < (float)bbox_top || py >= After(bbox_bottom) ||
        destroyed)
        return false;
    const CSprite* sprite = CollisionSprite(this);
    // Here even a test by box needs a sprite with frames; the one-pixel box of an instance without
    // a sprite is never hit by a point.
    if (!sprite) return false;
    if (!precise || !sprite->precise) return true;
    // The skeleton gets the point unrounded, while the mask test below works on whole pixels.
    if (skeleton)
        return SkeletonTest(this, [&](CSkeletonInstance& s) { return s.ContainsPoint(SkeletonPlacement(this, false), px, py); });
    return sprite->CollisionPoint(RoundedPlacement(this), Rounded(px), Rounded(py));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
    RefreshedBox(this);
    // The corners may come in any order, but BoxMisses needs them sorted.
    const float minx = std::min(x1, x2), maxx = std::max(x1, x2);
    const float miny = std::min(y1, y2), maxy = std::max(y1, y2);
    if (BoxMisses(this, minx, miny, maxx, maxy) || destroyed) return false;
    // Answers before the sprite is looked up, so an instance without a sprite can be hit through
    // its one-pixel box.
    if (!precise || !precise_collision) return true;
    const CSprite* sprite = CollisionSprite(this);
    if (!sprite) return false;
    if (skeleton)
        return SkeletonTest(this, [&](CSkeletonInstance& s) {
            return s.CollideRectangle(SkeletonPlacement(this, false), (float)Rounded(minx), (float)Rounded(miny),
                                      (float)Rounded(maxx), (float)Rounded(maxy));
        });
    return sprite->CollisionRectangle(RoundedPlacement(this),
                                      PixelBox{Rounded(minx), Rounded(miny), Rounded(maxx), Rounded(maxy)});
}

// The centre and radii are halved as integers. For an ellipse of 0 to 10 by 0 to 6 they are (5, 3)
// and 5, 3: the point (8, 5) gives 0.36 + 0.44 and is inside, (9, 5) gives 0.64 + 0.44 and is
// outside.
bool PointInEllipse(PixelBox e, int32_t px, int32_t py) {
    const int64_t cx = ((int64_t)e.left + e.right) / 2, rx = ((int64_t)e.right - e.left) / 2;
    const int64_t cy = ((int64_t)e.top + e.bottom) / 2, ry = ((int64_t)e.bottom - e.top) / 2;
    const double ex = (double)(px - cx) / (double)rx, ey = (double)(py - cy) / (double)ry;
    return ex * ex + ey * ey <= 1.0;
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
    RefreshedBox(this);
    const float minx = std::min(x1, x2), maxx = std::max(x1, x2);
    const float miny = std::min(y1, y2), maxy = std::max(y1, y2);
    if (BoxMisses(this, minx, miny, maxx, maxy) || destroyed) return false;
    // An ellipse with no width or height after rounding would have a zero radius to divide by, so
    // it is tested as a rectangle.
    if (Rounded(x1) == Rounded(x2) || Rounded(y1) == Rounded(y2)) return CollisionRectangle(x1, y1, x2, y2, precise);

    const PixelBox e{Rounded(minx), Rounded(miny), Rounded(maxx), Rounded(maxy)};
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // The bounding boxes are known to overlap here. If the centre lies within the box's columns or
    // rows, the ellipse reaches the box straight along that axis; otherwise the box's nearest
    // point is a corner, so testing the corners decides.
    const bool meets = (cx >= (float)bbox_left && cx <= (float)bbox_right) ||
                       (cy >= (float)bbox_top && cy <= (float)bbox_bottom) ||
                       PointInEllipse(e, bbox_left, bbox_top) || PointInEllipse(e, bbox_right, bbox_top) ||
                       PointInEllipse(e, bbox_left, bbox_bottom) || PointInEllipse(e, bbox_right, bbox_bottom);
    if (!meets) return false;
    if (!precise || !precise_collision) return true;
    const CSprite* sprite = CollisionSprite(this);
    if (skeleton)
        return SkeletonTest(this, [&](CSkeletonInstance& s) {
            return s.CollideEllipse(SkeletonPlacement(this, true), (float)e.left, (float)e.top, (float)e.right,
                                    (float)e.bottom);
        });
    if (!sprite) return false;
    return sprite->CollisionEllipse(RoundedPlacement(this), e);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
    RefreshedBox(this);
    if (BoxMisses(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)) || destroyed)
        return false;
    // Both coordinates are swapped together, which keeps the same segment but lets the clipping
    // assume that x1 is the left end.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Clip the segment to the box's columns (the box's right edge is
    // exclusive); the rejection above keeps x1 < x2 wherever a clip divides.
    if ((float)bbox_left > x1) {
        // y1 must be computed before x1 is overwritten. For a segment from (0, 0) to (20, 10) and
        // a left side of 10, y1 becomes 10 * 10 / 20 = 5.
        y1 = ((float)bbox_left - x1) * (y2 - y1) / (x2 - x1) + y1;
        x1 = (float)bbox_left;
    }
    if (x2 > After(bbox_right)) {
        // Works from the end clipped above, which lies on the same line. With a right edge of 15,
        // the example continues as (15 - 20) * 5 / 10 + 10 = 7.5.
        y2 = (After(bbox_right) - x2) * (y2 - y1) / (x2 - x1) + y2;
        x2 = After(bbox_right);
    }
    const float top = (float)bbox_top, bottomEdge = After(bbox_bottom);
    // Catches diagonals that pass a corner, which the first rejection lets through. For a box of 0
    // to 9 both ways, the segment (8, -10) to (28, 10) is clipped to end at (10, -8), so both ends
    // are above the top.
    if ((y1 < top && y2 < top) || (y1 >= bottomEdge && y2 >= bottomEdge)) return false;
    if (!precise || !precise_collision) return true;
    const CSprite* sprite = CollisionSprite(this);
    if (!sprite) return false;
    if (skeleton)
        return SkeletonTest(this, [&](CSkeletonInstance& s) {
            return s.CollideLine(SkeletonPlacement(this, false), (float)Rounded(x1), (float)Rounded(y1),
                                 (float)Rounded(x2), (float)Rounded(y2));
        });
    // The mask is tested along the clipped part of the segment, not its full length.
    return sprite->CollisionLine(RoundedPlacement(this), Rounded(x1), Rounded(y1), Rounded(x2), Rounded(y2));
}

namespace {

bool BoxesOverlap(const CInstance* self, const CInstance* other) {
    // Widened to 64 bits because adding 1 to a side at the int limit would overflow. Columns 0 to
    // 9 overlap 9 to 12, but not 10 to 12.
    return (int64_t)other->bbox_left < (int64_t)self->bbox_right + 1 &&
           (int64_t)other->bbox_right + 1 > (int64_t)self->bbox_left &&
           (int64_t)other->bbox_top < (int64_t)self->bbox_bottom + 1 &&
           (int64_t)other->bbox_bottom + 1 > (int64_t)self->bbox_top;
}

// The test of an instance with skeleton state (a) against another.
bool CollisionSkeleton(CInstance* a, CInstance* b, bool precise) {
    RefreshedBox(a);
    RefreshedBox(b);
    if (!BoxesOverlap(a, b)) return false;
    const CSprite* bSprite = CollisionSprite(b);
    if (!bSprite) return false;
    const CSprite* aSprite = Sprite_Data(a->sprite_index);
    // The boxes settle it unless at least one side is precise. For a the flag comes from its own
    // sprite, for b from its collision sprite, which may be its mask.
    if (!precise || (!(aSprite && aSprite->precise) && !bSprite->precise)) return true;
    return SkeletonAgainst(a, b);
}

}  // namespace

// An instance with a skeleton is passed first, as CollisionSkeleton expects, so the arguments
// change places when only other has one. With neither, the boxes are compared first and the masks
// when a precise test is asked for and either sprite is precise.
bool Collision_Instance(CInstance* self, CInstance* other, bool precise) {
    ProfileScope section(PROFILE_COLLISION_INSTANCE);
    if (self == other || self->destroyed || other->destroyed) return false;
    if (self->skeleton) return CollisionSkeleton(self, other, precise);
    if (other->skeleton) return CollisionSkeleton(other, self, precise);
    FreshBox(other);
    FreshBox(self);
    if (!BoxesOverlap(self, other)) return false;
    const CSprite* selfSprite = CollisionSprite(self);
    const CSprite* otherSprite = CollisionSprite(other);
    if (!selfSprite || !otherSprite) return false;
    if (!precise || (!selfSprite->precise && !otherSprite->precise)) return true;
    auto position = [](float v) {
        // Depends on fastCollisions alone, without the compatibility option that TruncatingBoxes
        // also reads. A position of 10.7 becomes 10 under fast collisions and 11 otherwise.
        return g_Options.fastCollisions ? SaturateToInt32(std::trunc((double)v)) : Rounded(v);
    };
    return PreciseCollision(selfSprite, PlacementOf(self, position(self->x), position(self->y)), otherSprite,
                            PlacementOf(other, position(other->x), position(other->y)));
}
