// The overlay's pass at the end of a frame, with or without a marker having
// begun the overlay's frame: whoever reads the draw count after End_Frame
// reads the draws of the frame just ended.
#include <gtest/gtest.h>

#include "debug/DebugOverlay.h"
#include "graphics/GR_Device.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/VertexBatch.h"

namespace {

using graphics_test::GraphicsTest;

class OverlayFrameTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        g_FrameOverlayDraw = DebugOverlay_Draw;
    }
    void TearDown() override {
        GraphicsTest::TearDown();
        g_FrameOverlayDraw = nullptr;
    }
};

TEST_F(OverlayFrameTest, TheFrameEndKeepsTheDrawCountOfTheFrameJustDrawn) {
    struct Case {
        const char* what;
        bool markerFirst;
        int draws;
    };
    const Case cases[] = {{"no marker began the frame", false, 3},
                          {"a marker began the frame", true, 4},
                          {"no marker, after a frame a marker began", false, 2}};
    for (const Case& c : cases) {
        Start_Frame();
        if (c.markerFirst) DebugOverlay_BeginMarker(DEBUG_MARKER_UPDATE, "Update");
        for (int d = 0; d < c.draws; ++d) {
            AddTriangles(3);
            GraphicsFlush();
        }
        if (c.markerFirst) DebugOverlay_EndMarker();
        End_Frame(false);
        EXPECT_EQ(g_DrawCallCount, c.draws) << c.what;
    }
}

}  // namespace
