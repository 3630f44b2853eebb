// 2D primitives drawn on the GL device through the batch, the render state
// manager and the 2D view, then read back as pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/GLTestDevice.h"
#include "gpu/GpuFixture.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "world/object/Path_Class.h"

namespace {

// Draws shapes on a 64 by 64 GL back buffer and compares the lit pixels with the shape worked out
// by arithmetic. The window and device are created once for the suite and shared through static
// members, while each test starts from a reset device, freshly started graphics and an open scene
// cleared to black. A test body draws, then calls the read-back helper, which flushes the batch
// before it looks at the pixels. Teardown flushes what is left while the scene is still open, then
// ends the scene and stops graphics.
class PrimitivesOnGL : public ::testing::Test {
protected:
    static constexpr uint32_t kSide = 64;

    static void SetUpTestSuite() { OpenGLTestDevice("primitives", kSide, kSide, &s_window, &s_device); }
    static gpu::PresentParameters Parameters() { return GLTestParameters(kSide, kSide); }
    void SetUp() override {
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(Parameters()), gpu::kOk);
        StartGraphicsOnDevice(s_device, kSide, kSide);
        GR_InitCirclePrecision();
        g_DrawAlpha = 255;
        // White at full alpha, so a drawn pixel cannot be mistaken for the black background.
        g_DrawColour = 0xFFFFFFFFu;
        s_device->BeginScene();
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override {
        GraphicsFlush();
        s_device->EndScene();
        StopGraphicsOnDevice();
    }

    // Which pixels are lit (any colour above black), row by row.
    std::vector<bool> Lit() {
        // Primitives wait in the batch; without the flush the read-back would miss them.
        GraphicsFlush();
        std::vector<bool> lit;
        // The mask drops the top byte: a cleared pixel, 0xFF000000, becomes 0 and counts as unlit.
        for (uint32_t pixel : ReadGLBackBuffer(s_device, kSide)) lit.push_back((pixel & 0xFFFFFF) != 0);
        return lit;
    }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
};

TEST_F(PrimitivesOnGL, AFilledRectangleFrom10To20CoversExactlyThosePixels) {
    GR_Draw_Rectangle(10, 10, 20, 20, false);
    std::vector<bool> lit = Lit();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            // Both ends are inclusive, so 11 by 11, or 121 pixels, must be lit.
            bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            ASSERT_EQ(lit[size_t(y) * kSide + x], inside) << x << "," << y;
        }
}

TEST_F(PrimitivesOnGL, ARectangleOutlineLightsExactlyItsBorder) {
    GR_Draw_Rectangle(10, 10, 20, 20, true);
    std::vector<bool> lit = Lit();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            // The 121 pixels less the 9 by 9 interior leave a border of 40.
            bool border = inside && (x == 10 || x == 20 || y == 10 || y == 20);
            ASSERT_EQ(lit[size_t(y) * kSide + x], border) << x << "," << y;
        }
}

// A closed square path drawn as a line strip: every lit pixel lies on the
// square's outline (within a pixel), every side is drawn, the inside is not.
TEST_F(PrimitivesOnGL, APathIsDrawnAsALineStripAlongItsOutline) {
    CPath square;
    for (const auto& [x, y] : {std::pair{10.0f, 10.0f}, {40, 10}, {40, 40}, {10, 40}}) square.AddPoint(x, y, 100);
    struct Case {
        float x, y;
        bool absolute;
        float left, top;  // where the square lands
    };
    // The relative case expects the first point, (10, 10), to land on (5, 12), a shift of -5 and
    // +2.
    for (const Case& c : {Case{0, 0, true, 10, 10}, Case{5, 12, false, 5, 12}}) {
        // The previous square would otherwise stay in the buffer and fail the outline check.
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
        square.Draw(c.x, c.y, c.absolute);
        std::vector<bool> lit = Lit();
        const float right = c.left + 30, bottom = c.top + 30;
        int litCount = 0;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                if (!lit[size_t(y) * kSide + x]) continue;
                ++litCount;
                const float px = float(x), py = float(y);
                // With left at 10, columns 9 to 11 pass; the row bounds reject a side that runs on
                // past its corners.
                const bool nearVertical = (std::fabs(px - c.left) <= 1.5f || std::fabs(px - right) <= 1.5f) &&
                                          py >= c.top - 1.5f && py <= bottom + 1.5f;
                const bool nearHorizontal = (std::fabs(py - c.top) <= 1.5f || std::fabs(py - bottom) <= 1.5f) &&
                                            px >= c.left - 1.5f && px <= right + 1.5f;
                ASSERT_TRUE(nearVertical || nearHorizontal) << x << "," << y << " absolute " << c.absolute;
            }
        // A one-pixel outline of this square has about 120 pixels; 112 leaves slack at the
        // corners, but not for a missing side.
        EXPECT_GE(litCount, 4 * 28) << "every side is drawn";
    }
    CPath tiny;
    tiny.AddPoint(1, 1, 100);
    tiny.AddPoint(1.5f, 1, 100);  // length 1: no pieces
    s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    tiny.Draw(0, 0, true);
    std::vector<bool> lit = Lit();
    EXPECT_EQ(std::count(lit.begin(), lit.end(), true), 0);
}

TEST_F(PrimitivesOnGL, ACircleMatchesTheReferenceRasterWithinOnePixelOfItsRim) {
    const float cx = 30, cy = 31, r = 20;
    GR_Draw_Circle(cx, cy, r, false);
    std::vector<bool> lit = Lit();
    int differences = 0;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            // Pixel centres lie half a pixel into each pixel; the primitive
            // offset moves the shape by one.
            float d = std::hypot(float(x) + 0.5f - (cx + 1), float(y) + 0.5f - (cy + 1));
            // Pixel (50, 31) has d of about 19.5 and is inside; (51, 31) has about 20.5 and is
            // outside.
            bool inside = d < r;
            if (lit[size_t(y) * kSide + x] == inside) continue;
            ++differences;
            ASSERT_LT(std::fabs(d - r), 1.0f) << "a difference away from the rim at " << x << "," << y;
        }
    // The rim is about 126 pixels long. This limit catches a radius that is wrong all round by
    // just under a pixel, which the check on each pixel would let through.
    EXPECT_LT(differences, 40);
}

}  // namespace
