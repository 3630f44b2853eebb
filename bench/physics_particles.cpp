// 10,000 water particles dropped into a static box and stepped through a
// room's physics world at 60 Hz, beside the same world stepping 1,000
// falling boxes: the time of one step of each.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "physics/Physics_World.h"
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

void BM_ParticlesStep(benchmark::State& state) {
    double fallen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPhysicsWorld world(0.1f, SPEED);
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
        const float startY = particles.GetPositionBuffer()[0].y;
        state.ResumeTiming();
        for (int step = 0; step < STEPS; ++step) world.Update(SPEED, false);
        fallen += particles.GetPositionBuffer()[0].y - startY;
        benchmark::DoNotOptimize(particles.GetPositionBuffer());
    }
    CheckWorkload(state, fallen, "the particles did not fall");
}
BENCHMARK(BM_ParticlesStep)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_BoxesStep(benchmark::State& state) {
    double fallen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPhysicsWorld world(0.1f, SPEED);
        MakeContainer(world.world);
        b2PolygonShape box;
        box.SetAsBox(0.25f, 0.25f);
        b2Body* first = nullptr;
        for (int y = 0; y < BOX_SIDE; ++y)
            for (int x = 0; x < BOX_SIDE; ++x) {
                b2BodyDef def;
                def.type = b2_dynamicBody;
                def.position.Set(-12 + x * 0.75f, -2 - y * 0.75f);
                b2Body* body = world.world->CreateBody(&def);
                body->CreateFixture(&box, 1);
                if (!first) first = body;
            }
        const float startY = first->GetPosition().y;
        state.ResumeTiming();
        for (int step = 0; step < STEPS; ++step) world.Update(SPEED, false);
        fallen += first->GetPosition().y - startY;
        benchmark::DoNotOptimize(first->GetPosition());
    }
    CheckWorkload(state, fallen, "the boxes did not fall");
}
BENCHMARK(BM_BoxesStep)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Processor times of the repetitions' median (one core works).
    auto median = [&](const std::string& name) {
        for (const auto& [run, time] : reporter.cpuTimes)
            if (run.rfind(name, 0) == 0 && run.size() > 7 && run.compare(run.size() - 7, 7, "_median") == 0) return time;
        return 0.0;
    };
    const double particles = median("BM_ParticlesStep"), boxes = median("BM_BoxesStep");
    if (particles > 0 && boxes > 0)
        printf("one step: %d particles %.3f ms, %d boxes %.3f ms (goal: 10,000 particles at most 4 ms)\n",
               PARTICLE_SIDE * PARTICLE_SIDE, particles / STEPS, BOX_SIDE * BOX_SIDE, boxes / STEPS);
    benchmark::Shutdown();
    return BenchmarkExitCode();
}
