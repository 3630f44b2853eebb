// 2D primitives and textured quads as they reach the recording device.
#include "GraphicsFixture.h"

#include <cstring>

#include "graphics/DrawColour.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "base/RunFlags.h"
#include "graphics/Camera.h"
#include "support/ErrorTrap.h"

namespace graphics_test {
namespace {

// Holds the fields that the tests compare. Vertices() copies them out of the raw bytes one by one,
// so this layout need not match the recorded one, whose bytes 8 to 11 are skipped.
struct Vertex {
    float x, y;
    uint32_t colour;
    float u, v;
};

class Primitives : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartPrimitiveFrame();
    }
    void TearDown() override {
        // The flag is a global that outlives the fixture. A test that sets it may stop early at a
        // failed ASSERT, so the reset belongs here, where it still runs and keeps id bits out of
        // the colours of later tests.
        g_CornerIdFlag = false;
        GR_Texture_FreeAll();
        GraphicsTest::TearDown();
    }

    // The draws since the last call, flushed.
    std::vector<gpu::RecordingDevice::DrawRecord> Draws() {
        // Primitives wait in a batch, so reading the log without this flush would miss what was
        // just drawn.
        GraphicsFlush();
        // The records are copied before the log is cleared. Each call therefore returns only the
        // draws made since the one before, and a test can check several primitives in turn.
        std::vector<gpu::RecordingDevice::DrawRecord> draws = device_->Draws();
        device_->ClearLog();
        return draws;
    }
    // Walks the vertex bytes by the record's own stride: position at 0 and 4, colour at 12,
    // texture coordinates at 16 and 20.
    static std::vector<Vertex> Vertices(const gpu::RecordingDevice::DrawRecord& draw) {
        std::vector<Vertex> out;
        for (uint32_t i = 0; i < draw.vertexCount; ++i) {
            const uint8_t* p = draw.vertices.data() + size_t(i) * draw.stride;
            Vertex v{};
            // The source is a byte buffer, so each field is copied by memcpy rather than read
            // through a cast pointer.
            std::memcpy(&v.x, p, 4);
            std::memcpy(&v.y, p + 4, 4);
            std::memcpy(&v.colour, p + 12, 4);
            // A vertex shorter than 24 bytes carries no texture coordinates. Its u and v stay 0
            // and the read does not run into the next vertex or past the buffer.
            if (draw.stride >= 24) {
                std::memcpy(&v.u, p + 16, 4);
                std::memcpy(&v.v, p + 20, 4);
            }
            out.push_back(v);
        }
        return out;
    }
};

TEST_F(Primitives, RectanglesCoverTheirPixelsInclusively) {
    // The corners are given in reverse, from 20 to 10, and must still span pixels 10 to 20
    // inclusive. The far edge therefore lies at 20 + 1 = 21 and the near one stays at 10.
    GR_Draw_Rectangle(20, 20, 10, 10, false);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, gpu::PrimitiveType::TriangleList);
    for (const Vertex& v : Vertices(draws[0])) {
        EXPECT_TRUE(v.x == 10 || v.x == 21) << v.x;
        EXPECT_TRUE(v.y == 10 || v.y == 21) << v.y;
    }
    GR_Draw_Rectangle(10, 10, 20, 20, true);
    draws = Draws();
    // An outline is two draws: a strip of five vertices that returns to its first corner, and a
    // point list. Both are shifted by one pixel, so x is 10 + 1 = 11 or 20 + 1 = 21.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, gpu::PrimitiveType::LineStrip);
    EXPECT_EQ(draws[0].vertexCount, 5u);
    EXPECT_EQ(draws[1].type, gpu::PrimitiveType::PointList);
    for (const auto& draw : draws)
        for (const Vertex& v : Vertices(draw)) EXPECT_TRUE(v.x == 11 || v.x == 21) << v.x;
}

TEST_F(Primitives, ColouredRectanglesMoveWholeEdgesOffThePixelCentre) {
    struct Case {
        float x1, x2, right, bottom;
    };
    // A whole coordinate gets 1.01 added on the far side, so 20 becomes 21.01. A fractional one
    // gets plain 1, so 20.5 becomes 21.5. The y values are whole in both cases, which is why the
    // bottom is 21.01 twice.
    for (Case c : {Case{10, 20, 21.01f, 21.01f}, Case{10.5f, 20.5f, 21.5f, 21.01f}}) {
        GR_Draw_RectangleColor(c.x1, 10, c.x2, 20, 0xFF, 0xFF00, 0xFF0000, 0, false);
        auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        std::vector<Vertex> v = Vertices(draws[0]);
        ASSERT_EQ(v.size(), 5u);
        EXPECT_EQ(draws[0].type, gpu::PrimitiveType::TriangleFan);
        EXPECT_FLOAT_EQ(v[2].x, c.right);
        EXPECT_FLOAT_EQ(v[2].y, c.bottom);
        // Colours are passed with red in the low byte, while a vertex holds alpha, red, green and
        // blue from the top byte down. The first colour 0xFF thus arrives as 0xFFFF0000 and the
        // third, 0xFF0000, as 0xFF0000FF.
        EXPECT_EQ(v[0].colour, 0xFFFF0000u) << "red in the vertex layout";
        EXPECT_EQ(v[2].colour, 0xFF0000FFu);
    }
}

TEST_F(Primitives, CirclePrecisionAndDegenerateCircles) {
    // The precision is rounded down to a multiple of 4 and held within 4 to 64: 63 gives 60, 100
    // gives 64, and 0 gives 4 rather than a circle without segments.
    for (auto [asked, got] : {std::pair{7, 4}, {63, 60}, {100, 64}, {0, 4}, {24, 24}}) {
        GR_SetCirclePrecision(asked);
        EXPECT_EQ(GR_GetCirclePrecision(), got) << asked;
    }
    GR_SetCirclePrecision(16);
    GR_Draw_Circle(5, 6, 0, false);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Sixteen segments of three vertices make 48. A radius of 0 still submits them, all collapsed
    // onto the centre, which is shifted by one from (5, 6) to (6, 7).
    EXPECT_EQ(draws[0].vertexCount, 48u);
    for (const Vertex& v : Vertices(draws[0])) {
        EXPECT_EQ(v.x, 6.0f);
        EXPECT_EQ(v.y, 7.0f);
    }
    GR_Draw_Circle(0, 0, 10, true);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, gpu::PrimitiveType::LineStrip);
    // The outline needs 16 + 1 vertices, because a strip closes only by coming back to its first
    // point.
    EXPECT_EQ(draws[0].vertexCount, 17u);
}

TEST_F(Primitives, HealthBarsArrowsAndWideLines) {
    // An amount of 0 with neither background nor border asked for leaves nothing to submit.
    GR_Draw_Healthbar(0, 0, 100, 10, 0, 0, 0, 0, 0, 0, false, false);
    EXPECT_TRUE(Draws().empty());
    // An amount of 150 is limited to 100. The bar then ends at 100 + 1.01 = 101.01, where an
    // unlimited one would end at 151.01.
    GR_Draw_Healthbar(0, 0, 100, 10, 150, 0, 0x0000FF, 0x00FFFF, 0x00FF00, 0, false, false);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    std::vector<Vertex> bar = Vertices(draws[0]);
    EXPECT_FLOAT_EQ(bar[1].x, 101.01f) << "the full width";
    EXPECT_EQ(bar[0].colour, 0xFF00FF00u) << "the maximum colour";

    // The head size of 50 exceeds the arrow's length of 10 and is cut down to it. With the
    // one-pixel shift the head runs from 0 + 1 to 10 + 1.
    GR_Draw_Arrow(0, 0, 10, 0, 50);
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    std::vector<Vertex> head = Vertices(draws[1]);
    EXPECT_FLOAT_EQ(head[0].x, 1.0f) << "the head reaches back to the start";
    EXPECT_FLOAT_EQ(head[1].x, 11.0f);

    // Both ends coincide, so there is no direction from which to work out the sideways offset of
    // the edges.
    GR_Draw_LineWidth(3, 3, 3, 3, 4);
    EXPECT_TRUE(Draws().empty()) << "a zero-length wide line";
    GR_Draw_LineWidth(0, 0, 10, 0, 4);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    std::vector<Vertex> line = Vertices(draws[0]);
    // A width of 4 puts the edges 2 to either side of y 0, and the one-pixel shift turns 2 and -2
    // into 3 and -1.
    EXPECT_FLOAT_EQ(line[0].y, 3.0f);
    EXPECT_FLOAT_EQ(line[3].y, -1.0f);
}

TEST_F(Primitives, TheScriptBuiltPrimitive) {
    // A strip needs two vertices for its first segment, so a single one is dropped without a draw.
    GR_Primitive_Begin(PRIMITIVE_LINESTRIP, -1);
    GR_Primitive_Vertex(1, 2);
    GR_Primitive_End();
    EXPECT_TRUE(Draws().empty()) << "one vertex of a strip";

    GR_Primitive_Begin(PRIMITIVE_POINTLIST, -1);
    // One vertex more than the primitive can hold: the last of the 1002 is ignored. The second End
    // submits the same 1001 again, and the batch joins both into a single draw of 2 x 1001 = 2002.
    for (int i = 0; i < 1002; ++i) GR_Primitive_VertexColor(float(i), 0, 0x0000FF, 0.5f);
    GR_Primitive_End();
    GR_Primitive_End();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 2002u) << "1001 kept, submitted twice";
    EXPECT_EQ(draws[0].texture, 0u) << "drawn without a texture";
    // An alpha of 0.5 becomes 0.5 x 255 = 127.5, cut to 0x7F, and the low-byte red moves to the
    // vertex's red position.
    EXPECT_EQ(Vertices(draws[0])[0].colour, 0x7FFF0000u);

    ErrorTrap trap;
    GR_Primitive_Begin(PRIMITIVE_TRIANGLELIST, 77);
    EXPECT_TRUE(trap.Says("Illegal texture supplied.")) << trap.Text();
    trap.Reset();
    // The handle comes from the address of a real entry on the stack, yet it must be refused just
    // like the number 77: having the right type is not enough, the entry must be registered.
    TexturePageEntry forged{};
    GR_Primitive_Begin(PRIMITIVE_TRIANGLELIST, GR_Texture_HandleOf(&forged));
    EXPECT_TRUE(trap.Says("Illegal texture supplied.")) << "an entry never handed out";
}

TEST_F(Primitives, PageEntriesDrawAtTheirTargetOffsets) {
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    int32_t page = GR_Texture_Create(64, 64, pixels.data(), uint32_t(pixels.size() * 4));
    // A 10 x 20 image at the page's origin, placed at (2, 3) inside a 14 x 26 frame. Drawn at
    // (100, 50) it covers x 102 to 112 and y 53 to 73, and its right edge samples u = 10 / 64.
    TexturePageEntry entry{0, 0, 10, 20, 2, 3, 10, 20, 14, 26, int16_t(page)};
    ASSERT_TRUE(GR_TPE_Draw(&entry, 100, 50));
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    std::vector<Vertex> v = Vertices(draws[0]);
    EXPECT_EQ(v[0].x, 102);
    EXPECT_EQ(v[0].y, 53);
    EXPECT_EQ(v[2].x, 112);
    EXPECT_EQ(v[2].y, 73);
    EXPECT_FLOAT_EQ(v[2].u, 10.0f / 64);

    TexturePageEntry trimmed{0, 0, 10, 10, 4, 0, 10, 10, 20, 10, int16_t(page)};
    // The image fills columns 4 to 13 of its frame, so the part made of columns 0 to 9 overlaps it
    // in 6 columns. At scale 2 these start at 50 + 4 x 2 = 58 and are 6 x 2 = 12 wide.
    ASSERT_TRUE(GR_TPE_DrawPart(&trimmed, 0, 0, 10, 10, 50, 0, 2, 1, 0, 0xFFFFFF, 1));
    v = Vertices(Draws()[0]);
    EXPECT_EQ(v[0].x, 58);
    EXPECT_EQ(v[1].x - v[0].x, 12) << "6 source columns at scale 2";
    // An empty overlap counts as success: the result is true although no vertex is submitted.
    // False is kept for entries that cannot be drawn.
    EXPECT_TRUE(GR_TPE_DrawPart(&trimmed, 20, 0, 10, 10, 50, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Draws().empty()) << "a part past the image draws nothing";

    GR_TPE_DrawExt(&entry, 0, 0, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1);
    v = Vertices(Draws()[0]);
    EXPECT_EQ(v[1].y, v[0].y) << "below the threshold: unrotated";
    GR_TPE_DrawGeneral(&entry, 0, 0, 14, 26, 0, 0, 1, 1, 0.5f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    v = Vertices(Draws()[0]);
    EXPECT_NE(v[1].y, v[0].y) << "the general form rotates";

    // A changed copy, so that the valid entry stays usable. Its texture id names no texture, and
    // such an entry is refused, as a null one is.
    TexturePageEntry dead = entry;
    dead.textureId = 999;
    EXPECT_FALSE(GR_TPE_Draw(&dead, 0, 0));
    EXPECT_FALSE(GR_TPE_DrawExt(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));
}

TEST_F(Primitives, CornerIdsMarkRedAndBlueLowBits) {
    std::vector<uint32_t> pixels(4 * 4, 0xFFFFFFFFu);
    int32_t page = GR_Texture_Create(4, 4, pixels.data(), 64);
    TexturePageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
    g_CornerIdFlag = true;
    GR_TPE_DrawExt(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    std::vector<Vertex> v = Vertices(Draws()[0]);
    // Six vertices: corners 0, 1, 2, 2, 3, 0.
    EXPECT_EQ(v[0].colour, 0xFFFEFFFEu);
    EXPECT_EQ(v[1].colour, 0xFFFEFFFFu);
    EXPECT_EQ(v[2].colour, 0xFFFFFFFEu);
    EXPECT_EQ(v[4].colour, 0xFFFFFFFFu);
}

TEST_F(Primitives, TiledTexturesStartAWholeTileBeforeTheArea) {
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    int32_t id = GR_Texture_Create(64, 64, pixels.data(), uint32_t(pixels.size() * 4));
    // The offset of 10 would leave columns 0 to 9 bare, so tiling starts one tile width earlier,
    // at 10 - 64 = -54.
    ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 10, 0, 1, 1, true, false, 0, 0, 100, 64, 0xFFFFFF, 1));
    auto draws = Draws();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(Vertices(draws[0])[0].x, -54);
    EXPECT_EQ(draws[0].type, gpu::PrimitiveType::TriangleFan);
}

// Adds a trimmed image, whose tiling step is the 20 x 10 frame and not the 10 x 5 image, and a
// visible area small enough to count tiles by hand.
class TiledFrames : public Primitives {
protected:
    void SetUp() override {
        Primitives::SetUp();
        pixels_.assign(64 * 64, 0xFFFFFFFFu);
        page_ = GR_Texture_Create(64, 64, pixels_.data(), uint32_t(pixels_.size() * 4));
        // A 10 x 5 image trimmed out of a 20 x 10 frame at (2, 3).
        entry_ = TexturePageEntry{0, 0, 10, 5, 2, 3, 10, 5, 20, 10, int16_t(page_)};
        GR_SetVisibleArea(0, 0, 100, 50, 0);
    }
    void TearDown() override {
        // The version flag and the active camera are globals as well, and the last test changes
        // both.
        g_IsVersion2 = false;
        g_CameraManager.SetActiveCamera(-1);
        Primitives::TearDown();
    }
    // Adds up the vertices of all draws, since a large tiling may arrive as several. It goes
    // through Draws(), so each call counts only what came after the last one.
    size_t VertexCount() {
        size_t n = 0;
        for (const auto& draw : Draws()) {
            EXPECT_EQ(draw.type, gpu::PrimitiveType::TriangleList);
            EXPECT_EQ(draw.vertexCount % 6, 0u) << "pieces hold whole tiles";
            n += draw.vertexCount;
        }
        return n;
    }
    std::vector<uint32_t> pixels_;
    int32_t page_ = -1;
    TexturePageEntry entry_{};
};

TEST_F(TiledFrames, TilesCoverTheVisibleAreaWithAStepToSpare) {
    // Visible area 0..100 x 0..50 in steps of 20 x 10: columns from -15,
    // rows from -7, (119 / 20 + 2) = 7 columns and (59 / 10 + 2) = 7 rows.
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry_, 3, 3, 5, 3, 1, 1, true, true, 500, 500, 1, 1, 0xFFFFFF, 1));
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertexCount, 7u * 7u * 6u);
    std::vector<Vertex> v = Vertices(draws[0]);
    const float expected[6][4] = {// x, y, u, v: bottom left, top left, top right twice, bottom right, bottom left
                                  {-13, 1, 0, 5.0f / 64}, {-13, -4, 0, 0},         {-3, -4, 10.0f / 64, 0},
                                  {-3, -4, 10.0f / 64, 0}, {-3, 1, 10.0f / 64, 5.0f / 64}, {-13, 1, 0, 5.0f / 64}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
    }
    EXPECT_EQ(v[6].x, v[0].x + 20) << "the next tile of the row";
    // Tiles are written row by row, so the second row starts after 7 tiles of 6 vertices, at index
    // 42.
    EXPECT_EQ(v[7 * 6].y, v[0].y + 10) << "the next row";
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
}

TEST_F(TiledFrames, OneAxisTilesOneRowAtTheGivenPosition) {
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry_, 0, 0, 5, 3, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 7u * 6u);
    // Index 1 is a tile's top left corner, so y is 3 + 3 = 6.
    EXPECT_EQ(Vertices(draws[0])[1].y, 6) << "row at y 3 plus the target offset";
}

TEST_F(TiledFrames, CornerIdsCountFromTheBottomLeft) {
    g_CornerIdFlag = true;
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry_, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    std::vector<Vertex> v = Vertices(Draws()[0]);
    EXPECT_EQ(v[0].colour, 0xFFFEFFFEu) << "bottom left: 0";
    EXPECT_EQ(v[1].colour, 0xFFFEFFFFu) << "top left: 1";
    EXPECT_EQ(v[2].colour, 0xFFFFFFFEu) << "top right: 2";
    EXPECT_EQ(v[4].colour, 0xFFFFFFFFu) << "bottom right: 3";
}

TEST_F(TiledFrames, ManyTilesGoToTheBatchInPieces) {
    GR_SetVisibleArea(0, 0, 2000, 2000, 0);
    entry_.boundingWidth = entry_.boundingHeight = 10;
    // The step is now 10 x 10, which makes 202 x 202 = 40804 tiles or 244824 vertices. The test
    // fixes their total and not the number of draws.
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry_, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    // (2009 / 10 + 2) = 202 each way.
    EXPECT_EQ(VertexCount(), 202u * 202u * 6u);
}

TEST_F(TiledFrames, SingleDrawsAndRefusals) {
    // A negative scale, one close to zero and a null entry are each refused before anything
    // reaches the batch, as the count after them confirms.
    EXPECT_FALSE(GR_TPE_DrawTiled(&entry_, 0, 0, 0, 0, -1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_TPE_DrawTiled(&entry_, 0, 0, 0, 0, 1, 0.00005f, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_TPE_DrawTiled(nullptr, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(VertexCount(), 0u);

    TexturePageEntry unbounded = entry_;
    // The column count divides the visible width by the frame width, so a width of 0 has to be
    // refused before that division.
    unbounded.boundingWidth = 0;
    EXPECT_FALSE(GR_TPE_DrawTiled(&unbounded, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1))
        << "no step to tile with";
    EXPECT_EQ(VertexCount(), 0u);

    EXPECT_TRUE(GR_TPE_DrawTiled(&entry_, 0, 0, 40, 20, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(VertexCount(), 6u) << "no tiling: the frame once";

    g_IsVersion2 = true;
    // With both axes tiled this would fill the visible area in a 2D view. Under an active camera
    // that is not 2D, the frame is drawn once instead.
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->is2D = 0;
    g_CameraManager.SetActiveCamera(camera->GetID());
    EXPECT_TRUE(GR_TPE_DrawTiled(&entry_, 0, 0, 40, 20, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(VertexCount(), 6u) << "a 3D camera: the frame once";
    g_CameraManager.DestroyCamera(camera->GetID());
}

}  // namespace
}  // namespace graphics_test
