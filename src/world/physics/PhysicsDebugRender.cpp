/*
 * Turns the physics state, kept in metres, into coloured lines, ellipses and triangles in pixels.
 * For a whole world, the script's flags are translated to engine bits, the engine calls back into
 * the overridden drawing methods, and joints and contact pairs are walked by hand between two such
 * passes. For one body, a separate path goes over its fixtures and joint edges without the
 * engine's drawer and leaves the draw colour alone. Both paths share the metre-to-pixel helper and
 * the lookup of a joint's kind.
 */
#include "world/physics/PhysicsDebugRender.h"

#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Primitive.h"
#include "world/physics/PhysicsJoint.h"
#include "world/physics/Physics_World.h"

namespace {

// Colours as the engine gives them (0 to 1) become bytes of 256 steps; a
// full 1.0 keeps no low bits and so draws as 0.
uint8_t ColourByte(float component) { return (uint8_t)(int32_t)(component * 256.0f); }

// The alpha of the engine's colour is dropped. JOINT_COLOUR, for example, comes out as the bytes
// 128, 204, 204, since 0.8 * 256 is 204.8 and the cast cuts the fraction.
void SetDrawColour(const b2Color& colour) {
    GR_SetColor(GR_MakeColor(ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b)));
}

// A length in the world, not on screen, so the axes grow with the zoom of the scale: at 0.1 metres
// per pixel they are 4 pixels long.
constexpr float TRANSFORM_AXIS_METRES = 0.4f;
// Red sits in the lowest byte of a packed colour and blue in the third.
constexpr uint32_t RED = 0x0000ff, BLUE = 0xff0000;
const b2Color JOINT_COLOUR(0.5f, 0.8f, 0.8f);
const b2Color PAIR_COLOUR(0.3f, 0.9f, 0.9f);

// Metres to pixels, as a multiplication by the inverse scale.
struct Pixels {
    // The inverse of the world's scale: 0.1 metres per pixel gives 10 here, so 2.5 metres land on
    // pixel 25.
    float perMetre;
    float operator()(float metres) const { return metres * perMetre; }
    void Line(b2Vec2 a, b2Vec2 b) const { GR_Draw_Line((*this)(a.x), (*this)(a.y), (*this)(b.x), (*this)(b.y)); }
    void Ellipse(b2Vec2 centre, float radius, bool outline) const {
        GR_Draw_Ellipse((*this)(centre.x - radius), (*this)(centre.y - radius), (*this)(centre.x + radius),
                        (*this)(centre.y + radius), outline);
    }
};

// The scale is read again at each drawing call, so a changed scale takes effect at once. It must
// not be zero.
Pixels PixelsOf(const CPhysicsWorld* world) { return Pixels{1.0f / world->scale}; }

// The joint's own record wins over the engine's type, which cannot tell a rope from a distance
// joint; the engine's number is used only when no record is found.
int32_t KindOf(b2Joint* joint) {
    const CPhysicsJoint* record = CPhysicsJoint::FindByJoint(joint);
    return record ? record->kind : (int32_t)joint->GetType();
}

}  // namespace

// The two sets of bits are numbered differently and cannot be passed through: shapes, boxes and
// pairs are 1 + 8 + 64 = 73 from a script but 1 + 4 + 8 = 13 for the engine.
uint32_t CPhysicsDebugRender::EngineFlags(uint32_t scriptFlags) {
    uint32_t bits = 0;
    if (scriptFlags & PHYSICS_DEBUG_SHAPES) bits |= e_shapeBit;
    if (scriptFlags & PHYSICS_DEBUG_JOINTS) bits |= e_jointBit;
    if (scriptFlags & PHYSICS_DEBUG_COMS) bits |= e_centerOfMassBit;
    if (scriptFlags & PHYSICS_DEBUG_AABB) bits |= e_aabbBit;
    if (scriptFlags & PHYSICS_DEBUG_COLLISION_PAIRS) bits |= e_pairBit;
    return bits;
}

// The engine draws the shapes, boxes and centres of mass; the joints and
// pairs are drawn here, in their place between those: the engine marks
// joints by kind in its own way (a rope being one of its distance joints)
// and draws no pairs.
void CPhysicsDebugRender::DrawWorld(uint32_t scriptFlags) {
    const uint32_t bits = EngineFlags(scriptFlags);
    b2World* engine = m_world->world;
    // The first pass shows shapes alone, so that joints and pairs land on top of them. DebugDraw
    // reads the flags of the drawer set on the world, so this object has to be that drawer.
    SetFlags(bits & e_shapeBit);
    if (GetFlags()) engine->DebugDraw();
    if (bits & e_jointBit)
        for (b2Joint* joint = engine->GetJointList(); joint; joint = joint->GetNext()) DrawJoint(joint);
    if (bits & e_pairBit) DrawPairs();
    // Boxes and centres of mass wait for a second pass, which puts them over the joints and pairs.
    SetFlags(bits & (e_aabbBit | e_centerOfMassBit));
    if (GetFlags()) engine->DebugDraw();
    SetFlags(0);
}

void CPhysicsDebugRender::DrawJoint(b2Joint* joint) {
    const b2Vec2 bodyA = joint->GetBodyA()->GetPosition(), bodyB = joint->GetBodyB()->GetPosition();
    const b2Vec2 anchorA = joint->GetAnchorA(), anchorB = joint->GetAnchorB();
    switch (KindOf(joint)) {
        case JOINT_DISTANCE: DrawSegment(anchorA, anchorB, JOINT_COLOUR); break;
        // Each rope runs from its ground anchor to the body's anchor, and a third line joins the
        // two ground anchors. The cast relies on the kind having been established by the switch.
        case JOINT_PULLEY: {
            const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
            DrawSegment(pulley->GetGroundAnchorA(), anchorA, JOINT_COLOUR);
            DrawSegment(pulley->GetGroundAnchorB(), anchorB, JOINT_COLOUR);
            DrawSegment(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB(), JOINT_COLOUR);
            break;
        }
        default:
            // Body to anchor, anchor to anchor, anchor to body: where a joint holds its two
            // anchors together, the middle line shrinks to almost nothing.
            DrawSegment(bodyA, anchorA, JOINT_COLOUR);
            DrawSegment(anchorA, anchorB, JOINT_COLOUR);
            DrawSegment(bodyB, anchorB, JOINT_COLOUR);
            break;
    }
}

// A line between the boxes' centres of each pair of fixtures the broad phase
// has found overlapping.
void CPhysicsDebugRender::DrawPairs() {
    for (b2Contact* contact = m_world->world->GetContactList(); contact; contact = contact->GetNext()) {
        // A chain has one box for each of its edges, so the child index is needed to pick the edge
        // that takes part in this contact.
        const b2Vec2 a = contact->GetFixtureA()->GetAABB(contact->GetChildIndexA()).GetCenter();
        const b2Vec2 b = contact->GetFixtureB()->GetAABB(contact->GetChildIndexB()).GetCenter();
        DrawSegment(a, b, PAIR_COLOUR);
    }
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    SetDrawColour(color);
    const Pixels px = PixelsOf(m_world);
    // The modulo closes the outline: with 4 vertices the last line runs from 3 back to 0.
    for (int32 i = 0; i < vertexCount; ++i) px.Line(vertices[i], vertices[(i + 1) % vertexCount]);
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    SetDrawColour(color);
    const Pixels px = PixelsOf(m_world);
    // A fan around vertex 0, which fills correctly only because the engine's polygons are convex.
    // Four vertices give the triangles 0 1 2 and 0 2 3; fewer than three give none.
    for (int32 i = 1; i + 1 < vertexCount; ++i)
        GR_Draw_Triangle(px(vertices[0].x), px(vertices[0].y), px(vertices[i].x), px(vertices[i].y),
                         px(vertices[i + 1].x), px(vertices[i + 1].y), false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
    SetDrawColour(color);
    PixelsOf(m_world).Ellipse(center, radius, true);
}

// The axis is left unnamed and unused, so a filled circle does not show its rotation.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2&, const b2Color& color) {
    SetDrawColour(color);
    PixelsOf(m_world).Ellipse(center, radius, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
    SetDrawColour(color);
    PixelsOf(m_world).Line(p1, p2);
}

// The engine calls this for centres of mass, with the position moved to the centre. The colour is
// set directly, and blue remains current afterwards.
void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    const Pixels px = PixelsOf(m_world);
    GR_SetColor(RED);
    px.Line(xf.p, xf.p + TRANSFORM_AXIS_METRES * xf.q.GetXAxis());
    GR_SetColor(BLUE);
    px.Line(xf.p, xf.p + TRANSFORM_AXIS_METRES * xf.q.GetYAxis());
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}

// ---- One body ----

namespace {

// In pixels, unlike the other lengths, so the mark keeps its size at any scale.
constexpr float REVOLUTE_MARK_PIXELS = 2;

void DrawFixture(const b2Fixture* fixture, const b2Transform& xf, const Pixels& px) {
    const b2Shape* shape = fixture->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
        // Around the body's origin: the circle's own offset is not drawn.
        px.Ellipse(xf.p, shape->m_radius, true);
    } else if (shape->GetType() == b2Shape::e_polygon) {
        // Vertices are stored relative to the body, so each is rotated and moved into the world
        // before the conversion to pixels. Edge and chain shapes match neither branch and draw
        // nothing.
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        for (int32 i = 0; i < polygon->m_count; ++i)
            px.Line(b2Mul(xf, polygon->m_vertices[i]), b2Mul(xf, polygon->m_vertices[(i + 1) % polygon->m_count]));
    }
}

void DrawAttachedJoint(b2Joint* joint, const b2Body* body, const Pixels& px) {
    const b2Vec2 anchorA = joint->GetAnchorA();
    switch (KindOf(joint)) {
        case JOINT_REVOLUTE: {
            // A cross centred on the anchor: at pixel 100, 50 its strokes run from 98, 48 to 102,
            // 52 and from 98, 52 to 102, 48.
            const float x = px(anchorA.x), y = px(anchorA.y), d = REVOLUTE_MARK_PIXELS;
            GR_Draw_Line(x - d, y - d, x + d, y + d);
            GR_Draw_Line(x - d, y + d, x + d, y - d);
            break;
        }
        case JOINT_PRISMATIC: px.Line(anchorA, body->GetPosition()); break;
        case JOINT_DISTANCE: px.Line(anchorA, joint->GetAnchorB()); break;
        case JOINT_PULLEY: {
            const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
            // Only the rope on this body's side is drawn; the other one appears when the other
            // body is drawn.
            if (joint->GetBodyA() == body) px.Line(anchorA, pulley->GetGroundAnchorA());
            else px.Line(joint->GetAnchorB(), pulley->GetGroundAnchorB());
            px.Line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB());
            break;
        }
        default: break;
    }
}

}  // namespace

void PhysicsDebug_DrawBody(b2Body* body, float scale) {
    const Pixels px{1.0f / scale};
    const b2Transform& xf = body->GetTransform();
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        DrawFixture(fixture, xf, px);
    // A joint is on the edge lists of both its bodies, so drawing both bodies visits it twice.
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) DrawAttachedJoint(edge->joint, body, px);
}
