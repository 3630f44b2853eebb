// Pixel tests of the GL device: every expected value is worked out by hand
// from the device conventions and read back from a real GL context.
#include "GpuFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gpu_test {
namespace {

// Channels within one step of each other (blending and fog round).
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, uint32_t tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
        if (std::abs(a - e) > int(tolerance))
            return ::testing::AssertionFailure()
                   << std::hex << "pixel 0x" << actual << " expected 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(GpuTest, ClearReadsBackItsExactColour) {
    ASSERT_EQ(device_->Clear(kClearTarget | kClearZBuffer | kClearStencil, 0x80C0FF10u, 1.0f, 0), kOk);
    auto pixels = ReadTarget();
    for (uint32_t p : pixels) ASSERT_EQ(p, 0x80C0FF10u);
}

TEST_F(GpuTest, ClearCoversOnlyTheViewport) {
    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device_->SetViewport(Viewport{8, 4, 10, 6, 0, 1}), kOk);
    device_->Clear(kClearTarget, 0xFFFFFFFFu, 1.0f, 0);
    auto pixels = ReadTarget();
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            bool inside = x >= 8 && x < 18 && y >= 4 && y < 10;
            ASSERT_EQ(Pixel(pixels, x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
}

// An integer-aligned quad covers exactly its w x h pixels, whether its
// vertices are transformed by the pixel projection or given in screen pixels.
TEST_F(GpuTest, IntegerAlignedQuadCoversExactlyItsPixels) {
    struct ScreenVertex {
        float x, y, z, rhw;
        uint32_t color;
    };
    for (bool pretransformed : {false, true}) {
        SCOPED_TRACE(pretransformed ? "screen vertices" : "projected vertices");
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        const float x0 = 10, y0 = 5, x1 = 30, y1 = 17;
        if (pretransformed) {
            ScreenVertex v[4] = {{x0, y0, 0.5f, 1, 0xFFFF0000u}, {x1, y0, 0.5f, 1, 0xFFFF0000u},
                                 {x0, y1, 0.5f, 1, 0xFFFF0000u}, {x1, y1, 0.5f, 1, 0xFFFF0000u}};
            device_->SetFVF(kFvfXyzRhw | kFvfDiffuse);
            ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), kOk);
        } else {
            DrawRect(x0, y0, x1, y1, 0xFFFF0000u);
        }
        auto pixels = ReadTarget();
        int covered = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                bool inside = x >= 10 && x < 30 && y >= 5 && y < 17;
                ASSERT_EQ(Pixel(pixels, x, y), inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
                covered += inside;
            }
        EXPECT_EQ(covered, 20 * 12);
    }
}

struct BlendCase {
    const char* name;
    Blend source, destination;
    BlendOp op;
    uint32_t destinationColor, sourceColor, expected;
};

// Expected pixels worked out channel by channel: result = src x srcFactor (op)
// dst x dstFactor, with 0x80 / 255 = 0.50196 as the source alpha.
const BlendCase kBlendCases[] = {
    // r = 255 x 0.502 = 128, b = 255 x 0.498 = 127, a = 0.502^2 + 0.498 = 0.75
    {"normal", Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, 0xFF0000FFu, 0x80FF0000u, 0xBF80007Fu},
    // additive: r = 128, b = 255, a = 0.252 + 1 -> 255
    {"add", Blend::SrcAlpha, Blend::One, BlendOp::Add, 0xFF0000FFu, 0x80FF0000u, 0xFF8000FFu},
    // max: per channel the larger of src x srcAlpha and dst
    {"max", Blend::One, Blend::One, BlendOp::Max, 0xFF2080A0u, 0x8040C020u, 0xFF40C0A0u},
    // subtract as the graphics code sets it: 0 x src + dst x (1 - src colour)
    {"subtract", Blend::Zero, Blend::InvSrcColor, BlendOp::Add, 0xFFFFFFFFu, 0xFF4080C0u, 0x00BF7F3Fu},
    // reverse subtract: dst - src
    {"reverse subtract", Blend::One, Blend::One, BlendOp::RevSubtract, 0xFF80A0C0u, 0x10204060u, 0xEF606060u},
};

TEST_F(GpuTest, BlendModesMatchHandComputedPixels) {
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device_->Clear(kClearTarget, c.destinationColor, 1.0f, 0);
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::SrcBlend, uint32_t(c.source));
        device_->SetRenderState(RenderState::DestBlend, uint32_t(c.destination));
        device_->SetRenderState(RenderState::BlendOp, uint32_t(c.op));
        DrawRect(0, 0, 8, 8, c.sourceColor);
        auto pixels = ReadTarget();
        EXPECT_TRUE(Near(Pixel(pixels, 4, 4), c.expected));
        EXPECT_EQ(Pixel(pixels, 20, 20), c.destinationColor);
    }
}

TEST_F(GpuTest, SeparateAlphaBlendKeepsItsOwnFactors) {
    device_->Clear(kClearTarget, 0x400000FFu, 1.0f, 0);
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device_->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
    device_->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
    device_->SetRenderState(RenderState::SeparateAlphaBlendEnable, 1);
    device_->SetRenderState(RenderState::SrcBlendAlpha, uint32_t(Blend::One));
    device_->SetRenderState(RenderState::DestBlendAlpha, uint32_t(Blend::One));
    DrawRect(0, 0, 8, 8, 0x80FF0000u);
    // colour as normal blending; alpha 0x80 + 0x40
    EXPECT_TRUE(Near(Pixel(ReadTarget(), 2, 2), 0xC080007Fu));
}

struct AlphaTestCase {
    Compare func;
    uint32_t reference, alpha;
    bool drawn;
};

const AlphaTestCase kAlphaTestCases[] = {
    {Compare::Greater, 0x80, 0x81, true},      {Compare::Greater, 0x80, 0x80, false},
    {Compare::GreaterEqual, 0x80, 0x80, true}, {Compare::Less, 0x80, 0x7F, true},
    {Compare::Less, 0x80, 0x80, false},        {Compare::Equal, 0x40, 0x40, true},
    {Compare::NotEqual, 0x40, 0x40, false},    {Compare::Never, 0x00, 0xFF, false},
};

TEST_F(GpuTest, AlphaTestKeepsOrDiscardsByTheByteComparison) {
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device_->SetRenderState(RenderState::AlphaTestEnable, 1);
    for (const AlphaTestCase& c : kAlphaTestCases) {
        SCOPED_TRACE(testing::Message() << "func " << uint32_t(c.func) << " ref " << c.reference
                                        << " alpha " << c.alpha);
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        device_->SetRenderState(RenderState::AlphaFunc, uint32_t(c.func));
        device_->SetRenderState(RenderState::AlphaRef, c.reference);
        DrawRect(0, 0, 8, 8, c.alpha << 24 | 0x00FF00u);
        EXPECT_EQ(Pixel(ReadTarget(), 3, 3), c.drawn ? (c.alpha << 24 | 0x00FF00u) : 0xFF000000u);
    }
}

TEST_F(GpuTest, StencilIncrementThenEqualDrawsOnlyTheCountedArea) {
    device_->Clear(kClearTarget | kClearStencil, 0xFF000000u, 1.0f, 0);
    device_->SetRenderState(RenderState::StencilEnable, 1);
    // Count two overlapping rectangles into the stencil, writing no colour.
    device_->SetRenderState(RenderState::ColorWriteEnable, 0);
    device_->SetRenderState(RenderState::StencilFunc, uint32_t(Compare::Always));
    device_->SetRenderState(RenderState::StencilPass, uint32_t(StencilOp::IncrSat));
    DrawRect(0, 0, 20, 20, 0xFFFFFFFFu);
    DrawRect(10, 10, 30, 30, 0xFFFFFFFFu);
    // Only where both were drawn is the count 2.
    device_->SetRenderState(RenderState::ColorWriteEnable, 15);
    device_->SetRenderState(RenderState::StencilPass, uint32_t(StencilOp::Keep));
    device_->SetRenderState(RenderState::StencilFunc, uint32_t(Compare::Equal));
    device_->SetRenderState(RenderState::StencilRef, 2);
    DrawRect(0, 0, kWidth, kHeight, 0xFF00FF00u);
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 15, 15), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 5, 5), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 25, 25), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 40, 40), 0xFF000000u);
}

TEST_F(GpuTest, ColourMaskWritesOnlyTheChosenChannels) {
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device_->Clear(kClearTarget, 0x00000000u, 1.0f, 0);
    device_->SetRenderState(RenderState::ColorWriteEnable, 1 | 8);  // red and alpha
    DrawRect(0, 0, 8, 8, 0xFFFFFFFFu);
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 1, 1), 0xFFFF0000u);
    // A clear writes every channel whatever the mask.
    device_->Clear(kClearTarget, 0x12345678u, 1.0f, 0);
    EXPECT_EQ(Pixel(ReadTarget(), 1, 1), 0x12345678u);
}

struct DepthCase {
    Compare func;
    float secondZ;
    bool secondWins;
};

const DepthCase kDepthCases[] = {
    {Compare::Less, 0.7f, false},        {Compare::Less, 0.3f, true},
    {Compare::Greater, 0.7f, true},      {Compare::LessEqual, 0.5f, true},
    {Compare::Equal, 0.5f, true},        {Compare::NotEqual, 0.5f, false},
    {Compare::Always, 0.9f, true},       {Compare::Never, 0.1f, false},
};

TEST_F(GpuTest, DepthFunctionDecidesWhichQuadStays) {
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device_->SetRenderState(RenderState::ZEnable, 1);
    device_->SetRenderState(RenderState::ZWriteEnable, 1);
    for (const DepthCase& c : kDepthCases) {
        SCOPED_TRACE(testing::Message() << "func " << uint32_t(c.func) << " z " << c.secondZ);
        device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device_->SetRenderState(RenderState::ZFunc, uint32_t(Compare::Always));
        DrawRect(0, 0, 8, 8, 0xFFFF0000u, 0.5f);
        device_->SetRenderState(RenderState::ZFunc, uint32_t(c.func));
        DrawRect(0, 0, 8, 8, 0xFF00FF00u, c.secondZ);
        EXPECT_EQ(Pixel(ReadTarget(), 4, 4), c.secondWins ? 0xFF00FF00u : 0xFFFF0000u);
    }
}

TEST_F(GpuTest, DepthRunsFromZeroToOne) {
    device_->SetRenderState(RenderState::ZEnable, 1);
    device_->SetRenderState(RenderState::ZFunc, uint32_t(Compare::LessEqual));
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    DrawRect(0, 0, 4, 4, 0xFFFF0000u, 0.0f);    // the near plane: drawn
    DrawRect(4, 0, 8, 4, 0xFFFF0000u, 1.0f);    // the far plane, equal to the clear: drawn
    DrawRect(8, 0, 12, 4, 0xFFFF0000u, -0.01f); // before the near plane: clipped
    DrawRect(12, 0, 16, 4, 0xFFFF0000u, 1.01f); // behind the far plane: clipped
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 6, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 10, 2), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 14, 2), 0xFF000000u);
}

// The depth-stencil buffer gets its memory at the first draw that tests
// depth or stencil; clears before then must hold all the same: whole ones
// (kept until then) and partial ones (which make the memory at once).
struct LateDepthCase {
    const char* name;
    bool partialClear;     // after the whole clear: depth 0 over the left half only
    bool stencil;          // test the stencil (cleared to 3) instead of depth (cleared to 0.25)
    uint32_t drawnLeft, drawnRight;  // colour at the left and right half after the draw
};
const LateDepthCase kLateDepthCases[] = {
    {"kept depth clear", false, false, 0xFF000000u, 0xFF000000u},
    {"kept depth clear, then part cleared", true, false, 0xFF000000u, 0xFF000000u},
    {"kept stencil clear", false, true, 0xFF00FF00u, 0xFF00FF00u},
};

TEST_F(GpuTest, DepthAndStencilClearedBeforeTheirFirstUseHoldTheirValues) {
    for (const LateDepthCase& c : kLateDepthCases) {
        SCOPED_TRACE(c.name);
        if (&c != kLateDepthCases) {  // each case on a reset device: a depth-stencil buffer never used
            TearDown();
            SetUp();
        }
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device_->Clear(kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000u, 0.25f, 3);
        DrawRect(0, 0, 4, 4, 0xFFFF0000u);  // a draw without depth changes nothing of it
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        if (c.partialClear) {
            ASSERT_EQ(device_->SetViewport(Viewport{0, 0, kWidth / 2, kHeight, 0, 1}), kOk);
            device_->Clear(kClearZBuffer, 0, 0.0f, 0);
            ASSERT_EQ(device_->SetViewport(Viewport{0, 0, kWidth, kHeight, 0, 1}), kOk);
        }
        if (c.stencil) {
            device_->SetRenderState(RenderState::StencilEnable, 1);
            device_->SetRenderState(RenderState::StencilFunc, uint32_t(Compare::Equal));
            device_->SetRenderState(RenderState::StencilRef, 3);
        } else {
            device_->SetRenderState(RenderState::ZEnable, 1);
            device_->SetRenderState(RenderState::ZFunc, uint32_t(Compare::Less));
        }
        DrawRect(0, 0, kWidth, kHeight, 0xFF00FF00u, 0.5f);  // behind a depth of 0.25
        auto pixels = ReadTarget();
        EXPECT_EQ(Pixel(pixels, 4, 20), c.drawnLeft);
        EXPECT_EQ(Pixel(pixels, kWidth - 4, 20), c.drawnRight);
        device_->SetRenderState(RenderState::StencilEnable, 0);
        // A draw in front of the cleared depth passes where that depth was kept.
        if (!c.stencil) {
            DrawRect(0, 0, kWidth, kHeight, 0xFF0000FFu, 0.1f);
            pixels = ReadTarget();
            EXPECT_EQ(Pixel(pixels, 4, 20), c.partialClear ? 0xFF000000u : 0xFF0000FFu);
            EXPECT_EQ(Pixel(pixels, kWidth - 4, 20), 0xFF0000FFu);
        }
    }
}

TEST_F(GpuTest, LinearFogBlendsTowardsTheFogColourByDepth) {
    // Orthographic table fog reads device depth; vertex fog reads eye depth,
    // which the identity view makes the same z.
    struct FogCase {
        const char* name;
        RenderState modeState;
    };
    for (FogCase c : {FogCase{"table", RenderState::FogTableMode}, FogCase{"vertex", RenderState::FogVertexMode}}) {
        SCOPED_TRACE(c.name);
        device_->SetRenderState(RenderState::FogTableMode, 0);
        device_->SetRenderState(RenderState::FogVertexMode, 0);
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device_->SetRenderState(RenderState::FogEnable, 1);
        device_->SetRenderState(c.modeState, uint32_t(FogMode::Linear));
        device_->SetRenderState(RenderState::FogColor, 0xFF0000FFu);
        device_->SetRenderState(RenderState::FogStart, FloatBits(0.0f));
        device_->SetRenderState(RenderState::FogEnd, FloatBits(1.0f));
        DrawRect(0, 0, 8, 8, 0xFFFF0000u, 0.25f);
        DrawRect(8, 0, 16, 8, 0xFFFF0000u, 1.0f);
        auto pixels = ReadTarget();
        // f = (end - z) / (end - start) = 0.75: red 191.25, fog blue 63.75
        EXPECT_TRUE(Near(Pixel(pixels, 4, 4), 0xFFBF0040u));
        EXPECT_EQ(Pixel(pixels, 12, 4), 0xFF0000FFu);  // f = 0: all fog
    }
}

// Exponential fogs over device depth 0.5 with density 1: exp(-0.5) = 0.607
// and exp(-0.25) = 0.779 of the red quad, the rest the blue fog.
TEST_F(GpuTest, ExponentialFogsFollowTheirFormulas) {
    struct Case {
        FogMode mode;
        uint32_t expected;
    };
    for (Case c : {Case{FogMode::Exp, 0xFF9B0064u}, Case{FogMode::Exp2, 0xFFC70038u}}) {
        SCOPED_TRACE(uint32_t(c.mode));
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device_->SetRenderState(RenderState::FogEnable, 1);
        device_->SetRenderState(RenderState::FogTableMode, uint32_t(c.mode));
        device_->SetRenderState(RenderState::FogColor, 0xFF0000FFu);
        device_->SetRenderState(RenderState::FogDensity, FloatBits(1.0f));
        DrawRect(0, 0, 8, 8, 0xFFFF0000u, 0.5f);
        EXPECT_TRUE(Near(Pixel(ReadTarget(), 4, 4), c.expected));
    }
}

// A point light far in front of a small quad facing it: full diffuse light
// divided by the constant attenuation, and nothing beyond its range.
TEST_F(GpuTest, PointLightAttenuatesAndEndsAtItsRange) {
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device_->SetRenderState(RenderState::Lighting, 1);
    Material material{};
    material.diffuse = {1, 1, 1, 1};
    device_->SetMaterial(material);
    LitVertex v[4] = {{0, 0, 0.5f, 0, 0, -1}, {4, 0, 0.5f, 0, 0, -1},
                      {0, 4, 0.5f, 0, 0, -1}, {4, 4, 0.5f, 0, 0, -1}};
    device_->SetFVF(kFvfXyz | kFvfNormal);
    struct Case {
        float range, attenuation0;
        uint32_t expected;
    };
    for (Case c : {Case{5000, 1, 0xFFFFFFFFu}, Case{5000, 2, 0xFF808080u}, Case{10, 1, 0xFF000000u}}) {
        SCOPED_TRACE(c.attenuation0);
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        Light light;
        light.type = LightType::Point;
        light.diffuse = {1, 1, 1, 1};
        light.position[0] = 2;
        light.position[1] = 2;
        light.position[2] = -1000;
        light.range = c.range;
        light.attenuation0 = c.attenuation0;
        device_->SetLight(3, light);
        device_->LightEnable(3, true);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), kOk);
        EXPECT_TRUE(Near(Pixel(ReadTarget(), 2, 2), c.expected));
    }
}

TEST_F(GpuTest, OneDirectionalLightShadesByTheNormal) {
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        uint32_t color;
    };
    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device_->SetRenderState(RenderState::Lighting, 1);
    device_->SetRenderState(RenderState::Ambient, 0xFF202020u);
    Material material{};
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {1, 1, 1, 1};
    device_->SetMaterial(material);
    Light light;
    light.type = LightType::Directional;
    light.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    light.direction[0] = 0;
    light.direction[1] = -0.6f;
    light.direction[2] = 0.8f;
    device_->SetLight(0, light);
    device_->LightEnable(0, true);
    // Facing the viewer: N = (0, 0, -1), N.L = 0.8. Diffuse comes from the
    // white vertex colour, ambient from the material.
    const uint32_t white = 0xFFFFFFFFu;
    LitVertex v[4] = {{0, 0, 0.5f, 0, 0, -1, white}, {8, 0, 0.5f, 0, 0, -1, white},
                      {0, 8, 0.5f, 0, 0, -1, white}, {8, 8, 0.5f, 0, 0, -1, white}};
    device_->SetFVF(kFvfXyz | kFvfNormal | kFvfDiffuse);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), kOk);
    // 32 + 0.8 x (255, 127.5, 63.75) = (236, 134, 83)
    EXPECT_TRUE(Near(Pixel(ReadTarget(), 4, 4), 0xFFEC8653u));
    // Switched off, the light adds nothing: only the ambient part is left.
    device_->LightEnable(0, false);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), kOk);
    EXPECT_EQ(Pixel(ReadTarget(), 4, 4), 0xFF202020u);
}

TEST_F(GpuTest, CullModeRemovesTrianglesByScreenWinding) {
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    ColorVertex clockwise[3] = {{0, 0, 0.5f, 0xFFFFFFFFu}, {16, 0, 0.5f, 0xFFFFFFFFu},
                                {0, 16, 0.5f, 0xFFFFFFFFu}};
    ColorVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct CullCase {
        Cull cull;
        bool clockwiseDrawn, counterDrawn;
    };
    for (CullCase c : {CullCase{Cull::None, true, true}, CullCase{Cull::Clockwise, false, true},
                       CullCase{Cull::CounterClockwise, true, false}}) {
        SCOPED_TRACE(uint32_t(c.cull));
        device_->SetRenderState(RenderState::CullMode, uint32_t(c.cull));
        device_->SetFVF(kColorFvf);
        for (int i = 0; i < 2; ++i) {
            device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
            device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, i == 0 ? clockwise : counter,
                                     sizeof(ColorVertex));
            bool drawn = i == 0 ? c.clockwiseDrawn : c.counterDrawn;
            EXPECT_EQ(Pixel(ReadTarget(), 3, 3), drawn ? 0xFFFFFFFFu : 0xFF000000u) << "triangle " << i;
        }
    }
}

TEST_F(GpuTest, FlatShadingTakesTheFirstVertexColour) {
    ColorVertex v[3] = {{0, 0, 0.5f, 0xFFFF0000u}, {32, 0, 0.5f, 0xFF00FF00u}, {0, 32, 0.5f, 0xFF0000FFu}};
    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    device_->SetRenderState(RenderState::ShadeMode, uint32_t(ShadeMode::Flat));
    device_->SetFVF(kColorFvf);
    device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(ColorVertex));
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 20, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 5, 20), 0xFFFF0000u);
}

// A 2 x 2 texture drawn over 16 x 16 pixels with point sampling: each texel
// fills its quarter, the first row at the top.
TEST_F(GpuTest, TexturedQuadSamplesTopDown) {
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &texels[y * 2], 8);
    ASSERT_EQ(texture->UnlockRect(0), kOk);
    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    device_->SetTexture(0, texture);
    TexturedVertex v[4] = {{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {16, 0, 0.5f, 0xFFFFFFFFu, 1, 0},
                           {0, 16, 0.5f, 0xFFFFFFFFu, 0, 1}, {16, 16, 0.5f, 0xFFFFFFFFu, 1, 1}};
    device_->SetFVF(kTexturedFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), kOk);
    auto pixels = ReadTarget();
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(Pixel(pixels, x, y), texels[(y / 8) * 2 + x / 8]) << x << "," << y;
    // Selecting the vertex colour alone ignores the texture.
    device_->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::SelectArg2));
    device_->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::SelectArg2));
    device_->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Diffuse));
    for (auto& vertex : v) vertex.color = 0xFF808080u;
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), kOk);
    EXPECT_EQ(Pixel(ReadTarget(), 3, 3), 0xFF808080u);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

// Two batches written into one dynamic buffer, the second behind the first
// without overwriting it, then drawn from their offsets.
TEST_F(GpuTest, DynamicVertexBufferDrawsWhatEachLockWrote) {
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(8 * sizeof(ColorVertex), kUsageDynamic | kUsageWriteOnly,
                                          kColorFvf, Pool::Default, &buffer), kOk);
    void* data = nullptr;
    ColorVertex first[4] = {{0, 0, 0.5f, 0xFFFF0000u}, {8, 0, 0.5f, 0xFFFF0000u},
                            {0, 8, 0.5f, 0xFFFF0000u}, {8, 8, 0.5f, 0xFFFF0000u}};
    ASSERT_EQ(buffer->Lock(0, sizeof first, &data, kLockDiscard), kOk);
    std::memcpy(data, first, sizeof first);
    ASSERT_EQ(buffer->Unlock(), kOk);
    ColorVertex second[4] = {{20, 0, 0.5f, 0xFF00FF00u}, {28, 0, 0.5f, 0xFF00FF00u},
                             {20, 8, 0.5f, 0xFF00FF00u}, {28, 8, 0.5f, 0xFF00FF00u}};
    ASSERT_EQ(buffer->Lock(sizeof first, sizeof second, &data, kLockNoOverwrite), kOk);
    std::memcpy(data, second, sizeof second);
    ASSERT_EQ(buffer->Unlock(), kOk);

    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    device_->SetFVF(kColorFvf);
    device_->SetStreamSource(0, buffer, 0, sizeof(ColorVertex));
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kOk);
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 4, 2), kOk);
    // Past the end of the buffer nothing is drawn.
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 6, 2), kErrInvalidCall);
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 4, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 24, 4), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 40, 4), 0xFF000000u);
    device_->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

// Vertices drawn from memory pass through the device's stream buffer: a
// draw larger than the buffer, then many that wrap it, each land whole. Row
// r shows draw r's last 64 quads, one pixel each, quad i in colour r:i.
TEST_F(GpuTest, DrawsFromMemoryLandWholeWhateverTheirSize) {
    std::vector<uint32_t> quadsPerDraw = {64, 6000, 40000};  // 6 KB, 576 KB, 3.8 MB
    quadsPerDraw.resize(kHeight, 3000);                       // 288 KB each, wrapping
    auto colourOf = [](uint32_t row, uint32_t quad) { return 0xFF000000u | row << 16 | (quad & 0xFFFF); };
    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    device_->SetFVF(kColorFvf);
    std::vector<ColorVertex> vertices;
    for (uint32_t row = 0; row < kHeight; ++row) {
        vertices.clear();
        for (uint32_t quad = 0; quad < quadsPerDraw[row]; ++quad) {
            const float x0 = float(quad % kWidth), y0 = float(row), x1 = x0 + 1, y1 = y0 + 1;
            const uint32_t c = colourOf(row, quad);
            for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}})
                vertices.push_back({x, y, 0.5f, c});
        }
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, quadsPerDraw[row] * 2, vertices.data(),
                                           sizeof(ColorVertex)), kOk);
    }
    auto pixels = ReadTarget();
    for (uint32_t row = 0; row < kHeight; ++row) {
        const uint32_t last = quadsPerDraw[row] - 1;
        for (uint32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(Pixel(pixels, x, row), colourOf(row, last - (last - x) % kWidth)) << x << "," << row;
    }
}

TEST_F(GpuTest, VertexDeclarationDrawsLikeTheMatchingFvf) {
    const VertexElement elements[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                                      {0, 12, DeclType::Color, DeclUsage::Color, 0}};
    VertexDeclaration* declaration = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, 2, &declaration), kOk);
    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    device_->SetVertexDeclaration(declaration);
    ColorVertex v[4] = {{2, 2, 0.5f, 0xFF336699u}, {6, 2, 0.5f, 0xFF336699u},
                        {2, 6, 0.5f, 0xFF336699u}, {6, 6, 0.5f, 0xFF336699u}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), kOk);
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 3, 3), 0xFF336699u);
    EXPECT_EQ(Pixel(pixels, 6, 6), 0xFF000000u);
    device_->SetVertexDeclaration(nullptr);
    declaration->Release();
}

TEST_F(GpuTest, PrimitiveKindsDrawTheirShapes) {
    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    device_->SetFVF(kColorFvf);
    // A fan around (10, 10) covering a square.
    ColorVertex fan[4] = {{0, 0, 0.5f, 0xFFFF0000u}, {8, 0, 0.5f, 0xFFFF0000u},
                          {8, 8, 0.5f, 0xFFFF0000u}, {0, 8, 0.5f, 0xFFFF0000u}};
    device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, fan, sizeof(ColorVertex));
    // Points at pixel centres.
    ColorVertex points[2] = {{20.5f, 2.5f, 0.5f, 0xFF00FF00u}, {22.5f, 2.5f, 0.5f, 0xFF00FF00u}};
    device_->DrawPrimitiveUP(PrimitiveType::PointList, 2, points, sizeof(ColorVertex));
    // A horizontal line through the centres of row 20.
    ColorVertex line[2] = {{0, 20.5f, 0.5f, 0xFF0000FFu}, {10, 20.5f, 0.5f, 0xFF0000FFu}};
    device_->DrawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(ColorVertex));
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 1, 6), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 6, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 20, 2), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 22, 2), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 21, 2), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 5, 20), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, 5, 21), 0xFF000000u);
}

// Presenting shows the back buffer in the window and leaves drawing where
// it was: into the back buffer, with the viewport and states as set.
TEST_F(GpuTest, PresentLeavesTheBackBufferAndStateInPlace) {
    device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    DrawRect(0, 0, 4, 4, 0xFFFF0000u);
    device_->EndScene();
    EXPECT_EQ(device_->Present(), kOk);
    device_->BeginScene();
    DrawRect(4, 0, 8, 4, 0xFF00FF00u);
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 5, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 10, 1), 0xFF000000u);
    RasterStatus status;
    EXPECT_EQ(device_->GetRasterStatus(0, &status), kOk);
    EXPECT_TRUE(status.inVBlank);
}

// count quads of four corner colours, each turned a little more than the
// last and placed on a 7 x 5 grid that wraps, so later quads overdraw earlier
// ones and a quad drawn from the wrong vertices shows.
std::vector<ColorVertex> TurnedQuads(uint32_t count) {
    std::vector<ColorVertex> out;
    for (uint32_t q = 0; q < count; ++q) {
        const float cx = 4.5f + float(q % 7) * 8.3f, cy = 4.5f + float(q / 7 % 5) * 8.7f, turn = float(q) * 0.37f;
        const float dx[4] = {-5, 5, 5, -5}, dy[4] = {-4, -4, 4, 4};
        for (int k = 0; k < 4; ++k) {
            const float c = std::cos(turn), s = std::sin(turn);
            const uint32_t colour = 0xFF000000u | ((q * 2654435761u + uint32_t(k) * 40503u) & 0xFFFFFFu);
            out.push_back({cx + dx[k] * c - dy[k] * s, cy + dx[k] * s + dy[k] * c, 0.5f, colour});
        }
    }
    return out;
}

struct QuadListCase {
    const char* name;
    uint32_t quads;
    uint32_t firstQuad;  // quads skipped at the start of the buffer
    ShadeMode shade;
};

// A quad list draws exactly the pixels of the triangle list it stands for,
// in both shading modes, from a quad inside the buffer, and past the quads
// one draw of 16-bit indices reaches.
TEST_F(GpuTest, QuadListDrawsThePixelsOfItsTriangleList) {
    const QuadListCase cases[] = {{"smooth", 40, 3, ShadeMode::Gouraud},
                                  {"flat", 40, 3, ShadeMode::Flat},
                                  {"beyond one index list", 16384 + 37, 1, ShadeMode::Gouraud}};
    for (const QuadListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ColorVertex> quads = TurnedQuads(c.firstQuad + c.quads);
        std::vector<ColorVertex> triangles(size_t(c.quads) * 6);
        ExpandQuadList(quads.data() + c.firstQuad * 4, c.quads, sizeof(ColorVertex), triangles.data());
        device_->SetRenderState(RenderState::ShadeMode, uint32_t(c.shade));
        device_->SetFVF(kColorFvf);

        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, c.quads * 2, triangles.data(),
                                           sizeof(ColorVertex)),
                  kOk);
        const std::vector<uint32_t> expected = ReadTarget();

        VertexBuffer* buffer = nullptr;
        const uint32_t bytes = uint32_t(quads.size() * sizeof(ColorVertex));
        ASSERT_EQ(device_->CreateVertexBuffer(bytes, kUsageDynamic | kUsageWriteOnly, kColorFvf, Pool::Default,
                                              &buffer),
                  kOk);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, bytes, &data, kLockDiscard), kOk);
        std::memcpy(data, quads.data(), bytes);
        ASSERT_EQ(buffer->Unlock(), kOk);
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        device_->SetStreamSource(0, buffer, 0, sizeof(ColorVertex));
        EXPECT_EQ(device_->DrawQuadList(c.firstQuad * 4, c.quads), kOk);
        // Quads past the end of the buffer are refused whole.
        EXPECT_EQ(device_->DrawQuadList(c.firstQuad * 4 + 4, c.quads), kErrInvalidCall);
        const std::vector<uint32_t> drawn = ReadTarget();
        device_->SetStreamSource(0, nullptr, 0, 0);
        buffer->Release();

        EXPECT_GT(std::count(expected.begin(), expected.end(), 0xFF000000u), 0);
        EXPECT_LT(std::count(expected.begin(), expected.end(), 0xFF000000u), std::ptrdiff_t(expected.size()));
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i];
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(GpuTest, ResetGivesANewBackBufferAndDefaultStates) {
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    PresentParameters params = Parameters();
    params.backBufferWidth = 32;
    params.backBufferHeight = 16;
    ASSERT_EQ(device_->Reset(params), kOk);
    Surface* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, &back), kOk);
    EXPECT_EQ(back->Desc().width, 32u);
    EXPECT_EQ(back->Desc().height, 16u);
    back->Release();
    uint32_t blend = 1;
    device_->GetRenderState(RenderState::AlphaBlendEnable, &blend);
    EXPECT_EQ(blend, 0u);
    Viewport viewport;
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 32u);
    EXPECT_EQ(viewport.height, 16u);
}

}  // namespace
}  // namespace gpu_test
