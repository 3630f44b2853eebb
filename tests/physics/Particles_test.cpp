// Liquid particles through the built-ins: creation and export in room units,
// the group table, flags by category, deletion, and water poured into a box
// staying in it.
#include <cstring>

#include "PhysicsRoomFixture.h"
#include "base/IBuffer.h"

namespace {

// Exercises liquid particles at two levels. The first group of tests calls the particle built-ins
// by name on a room's world and compares what they return or export with the particle system
// behind it. The second group leaves out rooms and built-ins and solves a bare particle system, to
// pin down what the particle flags do. Built-ins take pixels and the system holds metres, so at
// scale 0.1 a position of 100 is stored as 10. Deletions show in the count only after a step, so
// those tests run a frame before counting.
class LiquidParticles : public PhysicsRoom {
protected:
    // Borrowed from the room, which deletes it in the base TearDown. It must not be used once a
    // test has deleted the room's world itself.
    CPhysicsWorld* world = nullptr;
    int32_t buffer = -1;

    // The base SetUp has to come first: MakeWorld calls a built-in by name and needs the
    // registered tables and the current room.
    void SetUp() override {
        PhysicsRoom::SetUp();
        world = MakeWorld(0.1f);
        buffer = BufferManager_Create(1024, 1 /* grow */, 1);
    }
    void TearDown() override {
        BufferManager_Delete(buffer);
        PhysicsRoom::TearDown();
    }
    // Passes zero velocity, red 0xFF and alpha 1 between the position and the category. Returns
    // the new particle's index, or -1 when the maximum count is reached.
    double Create(double x, double y, double flags = 0, double category = 0) {
        return Call("physics_particle_create", {R(flags), R(x), R(y), R(0), R(0), R(0xFF), R(1), R(category)}).val;
    }
    // Runs the begin, shape and end calls in the order they need, with the group at (100, 100),
    // and returns the slot that the end call reports.
    double Group(const char* shape, std::vector<RValue> size, double category = 0) {
        Call("physics_particle_group_begin",
             {R(0), R(0), R(100), R(100), R(0), R(0), R(0), R(0), R(0xFFFFFF), R(1), R(1), R(category)});
        size.push_back(R(0));  // the argument entered but not read
        Call(shape, size);
        return Call("physics_particle_group_end", {}).val;
    }
    template <typename T>
    T At(int32_t offset) {
        T value;
        // Offsets are bytes from the start of the data, not from the buffer's position. Copying
        // avoids reading a T through a pointer of another type.
        std::memcpy(&value, BufferManager_Get(buffer)->data + offset, sizeof value);
        return value;
    }
    double Count() { return Call("physics_particle_count", {}).val; }
};

TEST_F(LiquidParticles, APositionCrossesInPixelsAndExportsFromTheBuffersPlace) {
    EXPECT_EQ(Create(100, 50), 0);
    EXPECT_FLOAT_EQ(world->particles->GetPositionBuffer()[0].x, 10);
    EXPECT_FLOAT_EQ(world->particles->GetPositionBuffer()[0].y, 5);
    // The export starts at byte 4, so x lands in bytes 4 to 7 and y in bytes 8 to 11.
    BufferManager_Get(buffer)->Seek(0, 4);
    // The call returns -1 even though it writes, and it leaves the buffer's position at 4.
    EXPECT_EQ(Call("physics_particle_get_data", {R(buffer), R(2)}).val, -1);
    EXPECT_EQ(BufferManager_Get(buffer)->position, 4);
    EXPECT_FLOAT_EQ(At<float>(4), 100);
    EXPECT_FLOAT_EQ(At<float>(8), 50);
}

TEST_F(LiquidParticles, EveryDataFlagWritesTwentyEightBytes) {
    Create(10, 20, 0, 7);
    Create(30, 40, 0, 8);
    // 31 sets all five data bits. A particle then takes 4 + 8 + 8 + 4 + 4 = 28 bytes, in the order
    // checked below.
    Call("physics_particle_get_data", {R(buffer), R(31)});
    EXPECT_EQ(At<uint32_t>(0), 0u);                 // flags
    EXPECT_FLOAT_EQ(At<float>(4), 10);              // position
    EXPECT_FLOAT_EQ(At<float>(12), 0);              // velocity
    EXPECT_EQ(At<uint32_t>(20), 0xFFFF0000u);       // opaque red as ARGB
    EXPECT_EQ(At<int32_t>(24), 7);                  // category
    EXPECT_FLOAT_EQ(At<float>(28 + 4), 30);         // the next particle
    EXPECT_EQ(At<int32_t>(28 + 24), 8);
    // One particle alone, and ranges outside the particles write nothing.
    Call("physics_particle_get_data_particle", {R(1), R(buffer), R(16)});
    // The buffer's position is still 0, so the category of particle 1 overwrites the bytes that
    // held the first particle's flags.
    EXPECT_EQ(At<int32_t>(0), 8);
    // The two particles have indices 0 and 1, so these are the nearest values outside on either
    // side.
    for (double index : {-1.0, 2.0}) Call("physics_particle_get_data_particle", {R(index), R(buffer), R(16)});
    EXPECT_EQ(At<int32_t>(0), 8);
    Call("physics_particle_get_data", {R(999), R(2)});
    EXPECT_TRUE(errors.Says("Illegal Buffer Index"));
}

TEST_F(LiquidParticles, GroupsTakeTheFirstEmptySlot) {
    // The radius is set before the groups are made, because it decides how densely a shape is
    // filled.
    Call("physics_particle_set_radius", {R(4)});
    EXPECT_EQ(Group("physics_particle_group_circle", {R(20)}), 0);
    EXPECT_EQ(Group("physics_particle_group_box", {R(10), R(10)}), 1);
    EXPECT_EQ(Group("physics_particle_group_circle", {R(10)}), 2);
    const double first = Call("physics_particle_group_count", {R(0)}).val;
    const double second = Call("physics_particle_group_count", {R(1)}).val;
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    // The particles of slot 1 move into slot 0, whose count becomes the sum, and slot 1 is left
    // empty.
    Call("physics_particle_group_join", {R(0), R(1)});
    EXPECT_EQ(Call("physics_particle_group_count", {R(0)}).val, first + second);
    EXPECT_EQ(Call("physics_particle_group_count", {R(1)}).val, 0);  // an empty slot
    // Slot 1 is free again while 2 is still taken, so the new group gets 1 and not 3.
    EXPECT_EQ(Group("physics_particle_group_circle", {R(8)}), 1);
    // Slots outside the table answer 0 and raise no error, as the last check confirms.
    EXPECT_EQ(Call("physics_particle_group_count", {R(99)}).val, 0);
    EXPECT_EQ(Call("physics_particle_group_get_mass", {R(-1)}).val, 0);
    EXPECT_NEAR(Call("physics_particle_group_get_x", {R(2)}).val, 100, 1e-3);
    // The centre is the mean of the particles, which need not fill the circle symmetrically, hence
    // 2 pixels of tolerance where the group's own x allows 0.001.
    EXPECT_NEAR(Call("physics_particle_group_get_centre_y", {R(2)}).val, 100, 2);
    EXPECT_FALSE(errors.Raised());
}

TEST_F(LiquidParticles, AZeroHalfExtentIsTakenAsOne) {
    // The group is begun but not ended, so its shape stays in the world's definition where it can
    // be inspected.
    Call("physics_particle_group_begin", {R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(1), R(1), R(0)});
    Call("physics_particle_group_box", {R(0), R(2), R(0)});
    const auto* box = static_cast<const b2PolygonShape*>(world->groupDefinition.shape);
    ASSERT_NE(box, nullptr);
    // Vertex 2 of a Box2D box is the corner at plus both half extents, so it shows them directly.
    EXPECT_FLOAT_EQ(box->m_vertices[2].x, 0.1f);  // 1 x scale
    EXPECT_FLOAT_EQ(box->m_vertices[2].y, 0.2f);
    EXPECT_FLOAT_EQ(box->m_radius, 0.01f);
}

TEST_F(LiquidParticles, CategoryZeroSetsEveryParticlesFlags) {
    Create(0, 0, 0, 1);
    Create(10, 0, 0, 2);
    Create(20, 0, 0, 2);
    Call("physics_particle_set_category_flags", {R(2), R(64)});
    // Particle 0 has category 1 and is passed over by the call for category 2.
    EXPECT_EQ(world->particles->GetParticleFlags(0), 0u);
    EXPECT_EQ(world->particles->GetParticleFlags(2), 64u);
    Call("physics_particle_set_category_flags", {R(0), R(32)});
    // The flags are replaced, not added to: particle 2 held 64 and now holds exactly 32.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(world->particles->GetParticleFlags(i), 32u);
}

TEST_F(LiquidParticles, DeletionsOutsideTheParticlesAreIgnored) {
    Create(0, 0);
    Create(100, 0);
    for (double index : {-1.0, 2.0, 1e9}) Call("physics_particle_delete", {R(index)});
    Call("physics_particle_set_flags", {R(5), R(4)});
    // A deletion takes effect at the next step, so without this frame a wrongly accepted index
    // would not show in the count.
    Frames(1);
    EXPECT_EQ(Count(), 2);
    Call("physics_particle_delete", {R(0)});
    // Particle 1 has fallen only a small fraction of a pixel in one frame, so a circle of 5 pixels
    // around its starting place still holds it.
    Call("physics_particle_delete_region_circle", {R(100), R(0), R(5)});
    Frames(1);
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(errors.Raised());
}

TEST_F(LiquidParticles, TheSettingsCrossInRoomUnitsAndNeedAWorld) {
    Call("physics_particle_set_radius", {R(5)});
    EXPECT_FLOAT_EQ(Call("physics_particle_get_radius", {}).val, 5);
    // 5 pixels x 0.1 = 0.5 metres inside the system, while the getter turns it back into pixels.
    EXPECT_FLOAT_EQ(world->particles->GetParticleRadius(), 0.5f);
    Call("physics_particle_set_gravity_scale", {R(0.5)});
    EXPECT_FLOAT_EQ(Call("physics_particle_get_gravity_scale", {}).val, 0.5);
    // With room for one particle, the first creation returns index 0 and the second returns -1.
    Call("physics_particle_set_max_count", {R(1)});
    EXPECT_EQ(Create(0, 0), 0);
    EXPECT_EQ(Create(0, 0), -1);
    delete room.physicsWorld;
    // Cleared so that the base TearDown does not delete the same world twice.
    room.physicsWorld = nullptr;
    EXPECT_EQ(Call("physics_particle_count", {}).val, -1);
    EXPECT_TRUE(errors.Says("physics_particle_count() The current room does not have a physics world representation"));
    Call("physics_particle_set_flags", {R(0), R(0)});
    EXPECT_TRUE(errors.Says("physics_particle_group_delete() The current room does not have"));
}

// A static box of three walls, 200 x 300 pixels inside.
constexpr float kLeft = 100, kRight = 300, kFloor = 400, kWall = 10;

TEST_F(LiquidParticles, WaterPouredIntoABoxSettlesLevelInsideIt) {
    LoadPhysicsObjects({Obj("wall", -100)});
    // SetUp has already made a world, so this keeps it and only changes its scale; the world
    // pointer stays valid.
    Call("physics_world_create", {R(0.05)});  // particles of 0.2 metres
    // The instance stands at the origin with no binding offset, so the wall corners can be given
    // in room coordinates.
    CInstance* box = Place(0, 0, 0);
    auto wall = [&](float x1, float y1, float x2, float y2) {
        const int32_t id = (int32_t)Call("physics_fixture_create", {}).val;
        Call("physics_fixture_set_polygon_shape", {R(id)});
        // The corners go round the outline in order, so that the edges do not cross.
        for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}})
            Call("physics_fixture_add_point", {R(id), R(x), R(y)});
        Bind(id, box);
    };
    // It runs from 90 to 310, under both side walls, which leaves no gap at the corners.
    wall(kLeft - kWall, kFloor, kRight + kWall, kFloor + kWall);  // the floor
    wall(kLeft - kWall, 100, kLeft, kFloor);
    wall(kRight, 100, kRight + kWall, kFloor);
    Call("physics_particle_set_radius", {R(2)});  // diameter 4 pixels
    // 2,000 particles poured in from above, 40 a step.
    for (int frame = 0; frame < 600; ++frame) {
        // 50 frames x 40 make the 2,000 particles, and the other 550 frames let them settle. A row
        // runs from x = 110 to 285.5, inside the walls, and its spacing of 4.5 exceeds the
        // diameter of 4, so its particles do not overlap.
        if (frame < 50)
            for (int i = 0; i < 40; ++i) Create(kLeft + 10 + i * 4.5, 120);
        Frames(1);
    }
    ASSERT_EQ(Count(), 2000);
    const b2ParticleSystem& system = *world->particles;
    // y grows downwards, so the highest point is the smallest y. Each start value lies beyond any
    // real position, and the first column replaces both.
    float highest = 1e9f, lowestTop = -1e9f;
    // The surface: the highest particle of each column near the middle.
    for (int column = 0; column < 8; ++column) {
        float top = 1e9f;
        // Eight columns of 15 pixels cover x = 140 to 260, away from the walls, where the surface
        // could differ.
        const float x0 = kLeft + 40 + column * 15;
        for (int32_t i = 0; i < system.GetParticleCount(); ++i) {
            const b2Vec2 p = (1 / world->scale) * system.GetPositionBuffer()[i];
            if (p.x >= x0 && p.x < x0 + 15) top = std::min(top, p.y);
        }
        highest = std::min(highest, top);
        lowestTop = std::max(lowestTop, top);
    }
    for (int32_t i = 0; i < system.GetParticleCount(); ++i) {
        const b2Vec2 p = (1 / world->scale) * system.GetPositionBuffer()[i];
        // One pixel of give is allowed at the walls and the floor. The box is open above, so there
        // is no upper limit.
        ASSERT_TRUE(p.x > kLeft - 1 && p.x < kRight + 1 && p.y < kFloor + 1) << i << ": " << p.x << ", " << p.y;
    }
    // Level means that the column tops differ by at most two particle diameters, 8 pixels.
    EXPECT_LE(lowestTop - highest, 2 * 4.0f);
}

}  // namespace

namespace {

// Solves a particle system directly in metres, with gravity pointing towards positive y.
class LiquidParticleFlags : public ::testing::Test {
protected:
    b2World engine{b2Vec2(0, 10)};
    // Declared after the engine it points to, so it is built later and destroyed first.
    b2ParticleSystem system{&engine};

    // The diameter is 0.2, so particles closer than that are in contact.
    void SetUp() override { system.SetParticleRadius(0.1f); }
    int32_t Add(float x, float y, uint32_t flags, b2ParticleColor colour = {}) {
        b2ParticleDef def;
        def.flags = flags;
        def.position.Set(x, y);
        def.color = colour;
        return system.CreateParticle(def);
    }
    // Only the particles are solved; the engine itself is not stepped, but its gravity is read at
    // each step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) system.Solve(1.0f / 60, engine.GetGravity());
    }
};

TEST_F(LiquidParticleFlags, WallsStayAndZombiesGoAtTheNextStep) {
    const int32_t wall = Add(0, 0, b2_wallParticle);
    Add(1, 0, b2_waterParticle);
    Add(2, 0, b2_zombieParticle);
    EXPECT_EQ(system.GetParticleCount(), 3);
    Steps(30);
    // The zombie was counted until the first step removed it. It was the last particle, so the
    // indices of the other two do not change.
    EXPECT_EQ(system.GetParticleCount(), 2);
    EXPECT_EQ(system.GetPositionBuffer()[wall].y, 0);
    // 30 steps of free fall come to 10 / 3600 x 465, about 1.29 metres.
    EXPECT_GT(system.GetPositionBuffer()[1].y, 1);  // the water fell
}

TEST_F(LiquidParticleFlags, ColoursMixOnlyBetweenMixingParticles) {
    Add(0, 0, b2_colorMixingParticle | b2_wallParticle, {200, 0, 0, 255});
    // 0.1 apart is within the contact distance, and the wall flag keeps the pair there for all the
    // steps. The second pair touches in the same way but lacks the mixing flag.
    Add(0.1f, 0, b2_colorMixingParticle | b2_wallParticle, {0, 0, 200, 255});
    Add(1, 0, b2_wallParticle, {200, 0, 0, 255});
    Add(1.1f, 0, b2_wallParticle, {0, 0, 200, 255});
    Steps(20);
    const b2ParticleColor* c = system.GetColorBuffer();
    // Red 200 and red 0 meet at their mean of 100; the tolerance covers rounding and mixing that
    // is not quite complete.
    EXPECT_NEAR(c[0].r, 100, 8);
    EXPECT_NEAR(c[1].b, 100, 8);
    EXPECT_EQ(c[2].r, 200);
    EXPECT_EQ(c[3].b, 200);
}

// Crowded particles of every kind are pushed apart (by pressure, or for
// powder by its own push).
TEST_F(LiquidParticleFlags, CrowdedParticlesSpreadWhateverTheirKind) {
    for (uint32_t flags : {(uint32_t)b2_waterParticle, (uint32_t)b2_powderParticle, (uint32_t)b2_viscousParticle,
                           (uint32_t)b2_tensileParticle}) {
        // A fresh system for each kind keeps the crowds from touching one another.
        b2ParticleSystem crowd(&engine);
        crowd.SetParticleRadius(0.1f);
        for (int i = 0; i < 9; ++i) {
            b2ParticleDef def;
            def.flags = flags;
            // A 3 x 3 grid with particle 0 at (0, 0) and particle 8 at (0.04, 0.04), about 0.057
            // apart at the start.
            def.position.Set(0.02f * (i % 3), 0.02f * (i / 3));
            crowd.CreateParticle(def);
        }
        // Without gravity, only the forces between the particles can move them.
        for (int i = 0; i < 60; ++i) crowd.Solve(1.0f / 60, b2Vec2(0, 0));
        EXPECT_GT(b2Distance(crowd.GetPositionBuffer()[0], crowd.GetPositionBuffer()[8]), 0.1f) << flags;
    }
}

// Neighbours sliding past each other: only viscous ones share velocity.
TEST_F(LiquidParticleFlags, ViscousNeighboursShareTheirVelocity) {
    for (uint32_t flags : {(uint32_t)b2_waterParticle, (uint32_t)b2_viscousParticle}) {
        b2ParticleSystem pair(&engine);
        pair.SetParticleRadius(0.1f);
        b2ParticleDef def;
        def.flags = flags;
        def.velocity.Set(0, 1);
        pair.CreateParticle(def);
        // The pair is in contact along x but moves along y. Pressure acts along the line between
        // the two, so it leaves the sliding speed alone.
        def.position.Set(0.15f, 0);
        def.velocity.Set(0, -1);
        pair.CreateParticle(def);
        pair.Solve(1.0f / 60, b2Vec2(0, 0));
        // It starts as 1 - (-1) = 2, and only viscosity can lower it.
        const float sliding = pair.GetVelocityBuffer()[0].y - pair.GetVelocityBuffer()[1].y;
        if (flags == b2_viscousParticle) EXPECT_LT(sliding, 1.99f);
        else EXPECT_FLOAT_EQ(sliding, 2);
    }
}

TEST_F(LiquidParticleFlags, SpringGroupsHoldTheirShape) {
    // Steps passes the engine's gravity on, so turning it off here leaves the group with just its
    // starting velocity.
    engine.SetGravity(b2Vec2(0, 0));
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    b2ParticleGroupDef def;
    def.flags = b2_springParticle;
    // The definition only points to the shape, which must live until the group has been created.
    def.shape = &square;
    def.linearVelocity.Set(1, 0);
    b2ParticleGroup* group = system.CreateParticleGroup(def);
    ASSERT_NE(group, nullptr);
    // Inertia grows as particles move away from the centre, so a steady value shows that the shape
    // neither spread nor collapsed.
    const float inertia = group->GetInertia();
    Steps(60);
    // 60 steps of 1/60 second at 1 metre per second carry the centre from 0 to 1.
    EXPECT_NEAR(group->GetCenter().x, 1, 0.05);  // it moved as one
    EXPECT_NEAR(group->GetInertia(), inertia, inertia * 0.05f);
    EXPECT_NEAR(group->GetLinearVelocity().x, 1, 0.05);
}

}  // namespace
