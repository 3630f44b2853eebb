// Stepping an instance towards a goal around other instances: straight at
// it, stopping at an obstacle, or along a fan of directions around the goal
// direction within a turning limit, looking ahead before each step; and the
// paths such stepping would take, planned without moving the instance.
#pragma once
#include <cstdint>

class CInstance;
class CPath;

// The fan's settings, shared by every instance.
struct PotentialSettings {
    float maxrot = 30;  // largest turn from the current direction, degrees
    float rotstep = 10;  // angle between the directions tried on each side
    float ahead = 3;  // steps ahead that must be free
    bool onspot = true;  // turn by maxrot on the spot when nothing is free
};
extern PotentialSettings g_PotentialSettings;
// The run's end: the next game's fan starts from the defaults.
void MotionPlan_Reset();

// Target -3 (all): place_empty with checkall, else place_free; any other
// target (object or id): no instance of it met at (x, y).
bool MP_PlaceFree(CInstance* instance, float x, float y, int32_t target, bool checkall);
// Degrees from (x1, y1) to (x2, y2) on the y-down screen, in [0, 360).
float MP_PointDirection(float x1, float y1, float x2, float y2);
// The smaller angle between two directions, 0 to 180.
float MP_AngleDifference(float a, float b);

// One step; whether the goal was within reach (also when blocked there).
bool MP_LinearStep(CInstance* instance, float x, float y, float speed, int32_t target, bool checkall);
// One step along the fan; whether the goal was reached.
bool MP_PotentialStep(CInstance* instance, float x, float y, float speed, int32_t target, bool checkall);
// Steps in direction dir when it is within maxrot and free ahead.
bool MP_TryDirection(float dir, CInstance* instance, float speed, int32_t target, bool checkall);

// The path forms write the steps into the path (straight, open, speed 100)
// and put the instance back; true when the goal was reached. A goal that
// is not finite is refused (false, the path untouched).
bool MP_LinearPath(CInstance* instance, CPath* path, float x, float y, float speed, int32_t target, bool checkall);
// Gives up once the path grows past factor x the straight distance, or after
// more than 100 steps in a row that only turned.
bool MP_PotentialPath(CInstance* instance, CPath* path, float x, float y, float speed, float factor, int32_t target,
                      bool checkall);
