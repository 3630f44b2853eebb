// 10,000 textured, blended quads a frame through the device (a dynamic ring
// buffer locked with no-overwrite and discard, as the vertex batch uses it)
// against the least hand-written OpenGL that draws the same quads (one
// buffer refilled each frame, one draw), in alternating rounds with both
// contexts open. Both read one pixel back per frame so each frame is
// finished before the next starts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "support/PixelProjection.h"

namespace {

using namespace gpu;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kQuads = 10000;
constexpr uint32_t kRingBytes = 294912;  // the batch's ring buffer size at start
// Frames drawn before timing: the driver compiles its code on the first ones.
constexpr int kWarmUpFrames = 20;

// Quads of 16 x 16 pixels spread over the target, each with its own tint.
const std::vector<FloorVertex>& Quads() {
    static const std::vector<FloorVertex> vertices = SpreadQuads(kQuads, 16, kWidth, kHeight);
    return vertices;
}

// The device with the states, texture and ring buffer the vertex batch
// uses, drawing the quads a frame at a time.
class DeviceQuads {
public:
    // False when no GL device can be made.
    bool Open() {
        device_ = OpenHiddenGLDevice("bench", kWidth, kHeight, &window_);
        if (!device_) return false;
        texture_ = DistinctDeviceTexture(device_.get());
        device_->CreateVertexBuffer(kRingBytes, kUsageDynamic | kUsageWriteOnly, 0, Pool::Default, &ring_);
        readBack_.Open(device_.get());
        SetStates();
        return true;
    }

    // One frame: the quads copied into the ring as the batch copies them,
    // drawn, and one pixel read back.
    void Frame() {
        device_->BeginScene();
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        const std::vector<FloorVertex>& quads = Quads();
        const uint32_t quadBytes = 6 * sizeof(FloorVertex);
        uint32_t q = 0;
        while (q < kQuads) {
            if (position_ + quadBytes > kRingBytes) position_ = 0;
            const uint32_t n = std::min((kRingBytes - position_) / quadBytes, kQuads - q);
            void* data = nullptr;
            ring_->Lock(position_, kRingBytes - position_, &data, position_ == 0 ? kLockDiscard : kLockNoOverwrite);
            auto* to = static_cast<uint8_t*>(data);
            for (uint32_t i = 0; i < n; ++i) std::memcpy(to + i * quadBytes, &quads[(q + i) * 6], quadBytes);
            ring_->Unlock();
            device_->SetStreamSource(0, ring_, position_, sizeof(FloorVertex));
            draws_ += device_->DrawPrimitive(PrimitiveType::TriangleList, 0, n * 2) == kOk;
            position_ += n * quadBytes;
            q += n;
        }
        device_->EndScene();
        framesReadBack_ += (readBack_.Read() >> 24) != 0;
    }

    void Close() {
        if (!device_) return;
        device_->SetTexture(0, nullptr);
        device_->SetStreamSource(0, nullptr, 0, 0);
        readBack_.Close();
        ring_->Release();
        texture_->Release();
        device_.reset();
        Host_DestroyWindow(window_);
    }

    int64_t Draws() const { return draws_; }
    int64_t FramesReadBack() const { return framesReadBack_; }

private:
    void SetStates() {
        Device& d = *device_;
        d.SetRenderState(RenderState::Lighting, 0);
        d.SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
        d.SetRenderState(RenderState::ZEnable, 0);
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
        d.SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
        d.SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Linear));
        d.SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Linear));
        d.SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
        d.SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Diffuse));
        d.SetTransform(TransformType::Projection, PixelProjection(kWidth, kHeight));
        d.SetTexture(0, texture_);
        d.SetFVF(kFvfXyz | kFvfDiffuse | kFvfTex1);
    }

    HostWindow* window_ = nullptr;
    std::unique_ptr<Device> device_;
    Texture* texture_ = nullptr;
    VertexBuffer* ring_ = nullptr;
    PixelReadBack readBack_;
    uint32_t position_ = 0;  // runs on from frame to frame, as the ring does
    int64_t draws_ = 0, framesReadBack_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{21, 10, kWarmUpFrames}.ShortIf(IsShortRun(argc, argv));
    // Whichever side came first lost by up to 3x without this.
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [](QuadFloor& floor) {
        floor.DrawFrame(Quads().data(), kQuads);
        floor.Finish();
    });
    DeviceQuads device;
    if (!WorkloadRan(device.Open(), "the device quads (no GL device)")) return BenchmarkExitCode();
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan, [&] { device.Frame(); },
        [](QuadFloor& floor) {
            floor.DrawFrame(Quads().data(), kQuads);
            return floor.Finish();
        },
        &rounds);
    const bool oursRan =
        WorkloadRan(device.Draws() > 0 && device.FramesReadBack() == plan.TotalFrames(), "the device quads");
    device.Close();
    if (floorRan && oursRan)
        PrintRounds("10,000 textured quads a frame, device against hand-written GL", rounds, "ms", 1e3 / plan.frames,
                    "none set");
    return BenchmarkExitCode();
}
