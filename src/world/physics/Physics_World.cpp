/*
 * Steps a Box2D world and its particles for one frame and carries the results back to the
 * instances. Update moves path followers, splits the frame into sub-steps, writes body positions
 * to instances and then runs collision events. During the steps the listener pushes contacts into
 * records, one per fixture pair, found through a hash index; PerformCollisions pops them and
 * empties the store afterwards. Binding a fixture derives a category bit and mask for its object
 * from the collision pairs. Whatever destroys a fixture must call ClearFixture first, because
 * records hold raw fixture pointers.
 */
#include "world/physics/Physics_World.h"

#include <cmath>
#include <cstdio>

#include "base/Console.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "world/object/Collision.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/physics/PhysicsDebugRender.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/PhysicsJoint.h"
#include "world/physics/PhysicsObject.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

constexpr float PI_SINGLE = 3.1415927410125732f;
constexpr int32_t INITIAL_CONTACT_CAPACITY = 10;
constexpr int32_t OTHER_END_OF_PATH = 8;

// (ox, oy) turned by the angle; an offset of zero stays exactly zero.
b2Vec2 RotatedOffset(float ox, float oy, float angle) {
    if (ox == 0 && oy == 0) return b2Vec2(ox, oy);
    const float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(ox * c - oy * s, oy * c + ox * s);
}

// The addresses are sorted first, so (a, b) and (b, a) give the same key. The low bits choose the
// index slot and the top 32 become the tag.
uint64_t PairKey(const b2Fixture* a, const b2Fixture* b) {
    uintptr_t low = (uintptr_t)a, high = (uintptr_t)b;
    if (low > high) std::swap(low, high);
    uint64_t h = (uint64_t)low * 0x9E3779B97F4A7C15ull ^ ((uint64_t)high + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 29);
}

bool SamePair(const PhysicsContactRecord& r, const b2Fixture* a, const b2Fixture* b) {
    return (r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a);
}

}  // namespace

// ---- Listener ----

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    // Box2D does not solve sensor contacts, so they do not reach PostSolve; they are recorded
    // once, when the overlap begins.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->PushContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { m_world->PushContact(contact); }

// ---- Life ----

CPhysicsWorld::CPhysicsWorld(float s, int32_t speed)
    : contacts(INITIAL_CONTACT_CAPACITY),
      world(new b2World(b2Vec2(0, 10))),
      listener(new CRunnerContactListener(this)),
      debugRender(new CPhysicsDebugRender(this)),
      particles(new b2ParticleSystem(world)),
      updateSpeed(speed),
      scale(s),
      m_filter(new CPhysicsContactFilter()) {
    world->SetContactListener(listener);
    world->SetContactFilter(m_filter);
    world->SetDebugDraw(debugRender);
    // Slot n owns bit n, so slot 0 has 1 and slot 31 has 0x80000000; an entry starts free with an
    // empty mask.
    for (int32_t n = 0; n < PHYSICS_CATEGORY_COUNT; ++n) categories[n] = {-1, 1u << n, 0};
}

CPhysicsWorld* CPhysicsWorld::CopyOf(const CPhysicsWorld& other) {
    auto* copy = new CPhysicsWorld(other.scale, other.updateSpeed);
    copy->iterations = other.iterations;
    copy->world->SetGravity(other.world->GetGravity());
    return copy;
}

CPhysicsWorld::~CPhysicsWorld() {
    groupSlots.clear();
    delete particles;  // its groups with it
    SetGroupShape(nullptr);
    // Destroying bodies ends their contacts, which Box2D would otherwise report to a listener
    // already deleted.
    world->SetContactListener(nullptr);
    delete listener;
    // Every instance holding a body of this world loses it, whichever room
    // the instance is in, so none keeps a body the world takes with it.
    for (b2Body* body = world->GetBodyList(); body;) {
        // Read before the delete below, which destroys the body through ~CPhysicsObject and
        // DestroyBody.
        b2Body* next = body->GetNext();
        if (CInstance* instance = InstanceOf(body)) {
            delete instance->physics_object;
            instance->physics_object = nullptr;
        }
        body = next;
    }
    // Joints between bodies no instance holds; their ids end with the world.
    CPhysicsJoint::DeleteAll(this);
    delete world;
    delete debugRender;
    delete m_filter;
}

void CPhysicsWorld::SetGroupShape(b2Shape* shape) {
    delete groupDefinition.shape;
    groupDefinition.shape = shape;
    groupPoints.clear();
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
    world->SetGravity(b2Vec2(gx, gy));
    if (gx == 0 && gy == 0) return;
    // Sleeping bodies are not integrated and would hang still under the new gravity until
    // something woke them.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (!object || !object->body) return;
    for (b2Fixture* f = object->body->GetFixtureList(); f; f = f->GetNext()) ClearFixture(f);
    // The engine would take the joints along but leave their ids behind.
    CPhysicsJoint::DeleteAttached(object->body);
    world->DestroyBody(object->body);
    // Keeps ~CPhysicsObject from coming back here for a body that no longer exists.
    object->body = nullptr;
}

CInstance* CPhysicsWorld::InstanceOf(b2Body* body) {
    auto* instance = reinterpret_cast<CInstance*>(body->GetUserData().pointer);
    // A body's user data can still name an instance that has since taken another body, so the link
    // must hold in both directions.
    if (!instance || !instance->physics_object || instance->physics_object->body != body) return nullptr;
    return instance;
}

CPhysicsObject* CPhysicsWorld::CreateBody(CInstance* instance, float x, float y, int32_t bodyType) {
    b2BodyDef def;
    def.type = (b2BodyType)bodyType;
    def.position.Set(x, y);
    def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    // Category -1 makes RefreshFilters pass over this body. The new body exists before the old
    // object is deleted, and that delete destroys the old body along with its joints.
    auto* object = new CPhysicsObject(this, world->CreateBody(&def), -1, 0, 0);
    delete instance->physics_object;
    instance->physics_object = object;
    return object;
}

// ---- The update ----

void CPhysicsWorld::Update(int32_t frameSpeed, bool somePath) {
    ProfileScope section(PROFILE_PHYSICS_WORLD_UPDATE);
    if (frameSpeed <= 0) return;
    // Comes before the pause check, so path followers keep moving in a paused world.
    if (somePath) FollowPaths();
    if (paused) return;
    // Taken after the path moves and before the steps, so the difference covers the simulation
    // alone.
    RememberPreviousPositions();
    // The listener gathers contacts for collision events alone: while no
    // object has a collision handler it would drop every contact, so the
    // engine is spared reporting them.
    world->SetContactListener(Object_AnyCollisionHandler() ? listener : nullptr);
    // Sub-steps owed this frame, the last one possibly partial. At update speed 60 and frame speed
    // 40 this is 1.5: one step of 1/60 s and one of 0.5/60 s, together 1/40 s. At update speed 30
    // and frame speed 60 it is 0.5, giving a single step of 1/60 s.
    float remaining = (float)updateSpeed / (float)frameSpeed;
    const float fullStep = 1.0f / (float)updateSpeed;
    while (remaining > 0) {
        const float dt = remaining > 1 ? fullStep : remaining * fullStep;
        world->Step(dt, iterations, iterations);
        particles->Solve(dt, world->GetGravity());
        remaining -= 1;
    }
    world->ClearForces();
    WriteBack();
    // Events come last so that their handlers see the instance positions reached by the steps.
    PerformCollisions();
}

void CPhysicsWorld::FollowPaths() {
    if (!g_pCurrentRoom) return;
    for (CInstance* inst = g_pCurrentRoom->activeInstances.head; inst; inst = inst->next) {
        if (inst->path_index < 0) continue;
        if (inst->FollowPath()) PerformEventOn(inst, inst, EVENT_OTHER, OTHER_END_OF_PATH);
        CPhysicsObject* object = inst->physics_object;
        // A dynamic body belongs to the simulation and is not dragged along the path.
        if (object && object->body && object->body->GetType() != b2_dynamicBody)
            object->SetPosition(inst->x * scale, inst->y * scale);
    }
}

void CPhysicsWorld::RememberPreviousPositions() {
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        if (CInstance* instance = InstanceOf(body)) {
            instance->physics_object->previousX = body->GetPosition().x;
            instance->physics_object->previousY = body->GetPosition().y;
        }
    }
}

void CPhysicsWorld::WriteBack() {
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (!instance) continue;
        const CPhysicsObject* object = instance->physics_object;
        const float angle = body->GetAngle();
        // The inverse of BindFixture's placement: metres become pixels and the turned offset is
        // added back. Angles change sign between body and image, so a body at 90 degrees shows as
        // -90.
        const b2Vec2 offset = RotatedOffset(object->xOffset, object->yOffset, angle);
        instance->x = body->GetPosition().x / scale + offset.x;
        instance->y = body->GetPosition().y / scale + offset.y;
        instance->SetImageAngle(-angle * 180.0f / PI_SINGLE);
        instance->bbox_dirty = 1;
        Collision_MarkMoved(instance);
    }
}

// ---- Binding and categories ----

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* definition, CInstance* instance, float ox, float oy) {
    if (!definition->PrepareShape(instance) || !definition->HasUsableShape()) {
        // A shape that exists but cannot be used gives -1 without a message here; a missing shape
        // raises the error.
        if (!definition->definition.shape) {
            char message[512];
            snprintf(message, sizeof message, "No fixture shape data present for %s\n",
                     Object_Name(instance->object_index));
            ShowError(message, true);
        }
        return -1;
    }
    // A copy, so the density and filter changes below leave the definition as it was for its next
    // binding.
    b2FixtureDef fixtureDef = definition->definition;
    // A polygon without area takes no part in the body's mass: the engine
    // cannot compute one for it.
    if (!PhysicsFixture_HasArea(fixtureDef.shape)) fixtureDef.density = 0;
    fixtureDef.density = PhysicsFixture_NonNegative(fixtureDef.density);
    const int32_t slot = AssignCategory(instance->object_index);
    if (slot >= 0) PhysicsFilter_Store(fixtureDef, categories[slot].bit, categories[slot].mask);
    else PhysicsFilter_Store(fixtureDef, 0, 0);

    // An instance with a body just gains a fixture: the body's type, damping and offset stay as
    // they are, and ox and oy go unused.
    if (CPhysicsObject* object = instance->physics_object; object && object->body) {
        return object->AddFixture(object->body->CreateFixture(&fixtureDef));
    }

    b2BodyDef bodyDef;
    // Reads the definition's own density, not the copy's, so a polygon without area but with a
    // positive density still makes a dynamic body.
    if (definition->definition.density > 0) bodyDef.type = b2_dynamicBody;
    else bodyDef.type = definition->kinematic ? b2_kinematicBody : b2_staticBody;
    const float angle = -instance->image_angle * PI_SINGLE / 180.0f;
    const b2Vec2 offset = RotatedOffset(ox, oy, angle);
    bodyDef.angle = angle;
    // With scale 0.1, an instance at (100, 50), image angle 90 and offset (4, 0), the turned
    // offset is (0, -4), so the body goes to (10, 5.4) metres; WriteBack later gets y back as 54 -
    // 4 = 50.
    bodyDef.position.Set((instance->x - offset.x) * scale, (instance->y - offset.y) * scale);
    bodyDef.linearDamping = PhysicsFixture_NonNegative(definition->linearDamping);
    bodyDef.angularDamping = PhysicsFixture_NonNegative(definition->angularDamping);
    bodyDef.allowSleep = true;
    bodyDef.awake = definition->awake != 0;
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);

    b2Body* body = world->CreateBody(&bodyDef);
    b2Fixture* fixture = body->CreateFixture(&fixtureDef);
    delete instance->physics_object;
    instance->physics_object = new CPhysicsObject(this, body, slot, ox, oy);
    const int32_t index = instance->physics_object->AddFixture(fixture);
    // Bodies bound earlier may need the new bit in their masks, and this one is reached through
    // its instance, so the call waits until the new object is attached.
    RefreshFilters();
    return index;
}

namespace {

// The objects sharing a collision event with the object, in pair order.
std::vector<int32_t> CollisionPartners(int32_t objectIndex) {
    std::vector<int32_t> partners;
    for (int32_t i = 0; i < g_CollisionPairs.count; ++i) {
        const CollisionPair& pair = g_CollisionPairs.pairs[i];
        int32_t partner = -1;
        if (pair.objectA == objectIndex) partner = pair.objectB;
        else if (pair.objectB == objectIndex) partner = pair.objectA;
        if (partner != -1) partners.push_back(partner);
    }
    return partners;
}

// Counts the pairs CollisionPartners would list, so the result can be compared with that list's
// size.
int32_t PairsInvolving(int32_t objectIndex) {
    int32_t count = 0;
    for (int32_t i = 0; i < g_CollisionPairs.count; ++i) {
        const CollisionPair& pair = g_CollisionPairs.pairs[i];
        if ((pair.objectA == objectIndex && pair.objectB != -1) || (pair.objectB == objectIndex && pair.objectA != -1))
            ++count;
    }
    return count;
}

// An ancestor with exactly the object's collisions shares its category.
int32_t CategoryOwner(int32_t objectIndex, size_t partnerCount) {
    int32_t owner = objectIndex;
    for (;;) {
        const ObjectDef* def = Object_Data(owner);
        const int32_t parent = def ? def->parent : -1;
        if (parent < 0 || !Object_Exists(parent) || parent == owner) return owner;
        // The climb goes on while the number of pairs stays the same; a parent with a different
        // number ends it at the object below.
        if ((size_t)PairsInvolving(parent) != partnerCount) return owner;
        owner = parent;
    }
}

}  // namespace

int32_t CPhysicsWorld::AssignCategory(int32_t objectIndex) {
    const std::vector<int32_t> partners = CollisionPartners(objectIndex);
    if (partners.empty()) return -1;
    const int32_t owner = CategoryOwner(objectIndex, partners.size());
    int32_t slot = -1;
    for (int32_t n = 0; n < PHYSICS_CATEGORY_COUNT && slot < 0; ++n)
        if (categories[n].object == owner) slot = n;
    for (int32_t n = 0; n < PHYSICS_CATEGORY_COUNT && slot < 0; ++n) {
        if (categories[n].object == -1) {
            slot = n;
            categories[n].object = owner;
            categories[n].mask = 0;
            m_categoriesChanged = true;
        }
    }
    if (slot < 0) {
        char message[512];
        snprintf(message, sizeof message,
                 "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                 "collision overheads where possible.",
                 Object_Name(owner));
        ShowRuntimeError(message, false);
        return -1;
    }
    for (int32_t partner : partners) {
        for (PhysicsCategory& entry : categories) {
            if (entry.object != partner) continue;
            // Masks are updated on both sides: when slot 0 (bit 1) meets slot 1 (bit 2), slot 0
            // gains 2 and slot 1 gains 1. A partner without an entry adds nothing yet. A real
            // change alone raises the flag, so binding the same objects again does not make
            // RefreshFilters walk the bodies.
            const uint32_t slotMask = categories[slot].mask | entry.bit;
            const uint32_t entryMask = entry.mask | categories[slot].bit;
            m_categoriesChanged |= slotMask != categories[slot].mask || entryMask != entry.mask;
            categories[slot].mask = slotMask;
            entry.mask = entryMask;
        }
    }
    return slot;
}

void CPhysicsWorld::RefreshFilters() {
    // Nothing to learn while no category changed: binding many bodies stays
    // linear.
    if (!m_categoriesChanged) return;
    m_categoriesChanged = false;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (!instance || instance->physics_object->category < 0) continue;
        const PhysicsCategory& entry = categories[instance->physics_object->category];
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) PhysicsFilter_Apply(f, entry.bit, entry.mask);
    }
}

// ---- The contact stack ----

int32_t CPhysicsWorld::FindRecord(const b2Fixture* a, const b2Fixture* b) {
    if (m_index.empty()) return -1;
    // The size is a power of two, so the mask wraps the probe around; IndexRecord keeps the table
    // at most half full, so a free slot ends every failed search.
    const size_t mask = m_index.size() - 1;
    const uint64_t key = PairKey(a, b);
    const uint32_t tag = (uint32_t)(key >> 32);
    for (size_t i = key & mask;; i = (i + 1) & mask) {
        const IndexSlot& slot = m_index[i];
        if (slot.recordPlusOne == 0) return -1;
        const int32_t record = slot.recordPlusOne - 1;
        if (slot.tag == tag && record < contactCount && SamePair(contacts[record], a, b)) return record;
    }
}

void CPhysicsWorld::IndexRecord(int32_t record) {
    // The first record makes 64 slots. Record 32 would need 66, so the table grows to 128; the
    // rebuild places the new record as well, hence no separate placement.
    if ((size_t)(record + 1) * 2 > m_index.size()) RebuildRecordIndex(std::max<size_t>(64, m_index.size() * 2));
    else PlaceInIndex(record);
}

void CPhysicsWorld::PlaceInIndex(int32_t record) {
    const size_t mask = m_index.size() - 1;
    const PhysicsContactRecord& r = contacts[record];
    const uint64_t key = PairKey(r.fixtureA, r.fixtureB);
    size_t i = key & mask;
    while (m_index[i].recordPlusOne != 0) i = (i + 1) & mask;
    m_index[i] = {(uint32_t)(key >> 32), record + 1};
}

// Sized for the records up to and including the newest.
void CPhysicsWorld::RebuildRecordIndex(size_t slotCount) {
    m_index.assign(slotCount, IndexSlot{0, 0});
    // Includes contactCount itself, because PushContact raises the count after indexing the
    // record.
    for (int32_t record = 0; record <= contactCount && (size_t)record < contacts.size(); ++record) PlaceInIndex(record);
}

// Whether no collision event can run for the body's instance: its object
// takes part in no collision pair.
bool CPhysicsWorld::RunsNoCollisionEvent(b2Body* body) {
    const CInstance* instance = InstanceOf(body);
    return !instance || !instance->object || !(instance->object->flags & OBJECT_COLLISION_HANDLER);
}

void CPhysicsWorld::PushContact(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    // A contact no event can take is never performed: not worth recording.
    if (RunsNoCollisionEvent(a->GetBody()) || RunsNoCollisionEvent(b->GetBody())) return;
    int32_t found = FindRecord(a, b);
    // Further reports of a pair that already has 8 are dropped with a warning; the earlier ones
    // are kept.
    if (found >= 0 && contacts[found].manifoldCount >= (uint32_t)PHYSICS_CONTACT_MANIFOLDS) {
        g_ReleaseConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    if (found < 0) {
        // Growing by doubling keeps a crowded world's first frame linear.
        if ((size_t)contactCount == contacts.size()) contacts.resize(contacts.size() * 2);
        PhysicsContactRecord& record = contacts[contactCount];
        record.manifoldCount = 0;
        record.fixtureA = a;
        record.fixtureB = b;
        // The fixtures must be set before this, since the index hashes them from the stored
        // record.
        IndexRecord(contactCount);
        found = contactCount++;
    }
    PhysicsContactRecord& record = contacts[found];
    record.manifolds[record.manifoldCount++] = (int32_t)contactManifolds.size();
    PhysicsContactManifold& report = contactManifolds.emplace_back();
    report.manifold = *contact->GetManifold();
    report.transformA = a->GetBody()->GetTransform();
    report.transformB = b->GetBody()->GetTransform();
    report.radiusA = a->GetShape()->m_radius;
    report.radiusB = b->GetShape()->m_radius;
}

PhysicsContactRecord* CPhysicsWorld::PopContact() {
    if (contactCount <= 0) return nullptr;
    // The popped record stays readable in the vector until a later push overwrites it or makes the
    // vector grow, which lets currentContact point at it during the events.
    return &contacts[--contactCount];
}

void CPhysicsWorld::ClearFixture(const b2Fixture* fixture) {
    auto clear = [fixture](PhysicsContactRecord& record) {
        if (record.fixtureA == fixture) record.fixtureA = nullptr;
        if (record.fixtureB == fixture) record.fixtureB = nullptr;
    };
    for (int32_t i = 0; i < contactCount; ++i) clear(contacts[i]);
    // The record being performed was popped already, but its events may
    // still read its points.
    if (currentContact) clear(*currentContact);
}

void CPhysicsWorld::PerformCollisions() {
    while (PhysicsContactRecord* record = PopContact()) {
        // An earlier event may have removed a fixture or destroyed a body, in which case
        // ClearFixture left a null here.
        if (!record->fixtureA || !record->fixtureB) continue;
        b2Body* bodyA = record->fixtureA->GetBody();
        b2Body* bodyB = record->fixtureB->GetBody();
        CInstance* a = bodyA ? InstanceOf(bodyA) : nullptr;
        CInstance* b = bodyB ? InstanceOf(bodyB) : nullptr;
        if (!a || !b) continue;
        currentContact = record;
        PerformEventOn(a, b, EVENT_COLLISION, b->object_index);
        PerformEventOn(b, a, EVENT_COLLISION, a->object_index);
        currentContact = nullptr;
    }
    // The events read these manifolds through the contact getters, so they are emptied last. The
    // index keeps its grown size for the next update.
    contactManifolds.clear();
    std::fill(m_index.begin(), m_index.end(), IndexSlot{0, 0});
}

// ---- The collision being performed ----

bool CPhysicsWorld::LocateCurrentPoint(const CInstance* instance, int32_t k, int32_t& manifold, int32_t& point) const {
    // k counts across the reports of the record. With reports of 2, 1 and 2 points, k = 3 passes
    // over the first two and gives manifold 2, point 0.
    if (k < 0 || GetCurrentContactPointCount(instance) <= k) return false;
    int32_t before = 0;
    for (uint32_t m = 0; m < currentContact->manifoldCount; ++m) {
        const int32_t count = CurrentManifold((int32_t)m).manifold.pointCount;
        if (before + count > k) {
            manifold = (int32_t)m;
            point = k - before;
            return true;
        }
        before += count;
    }
    return false;
}

int32_t CPhysicsWorld::GetCurrentContactPointCount(const CInstance* instance) const {
    const PhysicsContactRecord* record = currentContact;
    if (!record || !record->fixtureA || !record->fixtureB) return 0;
    // An instance outside the current collision sees zero points, which makes the position and
    // normal getters return false for it too.
    if (InstanceOf(record->fixtureA->GetBody()) != instance && InstanceOf(record->fixtureB->GetBody()) != instance)
        return 0;
    int32_t count = 0;
    for (uint32_t m = 0; m < record->manifoldCount; ++m) count += CurrentManifold((int32_t)m).manifold.pointCount;
    return count;
}

bool CPhysicsWorld::GetCurrentContactPosition(const CInstance* instance, int32_t k, float& x, float& y) const {
    int32_t m = 0, p = 0;
    if (!LocateCurrentPoint(instance, k, m, p)) return false;
    // Works from the transforms stored with the report, so a body moved since then does not shift
    // the point.
    const b2WorldManifold world = CurrentManifold(m).World();
    x = world.points[p].x / scale;
    y = world.points[p].y / scale;
    return true;
}

bool CPhysicsWorld::GetCurrentContactNormal(const CInstance* instance, int32_t k, float& x, float& y) const {
    int32_t m = 0, p = 0;
    if (!LocateCurrentPoint(instance, k, m, p)) return false;
    const b2WorldManifold world = CurrentManifold(m).World();
    // Box2D's normal points from fixture A to fixture B. Both instances get the same vector, and
    // as a pure direction it is not divided by the scale.
    x = world.normal.x;
    y = world.normal.y;
    return true;
}
