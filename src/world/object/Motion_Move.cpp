/*
 * Moves an instance by trial: each mover asks IsFree or Place_Free about a place and uses the
 * answer to commit a position, stop, or turn the motion. Angles are in degrees and y grows
 * downward, so a step adds the cosine to x and subtracts the sine from y. The distance functions
 * work on bounding boxes, which CurrentBox refreshes first when they are marked dirty. No state is
 * kept between calls beyond what is written to the instance.
 */
#include "world/object/Motion_Move.h"

#include <cmath>
#include <cstdlib>

#include "base/ImageReader.h"
#include "base/Random.h"
#include "code/CodeHooks.h"
#include "code/InstanceTargets.h"
#include "world/object/Collision_Query.h"
#include "world/object/Instance.h"
#include "world/object/InstanceWalk.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr float kPi = 3.1415927410125732f;
constexpr int32_t kDefaultSteps = 1000;
constexpr int32_t kBounceTries = 35;
constexpr float kBounceStep = 10;
constexpr double kSnapTolerance = 0.001;
constexpr double kNoDistance = 1000000;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// Rounded to nearest (halves to even) and held to the int32 range.
int32_t RoundToInt32(double value) { return ImageFloatToInt32(std::nearbyint(value)); }

bool IsFree(CInstance* self, float x, float y, bool all) {
    return all ? Place_Empty(self, x, y) : Place_Free(self, x, y);
}

// Rounding can leave no steps at all: 0.4 gives 0, while 0 or a negative distance gives the
// default 1000.
int32_t StepCount(float maxdist) { return maxdist > 0 ? RoundToInt32(maxdist) : kDefaultSteps; }

// A random coordinate in [lo, hi) (lo itself for an empty range), snapped
// down to the grid when the snap is positive.
int64_t RandomCoordinate(int32_t lo, int32_t hi, int32_t snap) {
    // Widened first, since the difference of two int32 values may not fit in one.
    const int64_t width = (int64_t)hi - lo;
    // The generator takes an int32 width; a wider range is held to it.
    const int32_t drawn = width > INT32_MAX ? INT32_MAX : width < INT32_MIN ? INT32_MIN : (int32_t)width;
    int64_t v = (int64_t)lo + (int32_t)RandomInt(drawn);
    // Uses floor rather than integer division so that negative values also go down: with a snap of
    // 32, 70 becomes 64 and -5 becomes -32.
    if (snap > 0) v = (int64_t)std::floor((double)v / snap) * snap;
    return v;
}

// Whether the place reached by a step of `speed` in direction a is free.
bool FreeAtAngle(CInstance* self, float x0, float y0, float a, bool all) {
    const float r = Radians(a);
    return IsFree(self, x0 + std::cos(r) * self->speed, y0 - std::sin(r) * self->speed, all);
}

// The bounding box as 64-bit values, up to date.
struct Box {
    int64_t left, top, right, bottom;
};

Box CurrentBox(CInstance* i) {
    if (i->bbox_dirty) i->Compute_BoundingBox(true);
    return {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom};
}

// The gap between two ranges along one axis; 0 where they overlap.
int64_t Gap(int64_t aLow, int64_t aHigh, int64_t bLow, int64_t bHigh) {
    // The sign tells the side but does not matter to the caller, which squares it. Ranges 0 to 31
    // and 40 to 60 give 9.
    if (bLow > aHigh) return bLow - aHigh;
    if (bHigh < aLow) return bHigh - aLow;
    return 0;
}

struct NearestSearch {
    CInstance* self;
    Box own;
    double best;
};

bool VisitCandidate(CInstance* candidate, void* context) {
    auto* search = static_cast<NearestSearch*>(context);
    // The caller may match its own target and would otherwise always win with distance 0.
    // Returning true here moves on to the next candidate.
    if (candidate == search->self) return true;
    const Box b = CurrentBox(candidate);
    const Box& a = search->own;
    const int64_t dx = Gap(a.left, a.right, b.left, b.right), dy = Gap(a.top, a.bottom, b.top, b.bottom);
    // Summed in 64-bit floating point: the squares of boxes far apart
    // overflow 32-bit integers (and, at the ends of the range, 64-bit ones).
    const float d = std::sqrt((float)((double)dx * (double)dx + (double)dy * (double)dy));
    // The search starts from kNoDistance, so an instance farther away than that leaves the result
    // at 1000000.
    if (!(d > search->best)) search->best = d;
    return true;
}

}  // namespace

void MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries) {
    if (!self || !g_pCurrentRoom) return;
    const double roomW = g_pCurrentRoom->width, roomH = g_pCurrentRoom->height;
    int32_t xmin = 0, ymin = 0, xmax = (int32_t)roomW, ymax = (int32_t)roomH;
    // Without a sprite or mask there is no box to keep inside, and the origin alone is drawn from
    // the whole room.
    if (Sprite_Exists(self->sprite_index) || Sprite_Exists(self->mask_index)) {
        if (self->bbox_dirty) self->Compute_BoundingBox(true);
        const double x = self->x, y = self->y;
        // The limits are for the origin, shifted by its offset from the box edges. With x 100, a
        // box from 84 to 115 and a room 640 wide, x is drawn between 16 and 625.
        xmin = RoundToInt32(x - self->bbox_left);
        xmax = RoundToInt32(roomW + x - self->bbox_right);
        ymin = RoundToInt32(y - self->bbox_top);
        ymax = RoundToInt32(roomH + y - self->bbox_bottom);
    }
    for (int32_t n = 0; n < tries; ++n) {
        const auto x = (float)RandomCoordinate(xmin, xmax, hsnap);
        const auto y = (float)RandomCoordinate(ymin, ymax, vsnap);
        if (Place_Free(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

void MoveContact(CInstance* self, float dir, float maxdist, bool all) {
    if (!self) return;
    const int32_t steps = StepCount(maxdist);
    const float r = Radians(dir), c = std::cos(r), s = std::sin(r);
    if (!IsFree(self, self->x, self->y, all)) return;
    for (int32_t n = 0; n < steps; ++n) {
        // The next place is tested before moving there, so the instance ends on the last free one.
        // The step has length 1 along dir, so x and y can become fractional.
        const float nx = self->x + c, ny = self->y - s;
        if (!IsFree(self, nx, ny, all)) return;
        self->SetPosition(nx, ny);
    }
}

bool MoveOutside(CInstance* self, float dir, float maxdist, bool all) {
    if (!self) return false;
    const int32_t steps = StepCount(maxdist);
    const float r = Radians(dir), c = std::cos(r), s = std::sin(r);
    bool free = IsFree(self, self->x, self->y, all);
    // Here the move comes before the test, the reverse of MoveContact. If the steps run out, the
    // instance stays where the last one left it.
    for (int32_t n = 0; n < steps && !free; ++n) {
        self->SetPosition(self->x + c, self->y - s);
        free = IsFree(self, self->x, self->y, all);
    }
    return free;
}

void MoveBounce(CInstance* self, bool advanced, bool all) {
    if (!self) return;
    bool collided = false;
    if (!IsFree(self, self->x, self->y, all)) {
        // An instance already overlapping something goes back to its previous place, and the
        // bounce is worked out from there.
        self->SetPosition(self->xprevious, self->yprevious);
        collided = true;
    }
    const float x0 = self->x, y0 = self->y;
    if (!advanced) {
        const float hs = self->hspeed, vs = self->vspeed;
        const bool fx = IsFree(self, x0 + hs, y0, all);
        const bool fy = IsFree(self, x0, y0 + vs, all);
        // Both axes can be free while the combined move is blocked, as when a corner is met head
        // on; then both components are negated.
        const bool fxy = IsFree(self, x0 + hs, y0 + vs, all);
        if (!fx) {
            self->SetHSpeed(-hs);
            if (!fy) self->SetVSpeed(-vs);
        } else if (fy) {
            if (!fxy) {
                self->SetHSpeed(-hs);
                self->SetVSpeed(-vs);
            }
        } else {
            self->SetVSpeed(-vs);
        }
        return;
    }
    // The heading is rounded to a multiple of 10 and is not itself tested. Each sweep of 35 steps
    // covers the other directions, up to 350 degrees away.
    const float d = std::nearbyint(self->direction / kBounceStep) * kBounceStep;
    float a = d;
    for (int32_t k = 1; k <= kBounceTries; ++k) {
        a = d - kBounceStep * (float)k;
        if (FreeAtAngle(self, x0, y0, a, all)) break;
        collided = true;
    }
    float b = d;
    bool upwardFound = false;
    for (int32_t k = 1; k <= kBounceTries && !upwardFound; ++k) {
        b = d + kBounceStep * (float)k;
        upwardFound = FreeAtAngle(self, x0, y0, b, all);
        if (!upwardFound) collided = true;
    }
    // Mirrors the heading about the surface lying between the first free angles on each side.
    // Heading 300 onto a flat floor, with 180 free on one side and 360 on the other, gives 360 +
    // 180 + 180 - 300 = 420, the same heading as 60. When no test failed, the direction is left
    // alone.
    if (collided) self->SetDirection(b + a + 180 - d);
}

bool PlaceSnapped(const CInstance* self, double hsnap, double vsnap) {
    if (!self) return false;
    auto onGrid = [](double v, double snap) {
        // An axis whose snap is not positive passes. With a snap of 32, 63.9995 is compared with
        // 64 and passes, as it is 0.0005 away.
        return !(snap > 0) || std::fabs(v - std::nearbyint(v / snap) * snap) < kSnapTolerance;
    };
    return onGrid(self->x, hsnap) && onGrid(self->y, vsnap);
}

double DistanceToPoint(CInstance* self, double x, double y) {
    if (!self) return 0;
    const Box b = CurrentBox(self);
    const double dx = x > b.right ? x - b.right : b.left > x ? x - b.left : 0;
    const double dy = y > b.bottom ? y - b.bottom : b.top > y ? y - b.top : 0;
    return std::sqrt(dx * dx + dy * dy);
}

double DistanceToObject(CInstance* self, CInstance* other, int32_t target) {
    if (!self) return kNoDistance;
    // The special targets become instance ids before the walk. A caller that targets itself is
    // skipped by VisitCandidate and gets 1000000.
    if (target == INSTANCE_TARGET_SELF) target = self->id;
    else if (target == INSTANCE_TARGET_OTHER) {
        if (!other) return kNoDistance;
        target = other->id;
    }
    NearestSearch search{self, CurrentBox(self), kNoDistance};
    Instance_Walker().forEach(target, WALK_STAGES, VisitCandidate, &search);
    return search.best;
}
