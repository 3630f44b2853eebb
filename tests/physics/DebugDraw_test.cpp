// Debug drawing of a physics world as it reaches a recording device: which
// flags draw what, in pixels, and the draw colours the engine's colours give.
#include <box2d/box2d.h>

#include <cstring>

#include "graphics/DrawColour.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/VertexBatch.h"
#include "world/physics/PhysicsDebugRender.h"
#include "world/physics/PhysicsJoint.h"
#include "world/physics/Physics_World.h"

namespace {

// Starts inside out, with left at 1e9 and right at -1e9, so the first point added sets all four
// edges. With nothing drawn the edges stay inside out and mean nothing; vertices is what tells an
// empty result.
struct Box {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    size_t vertices = 0;
    void Add(float x, float y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
        ++vertices;
    }
};

class PhysicsDebugDraw : public graphics_test::GraphicsTest {
protected:
    // The first argument is the scale in metres per pixel, so 100 pixels are 10 metres. It is the
    // value read back as world.scale.
    CPhysicsWorld world{0.1f, 60};

    void SetUp() override {
        GraphicsTest::SetUp();
        StartPrimitiveFrame();
    }

    // A body at (x, y) pixels with the shape, without an instance.
    b2Body* Body(b2BodyType type, float x, float y, const b2Shape& shape) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x * world.scale, y * world.scale);
        b2Body* body = world.world->CreateBody(&def);
        // Box2D clones the shape into the fixture, so callers may pass a temporary.
        body->CreateFixture(&shape, 1);
        return body;
    }
    // Being static, this and Square cannot read world.scale and repeat its 0.1; a change of the
    // scale has to be made in all three places.
    static b2CircleShape Circle(float radiusPixels, float offsetX = 0) {
        b2CircleShape circle;
        circle.m_radius = radiusPixels * 0.1f;
        circle.m_p.Set(offsetX * 0.1f, 0);
        return circle;
    }
    static b2PolygonShape Square(float halfPixels) {
        b2PolygonShape square;
        square.SetAsBox(halfPixels * 0.1f, halfPixels * 0.1f);
        return square;
    }

    // The box around every vertex drawn since the last call.
    Box Drawn() {
        // Vertices are batched, so those still waiting must be sent before the device's log is
        // read.
        GraphicsFlush();
        Box box;
        for (const auto& draw : device_->Draws())
            for (uint32_t i = 0; i < draw.vertexCount; ++i) {
                float x, y;
                // The position is the first two floats of a vertex, with the stride leading to the
                // next one. Copying the bytes avoids reading a float from an unaligned address.
                std::memcpy(&x, draw.vertices.data() + size_t(i) * draw.stride, 4);
                std::memcpy(&y, draw.vertices.data() + size_t(i) * draw.stride + 4, 4);
                box.Add(x, y);
            }
        // Clearing the log makes the next call cover only what is drawn from here on.
        device_->ClearLog();
        return box;
    }
};

// The square spans 90 to 110 by 40 to 60 and the circle 180 to 220 by 130 to 170, so the box
// around both runs from (90, 40) to (220, 170). The square's body was created first and is
// therefore drawn last, which leaves its colour current.
TEST_F(PhysicsDebugDraw, ShapesDrawInPixelsAndLeaveTheLastShapesColour) {
    Body(b2_dynamicBody, 100, 50, Square(10));
    Body(b2_staticBody, 200, 150, Circle(20));  // drawn first: the engine lists the newest first
    world.debugRender->DrawWorld(PHYSICS_DEBUG_SHAPES);
    const Box box = Drawn();
    EXPECT_NEAR(box.left, 90, 1.5);
    EXPECT_NEAR(box.top, 40, 1.5);
    EXPECT_NEAR(box.right, 220, 1.5);
    EXPECT_NEAR(box.bottom, 170, 1.5);
    // An awake dynamic body: (0.9, 0.7, 0.7) in 256 steps.
    EXPECT_EQ(GR_GetColor() & 0xFFFFFFu, GR_MakeColor(230, 179, 179));
    // The flags hold for one DrawWorld call and are back to none afterwards.
    EXPECT_EQ(world.debugRender->GetFlags(), 0u);
}

TEST_F(PhysicsDebugDraw, FlagsMapToTheEnginesBitsAndSomeDrawNothing) {
    // In the last row 127 sets seven script bits, but the oriented boxes and core shapes have no
    // engine counterpart. The other five give 1 + 2 + 4 + 8 + 16 = 31.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {PHYSICS_DEBUG_SHAPES, b2Draw::e_shapeBit},
        {PHYSICS_DEBUG_JOINTS, b2Draw::e_jointBit},
        {PHYSICS_DEBUG_COMS, b2Draw::e_centerOfMassBit},
        {PHYSICS_DEBUG_AABB, b2Draw::e_aabbBit},
        {PHYSICS_DEBUG_COLLISION_PAIRS, b2Draw::e_pairBit},
        {PHYSICS_DEBUG_OBB | PHYSICS_DEBUG_CORE_SHAPES, 0},
        {127, 31},
    };
    for (auto [script, engine] : cases) EXPECT_EQ(CPhysicsDebugRender::EngineFlags(script), engine) << script;
    // With a body in the world, a count of zero vertices comes from the flags and not from an
    // empty world.
    Body(b2_dynamicBody, 100, 50, Square(10));
    world.debugRender->DrawWorld(PHYSICS_DEBUG_OBB | PHYSICS_DEBUG_CORE_SHAPES);
    EXPECT_EQ(Drawn().vertices, 0u);
}

TEST_F(PhysicsDebugDraw, EngineColoursBecomeBytesOf256Steps) {
    world.debugRender->DrawSegment(b2Vec2(0, 0), b2Vec2(1, 1), b2Color(1.0f, 0.5f, 0.25f));
    // A channel is multiplied by 256 and kept in one byte: 0.5 gives 128 and 0.25 gives 64, while
    // 1.0 gives 256, which wraps to 0.
    EXPECT_EQ(GR_GetColor() & 0xFFFFFFu, GR_MakeColor(0, 128, 64));
    const Box line = Drawn();
    EXPECT_NEAR(line.right, 10, 1.5);  // one metre is ten pixels
}

TEST_F(PhysicsDebugDraw, JointsCentresAndBoxesDrawWhereTheyAre) {
    b2Body* a = Body(b2_staticBody, 100, 100, Square(5));
    b2Body* b = Body(b2_dynamicBody, 300, 100, Square(5));
    b2DistanceJointDef def;
    // The anchors are in metres and lie at y 12, which is 120 pixels, while the bodies sit at y
    // 100. The line drawn at 120 thus shows that the anchors are used and not the body positions.
    def.Initialize(a, b, b2Vec2(10, 12), b2Vec2(30, 12));
    CPhysicsJoint* joint = CPhysicsJoint::Create(&world, def, JOINT_DISTANCE);
    world.debugRender->DrawWorld(PHYSICS_DEBUG_JOINTS);
    const Box line = Drawn();
    EXPECT_NEAR(line.left, 100, 1.5);
    EXPECT_NEAR(line.right, 300, 1.5);
    EXPECT_NEAR(line.top, 120, 1.5);
    EXPECT_NEAR(line.bottom, 120, 1.5);
    // 0.5 gives 128, and 0.8 gives 204.8, which is cut to 204 and not rounded.
    EXPECT_EQ(GR_GetColor() & 0xFFFFFFu, GR_MakeColor(128, 204, 204));

    // The centre of mass: 0.4 metres along each axis, the y axis last, blue.
    world.debugRender->DrawWorld(PHYSICS_DEBUG_COMS);
    const Box centres = Drawn();
    // The dynamic body is at 300, and 0.4 metres at 0.1 metres per pixel add 4 pixels.
    EXPECT_NEAR(centres.right, 304, 1.5);
    EXPECT_NEAR(centres.bottom, 104, 1.5);
    EXPECT_EQ(GR_GetColor() & 0xFFFFFFu, 0xff0000u);

    world.debugRender->DrawWorld(PHYSICS_DEBUG_AABB);
    const Box boxes = Drawn();
    EXPECT_LT(boxes.left, 95);  // the broad phase's boxes are fattened
    EXPECT_GT(boxes.right, 305);
    // The joint is removed by its id while the world, a member of the fixture, still exists.
    CPhysicsJoint::Delete(joint->id);
}

TEST_F(PhysicsDebugDraw, OneBodysCircleIsDrawnAroundItsOrigin) {
    // The shape sits 30 pixels to the right of the body's origin, yet the expected middle is 100
    // and not 130: this call leaves the offset out. The width of 20 is twice the radius.
    b2Body* body = Body(b2_dynamicBody, 100, 100, Circle(10, 30));
    GR_SetColor(0x123456);
    PhysicsDebug_DrawBody(body, world.scale);
    const Box circle = Drawn();
    EXPECT_NEAR((circle.left + circle.right) / 2, 100, 1.5);
    EXPECT_NEAR(circle.right - circle.left, 20, 2);
    EXPECT_EQ(GR_GetColor() & 0xFFFFFFu, 0x123456u);  // the body draws in the current colour
}

}  // namespace
