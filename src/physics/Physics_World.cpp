/*
 * Owns the engine's world and creates bodies in it, each tied to its instance both ways: the
 * body's user data points at the instance, and the instance holds the wrapper.
 */
#include "physics/Physics_World.h"

#include <box2d/box2d.h>

#include "object/Instance.h"
#include "physics/PhysicsObject.h"

CPhysicsWorld::CPhysicsWorld(float s, int32_t speed) : world(new b2World(b2Vec2(0, 10))), scale(s), updateSpeed(speed) {}

CPhysicsWorld::~CPhysicsWorld() { delete world; }

// Bodies are not stepped yet.
void CPhysicsWorld::Update(int32_t speed, bool somePath) {}

CPhysicsObject* CPhysicsWorld::CreateBody(CInstance* instance, float x, float y, int32_t bodyType) {
    b2BodyDef def;
    def.type = (b2BodyType)bodyType;
    def.position.Set(x, y);
    def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    auto* object = new CPhysicsObject(world->CreateBody(&def));
    // An instance holds one body at a time: deleting the old wrapper also destroys its body, which
    // would otherwise stay in the world.
    delete instance->physics_object;
    instance->physics_object = object;
    return object;
}

// Contacts are not gathered yet, so no collision is being performed.
int32_t CPhysicsWorld::GetCurrentContactCount(CInstance* instance) const { return 0; }
bool CPhysicsWorld::GetCurrentContactPosition(int32_t i, float& x, float& y) const { return false; }
bool CPhysicsWorld::GetCurrentContactNormal(int32_t i, float& x, float& y) const { return false; }
