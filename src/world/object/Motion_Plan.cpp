/*
 * Steers an instance toward a goal one step at a time, either straight at it or by trying headings
 * around obstacles. The path forms run the same step functions on the real instance, collect the
 * places it reaches in a PlannedWay, and rely on SavedPlace to put it back afterwards. A step
 * returns true once the goal is within one step's reach, which is what ends the path loops. The
 * potential functions read their limits from the shared g_PotentialSettings.
 */
#include "world/object/Motion_Plan.h"

#include <cmath>
#include <vector>

#include "code/InstanceTargets.h"
#include "world/object/Collision_Query.h"
#include "world/object/Instance.h"
#include "world/object/Path_Class.h"

PotentialSettings g_PotentialSettings;

void MotionPlan_Reset() { g_PotentialSettings = PotentialSettings{}; }

namespace {

constexpr float kPi = 3.1415927410125732f;
constexpr float kPathPointSpeed = 100;
// Steps in a row that only turned before the potential path gives up.
constexpr int32_t kMostTurnsInPlace = 100;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

float DistanceTo(const CInstance* instance, float x, float y) {
    const float dx = x - instance->x, dy = y - instance->y;
    return std::sqrt(dx * dx + dy * dy);
}

// The planners try places; the path forms put the instance back afterwards.
struct SavedPlace {
    // Declared before the stepping starts, so each return from a planner restores the instance
    // through the destructor.
    explicit SavedPlace(CInstance* instance)
        : instance(instance), x(instance->x), y(instance->y), direction(instance->direction) {}
    ~SavedPlace() {
        instance->SetPosition(x, y);
        instance->SetDirection(direction);
    }
    SavedPlace(const SavedPlace&) = delete;
    SavedPlace& operator=(const SavedPlace&) = delete;
    CInstance* instance;
    float x, y, direction;
};

// The points of a planned way and its length, summed as the path sums it;
// written into the path once at the end, so a long way costs no more than
// its points.
class PlannedWay {
public:
    explicit PlannedWay(const CInstance* instance) { Add(instance->x, instance->y); }
    void Add(float x, float y) {
        // The first point is the starting place and adds no length.
        if (!m_points.empty()) {
            const PathPoint& last = m_points.back();
            m_length += std::sqrt((x - last.x) * (x - last.x) + (y - last.y) * (y - last.y));
        }
        m_points.push_back({x, y, kPathPointSpeed});
    }
    float Length() const { return m_length; }
    // Straight and open, the partial way too when the goal was not reached.
    bool WriteTo(CPath* path, bool reached) {
        // The points are moved out, so the way must not be used after this call.
        path->SetStraightOpen(std::move(m_points));
        return reached;
    }

private:
    std::vector<PathPoint> m_points;
    float m_length = 0;
};

bool Finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

float WithinTurn(float degrees) {
    // fmod keeps the sign of its argument, so -30 stays -30 and needs the 360 added to become 330.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360;
    return d >= 360 ? 0 : d;  // -tiny + 360 rounds to 360
}

}  // namespace

bool MP_PlaceFree(CInstance* instance, float x, float y, int32_t target, bool checkall) {
    // checkall matters only for the all target; any other target is tested by Instance_Place,
    // solid or not.
    if (target == INSTANCE_TARGET_ALL) return checkall ? Place_Empty(instance, x, y) : Place_Free(instance, x, y);
    return Instance_Place(instance, x, y, target) == nullptr;
}

float MP_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    // A vertical line is answered exactly: 270 is down and 90 is up, as y grows downward. Two
    // equal points give 0.
    if (dx == 0) return dy > 0 ? 270 : dy < 0 ? 90 : 0;
    const float a = std::atan2(dy, dx) * 180.0f / kPi;
    // atan2 measures with y downward, so its sign is flipped into 0 to 360. From (0, 0) to (10,
    // 10) it yields 45, which becomes 315, down and to the right.
    return a <= 0 ? -a : 360 - a;
}

float MP_AngleDifference(float a, float b) {
    const float d = std::fabs(WithinTurn(b) - WithinTurn(a));
    // Takes the short way round: 350 and 10 differ by 340, which becomes 20.
    return d > 180 ? 360 - d : d;
}

bool MP_LinearStep(CInstance* instance, float x, float y, float speed, int32_t target, bool checkall) {
    if (instance->x == x && instance->y == y) return true;
    const float dist = DistanceTo(instance, x, y);
    const bool reached = speed >= dist;
    // Scales the offset to the goal down to one step: from (0, 0) toward (30, 40), 50 away, a
    // speed of 5 leads to (3, 4). Within reach, the goal's own coordinates are used, so no
    // rounding is left over.
    const float nx = reached ? x : instance->x + (x - instance->x) * speed / dist;
    const float ny = reached ? y : instance->y + (y - instance->y) * speed / dist;
    // The result says whether the goal was within reach, not whether the instance moved.
    if (!MP_PlaceFree(instance, nx, ny, target, checkall)) return reached;
    // The direction is set first because it is computed from the place being left.
    instance->SetDirection(MP_PointDirection(instance->x, instance->y, nx, ny));
    instance->SetPosition(nx, ny);
    return reached;
}

bool MP_TryDirection(float dir, CInstance* instance, float speed, int32_t target, bool checkall) {
    const PotentialSettings& s = g_PotentialSettings;
    // Limits the turn from the present heading, so a free direction can still be refused.
    if (MP_AngleDifference(dir, instance->direction) > s.maxrot) return false;
    const float c = std::cos(Radians(dir)), sn = std::sin(Radians(dir));
    const float x = instance->x, y = instance->y;
    // Two places must be free: one ahead steps away, then the next step itself. The instance is
    // changed only after both tests pass.
    if (!MP_PlaceFree(instance, x + c * s.ahead * speed, y - sn * s.ahead * speed, target, checkall)) return false;
    if (!MP_PlaceFree(instance, x + c * speed, y - sn * speed, target, checkall)) return false;
    instance->SetDirection(dir);
    instance->SetPosition(x + c * speed, y - sn * speed);
    return true;
}

bool MP_PotentialStep(CInstance* instance, float x, float y, float speed, int32_t target, bool checkall) {
    if (instance->x == x && instance->y == y) return true;
    if (speed >= DistanceTo(instance, x, y)) {
        if (!MP_PlaceFree(instance, x, y, target, checkall)) return true;
        instance->SetDirection(MP_PointDirection(instance->x, instance->y, x, y));
        instance->SetPosition(x, y);
        return true;
    }
    const PotentialSettings& s = g_PotentialSettings;
    const float goal = MP_PointDirection(instance->x, instance->y, x, y);
    // rotstep is at least 1 (the settings built-in holds it there).
    for (float a = 0; a < 180; a += s.rotstep) {
        if (MP_TryDirection(goal - a, instance, speed, target, checkall)) return false;
        if (MP_TryDirection(goal + a, instance, speed, target, checkall)) return false;
    }
    // With no heading possible, turning by maxrot brings other directions within the turn limit
    // for the next step.
    if (s.onspot) instance->SetDirection(instance->direction + s.maxrot);
    return false;
}

// A goal that is not a finite place would never be reached nor stop the
// stepping: refused like a path that does not exist.
bool MP_LinearPath(CInstance* instance, CPath* path, float x, float y, float speed, int32_t target, bool checkall) {
    // Written as a negated comparison so that a NaN speed is refused too.
    if (!path || !(speed > 0) || !Finite(x, y)) return false;
    SavedPlace saved(instance);
    PlannedWay way(instance);
    for (;;) {
        const float px = instance->x, py = instance->y;
        if (MP_LinearStep(instance, x, y, speed, target, checkall)) {
            way.Add(x, y);
            return way.WriteTo(path, true);
        }
        // A step that changed nothing would repeat forever, so the way ends here with the points
        // gathered so far.
        if (instance->x == px && instance->y == py) return way.WriteTo(path, false);
        way.Add(instance->x, instance->y);
    }
}

bool MP_PotentialPath(CInstance* instance, CPath* path, float x, float y, float speed, float factor, int32_t target,
                      bool checkall) {
    if (!path || !(factor >= 1) || !(speed > 0) || !Finite(x, y)) return false;
    // The longest way allowed: a goal 200 away with a factor of 1.5 is given up once the way
    // exceeds 300.
    const float longest = DistanceTo(instance, x, y) * factor;
    SavedPlace saved(instance);
    PlannedWay way(instance);
    int32_t turnsInPlace = 0;
    while (!MP_PotentialStep(instance, x, y, speed, target, checkall)) {
        const float before = way.Length();
        way.Add(instance->x, instance->y);
        if (way.Length() > longest) return way.WriteTo(path, false);
        // An unchanged length means the step did not move the instance. Any real move resets the
        // count, and the 101st turn in a row ends the search.
        turnsInPlace = way.Length() == before ? turnsInPlace + 1 : 0;
        if (turnsInPlace > kMostTurnsInPlace) return way.WriteTo(path, false);
    }
    way.Add(x, y);
    return way.WriteTo(path, true);
}
