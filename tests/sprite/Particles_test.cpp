// Particle types, systems and emitters with a seeded generator: the edge
// cases of the update, emitters and presets, a hand-computed reference of a
// few updates, and the built-ins' argument handling.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Random.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "support/GameSpeedScope.h"
#include "sprite/BuiltinTables.h"
#include "sprite/Particle_Main.h"

namespace {

// Exercises particle types, systems, emitters and preset effects without drawing, by calling them
// and then looking into the systems' particle lists. Each test starts from an empty particle
// world, so handles count up from 0, and from a fixed seed, so tests of chance give the same
// counts on each run. Most tests set the minimum and maximum of a range equal, which takes chance
// out and lets positions, speeds and colours be compared with worked numbers. The hooks and frame
// timing are global, so they are saved before a test and put back after it. Effects builds on this
// fixture to vary the game speed, while ParticleBuiltins goes through the built-in function table
// instead.
class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        Particle_Reset();
        RandomSetSeed(1234);
        m_hooks = g_ParticleHooks;
        m_timing = g_FrameTiming;
    }
    void TearDown() override {
        Particle_Reset();
        g_ParticleHooks = m_hooks;
        g_FrameTiming = m_timing;
    }
    // The reference points into the system's own list, so fetch it anew after an update instead of
    // holding it across one.
    static const CParticle& Only(int32_t system) {
        EXPECT_EQ(ParticleSystem_ParticleCount(system), 1);
        return ParticleSystem_Data(system)->particles.front();
    }
    // Particles of that type in the system.
    static int32_t CountOf(int32_t system, int32_t type) {
        int32_t n = 0;
        for (const CParticle& p : ParticleSystem_Data(system)->particles) n += p.type == type;
        return n;
    }

private:
    ParticleHooks m_hooks;
    FrameTiming m_timing;
};

TEST_F(Particles, LifeZeroDiesInTheFirstUpdate) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    // The first update brings the age to 1, already past a life of 0. The particles still exist
    // between creation and that update.
    ParticleType_Life(type, 0, 0);
    ParticleSystem_CreateParticles(system, 5, 5, type, 3);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 3);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

TEST_F(Particles, AParticleOfLifeLIsMovedLMinusOneTimes) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    ParticleType_Life(type, 3, 3);
    ParticleType_Speed(type, 1, 1, 0, 0);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    // Updates one and two each move it by 1. The third brings its age to 3, equal to its life, and
    // removes it without a move.
    EXPECT_NEAR(Only(system).x, 2.0f, 1e-5);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

TEST_F(Particles, DeathNumberMinusFourMakesOneOnAboutOneDeathInFour) {
    int32_t system = ParticleSystem_Create(-1, true), dying = ParticleType_Create(), made = ParticleType_Create();
    // A life of 1 ends in the very first update, so all 4000 deaths fall into one call.
    ParticleType_Life(dying, 1, 1);
    ParticleType_Death(dying, -4, made);
    ParticleSystem_CreateParticles(system, 0, 0, dying, 4000);
    ParticleSystem_Update(system);
    EXPECT_EQ(CountOf(system, dying), 0);
    // A quarter of 4000 is 1000, with a standard deviation of about 27. The margin of 120 is over
    // four of those, so another seed should rarely fail. The new particles outlive this update and
    // can be counted.
    EXPECT_NEAR(CountOf(system, made), 1000, 120);
}

TEST_F(Particles, ARangeWhoseMaxIsBelowItsMinGivesTheMin) {
    // 7 is a distribution outside the three used elsewhere. Reversed or equal bounds must give the
    // minimum there too.
    for (int32_t distribution : {0, 1, 2, 7}) {
        EXPECT_EQ(Particle_RandomInRange(5, 2, distribution), 5.0f) << distribution;
        EXPECT_EQ(Particle_RandomInRange(-1, -1, distribution), -1.0f) << distribution;
    }
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    ParticleType_Speed(type, 3, 1, 0, 0);
    // The same rule seen through a type: a life from 40 to 20 gives 40, and a speed from 3 to 1
    // gives 3.
    ParticleType_Life(type, 40, 20);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    EXPECT_EQ(Only(system).speed, 3.0f);
    EXPECT_EQ(Only(system).life, 40);
}

TEST_F(Particles, RangesStayInsideTheirBounds) {
    for (int32_t distribution : {0, 1, 2})
        for (int i = 0; i < 2000; ++i) {
            float v = Particle_RandomInRange(10, 20, distribution);
            // Both ends are allowed. The assertion stops at the first value outside, so a failure
            // does not print thousands of lines.
            ASSERT_TRUE(v >= 10 && v <= 20) << distribution << " " << v;
        }
}

TEST_F(Particles, APointRegionPutsEveryParticleOnThePointWhateverTheShape) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    int32_t emitter = ParticleEmitter_Create(system);
    for (int32_t shape : {0, 1, 2, 3, 9})
        for (int32_t distribution : {0, 1, 2}) {
            ParticleSystem_ClearParticles(system);
            // The bounds go left, right, top, bottom, so this region has no width or height. Maths
            // that divides by its size would give no usable position here, and shape 9 checks the
            // same for an unknown shape.
            ParticleEmitter_Region(system, emitter, 50, 50, 70, 70, shape, distribution);
            ParticleEmitter_Burst(system, emitter, type, 10);
            ASSERT_EQ(ParticleSystem_ParticleCount(system), 10);
            for (const CParticle& p : ParticleSystem_Data(system)->particles) {
                EXPECT_EQ(p.x, 50.0f) << shape << "/" << distribution;
                EXPECT_EQ(p.y, 70.0f) << shape << "/" << distribution;
            }
        }
}

TEST_F(Particles, EllipseAndDiamondRegionsKeepTheirPointsInside) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    int32_t emitter = ParticleEmitter_Create(system);
    // The test for one shape takes the point scaled so that the region runs from -1 to 1 both
    // ways, with its centre at 0.
    struct Case {
        int32_t shape;
        bool (*inside)(float, float);
    };
    // The point (150, 250) scales to (0.5, 0.5): inside the ellipse (0.5), just on the diamond's
    // edge (1.0), and on the line from the top left corner to the bottom right. The small excess
    // allowed covers float rounding.
    const Case cases[] = {
        {1, [](float u, float v) { return u * u + v * v <= 1.0001f; }},
        {2, [](float u, float v) { return std::fabs(u) + std::fabs(v) <= 1.0001f; }},
        {3, [](float u, float v) { return std::fabs(u - v) < 1e-4f; }},
    };
    for (const Case& c : cases) {
        ParticleSystem_ClearParticles(system);
        ParticleEmitter_Region(system, emitter, 0, 200, 100, 300, c.shape, 0);
        ParticleEmitter_Burst(system, emitter, type, 300);
        // The region spans 0 to 200 across and 100 to 300 down, so its centre is (100, 200) and
        // its half size is 100 each way.
        for (const CParticle& p : ParticleSystem_Data(system)->particles)
            ASSERT_TRUE(c.inside((p.x - 100) / 100, (p.y - 200) / 100)) << c.shape << ": " << p.x << "," << p.y;
    }
}

TEST_F(Particles, ABurstOfMinusThreeMakesOneWithAChanceOfOneInThree) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    int32_t emitter = ParticleEmitter_Create(system);
    for (int i = 0; i < 3000; ++i) ParticleEmitter_Burst(system, emitter, type, -3);
    // A third of 3000 bursts is 1000, with a standard deviation of about 26, so 110 is over four
    // of them. No update runs, so none has died before the count.
    EXPECT_NEAR(ParticleSystem_ParticleCount(system), 1000, 110);
}

TEST_F(Particles, DestroyingEmitterOneOfThreeLetsTheNextEmitterReuseIt) {
    int32_t system = ParticleSystem_Create(-1, true);
    for (int32_t expected : {0, 1, 2}) EXPECT_EQ(ParticleEmitter_Create(system), expected);
    ParticleEmitter_Destroy(system, 1);
    EXPECT_FALSE(ParticleEmitter_Exists(system, 1));
    // The lowest free slot is taken first. Once it is filled, the next emitter extends the list at
    // 3, so numbers 0 and 2 keep their meaning throughout.
    EXPECT_EQ(ParticleEmitter_Create(system), 1);
    EXPECT_TRUE(ParticleEmitter_Exists(system, 1));
    EXPECT_EQ(ParticleEmitter_Create(system), 3);
    // A system that does not exist gives -1 instead of an emitter number.
    EXPECT_EQ(ParticleEmitter_Create(-1), -1);
}

TEST_F(Particles, AStreamBurstsAtTheEndOfEveryUpdate) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    ParticleType_Speed(type, 4, 4, 0, 0);
    int32_t emitter = ParticleEmitter_Create(system);
    // A region without size fixes the starting point at (8, 9), so movement alone can change x.
    ParticleEmitter_Region(system, emitter, 8, 8, 9, 9, 0, 0);
    ParticleEmitter_Stream(system, emitter, type, 2);
    ParticleSystem_Update(system);
    ASSERT_EQ(ParticleSystem_ParticleCount(system), 2);
    // Placed at its starting point, not yet moved.
    EXPECT_EQ(ParticleSystem_Data(system)->particles[0].x, 8.0f);
    ParticleSystem_Update(system);
    // The second update moves the first two particles from 8 to 12 and then adds two more. Had the
    // stream come before the movement, the first check would have found 12.
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 4);
    EXPECT_NEAR(ParticleSystem_Data(system)->particles[0].x, 12.0f, 1e-5);
}

TEST_F(Particles, GravityAgainstTheMotionStopsTheParticle) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    ParticleType_Speed(type, 2, 2, 0, 0);
    // Gravity is added to the velocity before the move: 2 to the right plus 2 to the left is 0, so
    // the particle never leaves (30, 40).
    ParticleType_Gravity(type, 2, 180);
    ParticleSystem_CreateParticles(system, 30, 40, type, 1);
    ParticleSystem_Update(system);
    EXPECT_NEAR(Only(system).speed, 0.0f, 1e-6);
    EXPECT_NEAR(Only(system).x, 30.0f, 1e-5);
    EXPECT_NEAR(Only(system).y, 40.0f, 1e-5);

    CParticle p{};
    p.direction = 123;
    // A zero vector has no direction, so the old one is kept and the speed alone becomes 0.
    Particle_VectorToDirection(p, 0, 0);
    EXPECT_EQ(p.direction, 123.0f);
    EXPECT_EQ(p.speed, 0.0f);
    struct Case {
        double vx, vy, direction;
    };
    // Angles turn anticlockwise from the right while y grows downward, so a velocity of (0, 3)
    // points down at 270 and (1, 1) down to the right at 315.
    for (Case c : {Case{0, 3, 270}, Case{0, -3, 90}, Case{-1, 0, 180}, Case{1, 1, 315}, Case{1, -1, 45}}) {
        Particle_VectorToDirection(p, c.vx, c.vy);
        EXPECT_NEAR(p.direction, c.direction, 1e-4) << c.vx << "," << c.vy;
    }
}

TEST_F(Particles, ClearingATypeKeepsAdditiveBlending) {
    int32_t type = ParticleType_Create();
    ParticleType_Blend(type, true);
    ParticleType_Life(type, 5, 6);
    ParticleType_Color2(type, 1, 2);
    // Clearing puts back the defaults, such as a life of 100 and plain white, but leaves the blend
    // flag as it was set.
    ParticleType_Clear(type);
    const CParticleType* t = ParticleType_Data(type);
    EXPECT_EQ(t->additive, 1);
    EXPECT_EQ(t->lifeMin, 100);
    EXPECT_EQ(t->colourMode, 0);
    EXPECT_EQ(t->colour[0], 0xFFFFFFu);
}

TEST_F(Particles, TypeAndSystemSlotsAreReusedFirstEmptyFirst) {
    for (int32_t expected : {0, 1, 2}) EXPECT_EQ(ParticleType_Create(), expected);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    EXPECT_EQ(ParticleType_Create(), 1);
    // Systems are numbered apart from types, so their count starts at 0 although three types exist
    // by now.
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    EXPECT_EQ(ParticleSystem_Create(-1, true), 1);
    ParticleSystem_Destroy(0);
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
}

TEST_F(Particles, MissingSystemsAndTypesArePrintedAndIgnored) {
    ReleaseConsoleCapture console;
    int32_t system = ParticleSystem_Create(-1, true);
    // Each call has one number that matches nothing: first the system, then the type, then the
    // emitter's system, then the emitter. The message has to name the part at fault, and the call
    // then returns without making particles.
    ParticleSystem_CreateParticles(9, 0, 0, 0, 1);
    ParticleSystem_CreateParticles(system, 0, 0, 9, 1);
    ParticleEmitter_Stream(9, 0, 0, 1);
    // Type 0 does not exist here either, so this also shows that the missing emitter is what gets
    // reported.
    ParticleEmitter_Stream(system, 4, 0, 1);
    EXPECT_NE(console.Text().find("part_particles_create :: particle system does not exist!"), std::string::npos);
    EXPECT_NE(console.Text().find("part_particles_create :: particle type does not exist!"), std::string::npos);
    EXPECT_NE(console.Text().find("part_emitter_stream :: particle system does not exist!"), std::string::npos);
    EXPECT_NE(console.Text().find("part_emitter_stream :: specified emitter does not exist"), std::string::npos);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
    EXPECT_EQ(ParticleSystem_GetLayer(9), -1);
}

TEST_F(Particles, AParticleCannotSpawnItsOwnType) {
    // Set before the update, so that the error raised there is caught and can be read by the test.
    ErrorTrap trap;
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    // One new particle of its own type on each step would grow without end, so the step is refused
    // with an error and the particle itself lives on.
    ParticleType_Step(type, 1, type);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_Update(system);
    EXPECT_TRUE(trap.Says("Error: a particle cannot spawn another of the same type"));
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 1);
}

// A makes B and B makes A every step: one update visits the particles it
// began with and what they make, but not what those make.
TEST_F(Particles, ACycleOfStepTypesGrowsBoundedlyInOneUpdate) {
    int32_t system = ParticleSystem_Create(-1, true), a = ParticleType_Create(), b = ParticleType_Create();
    ParticleType_Step(a, 1, b);
    ParticleType_Step(b, 1, a);
    ParticleSystem_CreateParticles(system, 0, 0, a, 1);
    ParticleSystem_Update(system);
    // One update visits the n particles present and the n they make. The second group makes n
    // more, which wait for the next update, so n becomes 3n: 1, then 3, then 9. Visiting the
    // newest ones as well would never end.
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 3);
    const auto& p = ParticleSystem_Data(system)->particles;
    EXPECT_EQ(p[0].age, 1);
    EXPECT_EQ(p[1].age, 1);  // made in the pass and aged in it
    EXPECT_EQ(p[2].age, 0);  // made by a particle made in the pass
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 9);  // 3 + 3 made + 3 made by those
}

TEST_F(Particles, AParticleOfADestroyedTypeAgesButDoesNotMove) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    ParticleType_Life(type, 2, 2);
    ParticleType_Speed(type, 5, 5, 0, 0);
    ParticleSystem_CreateParticles(system, 1, 1, type, 1);
    // The particle keeps the number of a type that is now gone. Its life of 2 was fixed when it
    // was made, so it still dies on time, but speed and gravity have no type to act through.
    ParticleType_Destroy(type);
    ParticleSystem_Update(system);
    EXPECT_EQ(Only(system).x, 1.0f);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

// Speed 2 to the right, gravity 1 downward, red to blue, alpha 1 to 0 over
// a life of 4, worked out by hand.
TEST_F(Particles, ASmallSystemFollowsAHandComputedReference) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    ParticleType_Life(type, 4, 4);
    ParticleType_Speed(type, 2, 2, 0, 0);
    // 270 points down the screen, so each update adds 1 to the vertical velocity before the
    // particle moves.
    ParticleType_Gravity(type, 1, 270);
    ParticleType_Color2(type, 0x0000FF, 0xFF0000);
    ParticleType_Alpha2(type, 1, 0);
    ParticleSystem_CreateParticles(system, 10, 20, type, 1);
    // At age 0 it has the first colour, red in the low byte, and the first alpha.
    EXPECT_EQ(Only(system).colour, 0x0000FFu);
    EXPECT_EQ(Only(system).alpha, 1.0f);
    struct Step {
        float x, y, speed, direction;
        uint32_t colour;
        float alpha;
    };
    // Velocity (2, 1), (2, 2), (2, 3); colour merged by age / life.
    const Step steps[] = {
        {12, 21, std::sqrt(5.0f), 333.43495f, 0x4000BF, 0.75f},
        {14, 23, std::sqrt(8.0f), 315.0f, 0x800080, 0.5f},
        {16, 26, std::sqrt(13.0f), 303.69007f, 0xBF0040, 0.25f},
    };
    for (const Step& s : steps) {
        ParticleSystem_Update(system);
        const CParticle& p = Only(system);
        EXPECT_NEAR(p.x, s.x, 1e-4);
        EXPECT_NEAR(p.y, s.y, 1e-4);
        EXPECT_NEAR(p.speed, s.speed, 1e-4);
        EXPECT_NEAR(p.direction, s.direction, 1e-3);
        EXPECT_EQ(p.colour, s.colour);
        EXPECT_NEAR(p.alpha, s.alpha, 1e-6);
    }
    // The fourth update brings the age to the life of 4, so there are three moves to check and
    // then no particle.
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

TEST_F(Particles, ColourModesAtCreation) {
    int32_t system = ParticleSystem_Create(-1, true), type = ParticleType_Create();
    // Each channel has equal bounds, so the result is fixed; red ends up in the low byte and blue
    // in the third.
    ParticleType_ColorRGB(type, 10, 10, 20, 20, 30, 30);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    EXPECT_EQ(Only(system).colour, 10u | 20u << 8 | 30u << 16);
    // Only() expects exactly one particle, so the earlier one has to go first.
    ParticleSystem_ClearParticles(system);
    // With no saturation the hue does not matter, and each channel equals the value of 200.
    ParticleType_ColorHSV(type, 0, 0, 0, 0, 200, 200);  // grey
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    EXPECT_EQ(Only(system).colour, 200u | 200u << 8 | 200u << 16);
    ParticleSystem_ClearParticles(system);
    ParticleType_ColorMix(type, 0x000000, 0x0000FF);
    // The colour passed here replaces the type's own. A mix of black and red could never give
    // 0x123456, so a match cannot come from the type.
    ParticleSystem_CreateParticlesColor(system, 0, 0, type, 0x123456, 1);
    EXPECT_EQ(Only(system).colour, 0x123456u);
}

// Calls the particle functions by their script names through the table the base class sets up,
// with the particle rows registered by the function handed to it. The generator is not seeded
// here, so these tests avoid results that depend on chance.
class ParticleBuiltins : public BuiltinTable {
protected:
    ParticleBuiltins() : BuiltinTable([] { RegisterBuiltins(ParticleBuiltinRows()); }) {}
    void SetUp() override {
        // The base is set up first and taken down last, so the particle reset runs while the table
        // is still in place.
        BuiltinTable::SetUp();
        Particle_Reset();
    }
    void TearDown() override {
        Particle_Reset();
        BuiltinTable::TearDown();
    }
};

TEST_F(ParticleBuiltins, LifeReadsWholeNumbers) {
    double type = Number("part_type_create");
    // Fractions are dropped, so 10.7 gives 10 where rounding would give 11.
    CallReals("part_type_life", {type, 10.7, 20.2});
    EXPECT_EQ(ParticleType_Data(int32_t(type))->lifeMin, 10);
    EXPECT_EQ(ParticleType_Data(int32_t(type))->lifeMax, 20);
}

TEST_F(ParticleBuiltins, ColourAndColor3AreOneRoutineAndResultsAreNumbers) {
    double type = Number("part_type_create");
    CallReals("part_type_colour", {type, 1, 2, 3});
    // Both spellings reach the same code, and three colours select mode 2 whichever name is used.
    EXPECT_EQ(ParticleType_Data(int32_t(type))->colourMode, 2);
    CallReals("part_type_color3", {type, 4, 5, 6});
    EXPECT_EQ(ParticleType_Data(int32_t(type))->colour[2], 6u);
    double system = Number("part_system_create");
    EXPECT_EQ(Number("part_system_exists", {R(system)}), 1);
    double emitter = Number("part_emitter_create", {R(system)});
    CallReals("part_emitter_region", {system, emitter, 3, 3, 4, 4, 0, 0});
    CallReals("part_emitter_burst", {system, emitter, type, 5});
    EXPECT_EQ(Number("part_particles_count", {R(system)}), 5);
    // Asking about a system that does not exist gives 0, the same as for an empty one.
    EXPECT_EQ(Number("part_particles_count", {R(77)}), 0);
    EXPECT_EQ(Number("part_emitter_exists", {R(system), R(emitter)}), 1);
    EXPECT_EQ(Number("part_system_get_layer", {R(system)}), -1);
    // A layer name that matches nothing gives -1, both when moving a system and when creating one
    // on a layer.
    EXPECT_EQ(Number("part_system_layer", {R(system), S("nothing")}), -1);
    EXPECT_EQ(Number("part_system_create_layer", {S("nothing"), R(0)}), -1);
}

// ---- Preset effects ----

class Effects : public Particles {
protected:
    // Sets the two inputs of the speed factor. The measured rate is restored by the base fixture's
    // TearDown.
    void RunAt(int32_t roomSpeed, int32_t fps) {
        m_speed.OlderRoom(roomSpeed);
        g_FrameTiming.fps = fps;
    }
    GameSpeedScope m_speed;
};

TEST_F(Effects, TheSpeedFactorFollowsRoomSpeedAndMeasuredRate) {
    struct Case {
        int32_t speed, fps;
        float factor;
    };
    // The cases fit 30 divided by the lower of room speed and measured rate, never above 1: 30 /
    // 60 is 0.5, 30 / 45 about 0.67, 30 / 30 is 1, and 30 / 20 would be 1.5 but is held at 1.
    for (Case c : {Case{60, 60, 0.5f}, Case{60, 45, 30.0f / 45.0f}, Case{30, 60, 1.0f}, Case{60, 20, 1.0f}}) {
        RunAt(c.speed, c.fps);
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.factor) << c.speed << "/" << c.fps;
    }
}

TEST_F(Effects, AtHalfFactorSpeedsHalveAndLifetimesDouble) {
    RunAt(60, 60);
    Effect_Create(true, 8 /* flare */, 10, 10, 1, 0xFFFFFF);
    Effect_Create(true, 0 /* explosion */, 10, 10, 1, 0xFFFFFF);
    // Effects created with true go into the first system made, the one behind; those created with
    // false go into system 1.
    const int32_t below = 0;
    const auto& particles = ParticleSystem_Data(below)->particles;
    // The flare is one particle at index 0. The explosion adds 21 behind it, from index 1 to the
    // smoke at 21.
    ASSERT_EQ(particles.size(), 22u);
    EXPECT_EQ(particles[0].life, 50);  // 25 / 0.5
    EXPECT_EQ(particles[1].speed, 2.0f);  // 4 x 0.5
    // Multiplied by the factor of 0.5, this is a life of 12 to 17. The lifetime is drawn at
    // random, so only its bounds can be checked.
    EXPECT_TRUE(particles[1].life >= 24 && particles[1].life <= 34);
    // The effect was asked for in white, so black shows that the smoke ignores the colour passed
    // in.
    EXPECT_EQ(particles[21].colour, 0u);  // the smoke
}

TEST_F(Effects, KindTwelveMakesNothingButTheSystemsAndTypes) {
    // A kind beyond the presets still goes through the shared preparation, which makes both
    // systems and all 35 types, numbered 0 to 34.
    Effect_Create(false, 12, 0, 0, 1, 0);
    EXPECT_TRUE(ParticleSystem_Exists(0));
    EXPECT_TRUE(ParticleSystem_Exists(1));
    // The far larger depth puts system 0 behind ordinary drawing, and the negative one puts system
    // 1 in front.
    EXPECT_EQ(ParticleSystem_Data(0)->depth, 100000.0f);
    EXPECT_EQ(ParticleSystem_Data(1)->depth, -100000.0f);
    for (int32_t type = 0; type < 35; ++type) EXPECT_TRUE(ParticleType_Exists(type)) << type;
    EXPECT_FALSE(ParticleType_Exists(35));
    EXPECT_EQ(ParticleSystem_ParticleCount(0) + ParticleSystem_ParticleCount(1), 0);
    // The types are made once.
    Effect_Create(false, 6, 0, 0, 1, 0);
    EXPECT_FALSE(ParticleType_Exists(35));
}

TEST_F(Effects, ASizeOfSevenGivesTheMediumEffect) {
    Effect_Create(false, 7 /* spark */, 0, 0, 7, 0);
    Effect_Create(false, 3 /* firework */, 0, 0, 7, 0);
    const auto& particles = ParticleSystem_Data(1)->particles;
    // Sizes other than the known ones count as medium, which for the firework means 150 particles.
    // The spark was made first, so it is the one at index 0.
    ASSERT_EQ(particles.size(), 1u + 150u);
    EXPECT_EQ(particles[0].size, 0.75f);
    EXPECT_EQ(particles[0].life, 25);
}

TEST_F(Effects, ClearBeforeAnyEffectDoesNothingAndAfterwardEmptiesBoth) {
    Effect_Clear();
    // Clearing must not create the systems as a side effect.
    EXPECT_FALSE(ParticleSystem_Exists(0));
    // One effect behind and one in front, so that both systems have been used before the second
    // clear.
    Effect_Create(true, 9, 0, 0, 0, 0);
    Effect_Create(false, 9, 0, 0, 0, 0);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_ParticleCount(0) + ParticleSystem_ParticleCount(1), 0);
}

}  // namespace
