// A room's physics world: the engine's world, the pixel-to-metre scale and
// the contact being reported as a collision event.
#pragma once
#include <cstdint>

class b2World;
class CInstance;
class CPhysicsObject;

class CPhysicsWorld {
public:
    // A world of scale metres per pixel, gravity (0, 10).
    CPhysicsWorld(float scale, int32_t updateSpeed);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // One step of the world at the game speed; somePath: some instance follows a path.
    void Update(int32_t speed, bool somePath);
    // A body at (x, y) metres for the instance, of the engine's body type
    // (0 static, 1 kinematic, 2 dynamic), held by the instance.
    CPhysicsObject* CreateBody(CInstance* instance, float x, float y, int32_t bodyType);

    // The collision being performed: its contact points when the instance
    // is one of its bodies (0 when no collision is being performed), and
    // point i's position in room units and normal; false without point i.
    int32_t GetCurrentContactCount(CInstance* instance) const;
    bool GetCurrentContactPosition(int32_t i, float& x, float& y) const;
    bool GetCurrentContactNormal(int32_t i, float& x, float& y) const;

    b2World* world;
    float scale;
    int32_t updateSpeed;
};
