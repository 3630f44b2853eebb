// 100,000 live particles in one system. The update (life, motion with
// gravity, colour and alpha) against a plain C++ loop doing the same
// arithmetic over the same records; the drawing (one disk quad each through
// the vertex batch on a GL device) against the least hand-written OpenGL
// that draws the same quads. Each pair runs in alternating rounds: the
// update timed on the thread's processor time, the drawing on wall time with
// both contexts open. Every drawn frame reads one pixel back so it is
// finished before the next starts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "base/Random.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Image.h"
#include "sprite/Particle_Main.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int32_t kParticles = 100000;
constexpr float kSize = 0.125f;  // 8 x 8 pixels
// Frames drawn before timing: the driver compiles its code on the first ones.
constexpr int kWarmUpFrames = 10;

// A system of 100,000 disks spread over the target, moving slowly under a
// little gravity, fading from red to blue over a life longer than any run.
struct Particles {
    int32_t system = -1, type = -1;

    Particles() {
        Particle_Reset();
        RandomSetSeed(5);
        type = ParticleType_Create();
        ParticleType_Shape(type, 1);
        ParticleType_Size(type, kSize, kSize, 0, 0);
        ParticleType_Speed(type, 0, 0.5f, 0, 0);
        ParticleType_Direction(type, 0, 360, 0, 0);
        ParticleType_Gravity(type, 0.001f, 270);
        ParticleType_Life(type, 1000000, 1000000);
        ParticleType_Color2(type, 0x0000FF, 0xFF0000);
        ParticleType_Alpha2(type, 1, 0.5f);
        system = ParticleSystem_Create(-1, true);
        const int32_t emitter = ParticleEmitter_Create(system);
        ParticleEmitter_Region(system, emitter, 8, kWidth - 8, 8, kHeight - 8, 0, 0);
        ParticleEmitter_Burst(system, emitter, type, kParticles);
    }
    ~Particles() { Particle_Reset(); }
    std::vector<CParticle>& Records() const { return ParticleSystem_Data(system)->particles; }
};

// ---- The update ----

constexpr double kDegToRad = M_PI / 180.0;

float Triangle(float t) { return (t > 2.0f ? 4.0f - t : t) - 1.0f; }

// The same four phases written straight over the records, the type's
// settings read once.
void PlainUpdate(std::vector<CParticle>& particles, const CParticleType& t) {
    for (CParticle& p : particles)
        if (++p.age >= p.life) p.alive = 0;
    std::erase_if(particles, [](const CParticle& p) { return !p.alive; });
    const double g = t.gravityDirection * kDegToRad;
    const double gx = t.gravityAmount * std::cos(g), gy = t.gravityAmount * std::sin(g);
    for (CParticle& p : particles) {
        p.xprevious = p.x;
        p.yprevious = p.y;
        p.speed = std::max(p.speed + t.speedIncrement, 0.0f);
        p.direction += t.directionIncrement;
        p.angle += t.orientationIncrement;
        const double d = p.direction * kDegToRad;
        const double vx = p.speed * std::cos(d) + gx, vy = -p.speed * std::sin(d) - gy;
        double a = std::atan2(vy, vx) / kDegToRad;
        a = a > 0 ? 360.0 - a : -a;
        p.direction = float(a - 360.0 * std::floor(a / 360.0));
        p.speed = float(std::sqrt(vx * vx + vy * vy));
        const float w24 = Triangle(float((p.age + 3 * p.random) % 24) / 6.0f);
        const float w20 = Triangle(float((p.age + 4 * p.random) % 20) / 5.0f);
        const float v = p.speed + w20 * t.speedWiggle;
        const double e = double(p.direction + w24 * t.directionWiggle) * kDegToRad;
        p.x += float(std::cos(e) * v);
        p.y -= float(std::sin(e) * v);
    }
    for (CParticle& p : particles) {
        p.size = std::max(p.size + t.sizeIncrement, 0.0f);
        p.colour = GR_MergeColor(t.colour[0], t.colour[1], std::min(float(p.age) / float(p.life), 1.0f));
        const float f = 2.0f * float(p.age) / float(p.life);
        p.alpha = f < 1.0f ? (1.0f - f) * t.alphaStart + f * t.alphaMiddle
                           : (2.0f - f) * t.alphaMiddle + (f - 1.0f) * t.alphaEnd;
    }
}

// The system's update against the plain loop, updates updates a side a
// round, in alternating rounds of the thread's processor time; printed as
// one line. False when either side did not update every particle.
bool CompareUpdates(int rounds, int updates) {
    Particles particles;
    std::vector<CParticle> records = particles.Records();
    const CParticleType type = *ParticleType_Data(particles.type);
    const Rounds timed = AlternateRounds(
        rounds, [&] { for (int i = 0; i < updates; ++i) ParticleSystem_Update(particles.system); },
        [&] { for (int i = 0; i < updates; ++i) PlainUpdate(records, type); }, RoundClock::ThreadProcessor);
    // Every update ages every particle by one, and none dies within the run.
    const int32_t aged = rounds * updates;
    const bool oursRan = WorkloadRan(particles.Records().front().age == aged &&
                                         ParticleSystem_ParticleCount(particles.system) == kParticles,
                                     "the particle system's update");
    const bool plainRan = WorkloadRan(records.front().age == aged && records.size() == size_t(kParticles),
                                      "the plain C++ loop");
    if (oursRan && plainRan)
        PrintRounds("100,000 particles updated against a plain C++ loop", timed, "ms", 1e3 / updates,
                    "at most 1.5x");
    return oursRan && plainRan;
}

// ---- The drawing ----

// The quads the particles draw as: 64 x 64 times the size about the
// rounded centre, the whole shape texture, the colour and alpha.
std::vector<FloorVertex> FloorQuads(const std::vector<CParticle>& particles) {
    std::vector<FloorVertex> out;
    out.reserve(particles.size() * 6);
    const float h = 32.0f * kSize;
    for (const CParticle& p : particles) {
        const float x = std::nearbyint(p.x), y = std::nearbyint(p.y);
        const uint32_t a = uint32_t(std::lround(p.alpha * 255.0f));
        const uint32_t argb = a << 24 | (p.colour & 0xFF) << 16 | (p.colour & 0xFF00) | (p.colour >> 16 & 0xFF);
        const FloorVertex tl{x - h, y - h, 0, argb, 0, 0}, tr{x + h, y - h, 0, argb, 1, 0};
        const FloorVertex br{x + h, y + h, 0, argb, 1, 1}, bl{x - h, y + h, 0, argb, 0, 1};
        for (const FloorVertex& v : {tl, tr, br, br, bl, tl}) out.push_back(v);
    }
    return out;
}

// The system drawn against the floor drawing the same quads, in
// alternating rounds; printed as one line. False when either side's frames
// did not draw.
bool CompareDrawing(const FramePlan& plan) {
    Particles particles;
    const std::vector<FloorVertex> vertices = FloorQuads(particles.Records());
    BenchGraphics graphics;
    if (!WorkloadRan(graphics.Open(kWidth, kHeight), "the particles' drawing (no GL device)")) return false;
    graphics.UseIdentityWorld();
    Particle_CreateTextures();
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan, [&] { graphics.Frame([&] { ParticleSystem_Draw(particles.system); }); },
        [&](gpu::QuadFloor& floor) {
            floor.DrawFrame(vertices.data(), kParticles);
            return floor.Finish();
        },
        &rounds);
    const bool oursRan = WorkloadRan(graphics.Draws() > 0 && graphics.FramesReadBack() == plan.TotalFrames(),
                                     "the particles' drawing");
    graphics.Close([] { Particle_FreeTextures(); });
    if (floorRan && oursRan)
        PrintRounds("100,000 particles drawn a frame against hand-written GL", rounds, "ms", 1e3 / plan.frames,
                    "at most 1.2x");
    return floorRan && oursRan;
}

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = IsShortRun(argc, argv);
    GR_RegisterBuiltinImages(GR_BuiltinImageTable());
    CompareUpdates(15, shortRun ? 1 : 20);
    SpendFirstGLContext(kWidth, kHeight);
    CompareDrawing(FramePlan{11, 5, kWarmUpFrames}.ShortIf(shortRun));
    return BenchmarkExitCode();
}
