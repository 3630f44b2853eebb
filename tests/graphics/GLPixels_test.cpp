// The graphics over the real OpenGL device: pixels read back.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/GR_Device.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/gpu/Device.h"
#include "support/GLTestDevice.h"

namespace {

class GLPixelsTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override {
        Host_UseOffscreenVideo();
        // One window serves all the tests of this class: it is made in the first SetUp and stays
        // when TearDown shuts the graphics down.
        static HostWindow* window = Host_CreateWindow("graphics test", kWidth, kHeight, true);
        ASSERT_NE(window, nullptr);
        // A null factory selects the real device in place of a recording one, so there are pixels
        // to read.
        GR_SetDeviceFactory(nullptr);
        g_DeviceOptions = GR_DeviceOptions{};
        ASSERT_TRUE(GR_D3D_Init(window, kWidth, kHeight, 0));
        ASSERT_NE(g_pD3DDevice, nullptr);
        // The frame stays open for the whole test, and TearDown closes it without presenting
        // before the shutdown.
        Start_Frame();
    }

    void TearDown() override {
        End_Frame(false);
        GR_Shutdown();
        g_DeviceOptions = GR_DeviceOptions{};
    }

    std::vector<uint32_t> ReadBackBuffer() {
        // Vertices may still wait in the batch; without the flush the read would miss the last
        // rectangle.
        GraphicsFlush();
        return ReadGLBackBuffer(g_pD3DDevice, kWidth, kHeight);
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + x]; }

    // An untextured rectangle in room coordinates through the batch.
    static void Rect(float x0, float y0, float x1, float y1, uint32_t colour) {
        // Two triangles that share the diagonal from the top right to the bottom left corner. All
        // six vertices must be written, since that many were reserved.
        auto* v = static_cast<BatchVertexColour*>(GR_AllocVertices(PRIMITIVE_TRIANGLELIST, nullptr, FVF_COLOUR_VERTEX, 6));
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (int i = 0; i < 6; ++i) v[i] = BatchVertexColour{corners[i][0], corners[i][1], 0, colour};
    }
};

// Each run first fills the target with grey through the device's own clear, so both start alike.
// Flag 1 selects the colour: without it, as in the third case, the grey must remain.
TEST_F(GLPixelsTest, DrawnAndDeviceClearsGiveTheSamePixels) {
    struct Case {
        uint32_t colour;  // script colour, alpha on top
        uint32_t flags;
    } const cases[] = {{0xFF3366CCu, 7}, {0x7F102030u, 7}, {0xFF00FF00u, 6}};
    for (const Case& c : cases) {
        std::vector<uint32_t> results[2];
        for (bool manual : {false, true}) {
            GR_D3D_Clear(0xFF808080u, 1.0f, 0, 7);
            g_DeviceOptions.manualClears = manual;
            GR_D3D_Clear(c.colour, 1.0f, 0, c.flags);
            g_DeviceOptions.manualClears = false;
            results[manual] = ReadBackBuffer();
        }
        EXPECT_EQ(results[0], results[1]) << std::hex << c.colour << " flags " << c.flags;
        // Red and blue change places while alpha and green stay: 0xFF3366CC is read back as
        // 0xFFCC6633.
        uint32_t expected = c.flags & 1 ? ((c.colour & 0xFF00FF00u) | ((c.colour & 0xFF) << 16) | ((c.colour >> 16) & 0xFF))
                                        : 0xFF808080u;
        EXPECT_EQ(At(results[0], 5, 5), expected) << std::hex << c.colour;
    }
}

TEST_F(GLPixelsTest, ADrawnClearLeavesStateMatricesAndOffsetAsTheyWere) {
    float before[3][16], after[3][16];
    for (int i = 0; i < 3; ++i) GR_D3D_GetTransform(i, before[i]);
    // A blend mode is chosen beforehand so that a state leaking out of the drawn clear would be
    // seen. The stack depth of 0 at the end shows that its pushes and pops match.
    GR_SetBlendMode(BLEND_MODE_ADD);
    g_DeviceOptions.manualClears = true;
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    g_DeviceOptions.manualClears = false;
    for (int i = 0; i < 3; ++i) GR_D3D_GetTransform(i, after[i]);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::equal(before[i], before[i] + 16, after[i])) << i;
    EXPECT_TRUE(HalfPixelOffset);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_DESTBLEND), 2u);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(RenderStateManager::StackDepth(), 0);
}

// In the scaled case a 32 x 24 view fills 64 x 48 pixels, so the rectangle from 10,5 to 18,11
// covers 0,0 to 16,12. In the quarter turn the rectangle's centre lies 20 left of the view's
// centre and must land 20 below it, at 32,44; a turn the other way would hit 32,4. The plain case
// shows that the left and top edges are covered and the right and bottom ones are not.
TEST_F(GLPixelsTest, AQuadLandsWhereTheViewPutsIt) {
    struct Case {
        const char* name;
        float x, y, w, h, angle;
        float quad[4];          // room rectangle
        int inside[2];          // a pixel it covers
        int outside[2];         // a pixel it does not
    } const cases[] = {
        {"plain", 0, 0, 64, 48, 0, {8, 4, 16, 12}, {8, 4}, {16, 12}},
        {"offset", 10, 5, 64, 48, 0, {18, 9, 26, 17}, {8, 4}, {7, 3}},
        {"scaled", 10, 5, 32, 24, 0, {10, 5, 18, 11}, {1, 1}, {17, 13}},
        {"turned half way", 0, 0, 64, 48, 180, {0, 0, 8, 8}, {60, 44}, {3, 3}},
        {"turned a quarter", 0, 0, 64, 48, 90, {10, 20, 14, 28}, {32, 44}, {32, 4}},
    };
    for (const Case& c : cases) {
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        GR_SetView(c.x, c.y, c.w, c.h, c.angle);
        Rect(c.quad[0], c.quad[1], c.quad[2], c.quad[3], 0xFFFFFFFFu);
        std::vector<uint32_t> pixels = ReadBackBuffer();
        EXPECT_EQ(At(pixels, c.inside[0], c.inside[1]), 0xFFFFFFFFu) << c.name;
        EXPECT_EQ(At(pixels, c.outside[0], c.outside[1]), 0xFF000000u) << c.name;
    }
    GR_SetView(0, 0, kWidth, kHeight, 0);
}

}  // namespace
