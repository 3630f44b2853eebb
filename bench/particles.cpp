// 100,000 live particles in one system. The update (life, motion with
// gravity, colour and alpha) against a plain C++ loop doing the same
// arithmetic over the same records; the drawing (one disk quad each through
// the vertex batch on a GL device) against the least hand-written OpenGL
// that draws the same quads. Every drawn frame reads one pixel back so it is
// finished before the next starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "base/Random.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Image.h"
#include "sprite/Particle_Main.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int32_t kParticles = 100000;
constexpr float kSize = 0.125f;  // 8 x 8 pixels
int kFrames = 50, kUpdates = 200;
int kWarmUpFrames = 10;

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

void BM_Update(benchmark::State& state) {
    Particles particles;
    for (auto _ : state) ParticleSystem_Update(particles.system);
    CheckWorkload(state, double(particles.Records().front().age == state.iterations()) *
                             double(ParticleSystem_ParticleCount(particles.system)));
}

void BM_PlainUpdate(benchmark::State& state) {
    Particles particles;
    std::vector<CParticle> records = particles.Records();
    const CParticleType type = *ParticleType_Data(particles.type);
    for (auto _ : state) PlainUpdate(records, type);
    CheckWorkload(state, double(records.front().age == state.iterations()) * double(records.size()));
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

void BM_Draw(benchmark::State& state) {
    Particles particles;
    BenchGraphics graphics;
    if (!graphics.Open(kWidth, kHeight)) {
        state.SkipWithError("no GL device");
        return;
    }
    graphics.UseIdentityWorld();
    Particle_CreateTextures();
    auto draw = [&] { ParticleSystem_Draw(particles.system); };
    for (int i = 0; i < kWarmUpFrames; ++i) graphics.Frame(draw);
    for (auto _ : state) graphics.Frame(draw);
    CheckWorkload(state, double(graphics.Draws()));
    graphics.Close([] { Particle_FreeTextures(); });
}

void BM_FloorDraw(benchmark::State& state) {
    std::vector<FloorVertex> vertices;
    {
        Particles particles;
        vertices = FloorQuads(particles.Records());
    }
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawFrame(vertices.data(), kParticles);
        return floor.Finish();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) kFrames = kWarmUpFrames = kUpdates = 2;
    GR_RegisterBuiltinImages(GR_BuiltinImageTable());
    benchmark::RegisterBenchmark("Update/plain", BM_PlainUpdate)->Iterations(kUpdates)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Update/particles", BM_Update)->Iterations(kUpdates)->Unit(benchmark::kMillisecond);
    RegisterFrameBenchmarks({{"Draw/gl", BM_FloorDraw}, {"Draw/particles", BM_Draw}}, kFrames);
    SpendFirstGLContext(kWidth, kHeight);
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        const double plain = reporter.TimeStartingWith("Update/plain"), update = reporter.TimeStartingWith("Update/particles");
        const double gl = reporter.TimeStartingWith("Draw/gl"), draw = reporter.TimeStartingWith("Draw/particles");
        if (plain > 0 && update > 0)
            printf("100,000 particles updated: %.2f ms, plain C++ loop %.2f ms, ratio %.2fx (goal at most 1.5x)\n",
                   update, plain, update / plain);
        if (gl > 0 && draw > 0)
            printf("100,000 particles drawn a frame: %.2f ms, hand-written GL %.2f ms, ratio %.2fx (goal at most "
                   "1.2x)\n",
                   draw, gl, draw / gl);
    });
}
