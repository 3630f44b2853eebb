// A real OpenGL device on a hidden window (offscreen under test), and the
// helpers the pixel tests share.
#pragma once

#include "host/Window.h"
#include "host/gpu/Device.h"
#include "host/gpu/gl/GLDevice.h"
#include "support/GLTestDevice.h"
#include "support/PixelProjection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gpu_test {

using namespace gpu;

// 24-byte vertex: position, colour, texture coordinates.
struct TexturedVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
constexpr uint32_t kTexturedFvf = kFvfXyz | kFvfDiffuse | kFvfTex1;

// 16-byte vertex: position and colour.
struct ColorVertex {
    float x, y, z;
    uint32_t color;
};
constexpr uint32_t kColorFvf = kFvfXyz | kFvfDiffuse;

inline uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

using ::PixelProjection;

// One window and device serve every test of the binary: each test starts
// from a reset device (default states, a fresh back buffer). The graphics
// driver stays loaded until the process ends.
class GpuTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 48;

    static PresentParameters Parameters() { return GLTestParameters(kWidth, kHeight); }

    static void SetUpTestSuite() { OpenGLTestDevice("gpu test", kWidth, kHeight, &s_window, &s_device); }

    void SetUp() override {
        ASSERT_NE(s_device, nullptr);
        device_ = s_device;
        Device& d = *device_;
        ASSERT_EQ(d.Reset(Parameters()), kOk);
        d.SetRenderState(RenderState::Lighting, 0);
        d.SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
        d.SetRenderState(RenderState::ZEnable, 0);
        d.SetTransform(TransformType::Projection, PixelProjection(kWidth, kHeight));
        // Texture times vertex colour, as the graphics code sets stage 0; a
        // stage without a texture samples white, leaving the vertex colour.
        d.SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
        d.SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Diffuse));
        d.SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
        d.BeginScene();
    }

    void TearDown() override {
        if (!device_) return;
        device_->EndScene();
        for (uint32_t stage = 0; stage < kMaxSamplers; ++stage) device_->SetTexture(stage, nullptr);
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetVertexDeclaration(nullptr);
        device_->SetTrace(nullptr);
    }

    // Pixels of a render target (the back buffer when null), top row first.
    std::vector<uint32_t> ReadTarget(Surface* target = nullptr) {
        Surface* source = target;
        if (!source) device_->GetBackBuffer(0, &source);
        else source->AddRef();
        SurfaceDesc desc = source->Desc();
        std::vector<uint32_t> pixels = ReadGLSurface(device_, source, desc.width, desc.height, desc.format);
        source->Release();
        return pixels;
    }

    uint32_t Pixel(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
        return pixels[size_t(y) * kWidth + x];
    }

    // A quad from (x0, y0) to (x1, y1) in pixels at depth z, one colour.
    void DrawRect(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f) {
        ColorVertex v[4] = {{x0, y0, z, color}, {x1, y0, z, color}, {x0, y1, z, color},
                            {x1, y1, z, color}};
        device_->SetFVF(kColorFvf);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ColorVertex)), kOk);
    }

    Device* device_ = nullptr;
    static inline HostWindow* s_window = nullptr;
    static inline Device* s_device = nullptr;
};

}  // namespace gpu_test
