// Textures, render targets and copies on the GL device, read back as pixels.
#include "GpuFixture.h"

#include "host/gpu/Dxt.h"
#include "host/gpu/ImageFile.h"
#include "host/gpu/image/DecodeAhead.h"
#include "support/FileBytes.h"

#include <algorithm>
#include <cmath>

namespace gpu_test {
namespace {

// Writes rows of bytes into a level through a lock.
void Fill(Texture* texture, uint32_t level, const std::vector<uint8_t>& bytes, uint32_t flags = 0) {
    // bytes is packed without gaps. For compressed formats a row is a row of blocks: an 8 x 8 DXT1
    // level has 2 rows of 16 bytes. A failed assertion here ends this helper and not the calling
    // test, though the failure is still recorded.
    SurfaceDesc desc;
    texture->GetLevelDesc(level, &desc);
    uint32_t pitch = FormatPitch(desc.format, desc.width), rows = FormatRows(desc.format, desc.height);
    ASSERT_EQ(bytes.size(), size_t(pitch) * rows);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, flags), kOk);
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(row) * locked.pitch,
                    bytes.data() + size_t(row) * pitch, pitch);
    ASSERT_EQ(texture->UnlockRect(level), kOk);
}

// Adds drawing and read-back helpers to the shared fixture, so that a texture can be judged by the
// pixels it gives. A typical test uploads, draws over the top-left corner and compares what it
// reads back.
class TextureTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // Blending stays off so that a texel's alpha reaches the target as it is and can be
        // compared like the colours.
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    }

    // Draws the texture over w x h pixels at the top-left, point sampled,
    // texel colours unchanged.
    void DrawTexture(Texture* texture, float w, float h) {
        device_->SetTexture(0, texture);
        // A strip of four corners makes two triangles. Texture coordinates run from 0 to 1 over w
        // x h, so drawing at the texture's own size gives one pixel per texel, and a larger size
        // gives blocks of equal pixels.
        TexturedVertex v[4] = {{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {w, 0, 0.5f, 0xFFFFFFFFu, 1, 0},
                               {0, h, 0.5f, 0xFFFFFFFFu, 0, 1}, {w, h, 0.5f, 0xFFFFFFFFu, 1, 1}};
        device_->SetFVF(kTexturedFvf);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]), kOk);
        // Unbound here so that callers may release the texture straight away.
        device_->SetTexture(0, nullptr);
    }

    // A side x side texture of pseudo-random blocks drawn at the top-left;
    // gives what was drawn and what the software decoder makes of the blocks.
    void DrawRandomBlocks(Format format, uint32_t side, uint32_t& seed, std::vector<uint32_t>* drawn,
                          std::vector<uint32_t>* reference) {
        std::vector<uint8_t> blocks(FormatPitch(format, side) * FormatRows(format, side));
        // seed belongs to the caller and moves on with each byte, so successive formats get
        // different blocks. The top byte is used because the low bits of such a generator repeat
        // after short periods.
        for (uint8_t& b : blocks) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        // DecodeDxt writes into the caller's memory, so the vector must have its full size first.
        reference->assign(size_t(side) * side, 0);
        DecodeDxt(format, blocks.data(), side, side, reference->data());
        Texture* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(side, side, 1, 0, format, Pool::Managed, &texture), kOk);
        Fill(texture, 0, blocks);
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        DrawTexture(texture, float(side), float(side));
        texture->Release();
        *drawn = Corner(side, side);
    }

    // Pixels x 0..w-1, y 0..h-1 of the back buffer.
    std::vector<uint32_t> Corner(uint32_t w, uint32_t h) {
        auto all = ReadTarget();
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) out.push_back(Pixel(all, x, y));
        return out;
    }
};

// One format with its texels as bytes in memory and as colours after sampling; the two differ
// where a format lacks channels or has fewer bits.
struct FormatCase {
    const char* name;
    Format format;
    std::vector<uint8_t> texels;    // 2 x 2, rows top first
    std::vector<uint32_t> expected; // what sampling gives, 0xAARRGGBB
};

TEST_F(TextureTest, EachFormatSamplesAsUploaded) {
    auto bytes32 = [](std::initializer_list<uint32_t> words) {
        std::vector<uint8_t> out;
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
        return out;
    };
    const float halfF = 0.5f, quarterF = 0.25f, oneF = 1.0f, zeroF = 0.0f;
    std::vector<uint8_t> r32;
    for (float f : {halfF, quarterF, oneF, zeroF}) {
        r32.resize(r32.size() + 4);
        std::memcpy(r32.data() + r32.size() - 4, &f, 4);
    }
    // Half floats: 0.5 = 0x3800, 0.25 = 0x3400, 1 = 0x3C00, 0 = 0.
    std::vector<uint8_t> r16 = {0x00, 0x38, 0x00, 0x34, 0x00, 0x3C, 0x00, 0x00};
    // A4R4G4B4 words: 0xF00F (opaque blue), 0x8F00 (half-alpha red),
    // 0xF0F0 (opaque green), 0x0FFF (transparent white).
    std::vector<uint8_t> argb16 = {0x0F, 0xF0, 0x00, 0x8F, 0xF0, 0xF0, 0xFF, 0x0F};
    // Sampling fills in missing or narrow channels: the X byte is ignored and alpha reads FF, a
    // 4-bit 8 widens to 0x88, and 0.5 and 0.25 come out near 0x80 and 0x40 on an 8-bit target.
    const FormatCase cases[] = {
        {"A8R8G8B8", Format::A8R8G8B8, bytes32({0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0xFF123456u}),
         {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0xFF123456u}},
        {"X8R8G8B8", Format::X8R8G8B8, bytes32({0x00FF0000u, 0x1200FF00u, 0x000000FFu, 0x7F123456u}),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF123456u}},
        {"A4R4G4B4", Format::A4R4G4B4, argb16, {0xFF0000FFu, 0x88FF0000u, 0xFF00FF00u, 0x00FFFFFFu}},
        // One red channel; green, blue and alpha read as 1.
        {"R16F", Format::R16F, r16, {0xFF80FFFFu, 0xFF40FFFFu, 0xFFFFFFFFu, 0xFF00FFFFu}},
        {"R32F", Format::R32F, r32, {0xFF80FFFFu, 0xFF40FFFFu, 0xFFFFFFFFu, 0xFF00FFFFu}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, c.format, Pool::Managed, &texture), kOk);
        Fill(texture, 0, c.texels);
        // Each of the 2 x 2 texels covers 8 x 8 pixels. The loop reads 3 pixels in from a texel's
        // corner, away from its neighbours: texel 3 is read at 11, 11.
        DrawTexture(texture, 16, 16);
        auto pixels = ReadTarget();
        for (int i = 0; i < 4; ++i) {
            uint32_t got = Pixel(pixels, (i % 2) * 8 + 3, (i / 2) * 8 + 3);
            // 0.5 x 255 is 127.5, which may round either way, hence the margin of 1.
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((got >> shift) & 255), int((c.expected[i] >> shift) & 255), 1)
                    << "texel " << i << std::hex << " got 0x" << got;
        }
        texture->Release();
    }
}

// Blocks from a fixed pseudo-random stream, drawn texel for texel and
// compared with the software decoder. Where the driver decodes the blocks
// itself it interpolates in its own fixed point: colours may land one step
// and DXT4/5 alphas two steps from the exact sevenths and thirds that the
// software decoder truncates.
TEST_F(TextureTest, DxtTexturesSampleAsTheSoftwareDecoderDecodes) {
    uint32_t seed = 99;
    for (Format format : {Format::DXT1, Format::DXT2, Format::DXT3, Format::DXT4, Format::DXT5}) {
        SCOPED_TRACE(uint32_t(format));
        std::vector<uint32_t> drawn, reference;
        DrawRandomBlocks(format, 16, seed, &drawn, &reference);
        for (size_t i = 0; i < drawn.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                ASSERT_NEAR(int((drawn[i] >> shift) & 255), int((reference[i] >> shift) & 255), 2)
                    << "texel " << i << std::hex << " drawn 0x" << drawn[i] << " reference 0x" << reference[i];
    }
}

// Without the driver's S3TC the device decodes blocks itself: then the
// texels drawn are the software decoder's exactly.
TEST_F(TextureTest, SoftwareDecodedDxtSamplesExactly) {
    HostWindow* window = Host_CreateWindow("software dxt", kWidth, kHeight, true);
    ASSERT_NE(window, nullptr);
    GLDeviceOptions options;
    options.softwareDxt = true;
    std::string error;
    // The option forces the software path also on drivers that have S3TC, and the caps check below
    // confirms that it took hold.
    std::unique_ptr<Device> software = CreateGLDevice(window, Parameters(), &error, options);
    ASSERT_NE(software, nullptr) << error;
    DeviceCaps caps;
    software->GetDeviceCaps(&caps);
    EXPECT_FALSE(caps.compressedTextures);
    // The drawing helpers work through device_, so it points at the new device for a while. SetUp
    // prepared the shared device and not this one, so the states and the projection the drawing
    // relies on are set here.
    device_ = software.get();
    device_->SetRenderState(RenderState::Lighting, 0);
    device_->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
    device_->SetRenderState(RenderState::ZEnable, 0);
    device_->SetTransform(TransformType::Projection, PixelProjection(kWidth, kHeight));
    uint32_t seed = 7;
    for (Format format : {Format::DXT1, Format::DXT3, Format::DXT5}) {
        SCOPED_TRACE(uint32_t(format));
        std::vector<uint32_t> drawn, reference;
        DrawRandomBlocks(format, 8, seed, &drawn, &reference);
        EXPECT_EQ(drawn, reference);
    }
    // The device goes before the window it draws into. device_ then dangles until it points back
    // at the shared device, which is reset before later tests use it.
    software.reset();
    Host_DestroyWindow(window);
    device_ = s_device;
    device_->Reset(Parameters());
}

// Targets saved and restored the way surfaces nest: the back buffer, then
// surface A, then B inside A, then back to A, then the back buffer.
TEST_F(TextureTest, RenderTargetsNestAndReadBack) {
    Texture *a = nullptr, *b = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 8, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &a), kOk);
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &b), kOk);
    Surface *surfaceA = nullptr, *surfaceB = nullptr, *saved = nullptr, *savedInA = nullptr;
    a->GetSurfaceLevel(0, &surfaceA);
    b->GetSurfaceLevel(0, &surfaceB);

    // GetRenderTarget hands out a reference, so saved and savedInA each need a release once the
    // target is restored.
    ASSERT_EQ(device_->GetRenderTarget(0, &saved), kOk);
    ASSERT_EQ(device_->SetRenderTarget(0, surfaceA), kOk);
    Viewport viewport;
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 16u);
    // The viewport follows the target, as just checked; the projection is a separate state and is
    // set to match after each change.
    device_->SetTransform(TransformType::Projection, PixelProjection(16, 8));
    device_->Clear(kClearTarget, 0xFFFF0000u, 1.0f, 0);

    ASSERT_EQ(device_->GetRenderTarget(0, &savedInA), kOk);
    EXPECT_EQ(savedInA, surfaceA);
    ASSERT_EQ(device_->SetRenderTarget(0, surfaceB), kOk);
    device_->SetTransform(TransformType::Projection, PixelProjection(8, 8));
    device_->Clear(kClearTarget, 0xFF00FF00u, 1.0f, 0);
    DrawRect(0, 0, 4, 8, 0xFF0000FFu);

    ASSERT_EQ(device_->SetRenderTarget(0, savedInA), kOk);
    device_->SetTransform(TransformType::Projection, PixelProjection(16, 8));
    // Only the right half of A is drawn over, so its left half shows whether the earlier clear
    // survived the time spent in B.
    DrawRect(8, 0, 16, 8, 0xFFFFFF00u);
    savedInA->Release();

    ASSERT_EQ(device_->SetRenderTarget(0, saved), kOk);
    saved->Release();
    device_->SetTransform(TransformType::Projection, PixelProjection(kWidth, kHeight));
    // B drawn into the back buffer's corner from its texture.
    DrawTexture(b, 8, 8);

    // Surfaces are read with their own width as the row length: 2 * 16 + 3 is pixel 3 of row 2 in
    // A.
    auto pixelsA = ReadTarget(surfaceA);
    EXPECT_EQ(pixelsA[2 * 16 + 3], 0xFFFF0000u);   // A's own clear
    EXPECT_EQ(pixelsA[2 * 16 + 12], 0xFFFFFF00u);  // drawn after B was left
    auto pixelsB = ReadTarget(surfaceB);
    EXPECT_EQ(pixelsB[3 * 8 + 1], 0xFF0000FFu);
    EXPECT_EQ(pixelsB[3 * 8 + 6], 0xFF00FF00u);
    auto back = ReadTarget();
    EXPECT_EQ(Pixel(back, 1, 3), 0xFF0000FFu);
    EXPECT_EQ(Pixel(back, 6, 3), 0xFF00FF00u);
    // Outside the 8 x 8 copy the back buffer must still be black, so the clears of A and B may not
    // have reached it.
    EXPECT_EQ(Pixel(back, 20, 20), 0xFF000000u);
    surfaceA->Release();
    surfaceB->Release();
    a->Release();
    b->Release();
}

TEST_F(TextureTest, DepthStencilSurfacesSwapWithTheTargets) {
    Surface *depth = nullptr, *saved = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, Format::D24S8, 0, true, &depth), kOk);
    ASSERT_EQ(device_->GetDepthStencilSurface(&saved), kOk);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), kOk);
    device_->SetRenderState(RenderState::ZEnable, 1);
    device_->Clear(kClearZBuffer, 0, 0.0f, 0);  // nothing passes LessEqual but z 0
    // At depth 0.5 against a cleared 0 the rectangle is rejected and its pixels stay black. With
    // the first surface back and cleared to 1, the same depth passes.
    DrawRect(0, 0, 8, 8, 0xFFFF0000u, 0.5f);
    ASSERT_EQ(device_->SetDepthStencilSurface(saved), kOk);
    device_->Clear(kClearZBuffer, 0, 1.0f, 0);
    DrawRect(8, 0, 16, 8, 0xFF00FF00u, 0.5f);
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 4, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 12, 4), 0xFF00FF00u);
    saved->Release();
    depth->Release();
}

// A 4-pixel row stretched to 16 with linear filtering against a bilinear
// reference between texel centres, clamped at the edges.
TEST_F(TextureTest, StretchCopyWithLinearFilteringMatchesAReference) {
    Surface *source = nullptr, *target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(4, 1, Format::A8R8G8B8, 0, true, &source), kOk);
    ASSERT_EQ(device_->CreateRenderTarget(16, 1, Format::A8R8G8B8, 0, true, &target), kOk);
    const uint32_t row[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF204060u, 0x80FF8000u};
    LockedRect locked;
    ASSERT_EQ(source->LockRect(&locked, nullptr, 0), kOk);
    std::memcpy(locked.bits, row, sizeof row);
    ASSERT_EQ(source->UnlockRect(), kOk);
    ASSERT_EQ(device_->StretchRect(source, nullptr, target, nullptr, TextureFilter::Linear), kOk);
    ASSERT_EQ(target->LockRect(&locked, nullptr, kLockReadOnly), kOk);
    const auto* got = static_cast<const uint32_t*>(locked.bits);
    for (int x = 0; x < 16; ++x) {
        // Maps the middle of target pixel x into the source and takes off half a pixel, so that s
        // counts from texel centre to texel centre. x = 6 gives 1.125, an eighth of the way from
        // texel 1 to texel 2. x = 0 gives -0.375 and is clamped to 0.
        float s = std::clamp((x + 0.5f) * 4 / 16 - 0.5f, 0.0f, 3.0f);
        // At s = 3 there is no texel 4, so x1 stays at 3 and the blend of a texel with itself
        // gives its own value.
        int x0 = int(s), x1 = std::min(x0 + 1, 3);
        float t = s - float(x0);
        for (int shift = 0; shift < 32; shift += 8) {
            // For x = 6 the low byte goes from 255 towards 96: 255 + (96 - 255) x 0.125 = 235.1.
            // The margin covers the rounding to whole bytes.
            float a = float((row[x0] >> shift) & 255), b = float((row[x1] >> shift) & 255);
            EXPECT_NEAR(int((got[x] >> shift) & 255), a + (b - a) * t, 1.01) << "pixel " << x;
        }
    }
    target->UnlockRect();
    source->Release();
    target->Release();
}

// An unscaled copy with linear filtering gives every pixel as it was, alpha
// too, wherever the rectangles lie.
TEST_F(TextureTest, UnscaledLinearCopyKeepsEveryPixel) {
    Surface *source = nullptr, *target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(4, 2, Format::A8R8G8B8, 0, true, &source), kOk);
    ASSERT_EQ(device_->CreateRenderTarget(8, 4, Format::A8R8G8B8, 0, true, &target), kOk);
    // Alphas of 0, 1, 0x7F and 0x80 are among the pixels, so blending or premultiplying during the
    // copy would show.
    const uint32_t rows[2][4] = {{0xFF000000u, 0xFFFFFFFFu, 0xFF204060u, 0x80FF8000u},
                                 {0x00123456u, 0x7F808080u, 0xFF0000FFu, 0x01FEDCBAu}};
    LockedRect locked;
    ASSERT_EQ(source->LockRect(&locked, nullptr, 0), kOk);
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch, rows[y], sizeof rows[y]);
    ASSERT_EQ(source->UnlockRect(), kOk);
    struct Case {
        Rect from, to;
    };
    // The whole source, then a 3 x 2 part moved to the target's bottom-right corner, then one
    // pixel. Right and bottom edges are exclusive, and both rectangles of a pair have the same
    // size, so no scaling takes place.
    for (const Case& c : {Case{{0, 0, 4, 2}, {0, 0, 4, 2}}, Case{{1, 0, 4, 2}, {5, 2, 8, 4}},
                          Case{{2, 1, 3, 2}, {7, 3, 8, 4}}}) {
        ASSERT_EQ(device_->StretchRect(source, &c.from, target, &c.to, TextureFilter::Linear), kOk);
        ASSERT_EQ(target->LockRect(&locked, nullptr, kLockReadOnly), kOk);
        for (int y = c.from.top; y < c.from.bottom; ++y)
            for (int x = c.from.left; x < c.from.right; ++x) {
                // The offset within the source rectangle is added to the target rectangle's
                // corner: in the second case source pixel 3, 1 lands at 7, 3.
                const int tx = c.to.left + x - c.from.left, ty = c.to.top + y - c.from.top;
                EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[size_t(ty) * (locked.pitch / 4) + tx], rows[y][x])
                    << "source pixel " << x << "," << y;
            }
        target->UnlockRect();
    }
    source->Release();
    target->Release();
}

// The read-back path of the graphics code: a rectangle of the back buffer
// stretched into a lockable target and read through a read-only lock.
TEST_F(TextureTest, BackBufferRectangleReadsBackThroughALockableTarget) {
    DrawRect(10, 10, 20, 14, 0xFF336699u);
    Surface *back = nullptr, *copy = nullptr;
    device_->GetBackBuffer(0, &back);
    ASSERT_EQ(device_->CreateRenderTarget(16, 8, Format::A8R8G8B8, 0, true, &copy), kOk);
    // The rectangle is 16 x 8, the size of the copy, so nothing is scaled and back buffer pixel x,
    // y arrives at x - 8, y - 8. The drawn area from 10, 10 to 20, 14 becomes 2, 2 to 12, 6.
    Rect from{8, 8, 24, 16};
    ASSERT_EQ(device_->StretchRect(back, &from, copy, nullptr, TextureFilter::Linear), kOk);
    LockedRect locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, kLockReadOnly), kOk);
    auto at = [&](int x, int y) {
        return static_cast<const uint32_t*>(locked.bits)[size_t(y) * (locked.pitch / 4) + x];
    };
    // The four pixels lie just inside and just outside two opposite corners of the area: 1, 1 and
    // 12, 5 are still background.
    EXPECT_EQ(at(1, 1), 0xFF000000u);
    EXPECT_EQ(at(2, 2), 0xFF336699u);
    EXPECT_EQ(at(11, 5), 0xFF336699u);
    EXPECT_EQ(at(12, 5), 0xFF000000u);
    copy->UnlockRect();
    copy->Release();
    back->Release();
}

// A system-memory texture carries its changed rectangles into a default-pool
// texture; what was written without marking stays behind.
TEST_F(TextureTest, UpdateTextureCopiesOnlyTheDirtyRectangles) {
    Texture *staging = nullptr, *target = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::SystemMem, &staging), kOk);
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Default, &target), kOk);
    LockedRect locked;
    EXPECT_NE(target->LockRect(0, &locked, nullptr, 0), kOk);  // default pool: not lockable
    std::vector<uint8_t> red(64), green(64);
    for (int i = 0; i < 16; ++i) {
        uint32_t r = 0xFFFF0000u, g = 0xFF00FF00u;
        std::memcpy(&red[i * 4], &r, 4);
        std::memcpy(&green[i * 4], &g, 4);
    }
    // An ordinary write marks the whole level as changed, so the first update copies all of it and
    // uses up the marks.
    Fill(staging, 0, red);
    ASSERT_EQ(device_->UpdateTexture(staging, target), kOk);
    // The staging texture is now green throughout, but with no mark set. Marking the 2 x 2 corner
    // afterwards is what lets the second update carry just those texels.
    Fill(staging, 0, green, kLockNoDirtyUpdate);
    Rect corner{0, 0, 2, 2};
    ASSERT_EQ(staging->AddDirtyRect(&corner), kOk);
    ASSERT_EQ(device_->UpdateTexture(staging, target), kOk);
    // Each texel covers 4 x 4 pixels. Pixels 1, 1 and 5, 5 are texels 0, 0 and 1, 1 in the marked
    // corner; 10, 2 and 2, 10 are texels 2, 0 and 0, 2 beside it, still red.
    DrawTexture(target, 16, 16);
    auto pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 10, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 2, 10), 0xFFFF0000u);
    staging->Release();
    target->Release();
}

// A lock of a rectangle hands out its top-left texel with the level's
// pitch; only that rectangle changes on the device.
TEST_F(TextureTest, RectangleLockChangesOnlyItsArea) {
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    std::vector<uint8_t> black(64, 0);
    for (size_t i = 3; i < 64; i += 4) black[i] = 0xFF;
    Fill(texture, 0, black);
    Rect area{1, 2, 3, 4};
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, &area, 0), kOk);
    // 16 bytes is the row of the whole level, not the 8 of the locked area; stepping by it puts
    // the area's second row beneath its first.
    EXPECT_EQ(locked.pitch, 16);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] = 0xFFFFFFFFu;
    ASSERT_EQ(texture->UnlockRect(0), kOk);
    DrawTexture(texture, 4, 4);
    auto pixels = Corner(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            bool inside = x >= 1 && x < 3 && y >= 2;
            EXPECT_EQ(pixels[y * 4 + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    // Rectangles outside the level, and a second lock, are refused.
    Rect outside{2, 2, 5, 3};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), kErrInvalidCall);
    // The read-only lock is held while the next one is tried, and it shuts that one out all the
    // same.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, kLockReadOnly), kOk);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kErrInvalidCall);
    texture->UnlockRect(0);
    texture->Release();
    // Compressed levels lock whole blocks only.
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, Format::DXT1, Pool::Managed, &texture), kOk);
    // DXT1 stores blocks of 4 x 4 texels, so an edge at 2 would cut through one, while 4 to 8 is
    // exactly the last block.
    Rect unaligned{2, 0, 6, 4}, aligned{4, 4, 8, 8};
    EXPECT_EQ(texture->LockRect(0, &locked, &unaligned, 0), kErrInvalidCall);
    ASSERT_EQ(texture->LockRect(0, &locked, &aligned, 0), kOk);
    EXPECT_EQ(locked.pitch, 16);  // two blocks of 8 bytes a row
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(TextureTest, LevelsTakeTheirOwnPixels) {
    Texture* texture = nullptr;
    // Asking for 0 levels makes the full chain: 4, 2 and 1 texels wide, three levels.
    ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    ASSERT_EQ(texture->LevelCount(), 3u);
    SurfaceDesc desc;
    texture->GetLevelDesc(2, &desc);
    EXPECT_EQ(desc.width, 1u);
    Surface* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), kOk);
    EXPECT_EQ(level->Desc().width, 2u);
    Surface* again = nullptr;
    // Both calls give the same surface, and each adds a reference, so two releases follow before
    // the texture's own.
    texture->GetSurfaceLevel(1, &again);
    EXPECT_EQ(again, level);
    again->Release();
    level->Release();
    texture->Release();
}

TEST_F(TextureTest, TextureFromAPngFileHoldsItsPixels) {
    std::vector<uint8_t> file = PngSuiteFile("basn6a08.png");
    std::vector<uint8_t> expected = PngSuiteFile("expected/basn6a08.rgba");
    ASSERT_EQ(expected.size(), 32u * 32 * 4);
    for (Pool pool : {Pool::Managed, Pool::Default}) {
        SCOPED_TRACE(uint32_t(pool));
        Texture* texture = nullptr;
        ImageInfo info;
        ASSERT_EQ(CreateTextureFromFileInMemoryEx(*device_, file.data(), file.size(), kDefault, kDefault, 1,
                                                  0, Format::A8R8G8B8, pool, kFilterNone, kFilterNone, 0,
                                                  &info, &texture), kOk);
        EXPECT_EQ(info.width, 32u);
        EXPECT_EQ(info.imageFileFormat, ImageFileFormat::Png);
        // The target is cleared to zero, alpha included, so a pixel left from the round before
        // cannot pass for a drawn one.
        device_->Clear(kClearTarget, 0x00000000u, 1.0f, 0);
        DrawTexture(texture, 32, 32);
        auto pixels = ReadTarget();
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const uint8_t* e = &expected[(y * 32 + x) * 4];
                uint32_t want = uint32_t(e[3]) << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
                ASSERT_EQ(Pixel(pixels, x, y), want) << x << "," << y;
            }
        texture->Release();
    }
}

// A managed level written whole lives on the GPU only; locks and reads take
// its pixels back, and what a partial lock writes joins them.
TEST_F(TextureTest, AManagedLevelWrittenWholeReadsBackAsWritten) {
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    std::vector<uint8_t> bytes(4 * 4 * 4);
    // i * 7 + 1 gives 64 bytes that are all different even after the cut to 8 bits, so a texel out
    // of place shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    Fill(texture, 0, bytes);
    LockedRect locked;
    Rect corner{1, 1, 2, 2};
    // The single texel at 1, 1 is index 5 of 16. The other fifteen must come through this partial
    // lock unchanged, which the comparison checks.
    ASSERT_EQ(texture->LockRect(0, &locked, &corner, 0), kOk);
    const uint32_t opaqueRed = 0xFFFF0000u;
    std::memcpy(locked.bits, &opaqueRed, 4);
    texture->UnlockRect(0);
    DrawTexture(texture, 4, 4);
    const std::vector<uint32_t> drawn = Corner(4, 4);
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t want;
        std::memcpy(&want, &bytes[i * 4], 4);
        EXPECT_EQ(drawn[i], i == 5 ? opaqueRed : want) << i;
    }
    Fill(texture, 0, bytes);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, kLockReadOnly), kOk);
    for (uint32_t row = 0; row < 4; ++row)
        EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked.bits) + row * locked.pitch, &bytes[row * 16], 16), 0);
    texture->UnlockRect(0);
    texture->Release();
}

// A level handed over whole draws and reads back as the block held; a block
// of the wrong size is refused and kept. Levels never written read as zero,
// also beside a partial write.
TEST_F(TextureTest, ATakenLevelDrawsItsBlockAndUnwrittenLevelsReadZero) {
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    std::vector<uint8_t> bytes(4 * 4 * 4), wrong(8, 1);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    // Copied before TakeLevel, which empties the vector it accepts.
    const std::vector<uint8_t> kept = bytes;
    // 8 bytes are not the 64 that a 4 x 4 level needs. The size check after it shows that the
    // caller keeps the block.
    EXPECT_FALSE(texture->TakeLevel(0, wrong));
    EXPECT_EQ(wrong.size(), 8u);
    ASSERT_TRUE(texture->TakeLevel(0, bytes));
    EXPECT_TRUE(bytes.empty());
    DrawTexture(texture, 4, 4);
    const std::vector<uint32_t> drawn = Corner(4, 4);
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t want;
        std::memcpy(&want, &kept[i * 4], 4);
        EXPECT_EQ(drawn[i], want) << i;
    }
    LockedRect locked;
    // Level 0 is compared over its first row of 16 bytes. Levels 1 and 2 were never written and
    // must give zeros over a first row of 8 and 4 bytes.
    for (uint32_t level = 0; level < 3; ++level) {
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, kLockReadOnly), kOk);
        const uint8_t* row = static_cast<uint8_t*>(locked.bits);
        if (level == 0) EXPECT_EQ(std::memcmp(row, kept.data(), 16), 0);
        else EXPECT_EQ(std::count(row, row + 4 * (4 >> level), 0), 4 * (4 >> level)) << level;
        texture->UnlockRect(level);
    }
    texture->Release();
    // A fresh texture written in one corner is zero elsewhere.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    Rect corner{0, 0, 1, 1};
    ASSERT_EQ(texture->LockRect(0, &locked, &corner, 0), kOk);
    const uint32_t opaqueRed = 0xFFFF0000u;
    std::memcpy(locked.bits, &opaqueRed, 4);
    texture->UnlockRect(0);
    // With the target blue, the zeros expected below can come only from the texture; an undrawn
    // pixel would stay blue.
    device_->Clear(kClearTarget, 0xFF0000FFu, 1.0f, 0);
    DrawTexture(texture, 4, 4);
    const std::vector<uint32_t> partial = Corner(4, 4);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(partial[i], i == 0 ? opaqueRed : 0u) << i;
    texture->Release();
}

// Files decoded ahead make the textures the files make when decoded then.
TEST_F(TextureTest, AFileDecodedAheadMakesTheSameTexture) {
    const std::vector<uint8_t> first = PngSuiteFile("basn6a08.png"), second = PngSuiteFile("basn2c08.png");
    // Makes a texture from the file and returns its 32 x 32 pixels as drawn, or an empty list if
    // the creation failed, after recording that failure.
    auto drawnFrom = [&](const std::vector<uint8_t>& file) {
        Texture* texture = nullptr;
        EXPECT_EQ(CreateTextureFromFileInMemoryEx(*device_, file.data(), file.size(), kDefault, kDefault, 1, 0,
                                                  Format::A8R8G8B8, Pool::Managed, kFilterNone, kFilterNone, 0,
                                                  nullptr, &texture), kOk);
        if (!texture) return std::vector<uint32_t>{};
        device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        DrawTexture(texture, 32, 32);
        texture->Release();
        return Corner(32, 32);
    };
    const std::vector<uint32_t> firstNow = drawnFrom(first), secondNow = drawnFrom(second);
    // The entries point into first and second, which stay alive past the drop at the end.
    DecodeAhead_Start({{first.data(), first.size()}, {second.data(), second.size()}});
    // Taken in the opposite order to the start list, so a result must be matched to its file and
    // not to its place.
    EXPECT_EQ(drawnFrom(second), secondNow);
    EXPECT_EQ(drawnFrom(first), firstNow);
    DecodedImage image;
    EXPECT_FALSE(DecodeAhead_Take(first.data(), first.size(), &image));  // each is taken once
    DecodeAhead_Drop();
}

TEST_F(TextureTest, TextureFromFileRoundsToPowersOfTwoAndMakesLevels) {
    std::vector<uint8_t> file = PngSuiteFile("cdfn2c08.png");  // 8 x 32
    Texture* texture = nullptr;
    ImageInfo info;
    // 8 and 32 are powers of two already, so the size stays. Default levels make the full chain,
    // counted from the longer side: 32, 16, 8, 4, 2, 1.
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(*device_, file.data(), file.size(), kDefault, kDefault, kDefault,
                                              0, kFormatFromFile, Pool::Managed, kFilterLinear, kFilterBox,
                                              0, &info, &texture), kOk);
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.height, 32u);
    EXPECT_EQ(texture->LevelCount(), 6u);
    texture->Release();
    // A size asked for is kept and the picture scaled to it.
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(*device_, file.data(), file.size(), 4, 4, 1, 0,
                                              Format::A4R4G4B4, Pool::Managed, kFilterLinear, kFilterBox, 0,
                                              &info, &texture), kOk);
    SurfaceDesc desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 4u);
    EXPECT_EQ(desc.format, Format::A4R4G4B4);
    texture->Release();
    // A whole PNG signature and chunk length, then the data ends inside the chunk type. The kind
    // can be recognised, but there is no picture to decode.
    const uint8_t damaged[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H'};
    // A pointer that is neither null nor valid, so the check at the end proves that the failing
    // call itself sets it to null.
    texture = reinterpret_cast<Texture*>(1);
    EXPECT_EQ(CreateTextureFromFileInMemoryEx(*device_, damaged, sizeof damaged, kDefault, kDefault, 1, 0,
                                              Format::A8R8G8B8, Pool::Managed, kFilterNone, kFilterNone, 0,
                                              nullptr, &texture), kErrInvalidData);
    EXPECT_EQ(texture, nullptr);
}

}  // namespace
}  // namespace gpu_test
