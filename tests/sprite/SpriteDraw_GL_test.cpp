// Sprites drawn on the GL device through the quad routines and the batch,
// read back: one texel to a pixel at whole positions, and against a
// reference mapping of each pixel centre when scaled and rotated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/RunFlags.h"
#include "support/GLTestDevice.h"
#include "gpu/GpuFixture.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "graphics/Matrix.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "graphics/Camera.h"
#include "sprite/Sprite_Class.h"

namespace {

constexpr uint32_t kSide = 64, kPage = 32;

class SpriteOnGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenGLTestDevice("sprites", kSide, kSide, &s_window, &s_device); }
    static gpu::PresentParameters Parameters() { return GLTestParameters(kSide, kSide); }
    void SetUp() override {
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(Parameters()), gpu::kOk);
        StartGraphicsOnDevice(s_device, kSide, kSide);
        UseIdentityWorld(kSide, kSide);
        // An opaque page of distinct texels.
        m_page = DistinctTexels(kPage * kPage);
        int32_t id = GR_Texture_Create(kPage, kPage, m_page.data(), uint32_t(m_page.size() * 4));
        // A 12 x 10 frame at (8, 4) on the page, origin (3, 2).
        m_entry = TexturePageEntry{8, 4, 12, 10, 0, 0, 12, 10, 12, 10, int16_t(id)};
        m_sprite.width = 12;
        m_sprite.height = 10;
        m_sprite.xorigin = 3;
        m_sprite.yorigin = 2;
        m_sprite.frameCount = 1;
        m_sprite.pageEntries = {&m_entry};
        m_sprite.ComputeCullRadius();
        s_device->BeginScene();
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override {
        GraphicsFlush();
        s_device->EndScene();
        m_sprite.pageEntries.clear();
        StopGraphicsOnDevice();
    }

    std::vector<uint32_t> Pixels() {
        GraphicsFlush();
        return ReadGLBackBuffer(s_device, kSide, kSide);
    }
    uint32_t Texel(int u, int v) const { return m_page[size_t(4 + v) * kPage + size_t(8 + u)] & 0xFFFFFF; }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
    std::vector<uint32_t> m_page;
    TexturePageEntry m_entry{};
    CSprite m_sprite;
};

TEST_F(SpriteOnGL, AtAWholePositionTheFrameReadsBackAsItsPageRegion) {
    m_sprite.SpriteDraw(-3, 20, 30, 1, 1, 0, 0xFFFFFF, 1);  // frame -3 of one is frame 0
    std::vector<uint32_t> px = Pixels();
    for (int y = 0; y < int(kSide); ++y)
        for (int x = 0; x < int(kSide); ++x) {
            int u = x - 17, v = y - 28;
            bool inside = u >= 0 && u < 12 && v >= 0 && v < 10;
            ASSERT_EQ(px[size_t(y) * kSide + x] & 0xFFFFFF, inside ? Texel(u, v) : 0u) << x << "," << y;
        }
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 1) return false;
    return true;
}

TEST_F(SpriteOnGL, ScaledAndRotatedTheFrameMatchesAReferenceMapping) {
    const float x = 31, y = 29, sx = 2.5f, sy = -1.75f, angle = 33;
    m_sprite.SpriteDraw(0, x, y, sx, sy, angle, 0xFFFFFF, 1);
    std::vector<uint32_t> px = Pixels();
    const double a = -angle * M_PI / 180, s = std::sin(a), c = std::cos(a);
    int compared = 0;
    for (int py = 0; py < int(kSide); ++py)
        for (int pxl = 0; pxl < int(kSide); ++pxl) {
            double dx = pxl + 0.5 - x, dy = py + 0.5 - y;
            double u = (dy * s + dx * c) / sx + 3, v = (dy * c - dx * s) / sy + 2;
            // Pixel centres within a small distance of a texel edge may land
            // on either side.
            const double margin = 0.05;
            if (std::fabs(u - std::round(u)) < margin || std::fabs(v - std::round(v)) < margin) continue;
            bool inside = u >= 0 && u < 12 && v >= 0 && v < 10;
            uint32_t expected = inside ? Texel(int(std::floor(u)), int(std::floor(v))) : 0u;
            ++compared;
            ASSERT_TRUE(Near(px[size_t(py) * kSide + pxl] & 0xFFFFFF, expected))
                << pxl << "," << py << " got " << std::hex << px[size_t(py) * kSide + pxl] << " want " << expected;
        }
    EXPECT_GT(compared, 3000);
}

TEST_F(SpriteOnGL, AFrameOutsideTheVisibleWorldIsCulled) {
    // Radius ceil(sqrt(9^2 + 8^2)) = 13 with scale 1: 14 pixels left of the
    // view is outside, with x scale 2 it is not.
    ASSERT_EQ(m_sprite.cullRadius, 13);
    GR_UpdateVisibleArea();
    const float left = float(g_Transform2D.worldLeft);
    auto lit = [&] {
        std::vector<uint32_t> px = Pixels();
        return std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
    };
    // Drawn at full width this copy would still reach into the view.
    m_sprite.SpriteDraw(0, left - 14, 20, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(lit(), 0);
    m_sprite.SpriteDraw(0, left - 14, 20, 2, 1, 0, 0xFFFFFF, 1);
    EXPECT_GT(lit(), 0);
}

TEST_F(SpriteOnGL, ThroughACameraThatIsNotPlain2DAFrameOutsideTheBoxIsStillDrawn) {
    GR_UpdateVisibleArea();
    const float left = float(g_Transform2D.worldLeft);
    // How many of the three forms, each drawn outside the box, send a batch.
    auto drawnOutside = [&] {
        const std::function<void()> forms[] = {
            [&] { m_sprite.SpriteDraw(0, left - 14, 20, 1, 1, 0, 0xFFFFFF, 1); },
            [&] { m_sprite.SpriteDrawSimple(0, left - 14, 20); },
            [&] { m_sprite.DrawGeneral(0, 0, 0, 12, 10, left - 40, 20, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1); }};
        int drawn = 0;
        for (const auto& form : forms) {
            GraphicsFlush();
            const int32_t before = g_DrawCallCount;
            form();
            GraphicsFlush();
            drawn += g_DrawCallCount - before;
        }
        return drawn;
    };
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->SetViewWidth(float(kSide));
    camera->SetViewHeight(float(kSide));
    camera->Build3DView(32, 32);
    ASSERT_FALSE(camera->Is2D());
    g_CameraManager.SetActiveCamera(camera->GetID());
    const bool savedVersion2 = g_IsVersion2;
    // Version-1 data culls whatever the camera; so does a plain 2D camera.
    g_IsVersion2 = false;
    EXPECT_EQ(drawnOutside(), 0);
    g_IsVersion2 = true;
    EXPECT_EQ(drawnOutside(), 3);
    camera->Build2DView(32, 32);
    EXPECT_EQ(drawnOutside(), 0);
    g_IsVersion2 = savedVersion2;
    g_CameraManager.Clear();
}

}  // namespace
