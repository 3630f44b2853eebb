// 100,000 small quads a frame through the vertex batch (each quad its own
// request of six vertices, as sprite and rectangle drawing make them),
// untextured and textured, against the least hand-written OpenGL that draws
// the same number of textured quads (one buffer refilled each frame, one
// draw), each against it in alternating rounds. Every frame reads one pixel
// back so it is finished before the next.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/RenderState.h"
#include "graphics/VertexBatch.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kQuads = 100000;

// Quads of 8 x 8 pixels spread over the target, each with its own tint.
const std::vector<BatchVertex>& Quads() {
    static const std::vector<BatchVertex> vertices = SpreadQuads(kQuads, 8, kWidth, kHeight);
    return vertices;
}

// The batch on the device GR_D3D_Init makes over a hidden window, with a
// 64 x 64 texture for the textured quads.
class BatchDevice {
public:
    bool Open() {
        Host_UseOffscreenVideo();
        window_ = Host_CreateWindow("bench", kWidth, kHeight, true);
        if (!window_ || !GR_D3D_Init(window_, kWidth, kHeight, 0) || !g_pD3DDevice) return false;
        texture_.texture = DistinctDeviceTexture(g_pD3DDevice);
        readBack_.Open(g_pD3DDevice);
        return true;
    }

    // One frame of kQuads requests of six vertices each; true when the
    // device drew.
    bool Frame(bool textured) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
        if (textured) TexturedQuads();
        else UntexturedQuads();
        End_Frame(true);
        const bool drew = g_DrawCallCount > 0;  // counted from the frame's start
        readBack_.Read();
        return drew;
    }

    ~BatchDevice() {
        if (g_pD3DDevice) {
            readBack_.Close();
            GR_D3D_SetTexture(0, nullptr);
            if (texture_.texture) texture_.texture->Release();
            GR_Shutdown();
        }
        if (window_) Host_DestroyWindow(window_);
    }

private:
    void TexturedQuads() {
        const std::vector<BatchVertex>& quads = Quads();
        for (uint32_t q = 0; q < kQuads; ++q) {
            auto* v = static_cast<BatchVertex*>(
                GR_AllocVertices(PRIMITIVE_TRIANGLELIST, &texture_, FVF_TEXTURED_VERTEX, 6));
            std::memcpy(v, &quads[q * 6], 6 * sizeof(BatchVertex));
        }
    }
    void UntexturedQuads() {
        const std::vector<BatchVertex>& quads = Quads();
        for (uint32_t q = 0; q < kQuads; ++q) {
            auto* v = static_cast<BatchVertexColour*>(
                GR_AllocVertices(PRIMITIVE_TRIANGLELIST, nullptr, FVF_COLOUR_VERTEX, 6));
            const BatchVertex* from = &quads[q * 6];
            for (int i = 0; i < 6; ++i) v[i] = BatchVertexColour{from[i].x, from[i].y, from[i].z, from[i].colour};
        }
    }

    HostWindow* window_ = nullptr;
    GR_DeviceTexture texture_{};
    PixelReadBack readBack_;
};

uint32_t FloorFrame(gpu::QuadFloor& floor) {
    floor.DrawFrame(Quads().data(), kQuads);
    return floor.Finish();
}

// The batch's quads against the floor's; false when a side did not draw.
bool BatchAgainstFloor(BatchDevice& device, const FramePlan& plan, bool textured) {
    int64_t framesDrawn = 0;
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan, [&] { framesDrawn += device.Frame(textured); }, FloorFrame, &rounds);
    const char* name = textured ? "Quads100k/batch_textured" : "Quads100k/batch_untextured";
    if (!WorkloadRan(framesDrawn > 0, name) || !floorRan) return false;
    PrintRounds((std::string(name) + ", batch against hand-written GL, a frame").c_str(), rounds, "ms",
                plan.MsPerFrame(), "1.5x");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{21, 3, 5}.ShortIf(IsShortRun(argc, argv));
    InstallLayerHooks();
    SpendFirstGLContext(kWidth, kHeight, plan.warmUp, [](gpu::QuadFloor& floor) { FloorFrame(floor); });
    BatchDevice device;
    if (!WorkloadRan(device.Open(), "a GL device for the batch")) return BenchmarkExitCode();
    BatchAgainstFloor(device, plan, false);
    GR_SetTextureInterpolation(true);  // the floor samples linearly
    BatchAgainstFloor(device, plan, true);
    return BenchmarkExitCode();
}
