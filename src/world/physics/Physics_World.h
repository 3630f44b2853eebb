// A room's physics world: the engine's world and what the runtime keeps
// beside it: the contact stack that becomes collision events, the collision
// categories of objects, the debug drawer, the liquid particles and their
// group table, the update speed, iterations, scale and pause flag.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "world/physics/particles/ParticleSystem.h"

class CInstance;
class CPhysicsContactFilter;
class CPhysicsDebugRender;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsWorld;

constexpr int32_t PHYSICS_CATEGORY_COUNT = 32;
constexpr int32_t PHYSICS_CONTACT_MANIFOLDS = 8;

// One entry per object owning a collision category; object -1 is free.
struct PhysicsCategory {
    int32_t object;
    uint32_t bit;
    uint32_t mask;
};

// One report of a contact: its manifold and what places it in the world at
// the time of the report (the world points and normal are worked out only
// for the few reports a script reads).
struct PhysicsContactManifold {
    b2Manifold manifold;
    b2Transform transformA, transformB;
    float radiusA, radiusB;

    b2WorldManifold World() const {
        b2WorldManifold world;
        world.Initialize(&manifold, transformA, radiusA, transformB, radiusB);
        return world;
    }
};

// The reports of one fixture pair during one update. The reports live in
// the world's manifold store (records stay small while a crowded world
// gathers thousands).
struct PhysicsContactRecord {
    uint32_t manifoldCount;
    b2Fixture* fixtureA;  // null once that fixture was removed
    b2Fixture* fixtureB;
    int32_t manifolds[PHYSICS_CONTACT_MANIFOLDS];  // indices into the store
};

// Gathers contacts while the world steps: every solved contact, and a
// sensor's contact when it begins.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* m_world;
};

class CPhysicsWorld {
public:
    // A world of scale metres per pixel, gravity (0, 10).
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // A room's world from its template: speed, iterations, scale and gravity.
    static CPhysicsWorld* CopyOf(const CPhysicsWorld& other);
    // Instances whose bodies live here lose them first.
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // The group definition's shape, replacing (and freeing) the one it had.
    void SetGroupShape(b2Shape* shape);

    // Wakes every dynamic body unless the gravity is zero.
    void SetGravity(float gx, float gy);
    void DestroyBody(CPhysicsObject* object);
    // One frame: paths of non-dynamic bodies, the sub-steps, the write-back
    // to instances and the collision events. somePath: some instance follows
    // a path.
    void Update(int32_t frameSpeed, bool somePath);
    // A body at (x, y) metres for the instance, of the engine's body type,
    // held by the instance in place of any it had; no fixtures, no category.
    CPhysicsObject* CreateBody(CInstance* instance, float x, float y, int32_t bodyType);

    // A fixture from the definition on the instance's body (made first when
    // the instance has none); offsets in pixels. The fixture's index, or -1.
    int32_t BindFixture(CPhysicsFixture* definition, CInstance* instance, float xOffset, float yOffset);
    // The category slot the object's fixtures use, -1 when it collides with
    // nothing (or the table is full).
    int32_t AssignCategory(int32_t objectIndex);
    // Gives every body's fixtures the bits of their category.
    void RefreshFilters();

    // The contact stack.
    void PushContact(b2Contact* contact);
    PhysicsContactRecord* PopContact();
    void ClearFixture(const b2Fixture* fixture);
    void PerformCollisions();

    // The collision being performed, as its instances see it: point count,
    // point k in pixels, the normal. False without point k.
    int32_t GetCurrentContactPointCount(const CInstance* instance) const;
    bool GetCurrentContactPosition(const CInstance* instance, int32_t k, float& x, float& y) const;
    bool GetCurrentContactNormal(const CInstance* instance, int32_t k, float& x, float& y) const;

    // The instance a body belongs to, when it still holds that body.
    static CInstance* InstanceOf(b2Body* body);
    static bool RunsNoCollisionEvent(b2Body* body);

    std::vector<PhysicsContactRecord> contacts;  // size is the capacity
    std::vector<PhysicsContactManifold> contactManifolds;  // emptied with the stack
    int32_t contactCount = 0;
    PhysicsContactRecord* currentContact = nullptr;
    b2World* world;
    CRunnerContactListener* listener;
    CPhysicsDebugRender* debugRender;
    b2ParticleSystem* particles;
    // The particle group being described between the group built-ins; it
    // stays for the next group. Its shape and polygon points are owned.
    b2ParticleGroupDef groupDefinition;
    std::vector<b2Vec2> groupPoints;
    // The groups scripts know by slot; empty slots are null.
    std::vector<b2ParticleGroup*> groupSlots;
    int32_t updateSpeed;
    int32_t iterations = 10;
    float scale;
    uint8_t paused = 0;
    PhysicsCategory categories[PHYSICS_CATEGORY_COUNT];

private:
    void FollowPaths();
    void RememberPreviousPositions();
    void WriteBack();
    // Which stored manifold holds point k of the current record, and the
    // point within it; false outside the record's points.
    bool LocateCurrentPoint(const CInstance* instance, int32_t k, int32_t& manifold, int32_t& point) const;
    int32_t FindRecord(const b2Fixture* a, const b2Fixture* b);
    void IndexRecord(int32_t record);
    void RebuildRecordIndex(size_t slotCount);
    void PlaceInIndex(int32_t record);

    // A Report of the current record's stored manifold m.
    const PhysicsContactManifold& CurrentManifold(int32_t m) const {
        return contactManifolds[currentContact->manifolds[m]];
    }

    CPhysicsContactFilter* m_filter;
    // Set when a category entry changed since the filters were last applied.
    bool m_categoriesChanged = false;
    // Open-addressed index of this update's records by fixture pair, emptied
    // with the stack: record + 1 (0 = free) and a tag of the pair's key.
    struct IndexSlot {
        uint32_t tag;
        int32_t recordPlusOne;
    };
    std::vector<IndexSlot> m_index;
};
