/*
 * Checks that a recording device logs its calls as text, captures the vertices of its draws and
 * answers queries, both alone and in front of the GL device. One helper issues the same frame to
 * whichever device it is given. Alone, the recorder's log and captured draws are held against
 * known values; in front of the GL device, the frame is drawn directly and then through the
 * recorder, and the call lists and pixels are compared. The helper begins and ends its own scene,
 * so a device with an open scene must end it first.
 */
#include "GpuFixture.h"

#include "host/gpu/record/RecordingDevice.h"

#include <algorithm>

namespace gpu_test {
namespace {

// A little frame of the kind the batch produces: state, a texture, a ring
// buffer written in two locks, two draws from it and one from memory.
void DrawFrame(Device& device) {
    device.BeginScene();
    device.Clear(kClearTarget | kClearZBuffer, 0xFF102030u, 1.0f, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
    device.SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
    // From here on vertex coordinates are pixels of a 64 x 48 target.
    device.SetTransform(TransformType::Projection, PixelProjection(64, 48));
    Texture* texture = nullptr;
    device.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);
    LockedRect locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Rows are found through the lock's pitch. Red grows by 60 with x and blue by 60 with y, so
    // texel 3, 2 is 0xFFB40078.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60);
    texture->UnlockRect(0);
    device.SetTexture(0, texture);

    VertexBuffer* ring = nullptr;
    device.CreateVertexBuffer(64 * sizeof(TexturedVertex), kUsageDynamic | kUsageWriteOnly, 0,
                              Pool::SystemMem, &ring);
    void* data = nullptr;
    TexturedVertex quad[6] = {{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0},  {16, 0, 0.5f, 0xFFFFFFFFu, 1, 0},
                              {0, 16, 0.5f, 0xFFFFFFFFu, 0, 1}, {16, 0, 0.5f, 0xFFFFFFFFu, 1, 0},
                              {16, 16, 0.5f, 0xFFFFFFFFu, 1, 1}, {0, 16, 0.5f, 0xFFFFFFFFu, 0, 1}};
    ring->Lock(0, 0, &data, kLockDiscard);
    std::memcpy(data, quad, sizeof quad);
    ring->Unlock();
    for (auto& v : quad) {
        v.x += 20;
        v.color = 0x80FFFFFFu;
    }
    // The second quad goes behind the first, at 6 x 24 = 144 bytes. The no-overwrite flag promises
    // to leave the bytes already written alone.
    ring->Lock(sizeof quad, 0, &data, kLockNoOverwrite);
    std::memcpy(data, quad, sizeof quad);
    ring->Unlock();
    device.SetFVF(kTexturedFvf);
    device.SetStreamSource(0, ring, 0, sizeof(TexturedVertex));
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    // The stream offset moves to 144 bytes while the start vertex stays 0, so capturing the
    // vertices has to take the offset into account.
    device.SetStreamSource(0, ring, sizeof quad, sizeof(TexturedVertex));
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);

    device.SetTexture(0, nullptr);
    ColorVertex line[2] = {{0, 30.5f, 0.5f, 0xFFFF0000u}, {40, 30.5f, 0.5f, 0xFFFF0000u}};
    device.SetFVF(kColorFvf);
    device.DrawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(ColorVertex));
    // The texture and the stream are both unbound before the releases, so that no released object
    // stays bound.
    device.SetStreamSource(0, nullptr, 0, 0);
    ring->Release();
    texture->Release();
    device.EndScene();
}

TEST(RecordingDeviceAlone, LogsCallsAndCapturesTheVerticesOfEachDraw) {
    PresentParameters params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 48;
    RecordingDevice recorder(nullptr, params);
    DrawFrame(recorder);

    const auto& draws = recorder.Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].type, PrimitiveType::TriangleList);
    EXPECT_EQ(draws[0].vertexCount, 6u);
    EXPECT_EQ(draws[0].fvf, kTexturedFvf);
    EXPECT_NE(draws[0].texture, 0u);
    TexturedVertex second[6];
    ASSERT_EQ(draws[1].vertices.size(), sizeof second);
    std::memcpy(second, draws[1].vertices.data(), sizeof second);
    // The second draw's corners are the first's moved by 20: 0 becomes 20, and 16 becomes 36.
    EXPECT_EQ(second[0].x, 20.0f);
    EXPECT_EQ(second[4].x, 36.0f);
    EXPECT_EQ(second[4].color, 0x80FFFFFFu);
    EXPECT_EQ(draws[1].renderStates[uint32_t(RenderState::SrcBlend)], uint32_t(Blend::SrcAlpha));
    EXPECT_EQ(draws[2].type, PrimitiveType::LineList);
    EXPECT_EQ(draws[2].texture, 0u);
    ColorVertex line[2];
    std::memcpy(line, draws[2].vertices.data(), sizeof line);
    EXPECT_EQ(line[1].x, 40.0f);

    // The ring's part of the log, word for word: serials 1 and 2 are the
    // back buffer and its depth buffer, 3 the texture, 4 the ring.
    auto text = recorder.CallText();
    auto start = std::find(text.begin(), text.end(), "CreateVertexBuffer(1536, 520, 0, 2)");
    ASSERT_NE(start, text.end());
    // 520 joins the dynamic and write-only flags, 8192 is the discard lock and 4096 the
    // no-overwrite one. The lines must stand in the log without a gap, so a change to the frame's
    // order changes this list too.
    const std::vector<std::string> expected = {
        "CreateVertexBuffer(1536, 520, 0, 2)",
        "VertexBuffer::Lock(4, 0, 0, 8192)",
        "VertexBuffer::Unlock(4)",
        "VertexBuffer::Lock(4, 144, 0, 4096)",
        "VertexBuffer::Unlock(4)",
        "SetFVF(322)",
        "SetStreamSource(0, 4, 0, 24)",
        "DrawPrimitive(4, 0, 2)",
        "SetStreamSource(0, 4, 144, 24)",
        "DrawPrimitive(4, 0, 2)",
        "SetTexture(0, 0)",
    };
    ASSERT_GE(size_t(text.end() - start), expected.size());
    EXPECT_EQ(std::vector<std::string>(start, start + long(expected.size())), expected);
    EXPECT_EQ(text.front(), "BeginScene()");
    EXPECT_EQ(text.back(), "EndScene()");
}

// A quad list is logged as itself and captured as the triangle list it draws.
TEST(RecordingDeviceAlone, CapturesAQuadListAsItsTriangles) {
    RecordingDevice recorder;
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(recorder.CreateVertexBuffer(12 * sizeof(ColorVertex), kUsageDynamic, kColorFvf, Pool::Default, &buffer),
              kOk);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, kLockDiscard), kOk);
    auto* corners = static_cast<ColorVertex*>(data);
    // The low byte of a vertex's colour carries its index, which lets the captured order be read
    // back below.
    for (uint32_t i = 0; i < 12; ++i) corners[i] = {float(i), 0, 0.5f, 0xFF000000u | i};
    ASSERT_EQ(buffer->Unlock(), kOk);
    recorder.SetFVF(kColorFvf);
    recorder.SetStreamSource(0, buffer, 0, sizeof(ColorVertex));
    // Two quads from vertex 4 use vertices 4 to 11, the last in the buffer. Starting at 8 they
    // would need 16 vertices where there are 12, so that call is refused and must leave no draw
    // behind.
    EXPECT_EQ(recorder.DrawQuadList(4, 2), kOk);
    EXPECT_EQ(recorder.DrawQuadList(8, 2), kErrInvalidCall);
    recorder.SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();

    ASSERT_EQ(recorder.Draws().size(), 1u);
    const auto& draw = recorder.Draws()[0];
    EXPECT_EQ(draw.type, PrimitiveType::TriangleList);
    EXPECT_EQ(draw.primitiveCount, 4u);
    ASSERT_EQ(draw.vertices.size(), 12 * sizeof(ColorVertex));
    std::vector<uint32_t> order;
    for (size_t i = 0; i < 12; ++i) {
        ColorVertex v;
        std::memcpy(&v, draw.vertices.data() + i * sizeof v, sizeof v);
        order.push_back(v.color & 0xFF);
    }
    // A quad a, b, c, d becomes the triangles a b c and c d a, so 4 to 7 give 4, 5, 6 and 6, 7, 4.
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8}));
    auto text = recorder.CallText();
    EXPECT_NE(std::find(text.begin(), text.end(), "DrawQuadList(4, 2)"), text.end());
}

TEST(RecordingDeviceAlone, KeepsStateTransformsAndTargetsForQueries) {
    RecordingDevice recorder;
    recorder.SetRenderState(RenderState::ZFunc, uint32_t(Compare::Greater));
    uint32_t value = 0;
    recorder.GetRenderState(RenderState::ZFunc, &value);
    EXPECT_EQ(value, uint32_t(Compare::Greater));
    Matrix m = Matrix::Identity();
    m.m[12] = 5;
    recorder.SetTransform(TransformType::World, m);
    Matrix back{};
    recorder.GetTransform(TransformType::World, &back);
    EXPECT_EQ(back.m[12], 5.0f);

    Texture* target = nullptr;
    ASSERT_EQ(recorder.CreateTexture(32, 16, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default,
                                     &target), kOk);
    Surface* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    recorder.SetRenderTarget(0, level);
    Surface* current = nullptr;
    ASSERT_EQ(recorder.GetRenderTarget(0, &current), kOk);
    EXPECT_EQ(current, level);
    Viewport viewport;
    recorder.GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 32u);
    current->Release();
    Surface* back_buffer = nullptr;
    recorder.GetBackBuffer(0, &back_buffer);
    // The back buffer goes back in place before the texture and its level are released, so that no
    // released surface stays bound.
    recorder.SetRenderTarget(0, back_buffer);
    back_buffer->Release();
    level->Release();
    target->Release();
}

// The recorder in front of the GL device logs exactly the calls the GL
// device receives, and what is drawn is the same as drawing directly.
TEST_F(GpuTest, RecorderInFrontOfTheGLDeviceLogsTheCallsItReceives) {
    // The fixture's scene is open at this point, and DrawFrame begins one itself. The last line of
    // the test opens a scene again for the fixture.
    device_->EndScene();
    DrawFrame(*device_);
    std::vector<uint32_t> direct = ReadTarget();

    RecordingDevice recorder(device_, Parameters());
    DeviceTrace received;
    // The trace starts after the direct drawing and is taken off before the read-back, so it holds
    // the calls of the recorded frame and no others. It must also be taken off while received
    // still exists.
    device_->SetTrace(&received);
    DrawFrame(recorder);
    device_->SetTrace(nullptr);

    ASSERT_EQ(recorder.Calls().size(), received.size());
    for (size_t i = 0; i < received.size(); ++i)
        ASSERT_EQ(recorder.Calls()[i].Text(), received[i].Text()) << "call " << i;
    EXPECT_EQ(recorder.Draws().size(), 3u);
    EXPECT_EQ(ReadTarget(), direct);
    // Something was drawn: the texture's corner and the line.
    EXPECT_NE(Pixel(direct, 15, 15), 0xFF102030u);
    // The line runs at y 30.5, the middle of pixel row 30, from x 0 to 40.
    EXPECT_EQ(Pixel(direct, 30, 30), 0xFFFF0000u);
    device_->BeginScene();
}

}  // namespace
}  // namespace gpu_test
