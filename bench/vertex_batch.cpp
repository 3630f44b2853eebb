// 100,000 small quads a frame through the vertex batch (each quad its own
// request of six vertices, as sprite and rectangle drawing make them),
// untextured and textured, against the least hand-written OpenGL that draws
// the same number of textured quads (one buffer refilled each frame, one
// draw). Every frame reads one pixel back so it is finished before the next.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/RenderState.h"
#include "graphics/VertexBatch.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kQuads = 100000;
constexpr int kFrames = 30;
// The test tree runs each benchmark briefly (a tiny minimum time): a few
// frames show it works.
int s_warmUpFrames = 5;

// Quads of 8 x 8 pixels spread over the target, each with its own tint.
const std::vector<BatchVertex>& Quads() {
    static const std::vector<BatchVertex> vertices = SpreadQuads(kQuads, 8, kWidth, kHeight);
    return vertices;
}

void BatchQuads(benchmark::State& state, bool textured) {
    Host_UseOffscreenVideo();
    HostWindow* window = Host_CreateWindow("bench", kWidth, kHeight, true);
    if (!GR_D3D_Init(window, kWidth, kHeight, 0) || !g_pD3DDevice) {
        state.SkipWithError("no GL device");
        return;
    }
    gpu::Device* device = g_pD3DDevice;
    GR_DeviceTexture texture{};
    if (textured) {
        texture.texture = DistinctDeviceTexture(device);
        GR_SetTextureInterpolation(true);
    }
    PixelReadBack readBack;
    readBack.Open(device);
    const std::vector<BatchVertex>& quads = Quads();
    const GR_DeviceTexture* key = textured ? &texture : nullptr;
    int64_t drawn = 0;
    auto frame = [&] {
        Start_Frame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
        if (textured) {
            for (uint32_t q = 0; q < kQuads; ++q) {
                auto* v = static_cast<BatchVertex*>(GR_AllocVertices(PRIMITIVE_TRIANGLELIST, key, FVF_TEXTURED_VERTEX, 6));
                std::memcpy(v, &quads[q * 6], 6 * sizeof(BatchVertex));
            }
        } else {
            for (uint32_t q = 0; q < kQuads; ++q) {
                auto* v = static_cast<BatchVertexColour*>(
                    GR_AllocVertices(PRIMITIVE_TRIANGLELIST, nullptr, FVF_COLOUR_VERTEX, 6));
                const BatchVertex* from = &quads[q * 6];
                for (int i = 0; i < 6; ++i) v[i] = BatchVertexColour{from[i].x, from[i].y, from[i].z, from[i].colour};
            }
        }
        End_Frame(true);
        drawn += g_DrawCallCount;  // counted from the frame's start
        readBack.Read();
    };
    for (int i = 0; i < s_warmUpFrames; ++i) frame();
    drawn = 0;
    for (auto _ : state) frame();
    CheckWorkload(state, (double)drawn);
    readBack.Close();
    GR_D3D_SetTexture(0, nullptr);
    if (texture.texture) texture.texture->Release();
    GR_Shutdown();
    Host_DestroyWindow(window);
}

void BM_BatchUntextured(benchmark::State& state) { BatchQuads(state, false); }
void BM_BatchTextured(benchmark::State& state) { BatchQuads(state, true); }

void BM_GLFloor(benchmark::State& state) {
    RunFloorFrames(state, kWidth, kHeight, s_warmUpFrames, [](gpu::QuadFloor& floor) {
        floor.DrawFrame(Quads().data(), kQuads);
        return floor.Finish();
    });
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    int frames = kFrames;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time=0.0", 24) == 0) {
            frames = 2;
            s_warmUpFrames = 1;
        }
    RegisterFrameBenchmarks({{"Quads100k/gl", BM_GLFloor},
                             {"Quads100k/batch_untextured", BM_BatchUntextured},
                             {"Quads100k/batch_textured", BM_BatchTextured}},
                            frames);
    SpendFirstGLContext(kWidth, kHeight, s_warmUpFrames, [](gpu::QuadFloor& floor) {
        floor.DrawFrame(Quads().data(), kQuads);
        floor.Finish();
    });
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        const double floor = reporter.TimeStartingWith("Quads100k/gl/");
        for (const std::string name : {"Quads100k/batch_untextured", "Quads100k/batch_textured"}) {
            const double batch = reporter.TimeStartingWith(name + "/");
            if (batch > 0 && floor > 0)
                printf("%s: batch %.2f ms, hand-written GL %.2f ms, ratio %.2fx (goal 1.5x)\n", name.c_str(), batch,
                       floor, batch / floor);
        }
    });
}
