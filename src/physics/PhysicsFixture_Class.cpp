/*
 * Keeps physics fixture definitions in a table by id, builds their Box2D shapes and decides which
 * fixtures may collide. Circles, boxes and edges are complete as soon as they are set, while
 * polygons and chains start as empty shells. For those AddPoint gathers points, and PrepareShape
 * must hand them to the engine's shape before HasUsableShape accepts it. Category and mask travel
 * in each fixture's user data, where the contact filter reads them back.
 */
#include "physics/PhysicsFixture_Class.h"

#include <cstdio>

#include "base/Error.h"
#include "base/Hash.h"
#include "object/Instance.h"
#include "object/Object_Main.h"

namespace {

constexpr float SHAPE_RADIUS = 0.01f;
constexpr int32_t POLYGON_POINT_LIMIT = 8;
constexpr float CONCAVE_TOLERANCE = -0.00001f;

// Allocated once and never deleted, so program exit runs no fixture destructors from here.
Hash<CPhysicsFixture>& Table() {
    static Hash<CPhysicsFixture>* table = new Hash<CPhysicsFixture>(1024);
    return *table;
}
int32_t g_lastFixtureId = 0;

// Category in the upper 32 bits, mask in the lower, which needs a 64-bit uintptr_t: category 2
// with mask 5 packs to 0x200000005. This fills the whole word, leaving no room for other user
// data.
uintptr_t PackFilter(uint32_t category, uint32_t mask) { return ((uintptr_t)category << 32) | mask; }
uint32_t CategoryOf(b2Fixture* f) { return (uint32_t)(f->GetUserData().pointer >> 32); }
uint32_t MaskOf(b2Fixture* f) { return (uint32_t)f->GetUserData().pointer; }

}  // namespace

void PhysicsFilter_Store(b2FixtureDef& definition, uint32_t category, uint32_t mask) {
    definition.userData.pointer = PackFilter(category, mask);
}

void PhysicsFilter_Apply(b2Fixture* fixture, uint32_t category, uint32_t mask) {
    fixture->GetUserData().pointer = PackFilter(category, mask);
    // Must follow the new bits: it makes the engine ask the filter again about existing contacts.
    fixture->Refilter();
}

// The engine's own rule, with the 32-bit bits: one positive group always
// collides, one negative group never, otherwise each mask must hold the
// other's category.
bool CPhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const int16_t groupA = a->GetFilterData().groupIndex;
    if (groupA == b->GetFilterData().groupIndex && groupA != 0) return groupA > 0;
    return (MaskOf(a) & CategoryOf(b)) != 0 && (MaskOf(b) & CategoryOf(a)) != 0;
}

// ---- The table ----

CPhysicsFixture::CPhysicsFixture() = default;

CPhysicsFixture::~CPhysicsFixture() { ReplaceShape(nullptr); }

CPhysicsFixture* CPhysicsFixture::Create() {
    auto* fixture = new CPhysicsFixture();
    // Ids start at 1 and are not reused after Delete or FreeAll, since nothing winds the counter
    // back.
    fixture->id = ++g_lastFixtureId;
    Table().Insert(fixture->id, fixture);
    return fixture;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id) { return Table().Find(id); }

void CPhysicsFixture::Delete(int32_t id) { Table().Delete(id, HASH_DELETE_VALUE); }

void CPhysicsFixture::FreeAll() { Table().Clear(HASH_DELETE_VALUE); }

// ---- Shapes ----

void CPhysicsFixture::ReplaceShape(b2Shape* shape) {
    // The fixture owns the shape through m_shape and definition.shape only borrows it, so both
    // change together. The argument must be null or a new shape, not the current one.
    delete m_shape;
    m_shape = shape;
    definition.shape = shape;
    points.clear();
}

void CPhysicsFixture::SetCircleShape(float radius) {
    auto* circle = new b2CircleShape();
    circle->m_p.Set(0, 0);
    circle->m_radius = radius;
    ReplaceShape(circle);
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    auto* box = new b2PolygonShape();
    box->SetAsBox(halfWidth, halfHeight);
    box->m_radius = SHAPE_RADIUS;
    ReplaceShape(box);
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    auto* edge = new b2EdgeShape();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    edge->m_radius = SHAPE_RADIUS;
    ReplaceShape(edge);
    // Filled last, because ReplaceShape clears the points.
    points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
}

void CPhysicsFixture::SetPolygonShape() {
    auto* polygon = new b2PolygonShape();
    polygon->m_radius = SHAPE_RADIUS;
    ReplaceShape(polygon);
    points.reserve(POLYGON_POINT_LIMIT);
}

void CPhysicsFixture::SetChainShape(bool loop) {
    auto* chain = new b2ChainShape();
    chain->m_radius = SHAPE_RADIUS;
    ReplaceShape(chain);
    points.reserve(POLYGON_POINT_LIMIT);
    chainLoop = loop;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    if (!definition.shape) return false;
    switch (definition.shape->GetType()) {
        case b2Shape::e_polygon:
            if ((int32_t)points.size() >= POLYGON_POINT_LIMIT) return false;
            points.emplace_back(x, y);
            return IsConvexClockwise();
        case b2Shape::e_chain:
            points.emplace_back(x, y);
            return true;
        default:
            return false;
    }
}

// With y growing downwards every point must lie on the clockwise side of
// every edge.
bool CPhysicsFixture::IsConvexClockwise() const {
    const size_t n = points.size();
    if (n < 3) return true;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const b2Vec2 pi = points[i], pj = points[j];
        for (size_t k = 0; k < n; ++k) {
            if (k == i || k == j) continue;
            const b2Vec2 pk = points[k];
            // Positive when pk lies on the clockwise side of the edge from pi to pj. For (0, 0),
            // (10, 0), (10, 10) the first edge gives 10 * 10 - 10 * 0 = 100; with the last two
            // points swapped it gives 0 * 10 - 10 * 10 = -100 and is refused. Points in one line
            // give 0, which the slightly negative tolerance lets pass.
            const float c = (pk.y - pi.y) * (pj.x - pi.x) - (pk.x - pi.x) * (pj.y - pi.y);
            if (c <= CONCAVE_TOLERANCE) {
                ZZError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::PrepareShape(CInstance* instance) {
    // Circles and boxes have no points and are already complete. A polygon or chain without points
    // passes too, and is left for HasUsableShape to turn down.
    if (points.empty() || !definition.shape) return true;
    const int32_t count = (int32_t)points.size();
    const char* objectName = Object_Name(instance ? instance->object_index : -1);
    switch (definition.shape->GetType()) {
        case b2Shape::e_polygon: {
            if (count <= 2) {
                char message[512];
                snprintf(message, sizeof message, "Too few vertices in polygon shape fixture for %s", objectName);
                ShowRuntimeError(message, true);
                return false;
            }
            static_cast<b2PolygonShape*>(m_shape)->Set(points.data(), count);
            return true;
        }
        case b2Shape::e_chain: {
            // The engine needs two points for a chain and three for a loop.
            auto* chain = static_cast<b2ChainShape*>(m_shape);
            if (count < (chainLoop ? 3 : 2)) {
                char message[512];
                snprintf(message, sizeof message, "Too few vertices in chain shape fixture for %s", objectName);
                ShowRuntimeError(message, true);
                return false;
            }
            // CreateLoop and CreateChain assert that the chain is empty, so preparing the same
            // fixture again needs this.
            chain->Clear();
            if (chainLoop) chain->CreateLoop(points.data(), count);
            else {
                // The engine's open chains want neighbours beyond each end:
                // the end edges carried straight on.
                const b2Vec2 before = points[0] + (points[0] - points[1]);
                // With (2, 0) and (3, 0) as the last two points this gives (4, 0). The count check
                // above guarantees both exist.
                const b2Vec2 after = points[count - 1] + (points[count - 1] - points[count - 2]);
                chain->CreateChain(points.data(), count, before, after);
            }
            return true;
        }
        default:
            return true;
    }
}

bool CPhysicsFixture::HasUsableShape() const {
    if (!definition.shape) return false;
    switch (definition.shape->GetType()) {
        // The engine's count stays 0 until PrepareShape fills the shape, however many points
        // AddPoint has gathered.
        case b2Shape::e_polygon: return static_cast<const b2PolygonShape*>(definition.shape)->m_count >= 3;
        case b2Shape::e_chain: return static_cast<const b2ChainShape*>(definition.shape)->m_count >= 2;
        default: return true;
    }
}
