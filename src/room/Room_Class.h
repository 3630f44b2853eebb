// A room: the live copy the game runs in.
#pragma once
#include <cstdint>

#include "object/InstanceList.h"

class CPhysicsWorld;

constexpr int32_t ROOM_VIEW_COUNT = 8;

// One view slot of a room.
struct RoomView {
    uint8_t visible = 0;
    float xview = 0, yview = 0;
    float wview = 640, hview = 480;
    int32_t xport = 0, yport = 0;
    int32_t wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;  // -1: no limit
    int32_t object = -1;               // followed object index or instance id
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

class CRoom {
public:
    // Live instances in ascending depth.
    InstanceList m_Active;
    // Deactivated instances in the order they were deactivated.
    InstanceList m_Deactive;
    // Steps per second; a value below 1 is raised to 1 where it is used.
    int32_t m_speed = 30;
    // Room size in pixels.
    int32_t m_width = 640;
    int32_t m_height = 480;
    // Drawing goes through the view slots.
    bool m_viewsEnabled = false;
    RoomView m_views[ROOM_VIEW_COUNT];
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
