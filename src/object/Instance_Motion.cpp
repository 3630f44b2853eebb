// Motion, position and frame count of an instance.
#include <cmath>

#include "object/Collision.h"
#include "object/Instance.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// ComputeHVSpeed turns degrees into radians with this value and ComputeSpeedDirection turns them
// back with the same one.
constexpr float PI_SINGLE = 3.1415927410125732f;
constexpr double SNAP_DISTANCE = 0.0001;

// Values within a hair of a whole number become that number (halves to even).
float Snap(float value) {
    // Direction 90 at speed 5 gives a horizontal part of about -0.0000002, because the angle in
    // radians is rounded. Snapping makes it zero, so the hspeed == 0 test in ComputeSpeedDirection
    // still sees vertical motion.
    double nearest = std::nearbyint((double)value);
    return std::fabs((double)value - nearest) < SNAP_DISTANCE ? (float)nearest : value;
}

float Radians(float degrees) { return degrees * PI_SINGLE / 180.0f; }

}  // namespace

void CInstance::ComputeHVSpeed() {
    float r = Radians(direction);
    hspeed = Snap(std::cos(r) * speed);
    // y grows downwards while angles turn anticlockwise, hence the minus sign: direction 90 at
    // speed 5 gives vspeed -5.
    vspeed = Snap(-(std::sin(r) * speed));
    // WriteToBuffer recomputes the bounding box when it finds this flag set.
    bbox_dirty = 1;
    Collision_MarkMoved(this);
}

void CInstance::ComputeSpeedDirection() {
    // Straight up and down get exact angles here. With both parts zero the direction becomes 0, so
    // the old heading is lost.
    if (hspeed == 0) {
        direction = vspeed > 0 ? 270.0f : vspeed < 0 ? 90.0f : 0.0f;
    } else {
        double a = std::atan2((double)vspeed, (double)hspeed) * 180.0 / (double)PI_SINGLE;
        // atan2 gives -180 to 180 with y downwards. hspeed 3 and vspeed 3 give 45, stored as 315;
        // vspeed -3 gives -45, stored as 45.
        direction = (float)(a <= 0 ? -a : 360.0 - a);
    }
    // Snapping comes first, so that 359.99995 becomes 360 and then wraps to 0.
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
        // Friction that would carry the speed past zero stops the instance: 0.3 less 0.5 gives 0,
        // not -0.2. Going through ComputeHVSpeed keeps the direction.
        if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
            speed = 0;
            ComputeHVSpeed();
        } else if (s != 0 && n != s) {
            speed = n;
            ComputeHVSpeed();
        }
    }
    // Gravity is added after friction, so it acts on the speed already reduced.
    if (gravity != 0) AddMotion(gravity_direction, gravity);
}

// Paths are not loaded yet, so no instance is on one.
bool CInstance::FollowPath() { return false; }

void CInstance::MarkMoved() { Collision_MarkMoved(this); }

int CInstance::GetImageNumber() const {
    const CSprite* sprite = Sprite_Data(sprite_index);
    return sprite ? sprite->frameCount : 0;
}

namespace {

// Brings a direction into 0 to 360. Adding or taking 360 at a time cannot
// move a value beyond single precision's whole numbers, so those go
// straight to the remainder.
float NormaliseDirection(float d) {
    // An infinity would keep the loops below running for ever.
    if (!std::isfinite(d) || std::fabs(d) > 16777216.0f) return std::fmod(d, 360.0f);
    while (d < 0) d = d + 360.0f;
    while (d > 360.0f) d = d - 360.0f;
    // The loops let exactly 360 through; the remainder makes it 0.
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
    // There is no early return for an equal value here, unlike SetSpeed.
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
    // On a four-frame sprite 3.9 is kept and 4.0 goes back to 0.
    if (std::trunc(image_index) >= (float)frames) image_index = 0;
    bbox_dirty = 1;
    Collision_MarkMoved(this);
}
