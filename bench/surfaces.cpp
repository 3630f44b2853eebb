// Surfaces on a GL device against the least hand-written OpenGL doing the
// same work in the same run:
// - the sight overlay: set a 1024 x 1024 surface as target, clear it, draw
//   two sprites into it, reset the target and draw the surface over the
//   room, a frame at a time (the peer: a framebuffer object cleared, two
//   quads drawn into it, then its texture drawn over the frame);
// - reading a 1024 x 1024 surface back (the peer: one glReadPixels).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BatchFrame.h"
#include "RecordingReporter.h"
#include "base/MemoryManager.h"
#include "graphics/Device.h"
#include "graphics/DrawColour.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_Texture.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/gpu/gl/QuadFloor.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kSide = 1024;
int kFrames = 60;
int kWarmUpFrames = 10;

// The two sprites: a 64 x 64 image at two places and sizes.
struct Sprite {
    float x, y, scale;
};
constexpr Sprite kSprites[2] = {{100, 120, 2}, {600, 500, 3}};

struct Scene {
    HostWindow* window = nullptr;
    std::unique_ptr<gpu::Device> device;
    BatchFrame frame;
    int32_t image = -1;
    int32_t surface = -1;

    bool Open() {
        device = OpenBenchDevice(kWidth, kHeight, &window);
        if (!device) return false;
        g_pD3DDevice = device.get();
        const uint32_t white = 0xFFFFFFFFu;
        g_DeviceState.whiteTextureId = GR_Texture_Create(1, 1, &white, 4);
        g_DeviceState.whiteTexture = GR_Texture_Get(g_DeviceState.whiteTextureId);
        std::vector<uint32_t> texels(64 * 64);
        for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i * 2654435761u >> 8);
        image = GR_Texture_Create(64, 64, texels.data(), uint32_t(texels.size() * 4));
        RenderStateManager::Init();
        GR_ApplyDefaultRenderState();
        GR_SetViewport(0, 0, kWidth, kHeight);
        GR_SetView(0, 0, kWidth, kHeight, 0);
        surface = GR_Surface_Create(kSide, kSide, -1);
        frame.Open(device.get());
        g_FrameDepth = 1;  // clears happen inside a frame
        return surface >= 0;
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
        frame.Close();
        GR_Surface_FreeAll();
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

// The same two sprites as the peer's quads (x, y, z, colour, u, v).
std::vector<float> FloorQuads() {
    std::vector<float> out;
    for (const Sprite& s : kSprites) {
        float x0 = s.x - 32 * s.scale, y0 = s.y - 32 * s.scale, x1 = s.x + 32 * s.scale, y1 = s.y + 32 * s.scale;
        float white;
        uint32_t bits = 0xFFFFFFFFu;
        std::memcpy(&white, &bits, 4);
        const float corners[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1},
                                     {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
        for (const auto& c : corners) out.insert(out.end(), {c[0], c[1], 0.0f, white, c[2], c[3]});
    }
    return out;
}

void DeviceOverlay(benchmark::State& state) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) scene.frame.Run([&] { scene.Overlay(); });
    for (auto _ : state) scene.frame.Run([&] { scene.Overlay(); });
}

void DeviceReadBack(benchmark::State& state) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device");
        return;
    }
    scene.frame.Run([&] { scene.Overlay(); });
    GR_DeviceTexture* record = GR_Texture_Get(GR_Surface_GetTexture(scene.surface));
    for (int i = 0; i < kWarmUpFrames; ++i) MEM_FREE(GR_D3D_GetSurfacePixels(record, 0, 0, kSide, kSide));
    for (auto _ : state) {
        uint8_t* pixels = GR_D3D_GetSurfacePixels(record, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(pixels);
        MEM_FREE(pixels);
    }
}

template <class Work>
void Floor(benchmark::State& state, Work work) {
    Host_UseOffscreenVideo();
    HostWindow* window = Host_CreateWindow("bench", kWidth, kHeight, true);
    std::unique_ptr<gpu::QuadFloor> floor = gpu::CreateQuadFloor(window, kWidth, kHeight);
    if (!floor) {
        state.SkipWithError("no GL context");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) work(*floor);
    for (auto _ : state) work(*floor);
    floor.reset();
    Host_DestroyWindow(window);
}

void FloorOverlay(benchmark::State& state) {
    std::vector<float> quads = FloorQuads();
    Floor(state, [&](gpu::QuadFloor& floor) {
        floor.DrawThroughTarget(quads.data(), 2, kSide);
        benchmark::DoNotOptimize(floor.Finish());
    });
}

void FloorReadBack(benchmark::State& state) {
    std::vector<float> quads = FloorQuads();
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    bool drawn = false;
    Floor(state, [&](gpu::QuadFloor& floor) {
        if (!drawn) floor.DrawThroughTarget(quads.data(), 2, kSide), drawn = true;
        floor.ReadTarget(pixels.data(), kSide);
        benchmark::DoNotOptimize(pixels.data());
    });
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) kFrames = kWarmUpFrames = 2;
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"Overlay/gl", FloorOverlay},
        {"Overlay/surface", DeviceOverlay},
        {"ReadBack1024/gl", FloorReadBack},
        {"ReadBack1024/surface", DeviceReadBack},
    };
    for (const auto& [name, routine] : runs)
        benchmark::RegisterBenchmark(name, routine)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
    RecordingReporter reporter;
    // The process's first GL context runs slower on llvmpipe than later
    // ones: a throwaway context takes that place.
    {
        Host_UseOffscreenVideo();
        HostWindow* window = Host_CreateWindow("bench", kWidth, kHeight, true);
        gpu::CreateQuadFloor(window, kWidth, kHeight).reset();
        Host_DestroyWindow(window);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const char* name) {
        auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second;
    };
    for (const char* kind : {"Overlay", "ReadBack1024"}) {
        double floor = time((std::string(kind) + "/gl").c_str());
        double ours = time((std::string(kind) + "/surface").c_str());
        if (floor > 0)
            printf("%s: surfaces %.3f ms, hand-written GL %.3f ms, ratio %.2fx (goal at most 1.2x)\n", kind, ours,
                   floor, ours / floor);
    }
    benchmark::Shutdown();
    return 0;
}
