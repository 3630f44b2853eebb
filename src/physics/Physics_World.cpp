#include "physics/Physics_World.h"

// No world is simulated yet.
void CPhysicsWorld::Update(int32_t speed, bool somePath) {}
