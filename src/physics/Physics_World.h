// A room's physics world.
#pragma once
#include <cstdint>

class CPhysicsWorld {
public:
    // One step of the world at the game speed; somePath: some instance follows a path.
    void Update(int32_t speed, bool somePath);
};
