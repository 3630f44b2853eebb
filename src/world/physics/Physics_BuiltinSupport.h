// What the physics built-ins share: the room's world and the way they
// report a failure.
#pragma once
#include "base/Error.h"
#include "base/RValue_Getters.h"
#include "world/physics/Physics_World.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

constexpr const char* PHYSICS_NO_WORLD = "The current room does not have a physics world representation";

// A runtime error the game may carry on after.
inline void PhysicsReport(const char* message) { ShowRuntimeError(message, false); }

inline CPhysicsWorld* PhysicsCurrentWorld() { return g_pCurrentRoom ? g_pCurrentRoom->physicsWorld : nullptr; }

// The world, or null after the one message for a missing room or world.
inline CPhysicsWorld* PhysicsWorldOrReport(const char* message) {
    CPhysicsWorld* world = PhysicsCurrentWorld();
    if (!world) PhysicsReport(message);
    return world;
}

inline bool ArgBool(int argc, RValue* args, int i) { return i < argc && ZZGetBool(args, i); }
