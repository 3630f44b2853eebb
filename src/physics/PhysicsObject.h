// A body in the room's physics world, owned by its instance.
#pragma once

class CPhysicsObject {
public:
    CPhysicsObject() = default;
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;
    virtual ~CPhysicsObject() = default;
};
