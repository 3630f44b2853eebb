/*
 * Checks how requests for vertices are gathered into draws and how those vertices reach the
 * device. The drawing tests add vertices, flush, and then read the draws and calls the recording
 * device logged; clearing the log first keeps setup calls out of the counts. Requests join while
 * primitive kind, texture, format and state stay the same. Three ways of handing over vertices are
 * covered: a ring buffer used unless another method is set, a pool of buffers with method 1, and
 * direct drawing with method 2.
 */
#include "GraphicsFixture.h"

#include <cstring>

#include "graphics/GR_ReadBack.h"

using namespace graphics_test;

namespace {

class VertexBatchTest : public GraphicsTest {};

TEST_F(VertexBatchTest, RequestsOfOneKeyJoinOneDrawWithTheirVerticesInOrder) {
    Start_Frame();
    device_->ClearLog();
    AddTriangles(3);
    AddTriangles(6);
    AddTriangles(3);
    GraphicsFlush();
    ASSERT_EQ(device_->Draws().size(), 1u);
    const auto& draw = device_->Draws()[0];
    EXPECT_EQ(draw.type, gpu::PrimitiveType::TriangleList);
    EXPECT_EQ(draw.primitiveCount, 4u);
    ASSERT_EQ(draw.vertexCount, 12u);
    EXPECT_EQ(draw.stride, 24u);
    // The colours number the vertices within a request, so the count starts again at 0 for each of
    // the three. Any lost or reordered vertex breaks the sequence.
    const int expected[12] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 0, 1, 2};
    for (int i = 0; i < 12; ++i) {
        BatchVertex v;
        std::memcpy(&v, draw.vertices.data() + i * 24, 24);
        EXPECT_EQ(v.colour, uint32_t(expected[i])) << i;
    }
}

TEST_F(VertexBatchTest, WhatSplitsADraw) {
    struct Case {
        const char* name;
        void (*between)();
        size_t draws;
    };
    // Static, because the lambdas are converted to plain function pointers and so cannot capture a
    // local.
    static GR_DeviceTexture other;
    const Case cases[] = {
        {"nothing", [] {}, 1},
        {"a render state change", [] { GR_SetBlendMode(BLEND_MODE_ADD); }, 2},
        {"a state set and set back", [] {
             // No vertices arrive between the two settings, so the second request finds the same
             // state as the first and still joins it.
             GR_SetAlphaTestRef(9);
             GR_SetAlphaTestRef(0);
         }, 1},
        {"a sampler state change", [] { GR_SetTextureRepeat(true); }, 2},
        {"an explicit flush", [] { GraphicsFlush(); }, 2},
        {"another texture", [] {
             auto* v = GR_AllocVertices(PRIMITIVE_TRIANGLELIST, &other, FVF_TEXTURED_VERTEX, 3);
             // Three textured vertices of 24 bytes. They make a draw of their own and keep the
             // requests before and after apart, hence three draws.
             std::memset(v, 0, 72);
         }, 3},
    };
    for (const Case& c : cases) {
        // Blend mode and repeat set by an earlier case would otherwise carry over. The flush comes
        // before the log is cleared, so that leftovers are not counted.
        RenderStateManager::Init();
        GR_ApplyDefaultRenderState();
        GraphicsFlush();
        device_->ClearLog();
        AddTriangles(3);
        c.between();
        AddTriangles(3);
        GraphicsFlush();
        EXPECT_EQ(device_->Draws().size(), c.draws) << c.name;
    }
}

TEST_F(VertexBatchTest, StripsAndFansAreNeverMerged) {
    for (int kind : {PRIMITIVE_LINESTRIP, PRIMITIVE_TRIANGLESTRIP, PRIMITIVE_TRIANGLEFAN}) {
        device_->ClearLog();
        // Four vertices of 16 bytes. Joined strips or fans would grow extra primitives between the
        // end of one and the start of the next, so even equal requests stay two draws.
        for (int i = 0; i < 2; ++i) std::memset(GR_AllocVertices(kind, nullptr, FVF_COLOUR_VERTEX, 4), 0, 64);
        GraphicsFlush();
        EXPECT_EQ(device_->Draws().size(), 2u) << kind;
    }
}

TEST_F(VertexBatchTest, PrimitiveCountsByKind) {
    struct Case {
        int kind;
        int vertices;
        uint32_t primitives;  // 0: nothing drawn
    } const cases[] = {
        {PRIMITIVE_POINTLIST, 5, 5},     {PRIMITIVE_LINELIST, 5, 2},     {PRIMITIVE_LINESTRIP, 5, 4},
        {PRIMITIVE_TRIANGLELIST, 7, 2},  {PRIMITIVE_TRIANGLESTRIP, 2, 0}, {PRIMITIVE_TRIANGLESTRIP, 5, 3},
        {PRIMITIVE_TRIANGLEFAN, 6, 4},   {PRIMITIVE_TRIANGLELIST, 2, 0}, {9, 4, 4},
    };
    for (const Case& c : cases) {
        device_->ClearLog();
        std::memset(GR_AllocVertices(c.kind, nullptr, FVF_COLOUR_VERTEX, c.vertices), 0, size_t(16 * c.vertices));
        GraphicsFlush();
        if (c.primitives == 0) {
            EXPECT_TRUE(device_->Draws().empty()) << c.kind << " " << c.vertices;
        } else {
            ASSERT_EQ(device_->Draws().size(), 1u) << c.kind;
            EXPECT_EQ(device_->Draws()[0].primitiveCount, c.primitives) << c.kind << " " << c.vertices;
        }
    }
}

TEST_F(VertexBatchTest, ARequestLargerThanTheRingDoublesItUntilItFits) {
    AddTriangles(3);
    GraphicsFlush();
    device_->ClearLog();
    // 294912 bytes hold 12288 textured vertices; 40000 need two doublings.
    AddTriangles(40002);
    GraphicsFlush();
    // 40002 vertices of 24 bytes need 960048 bytes. One doubling gives 589824, too few; the second
    // gives 1179648.
    EXPECT_EQ(g_BatchState.ringCapacity, 294912 * 4);
    auto creates = CallsNamed("CreateVertexBuffer");
    // The final size is found before a buffer is made, so no buffer of the size in between is
    // created.
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].args[0], uint64_t(294912 * 4));
    ASSERT_EQ(device_->Draws().size(), 1u);
    EXPECT_EQ(device_->Draws()[0].primitiveCount, 13334u);
}

TEST_F(VertexBatchTest, TheRingAdvancesWithNoOverwriteAndWrapsWithDiscard) {
    AddTriangles(7000);  // 168000 bytes
    GraphicsFlush();
    device_->ClearLog();
    AddTriangles(3);
    GraphicsFlush();
    // The ring stands at 168072 bytes, and another 168000 would end at 336072, past its 294912.
    AddTriangles(7000);  // does not fit before the end: starts over at 0
    GraphicsFlush();
    auto locks = CallsNamed("VertexBuffer::Lock");
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].args[1], 168000u);            // offset
    // No-overwrite promises the device that vertices it may still be reading are left alone. Going
    // back to 0 breaks that promise, so the wrap has to use discard.
    EXPECT_EQ(locks[0].args[3], gpu::kLockNoOverwrite);
    EXPECT_EQ(locks[1].args[1], 0u);
    EXPECT_EQ(locks[1].args[3], gpu::kLockDiscard);
    auto sources = CallsNamed("SetStreamSource");
    ASSERT_EQ(sources.size(), 2u);
    // The draw's stream offset must match the offset the vertices were written at.
    EXPECT_EQ(sources[0].args[2], 168000u);
    EXPECT_EQ(sources[1].args[2], 0u);
    // The ring keeps its place across a frame end.
    Start_Frame();
    End_Frame(false);
    device_->ClearLog();
    AddTriangles(3);
    GraphicsFlush();
    EXPECT_EQ(CallsNamed("VertexBuffer::Lock")[0].args[1], 168000u);
}

TEST_F(VertexBatchTest, PoolBuffersRestFourFramesAfterUse) {
    GR_SetVertexBufferMethod(1);
    // Counts the buffers made since the log was last cleared.
    auto creates = [this] { return CallsNamed("CreateVertexBuffer").size(); };
    AddTriangles(3);
    GraphicsFlush();
    EXPECT_EQ(creates(), 1u);
    EXPECT_EQ(CallsNamed("CreateVertexBuffer")[0].args[0], uint64_t(16384 * 24));
    Start_Frame();
    End_Frame(false);  // the buffer was used in this frame
    // In these four frames the buffers used before are still resting, so each frame needs a new
    // one.
    for (int frame = 1; frame <= 4; ++frame) {
        device_->ClearLog();
        AddTriangles(3);
        GraphicsFlush();
        EXPECT_EQ(creates(), 1u) << "rest frame " << frame << " makes a new buffer";
        Start_Frame();
        End_Frame(false);
    }
    // Four frames later the first buffer is handed out again.
    device_->ClearLog();
    AddTriangles(3);
    GraphicsFlush();
    EXPECT_EQ(creates(), 0u);
}

TEST_F(VertexBatchTest, WithoutBuffersVerticesGoStraightToTheDevice) {
    GR_SetVertexBufferMethod(2);
    AddTriangles(3);
    AddTriangles(3);
    GraphicsFlush();
    EXPECT_TRUE(CallsNamed("CreateVertexBuffer").empty());
    auto draws = CallsNamed("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // Both requests join into six vertices, which make two triangles.
    EXPECT_EQ(draws[0].args[1], 2u);
}

TEST_F(VertexBatchTest, ReleasedVerticesAreNotDrawn) {
    AddTriangles(6);
    // Three of the six vertices are given back before the flush, which leaves one triangle.
    GR_ReleaseVertices(3);
    GraphicsFlush();
    ASSERT_EQ(device_->Draws().size(), 1u);
    EXPECT_EQ(device_->Draws()[0].primitiveCount, 1u);
}

TEST_F(VertexBatchTest, VertexSizesOfFormats) {
    EXPECT_EQ(VertexSizeOfFormat(FVF_COLOUR_VERTEX), 16u);
    EXPECT_EQ(VertexSizeOfFormat(FVF_TEXTURED_VERTEX), 24u);
    EXPECT_EQ(VertexSizeOfFormat(FVF_3D_VERTEX), 36u);
    EXPECT_EQ(VertexSizeOfFormat(0x4002 | 0x40), 32u);  // position with w: 12 + 16, colour 4
    EXPECT_EQ(FormatOfVertexSize(16), FVF_COLOUR_VERTEX);
    EXPECT_EQ(FormatOfVertexSize(24), FVF_TEXTURED_VERTEX);
    EXPECT_EQ(FormatOfVertexSize(36), FVF_3D_VERTEX);
    // A number that is not a known vertex size comes back unchanged.
    EXPECT_EQ(FormatOfVertexSize(0x102), 0x102u);
}

}  // namespace
