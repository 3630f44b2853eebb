// A real OpenGL device on a hidden window (offscreen under test), and the
// helpers the pixel tests share.
#pragma once

#include "host/Window.h"
#include "host/gpu/Device.h"
#include "host/gpu/gl/GLDevice.h"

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

// Pixel-space orthographic projection over a w x h target, y down, with the
// half-pixel shift that puts pixel centres on integers.
inline Matrix PixelProjection(float w, float h) {
    Matrix m{};
    m.m[0] = 2.0f / w;
    m.m[5] = -2.0f / h;
    m.m[10] = 1.0f;
    m.m[12] = -1.0f - 1.0f / w;
    m.m[13] = 1.0f + 1.0f / h;
    m.m[15] = 1.0f;
    return m;
}

// One window and device serve every test of the binary: each test starts
// from a reset device (default states, a fresh back buffer). The graphics
// driver stays loaded until the process ends.
class GpuTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 48;

    static PresentParameters Parameters() {
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        return params;
    }

    static void SetUpTestSuite() {
        if (s_device) return;
        Host_UseOffscreenVideo();
        s_window = Host_CreateWindow("gpu test", kWidth, kHeight, true);
        ASSERT_NE(s_window, nullptr);
        std::string error;
        s_device = CreateGLDevice(s_window, Parameters(), &error).release();
        ASSERT_NE(s_device, nullptr) << error;
    }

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
        Surface* copy = nullptr;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format,
                                                       Pool::SystemMem, &copy), kOk);
        EXPECT_EQ(device_->GetRenderTargetData(source, copy), kOk);
        LockedRect locked;
        EXPECT_EQ(copy->LockRect(&locked, nullptr, kLockReadOnly), kOk);
        std::vector<uint32_t> pixels(size_t(desc.width) * desc.height);
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memcpy(&pixels[size_t(y) * desc.width],
                        static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch, desc.width * 4);
        copy->UnlockRect();
        copy->Release();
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
