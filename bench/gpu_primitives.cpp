// 10,000 sprite-sized textured quads (texture-page entries drawn with scale,
// colour and alpha) and 10,000 filled circles a frame through the drawing
// routines, the vertex batch and the GL device, against the least
// hand-written OpenGL that draws the same triangles (one buffer refilled each
// frame, one draw), in alternating rounds with both contexts open. Every
// frame reads one pixel back so it is finished before the next starts.
#include <cmath>
#include <cstdio>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kShapes = 10000;
constexpr float kRadius = 8;
// Frames drawn before timing: the driver compiles its code on the first ones.
constexpr int kWarmUpFrames = 10;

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

// Our frames of draw(scene) against the floor's frames of the same
// vertices, in alternating rounds; printed as one line. False when either
// side's frames did not draw.
template <class Draw>
bool Compare(Scene& scene, const FramePlan& plan, const char* what, const std::vector<FloorVertex>& vertices,
             Draw draw) {
    const int64_t drawsBefore = scene.graphics.Draws(), readBefore = scene.graphics.FramesReadBack();
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan, [&] { scene.graphics.Frame([&] { draw(scene); }); },
        [&](gpu::QuadFloor& floor) {
            floor.DrawFrame(vertices.data(), uint32_t(vertices.size() / 6));
            return floor.Finish();
        },
        &rounds);
    const bool oursRan = WorkloadRan(scene.graphics.Draws() > drawsBefore &&
                                         scene.graphics.FramesReadBack() - readBefore == plan.TotalFrames(),
                                     what);
    if (floorRan && oursRan) PrintRounds(what, rounds, "ms", 1e3 / plan.frames, "none set");
    return floorRan && oursRan;
}

void SpriteQuads(Scene& scene) {
    for (const Placement& p : Placements()) GR_TPE_DrawExt(&scene.entry, 0, 0, p.x, p.y, 1, 1, 0, p.colour, 0.5f);
}

void Circles(Scene&) {
    for (const Placement& p : Placements()) GR_Draw_CircleColor(p.x, p.y, kRadius, p.colour, p.colour, false);
}

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{15, 5, kWarmUpFrames}.ShortIf(IsShortRun(argc, argv));
    const std::vector<FloorVertex> quads = FloorQuads(), circles = FloorCircles();
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawFrame(quads.data(), kShapes);
        floor.Finish();
    });
    Scene scene;
    if (!WorkloadRan(scene.Open(), "the drawing routines (no GL device)")) return BenchmarkExitCode();
    Compare(scene, plan, "10,000 SpriteQuads a frame, drawing routines and batch against hand-written GL", quads,
            SpriteQuads);
    Compare(scene, plan, "10,000 Circles a frame, drawing routines and batch against hand-written GL", circles,
            Circles);
    return BenchmarkExitCode();
}
