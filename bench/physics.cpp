// A pyramid of boxes on a static ground stepped frame by frame through the
// room's physics world (bodies bound to instances, contacts gathered into
// collision events, positions written back) and through Box2D alone with the
// same shapes, materials, step and iterations. The ratio is the world's
// overhead over the engine it wraps.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "code/ObjectBase.h"
#include "object/Instance.h"
#include "object/Object_Lists.h"
#include "object/Object_Main.h"
#include "physics/PhysicsFixture_Class.h"
#include "physics/PhysicsObject.h"
#include "physics/Physics_World.h"
#include "run/LayerHooks_Install.h"

namespace {

// The full scene in a Release build; the sanitized test tree only checks
// that the benchmark runs.
#ifdef NDEBUG
constexpr int ROWS = 100;  // 5,050 boxes
constexpr int FRAMES = 600;
#else
constexpr int ROWS = 10;
constexpr int FRAMES = 30;
#endif
constexpr float SCALE = 0.1f;  // metres per pixel
constexpr float HALF = 0.5f;   // box half extent, metres
constexpr int32_t SPEED = 60;
constexpr int32_t ITERATIONS = 10;

// Box centres in metres, bottom row first.
std::vector<b2Vec2> PyramidCentres() {
    std::vector<b2Vec2> centres;
    for (int row = 0; row < ROWS; ++row) {
        const int count = ROWS - row;
        const float left = -count * HALF;
        for (int i = 0; i < count; ++i)
            centres.emplace_back(left + HALF + 2 * HALF * i, -HALF - 2 * HALF * row - 0.01f * row);
    }
    return centres;
}

void BM_PyramidThroughBox2D(benchmark::State& state) {
    const std::vector<b2Vec2> centres = PyramidCentres();
    double moved = 0;
    for (auto _ : state) {
        b2World world(b2Vec2(0, 10));
        b2BodyDef groundDef;
        groundDef.position.Set(0, 1);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(ROWS * 2.0f, 1);
        b2FixtureDef fixture;
        fixture.shape = &groundShape;
        world.CreateBody(&groundDef)->CreateFixture(&fixture);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(HALF, HALF);
        fixture.shape = &boxShape;
        fixture.density = 1;
        for (const b2Vec2& c : centres) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = c;
            world.CreateBody(&def)->CreateFixture(&fixture);
        }
        for (int frame = 0; frame < FRAMES; ++frame) world.Step(1.0f / SPEED, ITERATIONS, ITERATIONS);
        benchmark::DoNotOptimize(world.GetBodyList()->GetPosition());
        // The body list runs newest first: the top box has moved as the pile settled.
        moved += std::abs(world.GetBodyList()->GetPosition().y - centres.back().y);
    }
    CheckWorkload(state, moved);
}
BENCHMARK(BM_PyramidThroughBox2D)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Collisions come from a shared positive group, so every box touches every
// other while the object has no collision handler to run.
void BM_PyramidThroughWorld(benchmark::State& state) {
    Object_Init();
    const int32_t object = Object_Add();
    ObjectLists_Build();
    const std::vector<b2Vec2> centres = PyramidCentres();
    CPhysicsFixture* ground = CPhysicsFixture::Create();
    ground->SetBoxShape(ROWS * 2.0f, 1);
    ground->definition.filter.groupIndex = 1;
    CPhysicsFixture* box = CPhysicsFixture::Create();
    box->SetBoxShape(HALF, HALF);
    box->definition.density = 1;
    box->definition.filter.groupIndex = 1;
    double moved = 0;
    for (auto _ : state) {
        auto* world = new CPhysicsWorld(SCALE, SPEED);
        std::vector<CInstance*> instances;
        auto place = [&](CPhysicsFixture* fixture, b2Vec2 centre) {
            auto* inst = new CInstance(centre.x / SCALE, centre.y / SCALE, 100000 + (int)instances.size(), object, false);
            instances.push_back(inst);
            world->BindFixture(fixture, inst, 0, 0);
        };
        place(ground, b2Vec2(0, 1));
        for (const b2Vec2& c : centres) place(box, c);
        for (int frame = 0; frame < FRAMES; ++frame) world->Update(SPEED, false);
        moved += std::abs(instances.back()->y - centres.back().y / SCALE);
        benchmark::DoNotOptimize(instances.back()->y);
        delete world;
        for (CInstance* inst : instances) delete inst;
    }
    CheckWorkload(state, moved);
    CPhysicsFixture::FreeAll();
    Object_Free();
    ObjectLists_Free();
    FreeObjectBasePool();
}
BENCHMARK(BM_PyramidThroughWorld)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Keeps the fastest repetition of each benchmark: the least disturbed by
// other work on a shared machine.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            const double t = run.GetAdjustedCPUTime();
            if (!fastest.count(name) || t < fastest[name]) fastest[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> fastest;
};

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.fastest["BM_PyramidThroughWorld"];
    const double raw = reporter.fastest["BM_PyramidThroughBox2D"];
    if (ours > 0 && raw > 0)
        printf("pyramid of %d boxes, %d frames: world / Box2D %.3fx (%.1f ms vs %.1f ms; goal at most 1.05x)\n",
               ROWS * (ROWS + 1) / 2, FRAMES, ours / raw, ours, raw);
    benchmark::Shutdown();
    return BenchmarkExitCode();
}
