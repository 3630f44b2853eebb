// Surfaces on a GL device against the least hand-written OpenGL doing the
// same work in the same run:
// - the sight overlay: set a 1024 x 1024 surface as target, clear it, draw
//   two sprites into it, reset the target and draw the surface over the
//   room, a frame at a time (the peer: a framebuffer object cleared, two
//   quads drawn into it, then its texture drawn over the frame);
// - reading a 1024 x 1024 surface back (the peer: one glReadPixels into a
//   buffer kept), in alternating rounds with both contexts open.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Alternation.h"
#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "base/MemoryManager.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kSide = 1024;
int kFrames = 60;
int kWarmUpFrames = 10;
constexpr int kReadBackRounds = 9;

// The two sprites: a 64 x 64 image at two places and sizes.
struct Sprite {
    float x, y, scale;
};
constexpr Sprite kSprites[2] = {{100, 120, 2}, {600, 500, 3}};

struct Scene {
    BenchGraphics graphics;
    int32_t image = -1;
    int32_t surface = -1;

    bool Open() {
        if (!graphics.Open(kWidth, kHeight)) return false;
        const std::vector<uint32_t> texels = DistinctTexels(64 * 64);
        image = GR_Texture_Create(64, 64, texels.data(), uint32_t(texels.size() * 4));
        surface = GR_Surface_Create(kSide, kSide, -1);
        g_FrameDepth = 1;  // clears happen inside a frame
        return surface >= 0;
    }

    void Frame() {
        graphics.Frame([&] { Overlay(); });
    }

    void Overlay() {
        GR_Surface_SetTarget(0, surface);
        GR_Clear(0);
        for (const Sprite& s : kSprites) GR_Texture_DrawExt(image, 32, 32, s.x, s.y, s.scale, s.scale, 0, 0xFFFFFF, 1);
        GR_Surface_ResetTarget();
        GR_Surface_Draw(surface, 0, 0);
    }

    ~Scene() {
        g_FrameDepth = 0;
        graphics.Close([] { GR_Surface_FreeAll(); });
    }
};

// The same two sprites as the peer's quads.
std::vector<FloorVertex> FloorQuads() {
    std::vector<FloorVertex> out;
    for (const Sprite& s : kSprites) {
        float x0 = s.x - 32 * s.scale, y0 = s.y - 32 * s.scale, x1 = s.x + 32 * s.scale, y1 = s.y + 32 * s.scale;
        const float corners[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1},
                                     {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
        for (const auto& c : corners) out.push_back({c[0], c[1], 0.0f, 0xFFFFFFFFu, c[2], c[3]});
    }
    return out;
}

void DeviceOverlay(benchmark::State& state) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) scene.Frame();
    for (auto _ : state) scene.Frame();
    CheckWorkload(state, (double)scene.graphics.Draws());
}

void FloorOverlay(benchmark::State& state) {
    std::vector<FloorVertex> quads = FloorQuads();
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawThroughTarget(quads.data(), 2, kSide);
        return floor.Finish();
    });
}

// The brightest pixel of the middle row of side x side pixels: opaque where
// the sprites lie, so a read that brought nothing shows.
uint32_t MiddleRowBrightest(const uint32_t* pixels) {
    const uint32_t* row = pixels + size_t(kSide / 2) * kSide;
    return *std::max_element(row, row + kSide);
}

// Reads of the surface against the floor's reads of its own target, the
// two contexts taking turns a round at a time (each side's time includes
// making its context current, a switch each). False when there is no GL or
// a read brought nothing.
bool AlternatedReadBack(int rounds, int reads, Rounds* out) {
    Scene scene;
    if (!scene.Open()) return false;
    scene.Frame();
    const GLContext ours;
    GR_DeviceTexture* record = GR_Texture_Get(GR_Surface_GetTexture(scene.surface));
    int64_t oursRead = 0, floorRead = 0;
    auto readOurs = [&] {
        ours.Use();
        for (int i = 0; i < reads; ++i) {
            uint8_t* pixels = GR_D3D_GetSurfacePixels(record, 0, 0, kSide, kSide);
            oursRead += pixels && (MiddleRowBrightest(reinterpret_cast<uint32_t*>(pixels)) >> 24) != 0;
            MEM_FREE(pixels);
        }
    };
    const std::vector<FloorVertex> quads = FloorQuads();
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    const bool made = OnQuadFloor(kWidth, kHeight, [&](gpu::QuadFloor& floor) {
        floor.DrawThroughTarget(quads.data(), 2, kSide);
        floor.Finish();
        const GLContext peer;
        auto readFloor = [&] {
            peer.Use();
            for (int i = 0; i < reads; ++i) {
                floor.ReadTarget(pixels.data(), kSide);
                floorRead += (MiddleRowBrightest(pixels.data()) >> 24) != 0;
            }
        };
        readOurs();
        readFloor();
        oursRead = floorRead = 0;
        *out = AlternateRounds(rounds, readOurs, readFloor);
        peer.Use();  // the floor goes in its own context
    });
    ours.Use();
    const int64_t expected = int64_t(rounds) * reads;
    if (made && (oursRead != expected || floorRead != expected))
        fprintf(stderr, "read-back: %lld of %lld surface reads and %lld floor reads brought the sprites\n",
                (long long)oursRead, (long long)expected, (long long)floorRead);
    return made && oursRead == expected && floorRead == expected;
}

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = IsShortRun(argc, argv);
    if (shortRun) kFrames = kWarmUpFrames = 2;
    InstallLayerHooks();
    RegisterFrameBenchmarks({{"Overlay/gl", FloorOverlay}, {"Overlay/surface", DeviceOverlay}}, kFrames);
    SpendFirstGLContext(kWidth, kHeight);
    return RunBenchmarks(argc, argv, [&](const RecordingReporter& reporter) {
        double floor = reporter.TimeStartingWith("Overlay/gl/");
        double ours = reporter.TimeStartingWith("Overlay/surface/");
        if (floor > 0)
            printf("Overlay: surfaces %.3f ms, hand-written GL %.3f ms, ratio %.2fx (goal at most 1.2x)\n", ours, floor,
                   ours / floor);
        Rounds rounds;
        const int reads = shortRun ? 2 : 20;
        if (!AlternatedReadBack(kReadBackRounds, reads, &rounds)) {
            fprintf(stderr, "the read-back comparison did not run\n");
            ++WorkloadFailures();
            return;
        }
        PrintRounds("ReadBack1024 (surface read vs one glReadPixels, per read)", rounds, "ms", 1e3 / reads,
                    "at most 1.2x");
    });
}
