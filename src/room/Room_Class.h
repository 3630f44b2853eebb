// A room: the live copy the game runs in.
#pragma once
#include <cstdint>

#include "object/InstanceList.h"

class CPhysicsWorld;

class CRoom {
public:
    // Live instances in ascending depth.
    InstanceList m_Active;
    // Deactivated instances in the order they were deactivated.
    InstanceList m_Deactive;
    // Steps per second; a value below 1 is raised to 1 where it is used.
    int32_t m_speed = 30;
    // A persistent room's live copy survives leaving it.
    bool m_persistent = false;
    // The room's physics world, or null.
    CPhysicsWorld* m_pPhysicsWorld = nullptr;

    // Advances the layers' own animation and scrolling by one step.
    void UpdateLayers();
    // Moves the instances of the activation list between the active and inactive lists.
    void UpdateActivation();
    // Deletes the instances marked as destroyed.
    void DeleteMarkedInstances();
    // Moves the background slots by their speeds.
    void ScrollBackgrounds();
};
