// A room: its live instance lists, speed and physics world.
#pragma once
#include <cstdint>

#include "object/InstanceList.h"

class CPhysicsWorld;

class CRoom {
public:
    // Steps per second; a value below 1 is raised to 1 where it is used.
    int32_t speed = 30;
    InstanceList activeInstances;
    InstanceList inactiveInstances;
    // The room's physics world, or null.
    CPhysicsWorld* physicsWorld = nullptr;

    // Advances the layers' own animation and scrolling by one step.
    void UpdateLayers();
    // Moves the instances of the activation list between the active and inactive lists.
    void UpdateActivation();
    // Deletes the instances marked as destroyed.
    void DeleteMarkedInstances();
    // Moves the background slots by their speeds.
    void ScrollBackgrounds();
};
