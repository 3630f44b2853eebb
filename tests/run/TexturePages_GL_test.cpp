// Texture pages of a written game image made into textures on the GL
// device: drawn one texel to a pixel, they read back as the page's PNG.
// The texture built-ins take back only the page entries the image handed out.
#include <gtest/gtest.h>

#include <cstring>

#include "support/GLTestDevice.h"
#include "gpu/GpuFixture.h"
#include "graphics/GR_Device.h"
#include "graphics/Function_Graphic.h"
#include "run/Builtin_Order.h"
#include "sprite/Function_Texture.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "host/gpu/image/ImageDecoders.h"
#include "run/GameImageFixture.h"
#include "support/BuiltinCall.h"
#include "support/FileBytes.h"

namespace {

using gpu_test::TexturedVertex;

// Loads a written game image onto a real GL device, draws one of its textures and compares the
// pixels read back. The window and device are static and made once for the suite, so each test
// resets the device and puts it in g_pD3DDevice before its body loads anything. Teardown runs in
// the opposite order, and the pointer is cleared last.
class TexturePagesOnGL : public ImageLoadTest {
protected:
    // Side of the square window and also the row length of what DrawAndRead returns: pixel (x, y)
    // is at y * 64 + x.
    static constexpr uint32_t kSide = 64;

    static void SetUpTestSuite() { OpenGLTestDevice("texture pages", kSide, kSide, &s_window, &s_device); }
    static gpu::PresentParameters Parameters() { return GLTestParameters(kSide, kSide); }
    void SetUp() override {
        ImageLoadTest::SetUp();
        // A fatal failure here keeps the test body from running, so the body may use s_device
        // without checking it.
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(Parameters()), gpu::kOk);
        g_pD3DDevice = s_device;
        RegisterBuiltinGroup("Graphic..");
    }
    void TearDown() override {
        ImageLoadTest::TearDown();  // frees the textures while the device lives
        g_pD3DDevice = nullptr;
    }

    // Draws the texture over w x h pixels at the top-left, texels unchanged.
    std::vector<uint32_t> DrawAndRead(const GR_DeviceTexture* texture, float w, float h) {
        gpu::Device& d = *s_device;
        d.SetRenderState(gpu::RenderState::Lighting, 0);
        d.SetRenderState(gpu::RenderState::CullMode, uint32_t(gpu::Cull::None));
        d.SetRenderState(gpu::RenderState::ZEnable, 0);
        // With blending off, a texel of partial alpha reaches the target as it is, alpha included,
        // rather than mixed with the cleared background.
        d.SetRenderState(gpu::RenderState::AlphaBlendEnable, 0);
        d.SetTransform(gpu::TransformType::Projection, gpu_test::PixelProjection(kSide, kSide));
        GR_D3D_SetTextureStageOps(true);
        d.BeginScene();
        d.Clear(gpu::kClearTarget, 0, 1.0f, 0);
        GR_D3D_SetTexture(0, texture);
        // Corners in strip order: top-left, top-right, bottom-left, bottom-right. White vertices
        // leave the texel colour unchanged when multiplied in, and u and v run 0 to 1 over w and
        // h, so a 32-texel page drawn 32 wide gives one texel to a pixel.
        TexturedVertex v[4] = {{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {w, 0, 0.5f, 0xFFFFFFFFu, 1, 0},
                               {0, h, 0.5f, 0xFFFFFFFFu, 0, 1}, {w, h, 0.5f, 0xFFFFFFFFu, 1, 1}};
        d.SetFVF(gpu_test::kTexturedFvf);
        EXPECT_EQ(d.DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), gpu::kOk);
        GR_D3D_SetTexture(0, nullptr);
        d.EndScene();
        return ReadGLBackBuffer(&d, kSide);
    }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
};

// The whole page is compared with the PNG decoded separately. The page entry covers only part of
// it and matters for the UV checks at the end.
TEST_F(TexturePagesOnGL, APageReadsBackAsItsPng) {
    std::vector<uint8_t> png = PngSuiteFile("basn6a08.png");  // 32 x 32, every alpha
    ASSERT_FALSE(png.empty());
    gpu::DecodedImage expected;
    std::string error;
    ASSERT_TRUE(gpu::DecodePng(png.data(), png.size(), false, &expected, &error)) << error;

    ImageWriter w;
    HeaderRecord h;
    h.bytecodeVersion = 15;
    WriteChunk_GEN8(w, h);
    TexturePageRecord page;
    page.fields[0] = 4;   // source x
    page.fields[2] = 8;   // source width
    page.fields[6] = 8;   // target width
    page.fields[8] = 16;  // bounding width
    std::vector<uint32_t> pages = WriteChunk_TPAG(w, {page});
    WriteChunk_TXTR(w, {{0, 0, png}}, false);
    ASSERT_TRUE(Load(w.Finish())) << Released();
    ASSERT_EQ(g_LoadedImage.textureCount, 1);
    int32_t id = g_LoadedImage.textureIds[0];
    ASSERT_TRUE(GR_Texture_Exists(id));
    const TextureEntry* entry = GR_Texture_Entry(id);
    EXPECT_EQ(entry->width, 32);
    EXPECT_FLOAT_EQ(entry->texelWidth, 1.0f / 32);
    GR_DeviceTexture* texture = GR_Texture_Get(id);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->texture, nullptr);

    std::vector<uint32_t> drawn = DrawAndRead(texture, 32, 32);
    const auto* want = reinterpret_cast<const uint32_t*>(expected.levels[0].data());
    int wrong = 0;
    // The two buffers have different row lengths: pixel (5, 2) is drawn[133] but want[69].
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            if (drawn[size_t(y) * kSide + x] != want[size_t(y) * 32 + x] && ++wrong < 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << drawn[size_t(y) * kSide + x] << " wanted "
                              << want[size_t(y) * 32 + x];
    EXPECT_EQ(wrong, 0);

    // The page's entry was handed out by the image: its UVs come back. A
    // value that only looks like an entry is no texture.
    const auto* pageEntry = reinterpret_cast<const TexturePageEntry*>(m_image.data() + pages[0]);
    EXPECT_EQ(pageEntry->textureId, id);
    RValue uvs = CallBuiltin("texture_get_uvs", {RValue::Ptr(const_cast<TexturePageEntry*>(pageEntry))});
    ASSERT_EQ(uvs.Kind(), uint32_t(VALUE_ARRAY));
    // Left is 4 / 32 = 0.125, right is (4 + 8) / 32 = 0.375, and element 6 is target width over
    // bounding width, 8 / 16 = 0.5.
    EXPECT_DOUBLE_EQ(ArrayElementPtr(uvs, 0)->val, 4.0 / 32);
    EXPECT_DOUBLE_EQ(ArrayElementPtr(uvs, 2)->val, 12.0 / 32);
    EXPECT_DOUBLE_EQ(ArrayElementPtr(uvs, 6)->val, 0.5);
    FreeRValue(uvs);
    // The copy holds the same bytes at another address, so its refusal shows that the address
    // decides, not the contents.
    TexturePageEntry forged = *pageEntry;
    RValue refused = CallBuiltin("texture_get_uvs", {RValue::Ptr(&forged)});
    ASSERT_EQ(refused.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_DOUBLE_EQ(ArrayElementPtr(refused, 0)->val, 0.0);
    EXPECT_DOUBLE_EQ(ArrayElementPtr(refused, 2)->val, 1.0) << "the default for no texture";
    FreeRValue(refused);
    EXPECT_EQ(CallBuiltin("texture_exists", {RValue::Real(id)}).val, 1.0);
    EXPECT_EQ(CallBuiltin("texture_exists", {RValue::Ptr(const_cast<TexturePageEntry*>(pageEntry))}).val, 0.0)
        << "an entry handle is not a texture id";
    EXPECT_EQ(CallBuiltin("texture_exists", {RValue::Real(id + 4096)}).val, 0.0);
}

}  // namespace
