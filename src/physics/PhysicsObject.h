// A body in the room's physics world, owned by its instance. Positions are
// metres and angles radians inside; callers convert from room units.
#pragma once

class b2Body;

class CPhysicsObject {
public:
    explicit CPhysicsObject(b2Body* body);
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;
    virtual ~CPhysicsObject();

    // Each keeps what it does not set and wakes the body.
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    // A non-zero velocity makes a static body kinematic first.
    void SetLinearVelocity(float vx, float vy);
    // Static bodies keep their angular velocity (0).
    void SetAngularVelocity(float degreesPerSecond);

    b2Body* body;
    // Body position in metres before the last update.
    float previousX = 0, previousY = 0;
};
