/*
 * Simulates fluids, powders and soft or rigid clumps as small equal particles inside a Box2D
 * world. Particle data lies in parallel arrays that share one index; a group is an unbroken range
 * of that index, and springs and contacts name their particles by it. Solve drives a step: it
 * drops marked particles, adds gravity, finds touching pairs, lets one pass after another change
 * velocities, and only then moves positions. Destroying therefore only marks, and the next Solve
 * compacts the arrays. Compacting or joining groups renumbers particles, so ranges and springs are
 * remapped there and an index kept elsewhere goes stale.
 */
#include "world/physics/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace {

// Strengths of the behaviours, as fractions of what one step can undo.
constexpr float PRESSURE_STRENGTH = 0.05f;
constexpr float MAX_PRESSURE = 0.25f;
// Summed contact weight up to this much makes no pressure, so loosely packed particles do not push
// each other.
constexpr float MIN_WEIGHT = 1.0f;
constexpr float MAX_WEIGHT = 5.0f;
constexpr float VISCOUS_STRENGTH = 0.25f;
constexpr float POWDER_STRENGTH = 0.5f;
constexpr float TENSION_PRESSURE_STRENGTH = 0.2f;
constexpr float TENSION_NORMAL_STRENGTH = 0.2f;
constexpr float SPRING_STRENGTH = 0.25f;
constexpr float ELASTIC_STRENGTH = 0.25f;
constexpr int32_t COLOUR_MIXING_256 = 128;  // half the difference each step

// The casts to unsigned make negative cells wrap in a defined way. Different cells may share a
// hash, so the result picks a bucket and CellKey settles whether the cell is the right one.
uint64_t CellHash(int32_t x, int32_t y) {
    return ((uint64_t)(uint32_t)x * 0x9E3779B1u) ^ ((uint64_t)(uint32_t)y * 0x85EBCA77u);
}

// Unlike the hash, this is unique to a cell: x in the upper half, y in the lower. The cast keeps a
// negative y from spreading its sign bits over x; without it, (2, -1) would become all ones.
int64_t CellKey(int32_t x, int32_t y) { return ((int64_t)x << 32) | (uint32_t)y; }

// The shift by 9 makes each side move a quarter of the difference, so the gap halves: 0 and 200
// move by 50 to 50 and 150. One side gains what the other loses, so their sum is kept.
uint8_t MixByte(uint8_t& a, uint8_t& b) {
    const int32_t delta = (COLOUR_MIXING_256 * ((int32_t)b - (int32_t)a)) >> 9;
    a = (uint8_t)(a + delta);
    b = (uint8_t)(b - delta);
    return a;
}

}  // namespace

// ---- Groups ----

float b2ParticleGroup::GetMass() const { return (float)m_count * m_system->GetParticleMass(); }

// A plain mean is the centre of mass because the particles of a system weigh the same. Particles
// marked for removal still count until they are compacted away, and an empty group gives (0, 0).
b2Vec2 b2ParticleGroup::GetCenter() const {
    b2Vec2 sum(0, 0);
    const b2Vec2* p = m_system->GetPositionBuffer();
    for (int32_t i = m_firstIndex; i < m_firstIndex + m_count; ++i) sum += p[i];
    return m_count ? (1.0f / (float)m_count) * sum : sum;
}

// The mean velocity, again unweighted because of the equal masses; zero for an empty group.
b2Vec2 b2ParticleGroup::GetLinearVelocity() const {
    b2Vec2 sum(0, 0);
    const b2Vec2* v = m_system->GetVelocityBuffer();
    for (int32_t i = m_firstIndex; i < m_firstIndex + m_count; ++i) sum += v[i];
    return m_count ? (1.0f / (float)m_count) * sum : sum;
}

// Taken about the group's centre with each particle as a point mass: two particles of mass 1 that
// lie 2 apart give 1 + 1 = 2.
float b2ParticleGroup::GetInertia() const {
    const b2Vec2 c = GetCenter();
    const b2Vec2* p = m_system->GetPositionBuffer();
    float sum = 0;
    for (int32_t i = m_firstIndex; i < m_firstIndex + m_count; ++i) sum += (p[i] - c).LengthSquared();
    return sum * m_system->GetParticleMass();
}

float b2ParticleGroup::GetAngularVelocity() const {
    const float inertia = GetInertia();
    // An empty group, a single particle or particles all in one spot have no inertia to divide by;
    // they count as not turning.
    if (inertia <= 0) return 0;
    const b2Vec2 c = GetCenter(), vc = GetLinearVelocity();
    const b2Vec2* p = m_system->GetPositionBuffer();
    const b2Vec2* v = m_system->GetVelocityBuffer();
    float momentum = 0;
    // The mean velocity is taken out first, so the sum holds turning alone and not the drift of
    // the whole group.
    for (int32_t i = m_firstIndex; i < m_firstIndex + m_count; ++i) momentum += b2Cross(p[i] - c, v[i] - vc);
    return momentum * m_system->GetParticleMass() / inertia;
}

// ---- The system ----

b2ParticleSystem::~b2ParticleSystem() {
    // The system owns its groups, so group pointers held outside end with it.
    for (b2ParticleGroup* group : m_groups) delete group;
}

// One particle stands for one square of the grid that CreateParticleGroup lays, so a filled shape
// weighs about its area times the density. Changing radius or density changes the mass of existing
// particles too.
float b2ParticleSystem::GetParticleMass() const { return m_density * Stride() * Stride(); }

// Zero or less means no limit. A limit below the present count is raised to it, so asking for 500
// with 1000 alive sets 1000 and removes nothing.
void b2ParticleSystem::SetParticleMaxCount(int32_t count) {
    m_maxCount = count <= 0 ? 0 : std::max(count, GetParticleCount());
}

// A zero, negative, infinite or NaN radius leaves the old one in place; NaN fails the first
// comparison. The step divides by the diameter, so such a value must not get in.
void b2ParticleSystem::SetParticleRadius(float radius) {
    if (radius > 0 && std::isfinite(radius)) m_radius = radius;
}

void b2ParticleSystem::SetParticleDensity(float density) {
    if (density > 0 && std::isfinite(density)) m_density = density;
}

void b2ParticleSystem::SetParticleFlags(int32_t i, uint32_t flags) {
    m_flags[i] = flags;
    // The union lets Solve skip whole passes. Here it can only gain bits: one cleared on the
    // particle stays set until RemoveZombies rebuilds it, which costs an idle pass but no wrong
    // effect, since the passes test each particle's own flags.
    m_allFlags |= flags;
}

// Returns the new index, or -1 when the limit is reached; marked particles still take up room
// until they are compacted. All six arrays must grow together, because one index serves them all.
int32_t b2ParticleSystem::CreateParticle(const b2ParticleDef& def) {
    if (m_maxCount > 0 && GetParticleCount() >= m_maxCount) return -1;
    m_positions.push_back(def.position);
    m_velocities.push_back(def.velocity);
    m_flags.push_back(def.flags);
    m_colors.push_back(def.color);
    m_userData.push_back(def.userData);
    m_groupOf.push_back(nullptr);
    m_allFlags |= def.flags;
    return GetParticleCount() - 1;
}

// Only marks, so indices stay valid for callers that are still looping. An index out of range is
// ignored and marking twice changes nothing.
void b2ParticleSystem::DestroyParticle(int32_t index) {
    if (index < 0 || index >= GetParticleCount()) return;
    m_flags[index] |= b2_zombieParticle;
    // Without this bit in the union RemoveZombies would return early and the particle would live
    // on.
    m_allFlags |= b2_zombieParticle;
}

int32_t b2ParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf) {
    int32_t marked = 0;
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        // Particles already marked are passed over, so the result counts the newly marked ones.
        // The test is on the particle's centre, not its radius.
        if (!(m_flags[i] & b2_zombieParticle) && shape.TestPoint(xf, m_positions[i])) {
            DestroyParticle(i);
            ++marked;
        }
    }
    return marked;
}

// Fills the shape with a grid of particles and returns the group, or null when there is no shape
// or no grid point falls inside it. Box2D edges and chains contain no points, so they give null.
b2ParticleGroup* b2ParticleSystem::CreateParticleGroup(const b2ParticleGroupDef& def) {
    if (!def.shape) return nullptr;
    const b2Transform xf(def.position, b2Rot(def.angle));
    const float stride = Stride();
    auto* group = new b2ParticleGroup(this);
    // Taken before any particle is made: new ones go on the end of the arrays, which makes the
    // range from here to the final count unbroken.
    group->m_firstIndex = GetParticleCount();
    group->m_groupFlags = def.groupFlags;
    group->m_strength = def.strength;
    group->m_destroyAutomatically = def.destroyAutomatically;
    group->m_transform = xf;
    // The grid is laid in the shape's own frame, then placed.
    for (int32_t child = 0; child < def.shape->GetChildCount(); ++child) {
        b2AABB box;
        def.shape->ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), child);
        // The start is rounded down to a multiple of the stride, so the children of a shape share
        // one grid. With a lower bound of -1 and a stride of 0.3 the first line lies at -1.2;
        // points outside the shape are dropped below.
        for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y; y += stride) {
            for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
                const b2Vec2 local(x, y);
                if (!def.shape->TestPoint(b2Transform(b2Vec2(0, 0), b2Rot(0)), local)) continue;
                b2ParticleDef particle;
                particle.flags = def.flags;
                particle.position = b2Mul(xf, local);
                // The turning is about the group's position, so a particle farther from it starts
                // faster.
                particle.velocity = def.linearVelocity + b2Cross(def.angularVelocity, particle.position - def.position);
                particle.color = def.color;
                particle.userData = def.userData;
                const int32_t index = CreateParticle(particle);
                // Leaves the current row only, but at the limit later rows fail as well; the group
                // keeps the particles that fitted.
                if (index < 0) break;
                m_groupOf[index] = group;
            }
        }
    }
    group->m_count = GetParticleCount() - group->m_firstIndex;
    if (group->m_count == 0) {
        delete group;
        return nullptr;
    }
    m_groups.push_back(group);
    // Has to come after the owners are set, since MakeSprings uses them to tell this group's pairs
    // from others.
    if (def.flags & (b2_springParticle | b2_elasticParticle)) MakeSprings(*group, def.flags);
    return group;
}

// Ties together each pair of the group that lies closer than a diameter now; the present distance
// becomes the rest length. The contacts found cover the whole system, hence the owner test on both
// ends.
void b2ParticleSystem::MakeSprings(const b2ParticleGroup& group, uint32_t flags) {
    FindContacts();
    const float strength = group.m_strength * ((flags & b2_elasticParticle) ? ELASTIC_STRENGTH : SPRING_STRENGTH);
    for (const Contact& c : m_contacts) {
        if (m_groupOf[c.a] != &group || m_groupOf[c.b] != &group) continue;
        m_springs.push_back({c.a, c.b, b2Distance(m_positions[c.a], m_positions[c.b]), strength});
    }
}

// Group a takes over b's particles and b is deleted, so the caller must drop its pointer to b.
// Both must belong to this system, because the search result below is erased without a test.
void b2ParticleSystem::JoinParticleGroups(b2ParticleGroup* a, b2ParticleGroup* b) {
    if (!a || !b || a == b) return;
    const int32_t aEnd = a->m_firstIndex + a->m_count;
    // Brings the two ranges side by side with a's particles first. With a at 0 to 2 and b at 5 to
    // 6, b moves to 3 and 4; if b comes first instead, a's block is moved down in front of it.
    if (b->m_firstIndex >= aEnd) RotateRange(aEnd, b->m_firstIndex, b->m_count);
    else RotateRange(b->m_firstIndex, a->m_firstIndex, a->m_count);
    for (b2ParticleGroup*& owner : m_groupOf)
        if (owner == b) owner = a;
    m_groups.erase(std::find(m_groups.begin(), m_groups.end(), b));
    delete b;
    // Every group's range from its particles' new places.
    for (b2ParticleGroup* group : m_groups) group->m_count = 0;
    // Walking backwards leaves the lowest index as the last one written to m_firstIndex, while the
    // count grows along the way. This relies on each group being one unbroken range.
    for (int32_t i = GetParticleCount() - 1; i >= 0; --i) {
        if (b2ParticleGroup* group = m_groupOf[i]) {
            group->m_firstIndex = i;
            ++group->m_count;
        }
    }
}

// Moves a block down to an earlier place and shifts what lay between up by its length, so to must
// not exceed first. With to 3, first 5 and count 2, the particles 5 and 6 become 3 and 4, and 3
// and 4 become 5 and 6.
void b2ParticleSystem::RotateRange(int32_t to, int32_t first, int32_t count) {
    const int32_t end = first + count;
    std::vector<int32_t> newIndex(GetParticleCount());
    for (int32_t i = 0; i < GetParticleCount(); ++i) newIndex[i] = i;
    for (int32_t i = first; i < end; ++i) newIndex[i] = to + (i - first);
    for (int32_t i = to; i < first; ++i) newIndex[i] = i + count;
    // The same turn must be made on every particle array, or the data of different particles would
    // be mixed; a new array needs a line here, in CreateParticle and in RemoveZombies.
    auto turn = [&](auto& buffer) { std::rotate(buffer.begin() + to, buffer.begin() + first, buffer.begin() + end); };
    turn(m_positions);
    turn(m_velocities);
    turn(m_flags);
    turn(m_colors);
    turn(m_userData);
    turn(m_groupOf);
    // Springs outlive the step and must follow their particles. Contacts are left alone because
    // FindContacts rebuilds them before their next use.
    for (Spring& s : m_springs) {
        s.a = newIndex[s.a];
        s.b = newIndex[s.b];
    }
}

void b2ParticleSystem::DestroyParticlesInGroup(b2ParticleGroup* group) {
    if (!group) return;
    // Tells RemoveZombies to delete the group once its last particle is gone; until then the
    // pointer still works.
    group->m_orphan = true;
    for (int32_t i = group->m_firstIndex; i < group->m_firstIndex + group->m_count; ++i) DestroyParticle(i);
}

void b2ParticleSystem::RemoveZombies() {
    if (!(m_allFlags & b2_zombieParticle)) return;
    const int32_t count = GetParticleCount();
    // Maps old to new indices, with -1 for a removed particle: if 1 of 0 to 3 goes, the map is 0,
    // -1, 1, 2. Copying in place works because kept never runs ahead of i, and the order is kept,
    // so groups stay unbroken.
    std::vector<int32_t> newIndex(count, -1);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (m_flags[i] & b2_zombieParticle) continue;
        newIndex[i] = kept;
        m_positions[kept] = m_positions[i];
        m_velocities[kept] = m_velocities[i];
        m_flags[kept] = m_flags[i];
        m_colors[kept] = m_colors[i];
        m_userData[kept] = m_userData[i];
        m_groupOf[kept] = m_groupOf[i];
        ++kept;
    }
    for (auto* buffer : {&m_positions, &m_velocities}) buffer->resize(kept);
    m_flags.resize(kept);
    m_colors.resize(kept);
    m_userData.resize(kept);
    m_groupOf.resize(kept);
    // A spring that lost either end is dropped; the rest get their new indices.
    std::vector<Spring> springs;
    for (const Spring& s : m_springs)
        if (newIndex[s.a] >= 0 && newIndex[s.b] >= 0) springs.push_back({newIndex[s.a], newIndex[s.b], s.length, s.strength});
    m_springs.swap(springs);
    // The groups still hold their old ranges here, which is what newIndex is indexed by, so this
    // must follow the compaction and use the old count.
    for (b2ParticleGroup* group : m_groups) {
        int32_t first = -1, survivors = 0;
        for (int32_t i = group->m_firstIndex; i < group->m_firstIndex + group->m_count; ++i) {
            if (newIndex[i] < 0) continue;
            if (first < 0) first = newIndex[i];
            ++survivors;
        }
        // A group without survivors points just past the last particle with a count of zero, so
        // loops over it do nothing.
        group->m_firstIndex = first < 0 ? kept : first;
        group->m_count = survivors;
    }
    // Groups given up with their particles go once those are gone; others
    // stay, even empty, for whoever still holds them.
    auto gone = [](b2ParticleGroup* group) {
        if (group->m_count > 0 || !group->m_orphan) return false;
        delete group;
        return true;
    };
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), gone), m_groups.end());
    // Rebuilt from the survivors, which also clears the removal bit and any other flag that no
    // particle carries now.
    m_allFlags = 0;
    for (uint32_t flags : m_flags) m_allFlags |= flags;
}

// ---- The step ----

void b2ParticleSystem::FindContacts() {
    m_contacts.clear();
    const int32_t count = GetParticleCount();
    if (count == 0) return;
    // Cells are one diameter wide, so two particles closer than that are in the same cell or in
    // touching ones, and no others need a look.
    const float diameter = Diameter(), inverse = 1.0f / diameter;
    // A power of two, so that a mask can replace a division, and at least twice the particle count
    // to keep buckets short: 100 particles get 256.
    size_t buckets = 16;
    while (buckets < (size_t)count * 2) buckets <<= 1;
    const uint64_t mask = buckets - 1;
    m_cellKey.resize(count);
    m_cellOfParticle.resize(count);
    m_bucketStart.assign(buckets + 1, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t cx = (int32_t)std::floor(m_positions[i].x * inverse);
        const int32_t cy = (int32_t)std::floor(m_positions[i].y * inverse);
        m_cellKey[i] = CellKey(cx, cy);
        m_cellOfParticle[i] = (int32_t)(CellHash(cx, cy) & mask);
        // Counted one place up, so that the running sum turns the counts into starts: buckets of
        // 2, 0 and 3 give 0, 2, 2, 5, and bucket b runs from entry b up to entry b + 1.
        ++m_bucketStart[m_cellOfParticle[i] + 1];
    }
    for (size_t b = 0; b < buckets; ++b) m_bucketStart[b + 1] += m_bucketStart[b];
    m_sorted.resize(count);
    // A copy that moves on as slots are filled; the starts themselves are still needed for the
    // search.
    std::vector<int32_t> fill(m_bucketStart.begin(), m_bucketStart.end() - 1);
    for (int32_t i = 0; i < count; ++i) m_sorted[fill[m_cellOfParticle[i]]++] = i;

    // Each pair once: a particle's own cell (later particles only) and the
    // four cells ahead of it.
    static constexpr int32_t AHEAD[5][2] = {{0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const float diameterSquared = diameter * diameter;
    for (int32_t i = 0; i < count; ++i) {
        // Undoes CellKey; the step through unsigned drops the x half and the last cast restores a
        // negative y.
        const int32_t cx = (int32_t)(m_cellKey[i] >> 32), cy = (int32_t)(uint32_t)m_cellKey[i];
        for (int32_t n = 0; n < 5; ++n) {
            const int32_t x = cx + AHEAD[n][0], y = cy + AHEAD[n][1];
            const int64_t key = CellKey(x, y);
            const uint64_t bucket = CellHash(x, y) & mask;
            for (int32_t k = m_bucketStart[bucket]; k < m_bucketStart[bucket + 1]; ++k) {
                const int32_t j = m_sorted[k];
                // The key test removes particles of other cells that fell into the same bucket. In
                // the particle's own cell, j <= i drops the particle itself and the pair already
                // seen from the other side.
                if (m_cellKey[j] != key || (n == 0 && j <= i)) continue;
                const b2Vec2 d = m_positions[j] - m_positions[i];
                const float distanceSquared = d.LengthSquared();
                if (distanceSquared >= diameterSquared) continue;
                const float distance = std::sqrt(distanceSquared);
                // Two particles in one spot have no direction between them, so a fixed one is
                // used; they can then still be pushed apart, and nothing is divided by zero.
                const b2Vec2 normal = distance > 0 ? (1.0f / distance) * d : b2Vec2(1, 0);
                // The weight is 1 for particles in one spot and falls to 0 at a diameter apart, so
                // 0.75 diameters give 0.25. The normal points from a to b, and the signs in the
                // passes below rely on that.
                m_contacts.push_back({i, j, 1 - distance * inverse, normal});
            }
        }
    }
}

void b2ParticleSystem::Solve(float dt, const b2Vec2& gravity) {
    // Comes first so that no pass meets a marked particle, and runs even when dt is zero or
    // negative; the test after it also protects the divisions by dt further on.
    RemoveZombies();
    if (GetParticleCount() == 0 || dt <= 0) return;
    const b2Vec2 fall = dt * m_gravityScale * gravity;
    for (b2Vec2& v : m_velocities) v += fall;
    // Positions do not change until the last loop, so this one list of contacts serves every pass.
    FindContacts();
    if (m_allFlags & b2_viscousParticle) ApplyViscosity();
    if (m_allFlags & b2_tensileParticle) ApplyTension(dt);
    ApplyPressure(dt);
    ApplyDamping(dt);
    if (!m_springs.empty()) ApplySprings(dt);
    if (m_allFlags & b2_colorMixingParticle) MixColours();
    LimitVelocities(dt);
    HoldRigidGroups(dt);
    // Last of the velocity passes, because a later change could carry a stopped particle through
    // the surface after all.
    CollideWithFixtures(dt);
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        // Walls are held still only here, after the passes, so they push on their neighbours but
        // never move themselves.
        if (m_flags[i] & b2_wallParticle) m_velocities[i].SetZero();
        m_positions[i] += dt * m_velocities[i];
    }
}

void b2ParticleSystem::ApplyPressure(float dt) {
    const int32_t count = GetParticleCount();
    const float criticalVelocity = Diameter() / dt;
    // The pressure that matches a speed of one diameter per step; strengths given as shares of it
    // keep their meaning when the radius, density or step changes.
    const float criticalPressure = m_density * criticalVelocity * criticalVelocity;
    const float pressurePerWeight = PRESSURE_STRENGTH * criticalPressure;
    const float maxPressure = MAX_PRESSURE * criticalPressure;
    m_weights.assign(count, 0);
    for (const Contact& c : m_contacts) {
        m_weights[c.a] += c.weight;
        m_weights[c.b] += c.weight;
    }
    m_accumulation.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        // Pressure grows with crowding above the minimum: a summed weight of 3 gives 0.05 * 2 =
        // 0.1 of the critical pressure, and anything from 5 up gives 0.2.
        const float h = pressurePerWeight * std::max(0.0f, std::min(m_weights[i], MAX_WEIGHT) - MIN_WEIGHT);
        // Powder makes no pressure of its own but can still be pushed by that of a neighbour.
        m_accumulation[i] = (m_flags[i] & b2_powderParticle) ? 0 : std::min(h, maxPressure);
    }
    // Times the critical pressure this comes to one diameter per step. Two particles at 0.1 of
    // that pressure each, with a contact weight of 0.5, thus each change speed by 0.5 * 0.2 = 0.1
    // of it, in opposite directions.
    const float velocityPerPressure = dt / (m_density * Diameter());
    for (const Contact& c : m_contacts) {
        const b2Vec2 f = (velocityPerPressure * c.weight * (m_accumulation[c.a] + m_accumulation[c.b])) * c.normal;
        m_velocities[c.a] -= f;
        m_velocities[c.b] += f;
    }
    if (!(m_allFlags & b2_powderParticle)) return;
    // Powder keeps only a push apart where particles crowd closer than the grid.
    const float powder = POWDER_STRENGTH * criticalVelocity, minWeight = 1.0f - 0.75f;
    for (const Contact& c : m_contacts) {
        if (!((m_flags[c.a] | m_flags[c.b]) & b2_powderParticle) || c.weight <= minWeight) continue;
        const b2Vec2 f = (powder * (c.weight - minWeight) * dt) * c.normal;
        m_velocities[c.a] -= f;
        m_velocities[c.b] += f;
    }
}

void b2ParticleSystem::ApplyDamping(float dt) {
    const float quadratic = dt / Diameter();
    for (const Contact& c : m_contacts) {
        const float vn = b2Dot(m_velocities[c.b] - m_velocities[c.a], c.normal);
        // The normal points from a to b, so a value of zero or more means the pair is parting or
        // keeping its distance, and needs no damping.
        if (vn >= 0) continue;
        // The larger of a part that grows with closeness and one that grows with the approach
        // speed, the latter at most 0.5. Closing at 0.4 diameters per step makes the second part
        // 0.4; each side takes half, so the approach drops to 0.24.
        const float damping = std::max(m_damping * c.weight, std::min(-quadratic * vn, 0.5f));
        const b2Vec2 f = (0.5f * damping * vn) * c.normal;
        m_velocities[c.a] += f;
        m_velocities[c.b] -= f;
    }
}

void b2ParticleSystem::ApplyViscosity() {
    for (const Contact& c : m_contacts) {
        if (!((m_flags[c.a] | m_flags[c.b]) & b2_viscousParticle)) continue;
        // Acts on the whole relative velocity, sideways motion included, unlike the damping. With
        // a weight of 0.8 the difference shrinks by 0.25 * 0.8, a fifth, shared equally by the
        // pair.
        const b2Vec2 f = (VISCOUS_STRENGTH * c.weight) * (m_velocities[c.b] - m_velocities[c.a]);
        m_velocities[c.a] += 0.5f * f;
        m_velocities[c.b] -= 0.5f * f;
    }
}

// Works in two rounds, since the force on a pair needs sums over all contacts of both particles.
// The weights are its own; ApplyPressure fills the same buffer afresh afterwards.
void b2ParticleSystem::ApplyTension(float dt) {
    const int32_t count = GetParticleCount();
    m_accumulation2.assign(count, b2Vec2(0, 0));
    m_weights.assign(count, 0);
    for (const Contact& c : m_contacts) {
        m_weights[c.a] += c.weight;
        m_weights[c.b] += c.weight;
        if (!((m_flags[c.a] | m_flags[c.b]) & b2_tensileParticle)) continue;
        // Zero both for particles in one spot and at a full diameter, largest at a weight of 0.5.
        // The sums point away from a particle's neighbours, so they cancel inside the fluid and
        // stand out at its surface.
        const b2Vec2 weighted = ((1 - c.weight) * c.weight) * c.normal;
        m_accumulation2[c.a] -= weighted;
        m_accumulation2[c.b] += weighted;
    }
    const float criticalVelocity = Diameter() / dt;
    const float criticalPressure = m_density * criticalVelocity * criticalVelocity;
    const float pressureStrength = TENSION_PRESSURE_STRENGTH * criticalPressure;
    const float normalStrength = TENSION_NORMAL_STRENGTH * criticalPressure;
    const float velocityPerPressure = dt / (m_density * Diameter());
    for (const Contact& c : m_contacts) {
        if (!((m_flags[c.a] | m_flags[c.b]) & b2_tensileParticle)) continue;
        const float h = m_weights[c.a] + m_weights[c.b];
        const b2Vec2 s = m_accumulation2[c.b] - m_accumulation2[c.a];
        // A negative result pulls the pair together. Weights that sum to 1.2 give 0.2 * (1.2 - 2)
        // = -0.16 of the critical pressure from the first term, while sums above 2 push apart.
        const float fn = (pressureStrength * (h - 2) + normalStrength * b2Dot(s, c.normal)) * velocityPerPressure * c.weight;
        const b2Vec2 f = fn * c.normal;
        m_velocities[c.a] -= f;
        m_velocities[c.b] += f;
    }
}

void b2ParticleSystem::ApplySprings(float dt) {
    const float perStep = 1.0f / dt;
    for (const Spring& s : m_springs) {
        // Measured where the ends would be after this step, so motion already under way counts.
        // Each spring sees the velocities left by the ones before it.
        const b2Vec2 pa = m_positions[s.a] + dt * m_velocities[s.a];
        const b2Vec2 pb = m_positions[s.b] + dt * m_velocities[s.b];
        const b2Vec2 d = pb - pa;
        const float length = d.Length();
        // With both ends in one spot there is no direction to push in, and the division below
        // would fail.
        if (length <= 0) continue;
        // Undoes a share of the stretch within the step, half at each end: rest length 1, length
        // 1.2 and strength 0.25 move each end by 0.025, which leaves 1.15.
        const b2Vec2 f = (s.strength * perStep * (s.length - length) / length * 0.5f) * d;
        m_velocities[s.a] -= f;
        m_velocities[s.b] += f;
    }
}

void b2ParticleSystem::MixColours() {
    for (const Contact& c : m_contacts) {
        // Both particles must carry the flag, whereas viscosity, tension and powder act when
        // either does.
        if (!(m_flags[c.a] & m_flags[c.b] & b2_colorMixingParticle)) continue;
        b2ParticleColor& a = m_colors[c.a];
        b2ParticleColor& b = m_colors[c.b];
        MixByte(a.r, b.r);
        MixByte(a.g, b.g);
        MixByte(a.b, b.b);
        MixByte(a.a, b.a);
    }
}

void b2ParticleSystem::LimitVelocities(float dt) {
    // One diameter per step is the most a particle may travel; faster ones keep their direction
    // and are scaled down to it.
    const float critical = Diameter() / dt;
    const float criticalSquared = critical * critical;
    for (b2Vec2& v : m_velocities) {
        const float speedSquared = v.LengthSquared();
        if (speedSquared > criticalSquared) v *= critical / std::sqrt(speedSquared);
    }
}

// A rigid group's particles take the group's own motion: its mean velocity
// and its turning about its centre.
void b2ParticleSystem::HoldRigidGroups(float dt) {
    for (b2ParticleGroup* group : m_groups) {
        if (!(group->m_groupFlags & b2_rigidParticleGroup) || group->m_count == 0) continue;
        // The group's motion is read in full before the loop overwrites the velocities it is
        // computed from.
        const b2Vec2 centre = group->GetCenter(), velocity = group->GetLinearVelocity();
        const float omega = group->GetAngularVelocity();
        for (int32_t i = group->m_firstIndex; i < group->m_firstIndex + group->m_count; ++i)
            m_velocities[i] = velocity + b2Cross(omega, m_positions[i] - centre);
        const b2Rot turn(dt * omega);
        // A turn about the centre followed by the shift of this step, written as one transform: a
        // point p goes to centre + dt * velocity + turn * (p - centre).
        const b2Transform motion(centre + dt * velocity - b2Mul(turn, centre), turn);
        group->m_transform = b2Mul(motion, group->m_transform);
    }
}

namespace {

// One entry for each child of a fixture, because both boxes and ray casts work on single children.
struct FixtureChild {
    b2Fixture* fixture;
    int32_t child;
    b2AABB box;
};

// The solid fixtures whose boxes meet the box.
class FixtureGatherer : public b2QueryCallback {
public:
    std::vector<FixtureChild> found;
    bool ReportFixture(b2Fixture* fixture) override {
        // Returning true asks Box2D for the next fixture; false would end the query. Sensors are
        // passed over so that particles fly through them.
        if (fixture->IsSensor()) return true;
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
            found.push_back({fixture, child, fixture->GetAABB(child)});
        return true;
    }
};

}  // namespace

// Each particle's path this step is cast against the fixtures near it; one
// that would cross a surface stops just off it, and the body it meets takes
// the momentum it lost.
void b2ParticleSystem::CollideWithFixtures(float dt) {
    const int32_t count = GetParticleCount();
    // Starts inside out, so the first particle sets it; it grows to hold all the paths and lets a
    // single world query serve every particle.
    b2AABB all;
    all.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    all.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2 end = m_positions[i] + dt * m_velocities[i];
        all.lowerBound = b2Min(all.lowerBound, b2Min(m_positions[i], end));
        all.upperBound = b2Max(all.upperBound, b2Max(m_positions[i], end));
    }
    FixtureGatherer gatherer;
    m_world->QueryAABB(&gatherer, all);
    if (gatherer.found.empty()) return;
    const float inverseStep = 1.0f / dt;
    const float mass = GetParticleMass();
    for (int32_t i = 0; i < count; ++i) {
        // Walls do not move in Solve, so they have no path to cast.
        if (m_flags[i] & b2_wallParticle) continue;
        b2RayCastInput ray;
        ray.p1 = m_positions[i];
        ray.p2 = m_positions[i] + dt * m_velocities[i];
        // Limits the ray to this step's path, so surfaces beyond its end are not hits.
        ray.maxFraction = 1;
        b2AABB path;
        path.lowerBound = b2Min(ray.p1, ray.p2);
        path.upperBound = b2Max(ray.p1, ray.p2);
        const FixtureChild* hit = nullptr;
        b2RayCastOutput nearest = {};
        for (const FixtureChild& candidate : gatherer.found) {
            if (!b2TestOverlap(path, candidate.box)) continue;
            b2RayCastOutput out;
            if (!candidate.fixture->RayCast(&out, ray, candidate.child)) continue;
            // Keeps the hit nearest to the start of the path; nearest is read only once a hit has
            // been stored.
            if (!hit || out.fraction < nearest.fraction) {
                hit = &candidate;
                nearest = out;
            }
        }
        if (!hit) continue;
        // The point of contact, moved off the surface along its normal so that the next step
        // starts outside it. A fraction of 0.5 stops halfway along the path, plus that small gap.
        const b2Vec2 stop = (1 - nearest.fraction) * ray.p1 + nearest.fraction * ray.p2 + b2_linearSlop * nearest.normal;
        // Chosen so that the position update in Solve, dt times the velocity, ends exactly at the
        // stop point.
        const b2Vec2 velocity = inverseStep * (stop - ray.p1);
        b2Body* body = hit->fixture->GetBody();
        // The impulse is the momentum the particle gives up, and true wakes a sleeping body. It
        // must come before the new velocity is stored, as it needs the old one; static and
        // kinematic bodies do not respond to impulses.
        if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(mass * (m_velocities[i] - velocity), stop, true);
        m_velocities[i] = velocity;
    }
}
