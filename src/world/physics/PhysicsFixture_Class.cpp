/*
 * Keeps fixture definitions in a table under integer ids and prepares their shapes for the engine.
 * A setter installs a shape, points are then added one by one for polygons and chains, and
 * PrepareShape checks them and builds the real geometry; only after that do those two kinds count
 * as usable. Alongside, 32-bit collision categories and masks are packed into the engine's user
 * data, where the contact filter reads them back. The area and welding helpers decide beforehand
 * what the engine would refuse.
 */
#include "world/physics/PhysicsFixture_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Error.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/physics/PhysicsIdTable.h"

namespace {

// Given to every shape here except the circle, whose radius is its actual size.
constexpr float SHAPE_RADIUS = 0.01f;
// Equal to the engine's default maximum for polygon vertices. Chains use it only as a first
// reservation and may grow past it.
constexpr int32_t POLYGON_POINT_LIMIT = 8;
// Slightly below zero so that points in a straight line, whose cross product is 0 give or take
// rounding, still pass.
constexpr float CONCAVE_TOLERANCE = -0.00001f;

using FixtureRecord = PhysicsIdTable<CPhysicsFixture, 1024>;
FixtureRecord& Fixtures() { return FixtureRecord::Get(); }
Hash<CPhysicsFixture>& Table() { return Fixtures().table; }

// Category in the high half, mask in the low half: category 2 and mask 5 pack to
// 0x0000000200000005. This needs a 64-bit uintptr_t, and CategoryOf and MaskOf must change
// together with it.
uintptr_t PackFilter(uint32_t category, uint32_t mask) { return ((uintptr_t)category << 32) | mask; }
uint32_t CategoryOf(b2Fixture* f) { return (uint32_t)(f->GetUserData().pointer >> 32); }
uint32_t MaskOf(b2Fixture* f) { return (uint32_t)f->GetUserData().pointer; }

// Twice the signed area of the convex hull of the points (monotone chain).
float HullArea(std::vector<b2Vec2> points) {
    // The chain walks the points from left to right, so they need a strict order by x and then by
    // y. The list is taken by value, which keeps the caller's order intact.
    std::sort(points.begin(), points.end(),
              [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive for a left turn from a to b. The loops below drop a point on zero as well, which
    // removes duplicates and points in the middle of a straight side.
    auto cross = [](b2Vec2 o, b2Vec2 a, b2Vec2 b) { return b2Cross(a - o, b - o); };
    std::vector<b2Vec2> hull(2 * points.size() + 1);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // Walks back for the other side; lower stops the popping from eating into the finished first
    // side. The start index wraps on an empty list, so callers check for three points first.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    float area = 0;
    // The starting point was pushed again at the end, so the sum closes by itself. A unit square
    // gives 2, which is why callers compare with twice the minimum area.
    for (size_t i = 0; i + 1 < k; ++i) area += b2Cross(hull[i], hull[i + 1]);
    return area;
}

// The points left once those closer than the engine's welding distance to
// an earlier one are dropped (neighbours only, for chains).
std::vector<b2Vec2> Welded(const std::vector<b2Vec2>& points, float distance, bool neighboursOnly) {
    std::vector<b2Vec2> kept;
    // Each point is measured against kept points, not dropped ones: at distance 0.005, the x
    // values 0, 0.004 and 0.008 keep the first and the last.
    for (const b2Vec2& p : points) {
        bool near = false;
        if (neighboursOnly) near = !kept.empty() && b2DistanceSquared(kept.back(), p) <= distance * distance;
        else
            for (const b2Vec2& q : kept) near = near || b2DistanceSquared(q, p) <= distance * distance;
        if (!near) kept.push_back(p);
    }
    return kept;
}

// Smaller areas make the engine's mass and centroid routines fail.
constexpr float MINIMUM_AREA = 1e-6f;

void ReportTooFew(const char* kind, CInstance* instance) {
    char message[512];
    snprintf(message, sizeof message, "Too few vertices in %s shape fixture for %s", kind,
             Object_Name(instance ? instance->object_index : -1));
    ShowRuntimeError(message, true);
}

}  // namespace

// Uses half the slop, the distance at which the engine's polygon setup welds points. The count is
// tested before the area because HullArea cannot take an empty list.
bool PhysicsPolygon_Usable(const std::vector<b2Vec2>& points) {
    const std::vector<b2Vec2> kept = Welded(points, 0.5f * b2_linearSlop, false);
    return points.size() > 2 && kept.size() >= 3 && std::fabs(HullArea(kept)) > 2 * MINIMUM_AREA;
}

// Judges a polygon already built, by its stored vertices; a null shape or another kind passes
// without a check.
bool PhysicsFixture_HasArea(const b2Shape* shape) {
    if (!shape || shape->GetType() != b2Shape::e_polygon) return true;
    const auto* polygon = static_cast<const b2PolygonShape*>(shape);
    const std::vector<b2Vec2> vertices(polygon->m_vertices, polygon->m_vertices + polygon->m_count);
    return vertices.size() >= 3 && std::fabs(HullArea(vertices)) > 2 * MINIMUM_AREA;
}

// For a fixture not yet created: the engine copies the user data from the definition at creation.
// Live fixtures go through PhysicsFilter_Apply.
void PhysicsFilter_Store(b2FixtureDef& definition, uint32_t category, uint32_t mask) {
    definition.userData.pointer = PackFilter(category, mask);
}

void PhysicsFilter_Apply(b2Fixture* fixture, uint32_t category, uint32_t mask) {
    fixture->GetUserData().pointer = PackFilter(category, mask);
    // Without this, contacts that already exist would keep the decision made under the old bits.
    fixture->Refilter();
}

// The engine's own rule, with the 32-bit bits: one positive group always
// collides, one negative group never, otherwise each mask must hold the
// other's category.
bool CPhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const int16_t groupA = a->GetFilterData().groupIndex;
    if (groupA == b->GetFilterData().groupIndex && groupA != 0) return groupA > 0;
    // Both directions must agree: category 1 with mask 2 meets category 2 with mask 1, but if the
    // second mask were 4, then 4 & 1 is 0 and they pass through each other.
    return (MaskOf(a) & CategoryOf(b)) != 0 && (MaskOf(b) & CategoryOf(a)) != 0;
}

// ---- The table ----

CPhysicsFixture::CPhysicsFixture() = default;

CPhysicsFixture::~CPhysicsFixture() { ReplaceShape(nullptr); }

CPhysicsFixture* CPhysicsFixture::Create() {
    auto* fixture = new CPhysicsFixture();
    // Takes the next number instead of filling a gap left by a deletion.
    fixture->id = ++Fixtures().lastId;
    Table().Insert(fixture->id, fixture);
    return fixture;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id) { return Table().Find(id); }

void CPhysicsFixture::Delete(int32_t id) { Table().Delete(id, HASH_DELETE_VALUE); }

void CPhysicsFixture::FreeAll() { Fixtures().FreeAll(); }

// ---- Shapes ----

void CPhysicsFixture::ReplaceShape(b2Shape* shape) {
    // This object owns the shape through m_shape, and the definition only points at it, so both
    // have to change together. The points belong to the old shape and go with it, which is why
    // setters fill them after this call.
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

// Takes half extents. No points are recorded, so PrepareShape leaves the box as built here.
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
    // Has to follow ReplaceShape, which empties the list.
    points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
}

// The shape has no vertices yet; they come from the collected points in PrepareShape.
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
            // Stored before the test, so a false result from the convexity check leaves the point
            // in the list, while a ninth point is refused without being stored.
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
    // Fewer than three points have no winding to judge, so the first two are accepted as they
    // come.
    if (n < 3) return true;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const b2Vec2 pi = points[i], pj = points[j];
        for (size_t k = 0; k < n; ++k) {
            if (k == i || k == j) continue;
            const b2Vec2 pk = points[k];
            // For 0,0 then 1,0 then 1,1 the first edge gives 1 and passes; with the last two
            // swapped it gives -1 and is refused.
            const float c = (pk.y - pi.y) * (pj.x - pi.x) - (pk.x - pi.x) * (pj.y - pi.y);
            if (c <= CONCAVE_TOLERANCE) {
                ZZError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

// The engine ends the process on shapes it cannot use (too few points,
// points that weld together, no area), so those are refused here as too few
// vertices and leave the shape as it was.
bool CPhysicsFixture::PrepareShape(CInstance* instance) {
    // Circles and boxes leave here. So does a polygon or chain that never received a point, which
    // HasUsableShape then rejects by its count.
    if (points.empty() || !m_shape) return true;
    switch (m_shape->GetType()) {
        case b2Shape::e_polygon: {
            if (!PhysicsPolygon_Usable(points)) {
                ReportTooFew("polygon", instance);
                return false;
            }
            static_cast<b2PolygonShape*>(m_shape)->Set(points.data(), (int32_t)points.size());
            return true;
        }
        case b2Shape::e_chain: {
            // Only neighbours are compared, since a chain may come back to an earlier place.
            std::vector<b2Vec2> kept = Welded(points, b2_linearSlop, true);
            // In a loop the last point is also a neighbour of the first, so points at the end that
            // would weld to the start are dropped too.
            if (chainLoop)
                while (kept.size() > 1 && b2DistanceSquared(kept.front(), kept.back()) <= b2_linearSlop * b2_linearSlop)
                    kept.pop_back();
            const int32_t count = (int32_t)kept.size();
            if (count < (chainLoop ? 3 : 2)) {
                ReportTooFew("chain", instance);
                return false;
            }
            auto* chain = static_cast<b2ChainShape*>(m_shape);
            // The engine insists on an empty chain before creating one, so a second preparation
            // would fail without this.
            chain->Clear();
            if (chainLoop) {
                chain->CreateLoop(kept.data(), count);
            } else {
                // The engine's open chains want neighbours beyond each end:
                // the end edges carried straight on.
                const b2Vec2 before = kept[0] + (kept[0] - kept[1]);
                // For the points 0,0 and 1,0 the neighbours become -1,0 and 2,0. The minimum of
                // two points checked above keeps count - 2 in range.
                const b2Vec2 after = kept[count - 1] + (kept[count - 1] - kept[count - 2]);
                chain->CreateChain(kept.data(), count, before, after);
            }
            return true;
        }
        default:
            return true;
    }
}

// Reads the counts in the engine's shape, not the collected points, so a polygon or chain stays
// unusable until PrepareShape has succeeded.
bool CPhysicsFixture::HasUsableShape() const {
    if (!definition.shape) return false;
    switch (definition.shape->GetType()) {
        case b2Shape::e_polygon: return static_cast<const b2PolygonShape*>(definition.shape)->m_count >= 3;
        case b2Shape::e_chain: return static_cast<const b2ChainShape*>(definition.shape)->m_count >= 2;
        default: return true;
    }
}
