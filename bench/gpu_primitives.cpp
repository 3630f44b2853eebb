// 10,000 sprite-sized textured quads (texture-page entries drawn with scale,
// colour and alpha) and 10,000 filled circles a frame through the drawing
// routines, the vertex batch and the GL device, against the least
// hand-written OpenGL that draws the same triangles (one buffer refilled each
// frame, one draw). Every frame reads one pixel back so it is finished
// before the next starts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BatchFrame.h"
#include "RecordingReporter.h"
#include "graphics/Device.h"
#include "graphics/DrawColour.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/TexturesM.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/gpu/gl/GLDevice.h"
#include "host/gpu/gl/QuadFloor.h"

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

struct FloorVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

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
    HostWindow* window = nullptr;
    std::unique_ptr<gpu::Device> device;
    TexturePageEntry entry{};
    BatchFrame frame;

    bool Open() {
        device = OpenBenchDevice(kWidth, kHeight, &window);
        if (!device) return false;
        g_pD3DDevice = device.get();
        const uint32_t white = 0xFFFFFFFFu;
        g_DeviceState.whiteTextureId = GR_Texture_Create(1, 1, &white, 4);
        g_DeviceState.whiteTexture = GR_Texture_Get(g_DeviceState.whiteTextureId);
        std::vector<uint32_t> page(64 * 64);
        for (uint32_t i = 0; i < page.size(); ++i) page[i] = 0xFF000000u | (i * 2654435761u >> 8);
        int32_t id = GR_Texture_Create(64, 64, page.data(), uint32_t(page.size() * 4));
        entry = TexturePageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)};
        RenderStateManager::Init();
        GR_ApplyDefaultRenderState();
        GR_SetViewport(0, 0, kWidth, kHeight);
        GR_SetView(0, 0, kWidth, kHeight, 0);
        GR_InitCirclePrecision();
        frame.Open(device.get());
        return true;
    }

    template <class Draw>
    void Frame(Draw draw) {
        frame.Run(draw);
    }

    ~Scene() {
        frame.Close();
        GR_D3D_SetTexture(0, nullptr);
        GR_FreeBatchBuffers();
        GR_Texture_FreeAll();
        g_DeviceState.whiteTextureId = -1;
        g_DeviceState.whiteTexture = nullptr;
        g_pD3DDevice = nullptr;
        device.reset();
        if (window) Host_DestroyWindow(window);
    }
};

template <class Draw>
void RunScene(benchmark::State& state, Draw draw) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) scene.Frame([&] { draw(scene); });
    for (auto _ : state) scene.Frame([&] { draw(scene); });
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
    Host_UseOffscreenVideo();
    HostWindow* window = Host_CreateWindow("bench", kWidth, kHeight, true);
    std::unique_ptr<gpu::QuadFloor> floor = gpu::CreateQuadFloor(window, kWidth, kHeight);
    if (!floor) {
        state.SkipWithError("no GL context");
        return;
    }
    uint32_t quads = uint32_t(vertices.size() / 6);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        floor->DrawFrame(vertices.data(), quads);
        floor->Finish();
    }
    for (auto _ : state) {
        floor->DrawFrame(vertices.data(), quads);
        benchmark::DoNotOptimize(floor->Finish());
    }
    floor.reset();
    Host_DestroyWindow(window);
}

void BM_FloorQuads(benchmark::State& state) { Floor(state, FloorQuads()); }
void BM_FloorCircles(benchmark::State& state) { Floor(state, FloorCircles()); }

void Register() {
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"SpriteQuads/gl", BM_FloorQuads},
        {"SpriteQuads/batch", BM_SpriteQuads},
        {"Circles/gl", BM_FloorCircles},
        {"Circles/batch", BM_Circles},
    };
    for (const auto& [name, routine] : runs)
        benchmark::RegisterBenchmark(name, routine)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) kFrames = kWarmUpFrames = 2;
    benchmark::Initialize(&argc, argv);
    Register();
    RecordingReporter reporter;
    // The process's first GL context runs slower on llvmpipe than later
    // ones: a throwaway context takes that place.
    {
        Host_UseOffscreenVideo();
        HostWindow* window = Host_CreateWindow("bench", kWidth, kHeight, true);
        std::unique_ptr<gpu::QuadFloor> first = gpu::CreateQuadFloor(window, kWidth, kHeight);
        std::vector<FloorVertex> quads = FloorQuads();
        for (int i = 0; first && i < kWarmUpFrames; ++i) {
            first->DrawFrame(quads.data(), kShapes);
            first->Finish();
        }
        first.reset();
        Host_DestroyWindow(window);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"SpriteQuads", "Circles"}) {
        std::string suffix = "/iterations:" + std::to_string(kFrames);
        auto batch = reporter.times.find(std::string(name) + "/batch" + suffix);
        auto floor = reporter.times.find(std::string(name) + "/gl" + suffix);
        if (batch != reporter.times.end() && floor != reporter.times.end())
            printf("10,000 %s a frame: drawing routines and batch %.2f ms, hand-written GL %.2f ms, ratio %.2fx\n",
                   name, batch->second, floor->second, batch->second / floor->second);
    }
    benchmark::Shutdown();
    return 0;
}
