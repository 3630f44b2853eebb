// A pyramid of boxes on a static ground stepped frame by frame through the
// room's physics world (bodies bound to instances, contacts gathered into
// collision events, positions written back) and through Box2D alone with the
// same shapes, materials, step and iterations. The ratio is the world's
// overhead over the engine it wraps.
//
// Each side builds its pyramid in its first round and steps it on through
// the rounds, which alternate between the sides, so the rounds together
// time the whole scene: building and every frame.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "code/ObjectBase.h"
#include "world/object/Instance.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/PhysicsObject.h"
#include "world/physics/Physics_World.h"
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
// The frames are shared out among this many rounds a side.
constexpr int ROUNDS = 6;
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

// The pyramid in Box2D alone.
class Box2DPyramid {
public:
    explicit Box2DPyramid(const std::vector<b2Vec2>& centres) : m_world(b2Vec2(0, 10)), m_top(centres.back()) {
        b2BodyDef groundDef;
        groundDef.position.Set(0, 1);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(ROWS * 2.0f, 1);
        b2FixtureDef fixture;
        fixture.shape = &groundShape;
        m_world.CreateBody(&groundDef)->CreateFixture(&fixture);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(HALF, HALF);
        fixture.shape = &boxShape;
        fixture.density = 1;
        for (const b2Vec2& c : centres) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = c;
            m_world.CreateBody(&def)->CreateFixture(&fixture);
        }
    }
    void Step(int frames) {
        for (int frame = 0; frame < frames; ++frame) m_world.Step(1.0f / SPEED, ITERATIONS, ITERATIONS);
        benchmark::DoNotOptimize(m_world.GetBodyList()->GetPosition());
    }
    // How far the top box has moved as the pile settled, in metres (the body
    // list runs newest first).
    double TopMoved() const { return std::abs(m_world.GetBodyList()->GetPosition().y - m_top.y); }

private:
    b2World m_world;
    b2Vec2 m_top;
};

// Collisions come from a shared positive group, so every box touches every
// other while the object has no collision handler to run.
class WorldPyramid {
public:
    WorldPyramid(const std::vector<b2Vec2>& centres, int32_t object) : m_world(SCALE, SPEED), m_top(centres.back()) {
        m_ground = CPhysicsFixture::Create();
        m_ground->SetBoxShape(ROWS * 2.0f, 1);
        m_ground->definition.filter.groupIndex = 1;
        m_box = CPhysicsFixture::Create();
        m_box->SetBoxShape(HALF, HALF);
        m_box->definition.density = 1;
        m_box->definition.filter.groupIndex = 1;
        Place(m_ground, b2Vec2(0, 1), object);
        for (const b2Vec2& c : centres) Place(m_box, c, object);
    }
    ~WorldPyramid() {
        CPhysicsFixture::Delete(m_ground->id);
        CPhysicsFixture::Delete(m_box->id);
    }
    WorldPyramid(const WorldPyramid&) = delete;
    WorldPyramid& operator=(const WorldPyramid&) = delete;

    void Step(int frames) {
        for (int frame = 0; frame < frames; ++frame) m_world.Update(SPEED, false);
        benchmark::DoNotOptimize(m_instances.back()->y);
    }
    // How far the top box's instance has moved, in metres.
    double TopMoved() const { return std::abs(m_instances.back()->y - m_top.y / SCALE) * SCALE; }

private:
    void Place(CPhysicsFixture* fixture, b2Vec2 centre, int32_t object) {
        const int id = 100000 + (int)m_instances.size();
        m_instances.push_back(std::make_unique<CInstance>(centre.x / SCALE, centre.y / SCALE, id, object, false));
        m_world.BindFixture(fixture, m_instances.back().get(), 0, 0);
    }

    // Declared first, so the world goes first and takes the bodies from the
    // instances while they are still there.
    std::vector<std::unique_ptr<CInstance>> m_instances;
    CPhysicsWorld m_world;
    CPhysicsFixture* m_ground = nullptr;
    CPhysicsFixture* m_box = nullptr;
    b2Vec2 m_top;
};

// A side's round: its pyramid built in the first, then its share of the
// frames.
template <class Pyramid, class... Extra>
auto RoundOf(std::unique_ptr<Pyramid>& pyramid, int& framesRun, int frames, const std::vector<b2Vec2>& centres,
             Extra... extra) {
    return [&pyramid, &framesRun, &centres, frames, extra...] {
        if (!pyramid) pyramid = std::make_unique<Pyramid>(centres, extra...);
        pyramid->Step(frames);
        framesRun += frames;
    };
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    // A short run steps a frame a round.
    const int framesPerRound = IsShortRun(argc, argv) ? 1 : FRAMES / ROUNDS;
    benchmark::Initialize(&argc, argv);
    Object_Init();
    const int32_t object = Object_Add();
    ObjectLists_Build();
    const std::vector<b2Vec2> centres = PyramidCentres();

    std::unique_ptr<WorldPyramid> ours;
    std::unique_ptr<Box2DPyramid> peer;
    int oursFrames = 0, peerFrames = 0;
    const Rounds rounds = AlternateRounds(ROUNDS, RoundOf(ours, oursFrames, framesPerRound, centres, object),
                                          RoundOf(peer, peerFrames, framesPerRound, centres),
                                          RoundClock::ThreadProcessor);
    // Both piles settled a little over the same frames, or nothing was measured.
    const bool ran = ours && peer && oursFrames == ROUNDS * framesPerRound && peerFrames == oursFrames &&
                     ours->TopMoved() > 0 && peer->TopMoved() > 0;
    if (ran) {
        char what[128];
        snprintf(what, sizeof what, "pyramid of %d boxes, %d frames in %d rounds of %d: world / Box2D",
                 ROWS * (ROWS + 1) / 2, oursFrames, ROUNDS, framesPerRound);
        PrintRounds(what, rounds, "ms", 1e3, "at most 1.05x");
        double oursTotal = 0, peerTotal = 0;
        for (size_t k = 0; k < rounds.ratio.size(); ++k) {
            oursTotal += rounds.ours[k];
            peerTotal += rounds.peer[k];
        }
        printf("the whole scene: world %.1f ms, Box2D %.1f ms (%.3fx)\n", oursTotal * 1e3, peerTotal * 1e3,
               oursTotal / peerTotal);
    } else {
        fprintf(stderr, "the pyramids did not step through the rounds\n");
        ++WorkloadFailures();
    }
    ours.reset();
    peer.reset();
    CPhysicsFixture::FreeAll();
    Object_Free();
    ObjectLists_Free();
    FreeObjectBasePool();
    benchmark::Shutdown();
    return BenchmarkExitCode();
}
