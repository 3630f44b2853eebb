// 3D primitives and shapes: what each end hands over, and what reaches the
// recording device.
#include "GraphicsFixture.h"

#include <cstring>

#include "graphics/DrawColour.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_Prim3D.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "support/ErrorTrap.h"

namespace graphics_test {
namespace {

// Each handed-over primitive: its kind and vertices.
struct Handover {
    int kind;
    std::vector<Vertex3D> vertices;
};

// Tests either call Record() and inspect each primitive as it is handed over, or leave the
// recorder out and look at the draws that reach the device.
class Prim3D : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        g_DrawColour = 0xFFFFFFFFu;
        Start_Frame();
        device_->ClearLog();
    }
    void TearDown() override {
        // The recorder holds a pointer to handed_, which dies with the fixture, so it has to be
        // removed here.
        Prim3D_SetRecorder(nullptr, nullptr);
        GR_Texture_FreeAll();
        GraphicsTest::TearDown();
    }
    void Record() {
        Prim3D_SetRecorder(
            [](void* context, int kind, int count, const Vertex3D* v) {
                // The vertices are copied out of the array passed in, so later primitives can't
                // change what was recorded.
                static_cast<std::vector<Handover>*>(context)->push_back({kind, {v, v + count}});
            },
            &handed_);
    }
    std::vector<size_t> Counts() const {
        std::vector<size_t> counts;
        for (const Handover& h : handed_) counts.push_back(h.vertices.size());
        return counts;
    }
    std::vector<Handover> handed_;
};

// Vertex i sits at x = i, so what was kept across a restart shows.
TEST_F(Prim3D, LongPrimitivesRestartKeepingWindingAndCentre) {
    struct Case {
        int kind, vertices;
        std::vector<size_t> counts;
        std::vector<std::vector<float>> firstXs;  // of each handover after the first
    };
    // At most 1000 vertices go in one handover. A strip repeats its last two, a line strip its
    // last one, and a fan its centre and its last, so 1500 fan vertices give 1000 and then 2 + 500
    // = 502. A triangle list breaks at 999, the largest multiple of three that fits, and points
    // repeat nothing.
    const Case cases[] = {
        {PRIMITIVE_TRIANGLESTRIP, 1001, {1000, 3}, {{998, 999, 1000}}},
        {PRIMITIVE_TRIANGLEFAN, 1500, {1000, 502}, {{0, 999, 1000}}},
        {PRIMITIVE_TRIANGLELIST, 1000, {999, 1}, {{999}}},
        {PRIMITIVE_LINESTRIP, 1001, {1000, 2}, {{999, 1000}}},
        {PRIMITIVE_POINTLIST, 2001, {1000, 1000, 1}, {{1000}, {2000}}},
    };
    Record();
    for (const Case& c : cases) {
        handed_.clear();
        Prim3D_Begin(c.kind, -1);
        for (int i = 0; i < c.vertices; ++i) Prim3D_Vertex(float(i), 0, 0);
        Prim3D_End();
        EXPECT_EQ(Counts(), c.counts) << "kind " << c.kind;
        for (size_t h = 1; h < handed_.size() && h - 1 < c.firstXs.size(); ++h)
            for (size_t k = 0; k < c.firstXs[h - 1].size(); ++k)
                EXPECT_EQ(handed_[h].vertices[k].x, c.firstXs[h - 1][k]) << "kind " << c.kind << " part " << h;
    }
    // An odd strip restarts on an even count: the vertex before last twice
    // keeps the winding of what follows.
    handed_.clear();
    Prim3D_Begin(PRIMITIVE_TRIANGLESTRIP, -1);
    // The first part holds 0 to 999, the second repeats 998 and 999 and runs to 1997, and the
    // third repeats 1996 and 1997 before the last vertex, 1998.
    for (int i = 0; i < 1999; ++i) Prim3D_Vertex(float(i), 0, 0);
    Prim3D_End();
    ASSERT_EQ(Counts(), (std::vector<size_t>{1000, 1000, 3}));
    EXPECT_EQ(handed_[2].vertices[0].x, 1996);
    EXPECT_EQ(handed_[2].vertices[1].x, 1997);
}

TEST_F(Prim3D, AKindOutsideTheSixIsCollectedAndDropped) {
    Record();
    Prim3D_Begin(9, -1);
    // 3000 vertices are three times the largest handover, so the collecting must cope with far
    // more than one part even though nothing is passed on.
    for (int i = 0; i < 3000; ++i) Prim3D_Vertex(float(i), 0, 0);
    Prim3D_End();
    EXPECT_TRUE(handed_.empty());
}

TEST_F(Prim3D, ColoursCarryWhetherTheyWereGiven) {
    Record();
    Prim3D_Begin(PRIMITIVE_POINTLIST, -1);
    // Half of 255 is 127.5, cut to 127 or 0x7F. Bit 0, the lowest bit of blue, is set to mark the
    // colour as given, and white has it set already.
    Prim3D_VertexColour(0, 0, 0, 0xFFFFFF, 0.5f);
    Prim3D_Vertex(0, 0, 0);
    Prim3D_VertexNormalTextureColour(0, 0, 0, 0, 0, 1, 0, 0, 0x0000FF, 1.0f);
    Prim3D_End();
    ASSERT_EQ(handed_.size(), 1u);
    const auto& v = handed_[0].vertices;
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu) << "alpha 0.5 stores 127, bit 0 set";
    EXPECT_EQ(v[1].colour, 0xFFFFFFFEu) << "the current white with blue 254";
    // Colours are passed with red in the low byte and stored with red above green and blue, so
    // 0x0000FF becomes 0xFFFF0000 before the mark is added.
    EXPECT_EQ(v[2].colour, 0xFFFF0001u) << "red, given";
    EXPECT_EQ(v[2].nz, 1.0f);
}

TEST_F(Prim3D, PageEntriesMapOntoTheirFrame) {
    std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
    const int32_t page = GR_Texture_Create(64, 32, pixels.data(), uint32_t(pixels.size() * 4));
    TexturePageEntry entry{16, 8, 10, 20, 0, 0, 10, 20, 10, 20, int16_t(page)};
    GR_Texture_RegisterPageEntry(&entry);
    Record();
    Prim3D_Begin(PRIMITIVE_TRIANGLELIST, GR_Texture_HandleOf(&entry));
    Prim3D_VertexTexture(0, 0, 0, 1, 1);
    Prim3D_VertexTexture(0, 0, 0, 0, 0);
    Prim3D_End();
    ASSERT_EQ(handed_.size(), 1u);
    // The coordinates 0 to 1 span the entry's rectangle on the page, not the whole page. With the
    // entry at (16, 8) and 10 by 20 in size, u = 1 gives (16 + 10) / 64 and v = 1 gives (8 + 20) /
    // 32.
    EXPECT_FLOAT_EQ(handed_[0].vertices[0].u, 26.0f / 64);
    EXPECT_FLOAT_EQ(handed_[0].vertices[0].v, 28.0f / 32);
    EXPECT_FLOAT_EQ(handed_[0].vertices[1].u, 16.0f / 64);

    // An entry never handed out is refused; the primitive goes untextured.
    handed_.clear();
    ErrorTrap trap;
    // The copy has the same contents at another address, so the refusal shows that an entry is
    // known by its address and not by its fields.
    TexturePageEntry forged = entry;
    Prim3D_Begin(PRIMITIVE_TRIANGLELIST, GR_Texture_HandleOf(&forged));
    EXPECT_TRUE(trap.Says("Illegal texture supplied.")) << trap.Text();
    Prim3D_VertexTexture(0, 0, 0, 1, 1);
    Prim3D_End();
    ASSERT_EQ(handed_.size(), 1u);
    EXPECT_EQ(handed_[0].vertices[0].u, 1.0f) << "unmapped";
    // The entry is a local variable, so its registration must end before the test returns and its
    // address becomes invalid.
    GR_Texture_UnregisterPageEntry(&entry);
}

TEST_F(Prim3D, ShapesBuildTheirVertexCounts) {
    struct Case {
        const char* shape;
        std::function<void()> draw;
        std::vector<size_t> counts;
    };
    // A block is 6 faces of 2 triangles, 36 vertices. A cylinder side takes 2 * (steps + 1)
    // vertices with the steps held between 3 and 128, so 2 gives 8 and 1000 gives 258. A closing
    // disc is a fan of steps + 2. An ellipsoid is a stack of strips, two for 3 or 4 steps and
    // three for 5.
    const Case cases[] = {
        {"block", [] { Prim3D_DrawBlock(0, 0, 0, 1, 1, 1, -1, 1, 1); }, {36}},
        {"open cylinder of steps 2", [] { Prim3D_DrawCylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 2); }, {8}},
        {"open cylinder of steps 1000", [] { Prim3D_DrawCylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 1000); }, {258}},
        {"closed cylinder", [] { Prim3D_DrawCylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 24); }, {26, 50, 26}},
        {"closed cone", [] { Prim3D_DrawCone(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 8); }, {18, 10}},
        {"ellipsoid of steps 3", [] { Prim3D_DrawEllipsoid(0, 0, 0, 1, 1, 1, -1, 1, 1, 3); }, {8, 8}},
        {"ellipsoid of steps 4", [] { Prim3D_DrawEllipsoid(0, 0, 0, 1, 1, 1, -1, 1, 1, 4); }, {10, 10}},
        {"ellipsoid of steps 5", [] { Prim3D_DrawEllipsoid(0, 0, 0, 1, 1, 1, -1, 1, 1, 5); }, {12, 12, 12}},
        {"wall", [] { Prim3D_DrawWall(0, 0, 0, 3, 4, 1, -1, 1, 1); }, {4}},
        {"wall of no length", [] { Prim3D_DrawWall(2, 2, 0, 2, 2, 5, -1, 1, 1); }, {}},
        {"floor", [] { Prim3D_DrawFloor(0, 0, 0, 3, 1, 4, -1, 1, 1); }, {4}},
    };
    Record();
    for (const Case& c : cases) {
        handed_.clear();
        // Repeat is switched off before each shape, so a shape that turned it on and forgot to
        // restore it would be caught by the last check.
        GR_SetTextureRepeat(false);
        c.draw();
        EXPECT_EQ(Counts(), c.counts) << c.shape;
        EXPECT_FALSE(GR_GetTextureRepeat()) << c.shape << " sets repeat back";
    }
}

TEST_F(Prim3D, ShapeGeometry) {
    Record();
    Prim3D_DrawWall(0, 0, 0, 3, 4, 2, -1, 2, 3);
    ASSERT_EQ(handed_.size(), 1u);
    const Vertex3D& far = handed_[0].vertices[2];
    EXPECT_EQ(handed_[0].kind, PRIMITIVE_TRIANGLEFAN);
    // The wall runs from (0, 0) to (3, 4), a length of 5. Its normal is that direction turned a
    // quarter and scaled to length 1: (4/5, -3/5).
    EXPECT_FLOAT_EQ(far.nx, 0.8f);
    EXPECT_FLOAT_EQ(far.ny, -0.6f);
    EXPECT_EQ(far.z, 2);
    EXPECT_EQ(far.u, 2);
    EXPECT_EQ(far.v, 3);

    handed_.clear();
    Prim3D_DrawBlock(0, 0, 0, 1, 2, 3, -1, 4, 5);
    const auto& b = handed_[0].vertices;
    EXPECT_EQ(b[1].v, 5) << "face 1: P2 at (0, vr)";
    // Each face takes six vertices, so index 6 + 1 is the second vertex of the second face.
    EXPECT_EQ(b[6 + 1].u, 4) << "face 2 swaps P2's coordinates";
    EXPECT_EQ(b[6 + 1].v, 0);
    EXPECT_EQ(b[6 + 1].x, 1);
    EXPECT_EQ(b[6 + 1].nz, 1);
    EXPECT_EQ(b[0].colour, 0xFFFFFFFEu);

    handed_.clear();
    Prim3D_DrawEllipsoid(-1, -1, -2, 1, 1, 2, -1, 1, 1, 8);
    // The box spans z from -2 to 2, so its top is at 2.
    EXPECT_FLOAT_EQ(handed_[0].vertices[0].z, 2) << "the first ring starts at the top";
}

// Through the batch: 36-byte vertices, the strip split into two draws.
TEST_F(Prim3D, StripsReachTheDeviceAsTwoDraws) {
    Prim3D_Begin(PRIMITIVE_TRIANGLESTRIP, -1);
    for (int i = 0; i < 1001; ++i) Prim3D_Vertex(float(i), 0, 0);
    Prim3D_End();
    // No recorder is set, so the primitives wait in the vertex batch, and the flush sends them out
    // before the draws are counted.
    GraphicsFlush();
    const auto& draws = device_->Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertexCount, 1000u);
    EXPECT_EQ(draws[1].vertexCount, 3u);
    EXPECT_EQ(draws[1].stride, 36u);
    EXPECT_EQ(draws[1].type, gpu::PrimitiveType::TriangleStrip);
}

}  // namespace
}  // namespace graphics_test
