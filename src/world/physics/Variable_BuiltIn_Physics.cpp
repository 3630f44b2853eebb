// Physics rows: a getter without the instance's body (or, for rows in room
// units, without the room's world) returns false and leaves out alone; a
// setter without them changes nothing and returns false.
#include "world/physics/Variable_BuiltIn_Physics.h"

#include <box2d/box2d.h>

#include <cmath>

#include "base/GameSpeed.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "code/Variable_BuiltIn.h"
#include "world/object/Instance.h"
#include "world/physics/PhysicsObject.h"
#include "world/physics/Physics_World.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// A float constant, so Degrees works in single precision from end to end.
constexpr float PI_SINGLE = 3.1415927410125732f;

// Box2D angles are radians and are not wrapped, so neither is the result: 1.5707964 gives about
// 90, and a body that has turned two and a half times gives about 900.
float Degrees(float radians) { return radians * 180.0f / PI_SINGLE; }

// Null both outside a room and in a room that has no physics world, so one test by the caller
// covers the two cases.
CPhysicsWorld* World() { return g_pCurrentRoom ? g_pCurrentRoom->physicsWorld : nullptr; }

// Each link is tested before the next is followed; the result is null for a missing instance, for
// one without a physics object and for a physics object without a body.
b2Body* BodyOf(CInstance* self) { return self && self->physics_object ? self->physics_object->body : nullptr; }

// The body, when the instance has one and the room a world.
b2Body* ScaledBody(CInstance* self) { return World() ? BodyOf(self) : nullptr; }

// Steps per second: the room's speed, or the game speed for newer data.
double StepRate() { return GameSpeed_FramesPerSecond(0.0); }

// Room units out of a world value, and a world value out of room units.
double ToRoom(float metres) { return (double)metres / (double)World()->scale; }
// Like ToRoom, this follows World() without a test, so a caller must first have got a body from
// ScaledBody. The number is narrowed to float before it is scaled in double and narrowed again;
// with a scale of 0.1, 320 room units become 32 and ToRoom brings 32 back to about 320.
float ToWorld(RValue& value) { return (float)((double)(float)Variable_NumberIn(value) * (double)World()->scale); }
// A speed per second is spread over the steps of that second: at scale 0.1 and 60 steps per
// second, 6 in the world is 60 room units per second and so 1 per step.
double ToRoomPerStep(float metresPerSecond) { return ToRoom(metresPerSecond) / StepRate(); }
float ToWorldPerSecond(RValue& value) {
    return (float)((double)(float)Variable_NumberIn(value) * (double)World()->scale * (double)(float)StepRate());
}

// ---- Rows that need only the body ----

bool Get_phy_rotation(CInstance* self, int32_t, RValue& out) {
    // The && keeps a null body from being used and leaves out untouched in that case; otherwise
    // the row's result is whatever Variable_NumberOut returns.
    b2Body* body = BodyOf(self);
    return body && Variable_NumberOut(out, Degrees(body->GetAngle()));
}
bool Set_phy_rotation(CInstance* self, int32_t, RValue& value) {
    if (!BodyOf(self)) return false;
    // Goes through the physics object and not straight to the body, as the damping rows do. No
    // unit is converted here: the getter answers in degrees, while SetRotation receives the number
    // just as it was written, cut to float.
    self->physics_object->SetRotation((float)Variable_NumberIn(value));
    return true;
}
// Degrees per second, since Box2D keeps angular velocity in radians per second; the step rate
// plays no part, unlike in the phy_speed rows.
bool Get_phy_angular_velocity(CInstance* self, int32_t, RValue& out) {
    b2Body* body = BodyOf(self);
    return body && Variable_NumberOut(out, Degrees(body->GetAngularVelocity()));
}
bool Set_phy_angular_velocity(CInstance* self, int32_t, RValue& value) {
    if (!BodyOf(self)) return false;
    // As with the rotation, the number is passed on unconverted and the physics object takes it
    // from there.
    self->physics_object->SetAngularVelocity((float)Variable_NumberIn(value));
    return true;
}

// Makes a getter and a setter that talk to the b2Body directly, without scale or unit change. The
// name is pasted behind Get_ and Set_, so it must be spelled like the name registered at the end;
// a new row needs both places.
#define BODY_FLOAT(name, getter, setter)                                                         \
    bool Get_##name(CInstance* self, int32_t, RValue& out) {                                     \
        b2Body* body = BodyOf(self);                                                             \
        return body && Variable_NumberOut(out, body->getter());                                  \
    }                                                                                            \
    bool Set_##name(CInstance* self, int32_t, RValue& value) {                                   \
        b2Body* body = BodyOf(self);                                                             \
        if (!body) return false;                                                                 \
        body->setter((float)Variable_NumberIn(value));                                           \
        return true;                                                                             \
    }
// Box2D takes damping as a rate over time, with no length in it, so neither row passes through the
// room scale.
BODY_FLOAT(phy_angular_damping, GetAngularDamping, SetAngularDamping)
BODY_FLOAT(phy_linear_damping, GetLinearDamping, SetLinearDamping)

#define BODY_FLAG(name, getter, setter)                                                          \
    bool Get_##name(CInstance* self, int32_t, RValue& out) {                                     \
        b2Body* body = BodyOf(self);                                                             \
        return body && Variable_BoolOut(out, body->getter());                                    \
    }                                                                                            \
    bool Set_##name(CInstance* self, int32_t, RValue& value) {                                   \
        b2Body* body = BodyOf(self);                                                             \
        if (!body) return false;                                                                 \
        body->setter(Variable_PhysicsFlagIn(Variable_NumberIn(value)));                          \
        return true;                                                                             \
    }
BODY_FLAG(phy_bullet, IsBullet, SetBullet)
BODY_FLAG(phy_fixed_rotation, IsFixedRotation, SetFixedRotation)
BODY_FLAG(phy_active, IsEnabled, SetEnabled)

#define BODY_READ(name, expression)                                                              \
    bool Get_##name(CInstance* self, int32_t, RValue& out) {                                     \
        b2Body* body = BodyOf(self);                                                             \
        return body && Variable_NumberOut(out, expression);                                      \
    }
BODY_READ(phy_mass, body->GetMass())
// About the body's origin: the engine adds the mass times the squared
// distance of the centre of mass.
BODY_READ(phy_inertia, body->GetInertia())
BODY_READ(phy_dynamic, body->GetType() == b2_dynamicBody ? 1.0 : 0.0)
BODY_READ(phy_kinematic, body->GetType() == b2_kinematicBody ? 1.0 : 0.0)
BODY_READ(phy_sleeping, body->IsAwake() ? 0.0 : 1.0)

// ---- Rows in room units: the body and the world's scale ----

#define SCALED_READ(name, expression)                                                            \
    bool Get_##name(CInstance* self, int32_t, RValue& out) {                                     \
        b2Body* body = ScaledBody(self);                                                         \
        return body && Variable_NumberOut(out, expression);                                      \
    }
SCALED_READ(phy_position_x, ToRoom(body->GetPosition().x))
SCALED_READ(phy_position_y, ToRoom(body->GetPosition().y))
SCALED_READ(phy_linear_velocity_x, ToRoom(body->GetLinearVelocity().x))
SCALED_READ(phy_linear_velocity_y, ToRoom(body->GetLinearVelocity().y))
SCALED_READ(phy_speed_x, ToRoomPerStep(body->GetLinearVelocity().x))
SCALED_READ(phy_speed_y, ToRoomPerStep(body->GetLinearVelocity().y))
SCALED_READ(phy_com_x, ToRoom(body->GetWorldCenter().x))
SCALED_READ(phy_com_y, ToRoom(body->GetWorldCenter().y))
SCALED_READ(phy_position_xprevious, ToRoom(self->physics_object->previousX))
SCALED_READ(phy_position_yprevious, ToRoom(self->physics_object->previousY))

bool Get_phy_speed(CInstance* self, int32_t, RValue& out) {
    // The length of the vector that phy_speed_x and phy_speed_y give, in room units per step:
    // components of 3 and 4 read as 5. The sum is cut to float before the root and the root again
    // after it, so double precision is not carried through.
    b2Body* body = ScaledBody(self);
    if (!body) return false;
    const double sx = ToRoomPerStep(body->GetLinearVelocity().x);
    const double sy = ToRoomPerStep(body->GetLinearVelocity().y);
    // The root drops the direction, so this value is not negative and there is no setter that
    // could turn it back into two components.
    return Variable_NumberOut(out, (float)std::sqrt((double)(float)(sx * sx + sy * sy)));
}

// The body's position is set as a pair, so the other axis is read back and handed over with it.
// That value is already in world units and must not go through ToWorld, or it would be scaled
// twice.
bool Set_phy_position_x(CInstance* self, int32_t, RValue& value) {
    b2Body* body = ScaledBody(self);
    if (!body) return false;
    self->physics_object->SetPosition(ToWorld(value), body->GetPosition().y);
    return true;
}
bool Set_phy_position_y(CInstance* self, int32_t, RValue& value) {
    b2Body* body = ScaledBody(self);
    if (!body) return false;
    // The mirror of the x setter: x passes unchanged in world units and y alone is converted.
    self->physics_object->SetPosition(body->GetPosition().x, ToWorld(value));
    return true;
}
bool Set_phy_linear_velocity_x(CInstance* self, int32_t, RValue& value) {
    b2Body* body = ScaledBody(self);
    if (!body) return false;
    // Room units per second here, so only the scale is applied; the y velocity is handed back as
    // the body holds it, since SetLinearVelocity replaces both components.
    self->physics_object->SetLinearVelocity(ToWorld(value), body->GetLinearVelocity().y);
    return true;
}
bool Set_phy_linear_velocity_y(CInstance* self, int32_t, RValue& value) {
    b2Body* body = ScaledBody(self);
    if (!body) return false;
    // Reads the current x velocity at the time of the call, so setting x and then y keeps both new
    // values if the first has already reached the body.
    self->physics_object->SetLinearVelocity(body->GetLinearVelocity().x, ToWorld(value));
    return true;
}
bool Set_phy_speed_x(CInstance* self, int32_t, RValue& value) {
    b2Body* body = ScaledBody(self);
    if (!body) return false;
    // Writes the same body velocity as phy_linear_velocity_x, but from room units per step. The
    // two rows are two views of one value, so a write to either shows in the other.
    self->physics_object->SetLinearVelocity(ToWorldPerSecond(value), body->GetLinearVelocity().y);
    return true;
}
bool Set_phy_speed_y(CInstance* self, int32_t, RValue& value) {
    b2Body* body = ScaledBody(self);
    if (!body) return false;
    // The y form of the same conversion; x stays in world units per second and needs none.
    self->physics_object->SetLinearVelocity(body->GetLinearVelocity().x, ToWorldPerSecond(value));
    return true;
}

// ---- The collision being performed: only the world is needed ----

bool Get_phy_collision_points(CInstance* self, int32_t, RValue& out) {
    // The body is not asked for, and self is handed to the world as it is, even when null.
    CPhysicsWorld* world = World();
    return world && Variable_NumberOut(out, world->GetCurrentContactPointCount(self));
}

// Point k of the collision being performed; nothing for a missing or
// negative index (no point is read outside the record).
using ContactQuery = bool (CPhysicsWorld::*)(const CInstance*, int32_t, float&, float&) const;
// The query is a pointer to a member function, so the position rows and the normal rows share the
// same checks and differ just in what they ask; wantX then picks one of the two results.
bool ContactValue(CInstance* self, int32_t point, ContactQuery query, bool wantX, RValue& out) {
    CPhysicsWorld* world = World();
    float x = 0, y = 0;
    // The world must be tested first because the query is called on it. A negative point is
    // refused here, while one past the end is refused by the query returning false; in both cases
    // out stays as it was.
    if (!world || point < 0 || !(world->*query)(self, point, x, y)) return false;
    // The component goes out just as the query filled it in; no ToRoom is applied on this path.
    return Variable_NumberOut(out, wantX ? x : y);
}
// Here the array index matters and selects the contact point; the body rows above leave theirs
// unnamed and ignore it.
bool Get_phy_collision_x(CInstance* self, int32_t i, RValue& out) {
    return ContactValue(self, i, &CPhysicsWorld::GetCurrentContactPosition, true, out);
}
bool Get_phy_collision_y(CInstance* self, int32_t i, RValue& out) {
    return ContactValue(self, i, &CPhysicsWorld::GetCurrentContactPosition, false, out);
}
// The index has the same meaning as in the position rows, so one index reads the position and the
// normal of one point.
bool Get_phy_col_normal_x(CInstance* self, int32_t i, RValue& out) {
    return ContactValue(self, i, &CPhysicsWorld::GetCurrentContactNormal, true, out);
}
bool Get_phy_col_normal_y(CInstance* self, int32_t i, RValue& out) {
    return ContactValue(self, i, &CPhysicsWorld::GetCurrentContactNormal, false, out);
}
}  // namespace

// The row functions live in an unnamed namespace and cannot be linked to from other sources; these
// forwards give outside callers the same value, checks and return result as the rows.
bool Variable_GetPhysicsPositionX(CInstance* s, int32_t i, RValue& o) { return Get_phy_position_x(s, i, o); }
bool Variable_GetPhysicsPositionY(CInstance* s, int32_t i, RValue& o) { return Get_phy_position_y(s, i, o); }
bool Variable_GetPhysicsLinearVelocityX(CInstance* s, int32_t i, RValue& o) { return Get_phy_linear_velocity_x(s, i, o); }
bool Variable_GetPhysicsLinearVelocityY(CInstance* s, int32_t i, RValue& o) { return Get_phy_linear_velocity_y(s, i, o); }
// Room units per step, unlike the two linear velocity forwards above, which give room units per
// second.
bool Variable_GetPhysicsSpeedX(CInstance* s, int32_t i, RValue& o) { return Get_phy_speed_x(s, i, o); }
bool Variable_GetPhysicsSpeedY(CInstance* s, int32_t i, RValue& o) { return Get_phy_speed_y(s, i, o); }
// The centre of mass in the world, which differs from the position when the body's mass does not
// lie evenly about its origin.
bool Variable_GetPhysicsCentreX(CInstance* s, int32_t i, RValue& o) { return Get_phy_com_x(s, i, o); }
bool Variable_GetPhysicsCentreY(CInstance* s, int32_t i, RValue& o) { return Get_phy_com_y(s, i, o); }

// A row registered with VARIABLE_ROW has both a Get_ and a Set_ function above; one registered
// with VARIABLE_READ_ONLY has a getter alone. The order of the calls is the order of the rows.
void Variable_BuiltIn_RegisterPhysicsRows() {
    VARIABLE_ROW(phy_rotation);
    VARIABLE_ROW(phy_position_x);
    VARIABLE_ROW(phy_position_y);
    VARIABLE_ROW(phy_angular_velocity);
    VARIABLE_ROW(phy_linear_velocity_x);
    VARIABLE_ROW(phy_linear_velocity_y);
    VARIABLE_ROW(phy_speed_x);
    VARIABLE_ROW(phy_speed_y);
    VARIABLE_ROW(phy_angular_damping);
    VARIABLE_ROW(phy_linear_damping);
    VARIABLE_ROW(phy_bullet);
    VARIABLE_ROW(phy_fixed_rotation);
    VARIABLE_ROW(phy_active);
    // From here on no setter exists in this source, so moving a row up to VARIABLE_ROW means
    // writing one first.
    VARIABLE_READ_ONLY(phy_mass);
    VARIABLE_READ_ONLY(phy_inertia);
    VARIABLE_READ_ONLY(phy_com_x);
    VARIABLE_READ_ONLY(phy_com_y);
    VARIABLE_READ_ONLY(phy_speed);
    VARIABLE_READ_ONLY(phy_dynamic);
    VARIABLE_READ_ONLY(phy_kinematic);
    VARIABLE_READ_ONLY(phy_sleeping);
    VARIABLE_READ_ONLY(phy_position_xprevious);
    VARIABLE_READ_ONLY(phy_position_yprevious);
    // The last five depend on the collision being performed rather than on the state of a body.
    VARIABLE_READ_ONLY(phy_collision_points);
    VARIABLE_READ_ONLY(phy_collision_x);
    VARIABLE_READ_ONLY(phy_collision_y);
    VARIABLE_READ_ONLY(phy_col_normal_x);
    VARIABLE_READ_ONLY(phy_col_normal_y);
}
