// Motion, position and frame count of an instance.
#include <cmath>

#include "world/object/Collision.h"
#include "world/object/Instance.h"
#include "world/object/Path_Class.h"
#include "world/object/Path_Main.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr float PI_SINGLE = 3.1415927410125732f;
constexpr double SNAP_DISTANCE = 0.0001;

// Values within a hair of a whole number become that number (halves to even).
float Snap(float value) {
    // Clears the residue of single precision trigonometry: the cosine of 90 degrees times 4 comes
    // out near -0.0000002 and becomes 0.
    double nearest = std::nearbyint((double)value);
    return std::fabs((double)value - nearest) < SNAP_DISTANCE ? (float)nearest : value;
}

float Radians(float degrees) { return degrees * PI_SINGLE / 180.0f; }

}  // namespace

// Derives hspeed and vspeed from speed and direction; ComputeSpeedDirection does the reverse.
// Whoever writes one pair must call the matching method or the two disagree. Y grows downwards,
// hence the negated sine: speed 4 in direction 90 gives vspeed -4.
void CInstance::ComputeHVSpeed() {
    float r = Radians(direction);
    hspeed = Snap(std::cos(r) * speed);
    vspeed = Snap(-(std::sin(r) * speed));
    bbox_dirty = 1;
    Collision_MarkMoved(this);
}

// The speed comes from a square root and is not negative, so a negative speed turns positive here,
// with the direction reversed to match.
void CInstance::ComputeSpeedDirection() {
    if (hspeed == 0) {
        direction = vspeed > 0 ? 270.0f : vspeed < 0 ? 90.0f : 0.0f;
    } else {
        double a = std::atan2((double)vspeed, (double)hspeed) * 180.0 / (double)PI_SINGLE;
        // atan2 sees y growing downwards, so its sign is flipped. Components 3 and 4 give about
        // 53.13 and a direction of 306.87; 3 and -4 give -53.13 and a direction of 53.13.
        direction = (float)(a <= 0 ? -a : 360.0 - a);
    }
    // Snapping can lift a value such as 359.99995 to 360, which the remainder turns into 0.
    direction = std::fmod(Snap(direction), 360.0f);
    speed = Snap(std::sqrt(hspeed * hspeed + vspeed * vspeed));
    bbox_dirty = 1;
    Collision_MarkMoved(this);
}

void CInstance::AddMotion(float dir, float length) {
    float r = Radians(dir);
    hspeed += std::cos(r) * length;
    vspeed -= std::sin(r) * length;
    ComputeSpeedDirection();
}

void CInstance::ApplyFrictionGravityForces() {
    if (friction != 0) {
        float s = speed;
        float n = s > 0 ? s - friction : s + friction;
        // Friction that would carry the speed past zero stops the instance: 0.3 less 0.5 is -0.2,
        // so the speed becomes 0. An instance at rest takes neither branch and stays at rest.
        if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
            speed = 0;
            ComputeHVSpeed();
        } else if (s != 0 && n != s) {
            speed = n;
            ComputeHVSpeed();
        }
    }
    // Added after friction, so this step's pull is not reduced by it.
    if (gravity != 0) AddMotion(gravity_direction, gravity);
}

void CInstance::StartPath(int32_t path, float speedOnPath, float scale, float orientation, bool relative,
                          int32_t endAction) {
    path_index = path;
    if (path < 0) return;
    const CPath* p = Path_Data(path);
    // FollowPath divides by the length, so a path without length is refused here.
    if (!p || !(p->Length() > 0)) {
        path_index = -1;
        return;
    }
    path_speed = speedOnPath;
    path_position = speedOnPath >= 0 ? 0.0f : 1.0f;
    path_positionprevious = path_position;
    path_scale = scale;
    if (scale < 0) {
        path_index = -1;
        return;
    }
    path_orientation = orientation;
    path_endaction = endAction;
    // FollowPath places the path's first point at path_start. A relative path therefore begins
    // from where the instance stands, while an absolute one moves the instance onto the path's own
    // coordinates.
    if (relative) {
        path_start_x = x;
        path_start_y = y;
    } else {
        const PathPoint at = p->GetPosition(path_position);
        SetPosition(at.x, at.y);
        const PathPoint start = p->GetPosition(0);
        path_start_x = start.x;
        path_start_y = start.y;
    }
}

// Advances along the path, applies the end action, then places the instance. Returns true on a
// step that reaches an end with a nonzero path_speed.
bool CInstance::FollowPath() {
    const CPath* p = path_index >= 0 ? Path_Data(path_index) : nullptr;
    if (!p) return false;
    const float length = p->Length();
    if (!(length > 0)) return false;
    const float theta = Radians(path_orientation), c = std::cos(theta), s = std::sin(theta);
    const float k = path_scale;

    const PathPoint here = p->GetPosition(path_position);
    // The point's speed is a percentage, and a larger scale lengthens the path. Speed 5 at 100
    // percent on a length of 200 adds 0.025 at scale 1 and 0.0125 at scale 2.
    path_position += path_speed * (here.speed / (k * 100)) / length;

    bool ended = false;
    if (path_position >= 1 || path_position <= 0) {
        ended = path_speed != 0;
        switch (path_endaction) {
            case 0:  // stop
                if (path_speed != 0) {
                    path_position = path_speed > 0 ? 1.0f : 0.0f;
                    // Ends the path for later calls; this call still holds p and places the
                    // instance on the end point below.
                    path_index = -1;
                }
                break;
            case 1:  // restart
                path_position += path_position < 0 ? 1.0f : -1.0f;
                break;
            case 2: {  // continue from the end point
                // Moves the start by the turned and scaled distance between both ends. A path from
                // (0, 0) to (100, 0), unturned at scale 1, shifts path_start_x by 100 while
                // position 1.03 becomes 0.03.
                const PathPoint p0 = p->GetPosition(0), p1 = p->GetPosition(1);
                const float dx = p1.x - p0.x, dy = p1.y - p0.y;
                const float ox = (s * dy + c * dx) * k, oy = (c * dy - s * dx) * k;
                const float sign = path_position < 0 ? -1.0f : 1.0f;
                path_start_x += sign * ox;
                path_start_y += sign * oy;
                path_position -= sign;
                break;
            }
            case 3:  // reverse
                if (path_position < 0) {
                    path_position = -path_position;
                    path_speed = std::fabs(path_speed);
                } else {
                    // The overshoot is mirrored: 1.03 becomes 0.97 and the speed turns negative.
                    path_position = 2 - path_position;
                    path_speed = -std::fabs(path_speed);
                }
                break;
            default:
                path_position = 1;
                path_index = -1;
                break;
        }
    }

    const PathPoint at = p->GetPosition(path_position), origin = p->GetPosition(0);
    const float rx = at.x - origin.x, ry = at.y - origin.y;
    // Turns the offset anticlockwise on screen: with an orientation of 90, (10, 0) becomes (0,
    // -10).
    const float tx = (s * ry + c * rx) * k + path_start_x;
    const float ty = (c * ry - s * rx) * k + path_start_y;
    // The step is written as a speed so that direction follows the path. Speed is then zeroed
    // below, which keeps that direction but leaves no motion besides SetPosition.
    if (hspeed != tx - x) {
        hspeed = tx - x;
        ComputeSpeedDirection();
    }
    if (vspeed != ty - y) {
        vspeed = ty - y;
        ComputeSpeedDirection();
    }
    if (speed != 0) {
        speed = 0;
        ComputeHVSpeed();
    }
    SetPosition(tx, ty);
    return ended;
}

void CInstance::MarkMoved() { Collision_MarkMoved(this); }

int CInstance::GetImageNumber() const {
    const CSprite* sprite = Sprite_Data(sprite_index);
    // Does not create a missing skeleton, so the count is 0 until GetSkeletonInstance has made
    // one.
    if (sprite && sprite->type == SPRITE_TYPE_SKELETON) return skeleton ? skeleton->GetTrackFrames(0) : 0;
    return sprite ? sprite->frameCount : 0;
}

namespace {

// Brings a direction into 0 to 360. Adding or taking 360 at a time cannot
// move a value beyond single precision's whole numbers, so those go
// straight to the remainder.
float NormaliseDirection(float d) {
    // Infinity is caught here too, since the loops below would never finish on it; its remainder
    // is NaN.
    if (!std::isfinite(d) || std::fabs(d) > 16777216.0f) return std::fmod(d, 360.0f);
    while (d < 0) d = d + 360.0f;
    while (d > 360.0f) d = d - 360.0f;
    // The loops can leave exactly 360, which becomes 0; -90 has already become 270.
    return std::fmod(d, 360.0f);
}

float Clamp01(float value) { return value < 0 ? 0.0f : value > 1 ? 1.0f : value; }

}  // namespace

void CInstance::SetSpeed(float value) {
    if (value == speed) return;
    speed = value;
    ComputeHVSpeed();
}

void CInstance::SetDirection(float value) {
    // Stored even at speed 0, so the direction is kept for a speed set later.
    direction = NormaliseDirection(value);
    ComputeHVSpeed();
}

void CInstance::SetHSpeed(float value) {
    if (value == hspeed) return;
    hspeed = value;
    ComputeSpeedDirection();
}

void CInstance::SetVSpeed(float value) {
    if (value == vspeed) return;
    vspeed = value;
    ComputeSpeedDirection();
}

namespace {

// The field must belong to the given instance, as that is the one marked. An equal value returns
// early and spares the bounding box work.
template <typename T>
void StoreAndMarkMoved(CInstance* instance, T& field, T value) {
    if (field == value) return;
    field = value;
    instance->bbox_dirty = 1;
    Collision_MarkMoved(instance);
}

}  // namespace

void CInstance::SetImageXScale(float value) { StoreAndMarkMoved(this, image_xscale, value); }
void CInstance::SetImageYScale(float value) { StoreAndMarkMoved(this, image_yscale, value); }
void CInstance::SetImageAngle(float value) { StoreAndMarkMoved(this, image_angle, value); }
void CInstance::SetMaskIndex(int32_t mask) { StoreAndMarkMoved(this, mask_index, mask); }

int32_t CInstance::GetAlarm(int32_t index) const {
    return (index >= 0 && index < INSTANCE_ALARM_COUNT) ? alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
    if (index >= 0 && index < INSTANCE_ALARM_COUNT) alarm[index] = value;
}

void CInstance::SetPathPosition(float value) { path_position = Clamp01(value); }
void CInstance::SetPathPositionPrevious(float value) { path_positionprevious = Clamp01(value); }
void CInstance::SetPathSpeed(float value) { path_speed = value; }

void CInstance::SetSpriteIndex(int sprite) {
    sprite_index = sprite;
    const CSprite* data = Sprite_Data(sprite);
    int32_t frames = data ? data->frameCount : 0;
    if (data) {
        // The pointer is cleared because GetSkeletonInstance builds a skeleton only when there is
        // none; sprite_index must already name the new sprite. An unknown sprite leaves the old
        // skeleton in place.
        Skeleton_Retire(skeleton);
        skeleton = nullptr;
        GetSkeletonInstance();
    }
    // With 8 frames, 7.9 is kept and 8 restarts at 0. An unknown sprite counts as 0 frames.
    if (std::trunc(image_index) >= (float)frames) image_index = 0;
    bbox_dirty = 1;
    Collision_MarkMoved(this);
}
