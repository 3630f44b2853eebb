// Liquid particles: a particle solver of the runtime's own that steps with a
// world's bodies. Particles are discs of one radius pushed apart by pressure
// where they crowd (found on a spatial hash), damped, and stopped by the
// world's fixtures; flags give each particle its behaviour. Groups are
// ranges of particles made together from a shape.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

// Particle behaviours (a particle without flags is water).
enum b2ParticleFlag : uint32_t {
    b2_waterParticle = 0,
    b2_zombieParticle = 1 << 1,        // removed at the next step
    b2_wallParticle = 1 << 2,          // never moves
    b2_springParticle = 1 << 3,        // held to its group neighbours' distances
    b2_elasticParticle = 1 << 4,       // held harder to them, keeping the group's shape
    b2_viscousParticle = 1 << 5,       // shares its neighbours' velocity
    b2_powderParticle = 1 << 6,        // pushed apart only, no pressure
    b2_tensileParticle = 1 << 7,       // drawn together at the surface
    b2_colorMixingParticle = 1 << 8,   // colours blend with its neighbours'
    b2_destructionListener = 1 << 9,
};

enum b2ParticleGroupFlag : uint32_t {
    b2_solidParticleGroup = 1 << 0,
    b2_rigidParticleGroup = 1 << 1,  // moves as one body
};

struct b2ParticleColor {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct b2ParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};
    b2Vec2 velocity{0, 0};
    b2ParticleColor color;
    int32_t userData = 0;  // the particle's category
};

struct b2ParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    b2ParticleColor color;
    float strength = 1;
    const b2Shape* shape = nullptr;
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

class b2ParticleSystem;

// A run of particles made together; its particles stay contiguous.
class b2ParticleGroup {
public:
    int32_t GetBufferIndex() const { return m_firstIndex; }
    int32_t GetParticleCount() const { return m_count; }
    uint32_t GetGroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(uint32_t flags) { m_groupFlags = flags; }
    float GetMass() const;
    float GetInertia() const;
    b2Vec2 GetCenter() const;
    b2Vec2 GetLinearVelocity() const;
    float GetAngularVelocity() const;
    const b2Vec2& GetPosition() const { return m_transform.p; }
    float GetAngle() const { return m_transform.q.GetAngle(); }

private:
    friend class b2ParticleSystem;
    explicit b2ParticleGroup(b2ParticleSystem* system) : m_system(system) {}

    b2ParticleSystem* m_system;
    int32_t m_firstIndex = 0;
    int32_t m_count = 0;
    uint32_t m_groupFlags = 0;
    float m_strength = 1;
    bool m_destroyAutomatically = true;
    bool m_orphan = false;
    b2Transform m_transform;
};

class b2ParticleSystem {
public:
    explicit b2ParticleSystem(b2World* world) : m_world(world) {}
    ~b2ParticleSystem();
    b2ParticleSystem(const b2ParticleSystem&) = delete;
    b2ParticleSystem& operator=(const b2ParticleSystem&) = delete;

    // The new particle's index; -1 once the maximum count is reached.
    int32_t CreateParticle(const b2ParticleDef& def);
    // Marks the particle for removal at the next step; an index outside
    // the particles does nothing.
    void DestroyParticle(int32_t index);
    // Marks every particle inside the shape placed by the transform; the
    // number marked.
    int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf);
    // Particles on a grid filling the shape; null when none fit.
    b2ParticleGroup* CreateParticleGroup(const b2ParticleGroupDef& def);
    // b's particles join a's and b is deleted.
    void JoinParticleGroups(b2ParticleGroup* a, b2ParticleGroup* b);
    // Marks the group's particles; the group is given up and goes with them
    // at the next step. Groups emptied otherwise stay until the system goes.
    void DestroyParticlesInGroup(b2ParticleGroup* group);

    // One step of dt seconds under the gravity.
    void Solve(float dt, const b2Vec2& gravity);

    int32_t GetParticleCount() const { return (int32_t)m_positions.size(); }
    int32_t GetParticleMaxCount() const { return m_maxCount; }
    // 0: no limit. Never below the particles there are.
    void SetParticleMaxCount(int32_t count);
    float GetParticleRadius() const { return m_radius; }
    void SetParticleRadius(float radius);
    float GetParticleDensity() const { return m_density; }
    void SetParticleDensity(float density);
    float GetParticleDamping() const { return m_damping; }
    void SetParticleDamping(float damping) { m_damping = damping; }
    float GetParticleGravityScale() const { return m_gravityScale; }
    void SetParticleGravityScale(float scale) { m_gravityScale = scale; }
    // One particle's mass: its share of the grid the groups are made on.
    float GetParticleMass() const;

    uint32_t GetParticleFlags(int32_t i) const { return m_flags[i]; }
    void SetParticleFlags(int32_t i, uint32_t flags);
    const b2Vec2* GetPositionBuffer() const { return m_positions.data(); }
    const b2Vec2* GetVelocityBuffer() const { return m_velocities.data(); }
    const b2ParticleColor* GetColorBuffer() const { return m_colors.data(); }
    const int32_t* GetUserDataBuffer() const { return m_userData.data(); }
    int32_t GetGroupCount() const { return (int32_t)m_groups.size(); }

private:
    struct Contact {
        int32_t a, b;
        float weight;  // 1 touching centres, 0 a diameter apart
        b2Vec2 normal;  // from a to b
    };
    struct Spring {
        int32_t a, b;
        float length;
        float strength;
    };

    float Diameter() const { return 2 * m_radius; }
    float Stride() const { return 0.75f * Diameter(); }
    void RemoveZombies();
    void FindContacts();
    void ApplyPressure(float dt);
    void ApplyDamping(float dt);
    void ApplyViscosity();
    void ApplyTension(float dt);
    void ApplySprings(float dt);
    void MixColours();
    void HoldRigidGroups(float dt);
    void CollideWithFixtures(float dt);
    void LimitVelocities(float dt);
    void MakeSprings(const b2ParticleGroup& group, uint32_t flags);
    // Moves the range [first, first + count) to start at `to` in every buffer
    // (to <= first), keeping order.
    void RotateRange(int32_t to, int32_t first, int32_t count);

    b2World* m_world;
    std::vector<b2Vec2> m_positions, m_velocities;
    std::vector<uint32_t> m_flags;
    std::vector<b2ParticleColor> m_colors;
    std::vector<int32_t> m_userData;
    std::vector<b2ParticleGroup*> m_groupOf;  // null for particles of no group
    std::vector<float> m_weights, m_accumulation;
    std::vector<b2Vec2> m_accumulation2;
    std::vector<Contact> m_contacts;
    std::vector<Spring> m_springs;
    std::vector<b2ParticleGroup*> m_groups;
    // The spatial hash: particles sorted by bucket, each bucket's start.
    std::vector<int32_t> m_cellOfParticle, m_sorted, m_bucketStart;
    std::vector<int64_t> m_cellKey;
    uint32_t m_allFlags = 0;
    int32_t m_maxCount = 0;
    float m_radius = 1;
    float m_density = 1;
    float m_damping = 1;
    float m_gravityScale = 1;
};
