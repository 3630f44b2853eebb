/*
 * Wraps one engine body, taken at construction and destroyed with the wrapper, and turns position,
 * rotation and velocity calls into engine calls that wake it, with angles coming in as degrees.
 */
#include "physics/PhysicsObject.h"

#include <box2d/box2d.h>

namespace {
constexpr float PI_SINGLE = 3.1415927410125732f;
}

CPhysicsObject::CPhysicsObject(b2Body* b) : body(b) {
    previousX = body->GetPosition().x;
    previousY = body->GetPosition().y;
}

CPhysicsObject::~CPhysicsObject() {
    if (body) body->GetWorld()->DestroyBody(body);
}

void CPhysicsObject::SetPosition(float x, float y) {
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
    body->SetTransform(body->GetPosition(), degrees * PI_SINGLE / 180.0f);
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    const bool moving = vx * vx + vy * vy > 0;
    // The engine ignores velocities on static bodies, so the type must change before the velocity
    // is set. A later zero velocity leaves the body kinematic.
    if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) {
        if (moving) body->SetAwake(true);
        body->SetLinearVelocity(b2Vec2(vx, vy));
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    const float omega = degreesPerSecond * PI_SINGLE / 180.0f;
    if (body->GetType() != b2_staticBody) {
        if (omega * omega > 0) body->SetAwake(true);
        body->SetAngularVelocity(omega);
    }
    body->SetAwake(true);
}
