// 10,000 sprite-sized textured quads (texture-page entries drawn with scale,
// colour and alpha) and 10,000 filled circles a frame through the drawing
// routines, the vertex batch and the GL device, against the least
// hand-written OpenGL that draws the same triangles (one buffer refilled each
// frame, one draw). Every frame reads one pixel back so it is finished
// before the next starts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kShapes = 10000;
constexpr float kRadius = 8;
// Frames timed and drawn before timing (the driver compiles its code on the
// first ones); a short run (any --benchmark_min_time, as the tests give)
// draws only a few.
int kFrames = 50;
int kWarmUpFrames = 10;

struct Placement {
    float x, y;
    uint32_t colour;
};

const std::vector<Placement>& Placements() {
    static const std::vector<Placement> out = [] {
        std::vector<Placement> p;
        uint32_t seed = 7;
        for (uint32_t i = 0; i < kShapes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            p.push_back({float((seed >> 8) % (kWidth - 16)), float((seed >> 20) % (kHeight - 16)), seed & 0xFFFFFFu});
        }
        return p;
    }();
    return out;
}

// The same triangles as the drawing routines make, in the floor's layout.
std::vector<FloorVertex> FloorQuads() {
    std::vector<FloorVertex> out;
    for (const Placement& p : Placements()) {
        uint32_t c = 0x80000000u | p.colour;
        FloorVertex a{p.x, p.y, 0, c, 0, 0}, b{p.x + 16, p.y, 0, c, 0.25f, 0};
        FloorVertex d{p.x + 16, p.y + 16, 0, c, 0.25f, 0.25f}, e{p.x, p.y + 16, 0, c, 0, 0.25f};
        for (const FloorVertex& v : {a, b, d, d, e, a}) out.push_back(v);
    }
    return out;
}

// 24 triangles a circle, two to a floor "quad".
std::vector<FloorVertex> FloorCircles() {
    std::vector<FloorVertex> out;
    for (const Placement& p : Placements()) {
        uint32_t c = 0xFF000000u | p.colour;
        for (int k = 0; k < 24; ++k) {
            float a0 = float(k) * 2 * float(M_PI) / 24, a1 = float(k + 1) * 2 * float(M_PI) / 24;
            out.push_back({p.x, p.y, 0, c, 0, 0});
            out.push_back({p.x + kRadius * std::cos(a0), p.y + kRadius * std::sin(a0), 0, c, 0, 0});
            out.push_back({p.x + kRadius * std::cos(a1), p.y + kRadius * std::sin(a1), 0, c, 0, 0});
        }
    }
    return out;
}

// The graphics subsystem on a GL device: white texture, default states, a
// pixel view over the target, and a 64 x 64 page with one 16 x 16 entry.
struct Scene {
    BenchGraphics graphics;
    TexturePageEntry entry{};

    bool Open() {
        if (!graphics.Open(kWidth, kHeight)) return false;
        GR_InitCirclePrecision();
        const std::vector<uint32_t> page = DistinctTexels(64 * 64);
        int32_t id = GR_Texture_Create(64, 64, page.data(), uint32_t(page.size() * 4));
        entry = TexturePageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)};
        return true;
    }

    ~Scene() { graphics.Close(); }
};

template <class Draw>
void RunScene(benchmark::State& state, Draw draw) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) scene.graphics.Frame([&] { draw(scene); });
    for (auto _ : state) scene.graphics.Frame([&] { draw(scene); });
    CheckWorkload(state, (double)scene.graphics.Draws());
}

void BM_SpriteQuads(benchmark::State& state) {
    RunScene(state, [](Scene& scene) {
        for (const Placement& p : Placements())
            GR_TPE_DrawExt(&scene.entry, 0, 0, p.x, p.y, 1, 1, 0, p.colour, 0.5f);
    });
}

void BM_Circles(benchmark::State& state) {
    RunScene(state, [](Scene&) {
        for (const Placement& p : Placements()) GR_Draw_CircleColor(p.x, p.y, kRadius, p.colour, p.colour, false);
    });
}

void Floor(benchmark::State& state, const std::vector<FloorVertex>& vertices) {
    uint32_t quads = uint32_t(vertices.size() / 6);
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawFrame(vertices.data(), quads);
        return floor.Finish();
    });
}

void BM_FloorQuads(benchmark::State& state) { Floor(state, FloorQuads()); }
void BM_FloorCircles(benchmark::State& state) { Floor(state, FloorCircles()); }

void Register() {
    RegisterFrameBenchmarks({{"SpriteQuads/gl", BM_FloorQuads},
                             {"SpriteQuads/batch", BM_SpriteQuads},
                             {"Circles/gl", BM_FloorCircles},
                             {"Circles/batch", BM_Circles}},
                            kFrames);
}

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) kFrames = kWarmUpFrames = 2;
    Register();
    const std::vector<FloorVertex> quads = FloorQuads();
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawFrame(quads.data(), kShapes);
        floor.Finish();
    });
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        for (const std::string name : {"SpriteQuads", "Circles"}) {
            const double batch = reporter.TimeStartingWith(name + "/batch/");
            const double floor = reporter.TimeStartingWith(name + "/gl/");
            if (batch > 0 && floor > 0)
                printf("10,000 %s a frame: drawing routines and batch %.2f ms, hand-written GL %.2f ms, ratio "
                       "%.2fx\n",
                       name.c_str(), batch, floor, batch / floor);
        }
    });
}
