// Fixture definitions: a shape and its material, described by scripts under
// an integer id and bound to instances as engine fixtures. Definitions are
// global to the program; binding copies, so later changes reach only later
// binds.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class CInstance;

class CPhysicsFixture {
public:
    // A definition with the defaults and the next id, entered in the table.
    static CPhysicsFixture* Create();
    static CPhysicsFixture* Find(int32_t id);
    // Removes and destroys the definition; an unknown id does nothing.
    static void Delete(int32_t id);
    // Program exit: every definition still in the table.
    static void FreeAll();

    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Shapes in metres; each drops the old shape and its points.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // Appends a polygon or chain point; false when refused (no such shape, a
    // ninth polygon point, or a polygon that is no longer convex clockwise).
    bool AddPoint(float x, float y);
    // Builds a polygon or chain from its points before a bind; false when
    // too few points leave it without a usable shape.
    bool PrepareShape(CInstance* instance);
    // The shape can be given to the engine as it is.
    bool HasUsableShape() const;

    float linearDamping = 0;
    float angularDamping = 0;
    uint8_t awake = 1;
    std::vector<b2Vec2> points;  // polygon, edge or chain points, metres
    uint8_t kinematic = 0;
    uint8_t chainLoop = 0;
    int32_t id = 0;
    b2FixtureDef definition;  // its shape is m_shape

private:
    CPhysicsFixture();
    void ReplaceShape(b2Shape* shape);
    bool IsConvexClockwise() const;

    b2Shape* m_shape = nullptr;  // owned
};

// The engine ends the process on a negative (or not-a-number) density or
// damping; those count as 0.
inline float PhysicsFixture_NonNegative(float value) { return value >= 0 ? value : 0.0f; }
// False for a polygon without area: the engine cannot give it mass.
bool PhysicsFixture_HasArea(const b2Shape* shape);
// Whether the engine can make a polygon of the points (it ends the process
// on fewer than three that are apart, or on ones without area).
bool PhysicsPolygon_Usable(const std::vector<b2Vec2>& points);

// Collision categories travel in each fixture's user data: 32 category bits
// and 32 mask bits (the engine's own filter holds only 16 of each). The
// world's contact filter reads them back.
void PhysicsFilter_Store(b2FixtureDef& definition, uint32_t category, uint32_t mask);
void PhysicsFilter_Apply(b2Fixture* fixture, uint32_t category, uint32_t mask);

class CPhysicsContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};
