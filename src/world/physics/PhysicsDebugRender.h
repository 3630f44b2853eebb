// Drawing of the physics state with the ordinary 2D primitives, in room
// pixels, into the current target: the whole world through the engine's
// debug drawing, or one body's outline.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// The drawing flags scripts pass (phy_debug_render_*).
enum PhysicsDebugFlag : uint32_t {
    PHYSICS_DEBUG_SHAPES = 1,
    PHYSICS_DEBUG_JOINTS = 2,
    PHYSICS_DEBUG_COMS = 4,
    PHYSICS_DEBUG_AABB = 8,
    PHYSICS_DEBUG_OBB = 16,
    PHYSICS_DEBUG_CORE_SHAPES = 32,
    PHYSICS_DEBUG_COLLISION_PAIRS = 64,
};

// The engine's drawer for one world: every coordinate and radius it is
// given is in metres and drawn in pixels; each colour it is given becomes
// the draw colour, and stays so afterwards.
class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}

    // The engine's drawing bits for the script's flags (the oriented boxes
    // and core shapes draw nothing).
    static uint32_t EngineFlags(uint32_t scriptFlags);
    // Draws what the script's flags ask for; the drawer's flags are 0 after.
    void DrawWorld(uint32_t scriptFlags);

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    // The marks the engine puts on edge ends are not part of the drawing.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

private:
    void DrawJoint(b2Joint* joint);
    void DrawPairs();

    CPhysicsWorld* m_world;
};

// Outlines the body's fixtures and the joints attached to it in the current
// draw colour; scale is the world's metres per pixel.
void PhysicsDebug_DrawBody(b2Body* body, float scale);
