/*
 * Wraps one Box2D body for an instance: it places and turns the body, applies forces, keeps a
 * numbered table of fixtures and tests overlap at a trial placement. Positions are in metres,
 * while rotation and angular speed arrive in degrees and become radians here. Forces and impulses
 * act on dynamic bodies alone, the local forms converting to world space first. Body and fixture
 * removal go through the world, which must first forget the contacts that name them.
 */
#include "world/physics/PhysicsObject.h"

#include <box2d/box2d.h>

#include "world/object/Instance.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/Physics_World.h"

namespace {
constexpr float PI_SINGLE = 3.1415927410125732f;
}

CPhysicsObject::CPhysicsObject(CPhysicsWorld* w, b2Body* b, int32_t slot, float ox, float oy)
    : world(w), body(b), xOffset(ox), yOffset(oy), category(slot) {
    previousX = body->GetPosition().x;
    previousY = body->GetPosition().y;
}

CPhysicsObject::~CPhysicsObject() {
    // The world nulls body when it destroys it, so a body already gone is not destroyed twice.
    if (body) world->DestroyBody(this);
    m_fixtures.Clear(HASH_KEEP_VALUE);
}

void CPhysicsObject::Wake() { body->SetAwake(true); }

void CPhysicsObject::SetPosition(float x, float y) {
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    Wake();
}

void CPhysicsObject::SetRotation(float degrees) {
    body->SetTransform(body->GetPosition(), degrees * PI_SINGLE / 180.0f);
    Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    const bool moving = vx * vx + vy * vy > 0;
    // Box2D ignores a velocity set on a static body, so the change to kinematic must come first; a
    // zero velocity leaves a static body static.
    if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) {
        if (moving) Wake();
        body->SetLinearVelocity(b2Vec2(vx, vy));
    }
    Wake();
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    const float omega = degreesPerSecond * PI_SINGLE / 180.0f;
    if (body->GetType() != b2_staticBody) {
        if (omega * omega > 0) Wake();
        body->SetAngularVelocity(omega);
    }
    Wake();
}

// ---- Forces ----

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (body->GetType() != b2_dynamicBody) return;
    body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    if (body->GetType() != b2_dynamicBody) return;
    body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

// The point is turned and shifted, the force is just turned: for a body at (2, 3) turned by 90
// degrees, local point (1, 0) becomes (2, 4) and local force (1, 0) becomes (0, 1).
void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy) {
    const b2Vec2 point = body->GetWorldPoint(b2Vec2(lx, ly));
    const b2Vec2 force = body->GetWorldVector(b2Vec2(fx, fy));
    ApplyForce(point.x, point.y, force.x, force.y);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
    const b2Vec2 point = body->GetWorldPoint(b2Vec2(lx, ly));
    const b2Vec2 impulse = body->GetWorldVector(b2Vec2(ix, iy));
    ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (body->GetType() == b2_dynamicBody) body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (body->GetType() == b2_dynamicBody) body->ApplyAngularImpulse(impulse, true);
}

// The inertia is taken about the body's origin. With mass 2 and centre (1, 0) the mass's share is
// 2, so an inertia of 1.5 is passed as 0 and one of 5 unchanged. A later density change through
// SetDensity recomputes the mass from the fixtures and replaces these values.
void CPhysicsObject::SetMassData(float mass, float cx, float cy, float inertia) {
    b2MassData data;
    data.mass = mass;
    data.center.Set(cx, cy);
    data.I = inertia;
    // The engine refuses an inertia that does not exceed the mass's own
    // share about the origin; such a body keeps no rotational inertia.
    if (data.I > 0 && data.I - mass * b2Dot(data.center, data.center) <= 0) data.I = 0;
    body->SetMassData(&data);
}

// ---- Fixtures ----

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    // The index is used up even when the fixture is null or on another body, and RemoveFixture
    // does not give it back.
    const int32_t index = nextFixtureIndex++;
    if (fixture && fixture->GetBody() == body) m_fixtures.Insert(index, fixture);
    return index;
}

float CPhysicsObject::GetFriction(int32_t index) const {
    const b2Fixture* f = FixtureAt(index);
    return f ? f->GetFriction() : 0.0f;
}
float CPhysicsObject::GetDensity(int32_t index) const {
    const b2Fixture* f = FixtureAt(index);
    return f ? f->GetDensity() : 0.0f;
}
float CPhysicsObject::GetRestitution(int32_t index) const {
    const b2Fixture* f = FixtureAt(index);
    return f ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFriction(int32_t index, float value) {
    if (b2Fixture* f = FixtureAt(index)) f->SetFriction(value);
}
void CPhysicsObject::SetRestitution(int32_t index, float value) {
    if (b2Fixture* f = FixtureAt(index)) f->SetRestitution(value);
}
void CPhysicsObject::SetDensity(int32_t index, float value) {
    if (b2Fixture* f = FixtureAt(index)) {
        f->SetDensity(PhysicsFixture_HasArea(f->GetShape()) ? PhysicsFixture_NonNegative(value) : 0.0f);
        body->ResetMassData();
    }
}

bool CPhysicsObject::RemoveFixture(int32_t index) {
    b2Fixture* fixture = FixtureAt(index);
    if (!fixture) return false;
    // Contact records may still point at the fixture, so they are cleared before it is destroyed;
    // PerformCollisions then skips them.
    world->ClearFixture(fixture);
    body->DestroyFixture(fixture);
    m_fixtures.Delete(index, HASH_KEEP_VALUE);
    return true;
}

bool CPhysicsObject::TestOverlap(CInstance* other, float x, float y, float angle) const {
    if (!other || !other->physics_object || !other->physics_object->body) return false;
    const b2Body* otherBody = other->physics_object->body;
    // A trial placement in metres and radians; the body itself does not move.
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    for (const b2Fixture* mine = body->GetFixtureList(); mine; mine = mine->GetNext()) {
        for (const b2Fixture* theirs = otherBody->GetFixtureList(); theirs; theirs = theirs->GetNext()) {
            if (b2TestOverlap(mine->GetShape(), 0, theirs->GetShape(), 0, placed, otherBody->GetTransform()))
                return true;
        }
    }
    return false;
}
