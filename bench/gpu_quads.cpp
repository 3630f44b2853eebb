// 10,000 textured, blended quads a frame through the device (a dynamic ring
// buffer locked with no-overwrite and discard, as the vertex batch uses it)
// against the least hand-written OpenGL that draws the same quads (one
// buffer refilled each frame, one draw). Both read one pixel back per frame
// so each frame is finished before the next starts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "support/PixelProjection.h"

namespace {

using namespace gpu;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kQuads = 10000;
constexpr uint32_t kRingBytes = 294912;  // the batch's ring buffer size at start
constexpr int kFrames = 100;
// Frames drawn before timing: the driver compiles its code on the first ones.
constexpr int kWarmUpFrames = 20;

// Quads of 16 x 16 pixels spread over the target, each with its own tint.
const std::vector<FloorVertex>& Quads() {
    static const std::vector<FloorVertex> vertices = SpreadQuads(kQuads, 16, kWidth, kHeight);
    return vertices;
}

void BM_DeviceQuads(benchmark::State& state) {
    HostWindow* window = nullptr;
    std::unique_ptr<Device> device = OpenHiddenGLDevice("bench", kWidth, kHeight, &window);
    if (!device) {
        state.SkipWithError("no GL device");
        return;
    }
    Texture* texture = DistinctDeviceTexture(device.get());
    VertexBuffer* ring = nullptr;
    device->CreateVertexBuffer(kRingBytes, kUsageDynamic | kUsageWriteOnly, 0, Pool::Default, &ring);
    PixelReadBack readBack;
    readBack.Open(device.get());

    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
    device->SetRenderState(RenderState::ZEnable, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
    device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
    device->SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Linear));
    device->SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Linear));
    device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Diffuse));
    device->SetTransform(TransformType::Projection, PixelProjection(kWidth, kHeight));
    device->SetTexture(0, texture);
    device->SetFVF(kFvfXyz | kFvfDiffuse | kFvfTex1);

    const std::vector<FloorVertex>& quads = Quads();
    const uint32_t quadBytes = 6 * sizeof(FloorVertex);
    uint32_t position = 0;  // runs on from frame to frame, as the ring does
    int64_t drawn = 0;
    auto frame = [&] {
        device->BeginScene();
        device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        uint32_t q = 0;
        while (q < kQuads) {
            if (position + quadBytes > kRingBytes) position = 0;
            uint32_t room = (kRingBytes - position) / quadBytes;
            uint32_t n = std::min(room, kQuads - q);
            void* data = nullptr;
            ring->Lock(position, kRingBytes - position, &data, position == 0 ? kLockDiscard : kLockNoOverwrite);
            auto* to = static_cast<uint8_t*>(data);
            for (uint32_t i = 0; i < n; ++i) std::memcpy(to + i * quadBytes, &quads[(q + i) * 6], quadBytes);
            ring->Unlock();
            device->SetStreamSource(0, ring, position, sizeof(FloorVertex));
            drawn += device->DrawPrimitive(PrimitiveType::TriangleList, 0, n * 2) == kOk;
            position += n * quadBytes;
            q += n;
        }
        device->EndScene();
        readBack.Read();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    drawn = 0;
    for (auto _ : state) frame();
    CheckWorkload(state, (double)drawn);
    state.counters["ms_per_frame"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    readBack.Close();
    ring->Release();
    texture->Release();
    device.reset();
    Host_DestroyWindow(window);
}

void BM_GLFloorQuads(benchmark::State& state) {
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [](QuadFloor& floor) {
        floor.DrawFrame(Quads().data(), kQuads);
        return floor.Finish();
    });
}

BENCHMARK(BM_GLFloorQuads)->Name("Quads/gl")->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceQuads)->Name("Quads/device")->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Whichever side came first lost by up to 3x without this.
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [](QuadFloor& floor) {
        floor.DrawFrame(Quads().data(), kQuads);
        floor.Finish();
    });
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        const double device = reporter.TimeStartingWith("Quads/device/");
        const double floor = reporter.TimeStartingWith("Quads/gl/");
        if (device > 0 && floor > 0)
            printf("10,000 textured quads a frame: device %.2f ms, hand-written GL %.2f ms, ratio %.2fx\n", device,
                   floor, device / floor);
    });
}
