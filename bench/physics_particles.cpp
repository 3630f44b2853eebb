// 10,000 water particles dropped into a static box and stepped through a
// room's physics world at 60 Hz, beside the same world stepping 1,000
// falling boxes: the time of one step of each, taken in turn.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "world/physics/Physics_World.h"
#include "run/LayerHooks_Install.h"

namespace {

#ifdef NDEBUG
constexpr int PARTICLE_SIDE = 100;  // 10,000 particles
constexpr int BOX_SIDE = 32;        // 1,024 boxes
constexpr int STEPS = 600;
#else
constexpr int PARTICLE_SIDE = 20;
constexpr int BOX_SIDE = 8;
constexpr int STEPS = 20;
#endif
constexpr int32_t SPEED = 60;
constexpr float RADIUS = 0.1f;  // metres

// A static box 40 metres wide, its floor at y = 0.
void MakeContainer(b2World* world) {
    b2BodyDef def;
    b2Body* body = world->CreateBody(&def);
    b2PolygonShape wall;
    wall.SetAsBox(21, 0.5f, b2Vec2(0, 0.5f), 0);
    body->CreateFixture(&wall, 0);
    wall.SetAsBox(0.5f, 20, b2Vec2(-20.5f, -20), 0);
    body->CreateFixture(&wall, 0);
    wall.SetAsBox(0.5f, 20, b2Vec2(20.5f, -20), 0);
    body->CreateFixture(&wall, 0);
}

// A room's world with its container and what falls in it; Fallen() tells
// how far the first body or particle fell since it was made.
struct ParticleWorld {
    CPhysicsWorld world{0.1f, SPEED};
    float startY = 0;
    ParticleWorld() {
        MakeContainer(world.world);
        b2ParticleSystem& particles = *world.particles;
        particles.SetParticleRadius(RADIUS);
        const float stride = 1.5f * RADIUS;
        for (int y = 0; y < PARTICLE_SIDE; ++y)
            for (int x = 0; x < PARTICLE_SIDE; ++x) {
                b2ParticleDef def;
                def.position.Set(-7.5f + x * stride, -2 - y * stride);
                particles.CreateParticle(def);
            }
        startY = particles.GetPositionBuffer()[0].y;
    }
    double Fallen() const { return world.particles->GetPositionBuffer()[0].y - startY; }
};

struct BoxWorld {
    CPhysicsWorld world{0.1f, SPEED};
    b2Body* first = nullptr;
    float startY = 0;
    BoxWorld() {
        MakeContainer(world.world);
        b2PolygonShape box;
        box.SetAsBox(0.25f, 0.25f);
        for (int y = 0; y < BOX_SIDE; ++y)
            for (int x = 0; x < BOX_SIDE; ++x) {
                b2BodyDef def;
                def.type = b2_dynamicBody;
                def.position.Set(-12 + x * 0.75f, -2 - y * 0.75f);
                b2Body* body = world.world->CreateBody(&def);
                body->CreateFixture(&box, 1);
                if (!first) first = body;
            }
        startY = first->GetPosition().y;
    }
    double Fallen() const { return first->GetPosition().y - startY; }
};

// The timed part: STEPS steps at the room's speed.
void StepAll(CPhysicsWorld& world) {
    for (int step = 0; step < STEPS; ++step) world.Update(SPEED, false);
}

// A fresh world each iteration, made outside the timing.
template <class World>
void StepFreshWorlds(benchmark::State& state, const char* why) {
    double fallen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto made = std::make_unique<World>();
        state.ResumeTiming();
        StepAll(made->world);
        fallen += made->Fallen();
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
    CheckWorkload(state, fallen, why);
}

void BM_ParticlesStep(benchmark::State& state) { StepFreshWorlds<ParticleWorld>(state, "the particles did not fall"); }
BENCHMARK(BM_ParticlesStep)->Unit(benchmark::kMillisecond)->Repetitions(3);
void BM_BoxesStep(benchmark::State& state) { StepFreshWorlds<BoxWorld>(state, "the boxes did not fall"); }
BENCHMARK(BM_BoxesStep)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The particles and the boxes in turn, each round on fresh worlds, in the
// thread's processor time (one core works); the world that just stepped is
// checked and made anew outside the timing.
void PrintRatio(int rounds) {
    auto particles = std::make_unique<ParticleWorld>();
    auto boxes = std::make_unique<BoxWorld>();
    bool particlesStepped = false, boxesStepped = false, fell = true;
    const Rounds timed = AlternateRounds(
        rounds,
        [&] {
            StepAll(particles->world);
            particlesStepped = true;
        },
        [&] {
            StepAll(boxes->world);
            boxesStepped = true;
        },
        RoundClock::ThreadProcessor,
        [&] {
            if (particlesStepped) {
                fell = fell && particles->Fallen() > 0;
                particles = std::make_unique<ParticleWorld>();
            }
            if (boxesStepped) {
                fell = fell && boxes->Fallen() > 0;
                boxes = std::make_unique<BoxWorld>();
            }
            particlesStepped = boxesStepped = false;
        });
    if (!WorkloadRan(fell, "the particles and the boxes")) return;
    char what[96];
    snprintf(what, sizeof what, "one step, %d particles / %d boxes", PARTICLE_SIDE * PARTICLE_SIDE, BOX_SIDE * BOX_SIDE);
    PrintRounds(what, timed, "ms", 1e3 / STEPS, "10,000 particles at most 4 ms");
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    const int rounds = IsShortRun(argc, argv) ? 1 : 5;
    return RunBenchmarks(argc, argv, [rounds](RecordingReporter&) {
        printf("\n");
        PrintRatio(rounds);
    });
}
