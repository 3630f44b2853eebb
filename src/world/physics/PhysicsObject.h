// A body in the room's physics world, owned by its instance. Positions are
// metres and angles radians inside; callers convert from room units.
#pragma once
#include <cstdint>

#include "base/Hash.h"

class b2Body;
class b2Fixture;
class CInstance;
class CPhysicsWorld;

class CPhysicsObject {
public:
    // category: the world's collision-category slot, -1 for none; the
    // offsets (pixels) lead from the body origin to the instance position.
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t category, float xOffset, float yOffset);
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;
    // Destroys the body and forgets its fixtures.
    ~CPhysicsObject();

    // Each keeps what it does not set and wakes the body.
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    // A non-zero velocity makes a static body kinematic first.
    void SetLinearVelocity(float vx, float vy);
    // Static bodies keep their angular velocity (0).
    void SetAngularVelocity(float degreesPerSecond);

    // Forces and impulses reach dynamic bodies only; points are world
    // metres, or body-frame metres for the local forms.
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float lx, float ly, float fx, float fy);
    void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void SetMassData(float mass, float cx, float cy, float inertia);

    // The fixture's index on this body (indices are never reused).
    int32_t AddFixture(b2Fixture* fixture);
    b2Fixture* FixtureAt(int32_t index) const { return m_fixtures.Find(index); }
    // 0 when the index names no fixture of the body.
    float GetFriction(int32_t index) const;
    float GetDensity(int32_t index) const;
    float GetRestitution(int32_t index) const;
    // An index naming no fixture changes nothing.
    void SetFriction(int32_t index, float value);
    void SetDensity(int32_t index, float value);
    void SetRestitution(int32_t index, float value);
    // False when the index names no fixture.
    bool RemoveFixture(int32_t index);
    // Whether some fixture of this body, placed at (x, y) metres turned by
    // angle radians, overlaps some fixture of the other instance's body.
    bool TestOverlap(CInstance* other, float x, float y, float angle) const;

    CPhysicsWorld* world;
    b2Body* body;
    float xOffset, yOffset;
    // Body position in metres before the last update.
    float previousX = 0, previousY = 0;
    int32_t category;
    int32_t nextFixtureIndex = 0;

private:
    void Wake();
    mutable Hash<b2Fixture> m_fixtures{16};
};
