// Vector sprites: written payloads of each version read back with their
// fields, mutated payloads refused or read without going past their bytes,
// and drawing on the GL device (nested clip masks in the stencil, gradient
// fills, fringes, the draw_shape bracket) and the shape point test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/Geometry.h"
#include "graphics/DrawColour.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "sprite/Sprite_Class.h"
#include "sprite/VectorSprite.h"
#include "support/GLTestDevice.h"
#include "support/VectorShapes.h"

namespace {

using namespace vectors;

// Builds vector payloads from records, serialises them and hands the bytes to
// CSprite::LoadVectorData, then checks the loaded fields or draws and compares pixels. One GL
// device serves the whole suite: before a test it is reset, graphics start on it and a scene is
// opened and cleared; afterwards queued drawing is flushed and the scene closed before graphics
// stop. Pixels are read through Pixels(), which flushes first. Mask tests depend on the stencil
// starting at 0 and check that it returns there. Random tests use fixed seeds, so a failure can be
// repeated.
constexpr uint32_t kSide = 64;
constexpr uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu;

// The result is the loader's own verdict, which the refusal tests rely on. The byte vector dies on
// return, so nothing drawn later may point into it.
bool Load(CSprite& sprite, const VectorPayloadRecord& record) {
    const std::vector<uint8_t> bytes = WriteVectorPayload(record);
    sprite.type = SPRITE_TYPE_VECTOR;
    return sprite.LoadVectorData(bytes.data(), uint32_t(bytes.size()), 0, 0, {});
}

// GoogleTest makes a fresh fixture for each test, so m_sprite starts new each time, while the
// static window and device are made once and keep their state between tests. SetUp therefore has
// to restore what an earlier test may have changed.
class VectorSprites : public ::testing::Test {
protected:
    // Clip masks count in the stencil buffer, so the device needs a depth-stencil surface with
    // stencil bits. D24S8 gives eight of them, a count of at most 255.
    static gpu::PresentParameters Parameters() {
        gpu::PresentParameters p = GLTestParameters(kSide, kSide);
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = gpu::Format::D24S8;
        return p;
    }
    static void SetUpTestSuite() { OpenGLTestDevice("vector sprites", kSide, kSide, &s_window, &s_device); }
    // The reset comes before graphics are started on the device, and the scene is begun before the
    // clear. A fatal failure here makes GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(Parameters()), gpu::kOk);
        StartGraphicsOnDevice(s_device, kSide, kSide);
        UseIdentityWorld(kSide, kSide);
        // Anti-aliasing is global state that the fringe test changes. With the default put back,
        // the order of the tests cannot alter their pixels.
        g_SwfAntiAlias = GR_SwfAntiAlias{};
        s_device->BeginScene();
        // Opaque black and stencil 0 are the ground the pixel tests assume: an untouched pixel
        // reads as 0 through At(), and masks count up from 0.
        s_device->Clear(gpu::kClearTarget | gpu::kClearStencil | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    }
    // Queued triangles must reach the device while the scene is open and the sprite's textures
    // still exist, so the flush leads. The sprite is cleared before graphics stop because its
    // items and fills carry texture ids.
    void TearDown() override {
        GraphicsFlush();
        s_device->EndScene();
        m_sprite.Clear();
        g_SwfAntiAlias = GR_SwfAntiAlias{};
        StopGraphicsOnDevice();
    }
    // Without the flush the read would miss triangles still waiting in the batch. Pixel (x, y) of
    // the result sits at y * kSide + x.
    std::vector<uint32_t> Pixels() {
        GraphicsFlush();
        return ReadGLBackBuffer(s_device, kSide, kSide);
    }
    void Draw(float x = 0, float y = 0) { m_sprite.SpriteDraw(0, x, y, 1, 1, 0, 0xFFFFFF, 1); }
    // A full blue square drawn where the stencil is 0.
    void DrawBlueWhereStencilIsZero() {
        // A failed ASSERT leaves just this helper, not the test that called it; the caller's
        // checks for blue pixels then fail in turn.
        CSprite blue;
        ASSERT_TRUE(Load(blue, OneFrame({Shape(1, Solid(BLUE), {Polygon(Rectangle(0, 0, 64, 64))})}, {Object(0, 1)},
                                        64, 64)));
        // The stencil test is set by hand, apart from the sprite's own masking, so a count left
        // behind by an earlier mask shows up as a hole in the blue.
        RenderStateManager::SetRenderState(RS_STENCILENABLE, 1);
        RenderStateManager::SetRenderState(RS_STENCILREF, 0);
        RenderStateManager::SetRenderState(RS_STENCILFUNC, 3);
        blue.DrawShape(1, 1, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
        // Drawing the shape alone turns the stencil test off: draw it raw.
        RenderStateManager::SetRenderState(RS_STENCILENABLE, 1);
        blue.SpriteDraw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
    CSprite m_sprite;
};

// The colour channels of a pixel, each rounded to the nearest of 0, 0x80
// and 0xFF: fills multiply their colour by the draw colour, so a full
// channel comes out a level or two short of 255.
uint32_t At(const std::vector<uint32_t>& px, int x, int y) {
    // There is no bounds check: x and y must lie in 0..63. Alpha is dropped, so opaque red
    // 0xFFFF0000 comes back as 0xFF0000.
    const uint32_t p = px[size_t(y) * kSide + size_t(x)];
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = p >> shift & 255;
        // Just the ends snap: 0xFD becomes 0xFF and 0x05 becomes 0, while 0x09 to 0xF7 pass
        // unchanged. A half-lit pixel therefore cannot pass for black or full.
        out |= (c >= 0xF8 ? 0xFFu : c <= 0x08 ? 0u : c) << shift;
    }
    return out;
}

// ---- Reading ----

TEST_F(VectorSprites, EachVersionReadsTheFieldsItCarries) {
    // What a payload version should give back. fringeEdges counts edges, but lineFringeEdges
    // counts indices, two to an edge, which is why its check halves it.
    struct Case {
        uint32_t version;
        size_t fringeEdges, lineFringeEdges;
        int32_t gradientEntry;
        bool bitmapTexture;
    };
    // One record is written at each version, and the reader must return what that version holds:
    // fill fringes from 5, line fringes from 6, and at 8 page entries, with the bitmap then making
    // no texture of its own.
    for (const Case c : {Case{4, 0, 0, -1, true}, Case{5, 4, 0, -1, true}, Case{6, 4, 2, -1, true},
                         Case{7, 4, 2, -1, true}, Case{8, 4, 2, 3, false}}) {
        VectorItemRecord bitmap;
        bitmap.kind = 2;
        bitmap.id = 7;
        bitmap.format = 6;
        bitmap.width = bitmap.height = 2;
        // Sixteen bytes are 2 x 2 pixels of four bytes. The page entry below is set for the older
        // versions too, which must still read back -1.
        bitmap.image = std::vector<uint8_t>(16, 0xFF);
        bitmap.pageEntryIndex = 3;
        VectorFillRecord gradient;
        gradient.kind = 2;
        gradient.pageEntryIndex = 3;
        gradient.stops = {{0, RED}, {255, BLUE}};
        VectorMeshRecord mesh = Polygon(Rectangle(0, 0, 10, 10), true);
        mesh.lineIndex = 0;
        mesh.linePoints = {0, 0, 10, 0, 10, 10};
        mesh.lineTriangles = {0, 1, 2};
        mesh.lineFringeEdges = {0, 1};
        // Three line points take three pairs of offsets, hence six numbers; the one fringe edge
        // joins points 0 and 1.
        mesh.lineFringeOffsets = {0, 1, 0, 1, 0, 1};
        VectorItemRecord shape = Shape(9, gradient, {mesh});
        shape.subshapes[0].fills.push_back(Solid(GREEN));
        shape.subshapes[0].lineColours = {RED};
        VectorPayloadRecord record = OneFrame({bitmap, shape}, {Object(1, 1)}, 12.5f, 10.9f);
        record.version = c.version;
        CSprite sprite;
        ASSERT_TRUE(Load(sprite, record)) << c.version;
        const VectorData& data = *sprite.vector;
        EXPECT_EQ(data.version, int32_t(c.version));
        ASSERT_EQ(data.items.size(), 2u);
        EXPECT_EQ(data.items[0].kind, VECTOR_ITEM_BITMAP);
        EXPECT_EQ(data.items[0].textureId >= 0, c.bitmapTexture) << c.version;
        EXPECT_EQ(data.items[0].pageEntryIndex, c.bitmapTexture ? -1 : 3);
        const VectorSubshape& subshape = data.items[1].subshapes.at(0);
        ASSERT_EQ(subshape.fills.size(), 2u);
        EXPECT_EQ(subshape.fills[0]->pageEntryIndex, c.gradientEntry) << c.version;
        EXPECT_GE(subshape.fills[0]->textureId, 0);  // made also when a page entry is named
        EXPECT_EQ(subshape.fills[1]->colour, GREEN);
        EXPECT_EQ(subshape.lineColours.at(0), RED);
        const VectorMesh& read = subshape.meshes.at(0);
        EXPECT_EQ(read.triangles.size(), 6u);
        EXPECT_EQ(read.fringeEdges.size() / 2, c.fringeEdges) << c.version;
        EXPECT_EQ(read.lineFringeEdges.size() / 2, c.lineFringeEdges / 2) << c.version;
        // No masks: not precise, the size is the truncated timeline maximum.
        EXPECT_FALSE(sprite.precise);
        // Rounding would give 13 and 11 here, so 12.5 and 10.9 tell truncation from rounding.
        EXPECT_EQ(sprite.width, 12);
        EXPECT_EQ(sprite.height, 10);
        EXPECT_EQ(sprite.frameCount, 1);
    }
}

TEST_F(VectorSprites, MasksSizeTheSpriteAndStopAtItsPixels) {
    VectorPayloadRecord record =
        OneFrame({Shape(1, Solid(RED), {Polygon(Rectangle(0, 0, 4, 2))})}, {Object(0, 1)}, 4, 2);
    record.maskWidth = 4;
    record.maskHeight = 2;
    // Three solid, two clear, then a run far past the eight pixels.
    record.maskRuns = {{0x82, 0x01, 0xFF, 0xFF}};
    CSprite sprite;
    ASSERT_TRUE(Load(sprite, record));
    EXPECT_TRUE(sprite.precise);
    EXPECT_EQ(sprite.width, 4);
    ASSERT_EQ(sprite.masks.size(), 1u);
    // The high bit of a run byte marks solid pixels and the low seven bits hold the length less
    // one. 0x82 gives three solid and 0x01 two clear; 0xFF asks for 128 solid but finds room for
    // three, and the last byte finds none.
    EXPECT_EQ(sprite.masks[0], (std::vector<uint8_t>{1, 1, 1, 0, 0, 1, 1, 1}));
}

TEST(VectorGradient, ColoursBetweenStopsAndAtTheEnds) {
    VectorFill fill;
    EXPECT_EQ(Gradient_ColourAt(fill, 10), 0u);  // no stops: transparent black
    fill.stops = {{100, 0xFF0000FFu}};
    EXPECT_EQ(Gradient_ColourAt(fill, 0), 0xFF0000FFu);
    EXPECT_EQ(Gradient_ColourAt(fill, 255), 0xFF0000FFu);
    fill.stops = {{0, 0xFF000000u}, {128, 0xFF0000FFu}, {128, 0xFFFF0000u}};
    // Halfway between black and blue, 255 / 2 is cut to 127, so blue is 0x7F. Alpha is 0xFE, not
    // 0xFF, as two halves cut to 127 add up to 254.
    EXPECT_EQ(Gradient_ColourAt(fill, 64), 0xFE00007Fu);
    // Two stops share position 128. Exactly there the earlier one (blue) counts; past it the later
    // one (red) holds to the end, even for a position far beyond 255.
    EXPECT_EQ(Gradient_ColourAt(fill, 128), 0xFF0000FFu);
    EXPECT_EQ(Gradient_ColourAt(fill, 200), 0xFFFF0000u);
    EXPECT_EQ(Gradient_ColourAt(fill, 900), 0xFFFF0000u);
}

TEST_F(VectorSprites, DamagedCountsAndIndicesAreRefused) {
    VectorMeshRecord mesh = Polygon(Rectangle(0, 0, 4, 4), true);
    // Damages a fresh record before it is written, so the bytes are well formed apart from that
    // one value. Refusal means both a false result and no vector data left on the sprite.
    auto refused = [&](auto damage) {
        VectorMeshRecord copy = mesh;
        VectorPayloadRecord record = OneFrame({Shape(1, Solid(RED), {copy})}, {Object(0, 1)}, 4, 4);
        damage(record);
        CSprite sprite;
        return !Load(sprite, record) && !sprite.vector;
    };
    // The rectangle has points 0 to 3, so index 4 is the first one out of range. The fill and item
    // indices below are likewise one past a list of one.
    EXPECT_TRUE(refused([](VectorPayloadRecord& r) { r.items[0].subshapes[0].meshes[0].triangles[2] = 4; }));
    EXPECT_TRUE(refused([](VectorPayloadRecord& r) { r.items[0].subshapes[0].meshes[0].fringeEdges[1] = 9; }));
    EXPECT_TRUE(refused([](VectorPayloadRecord& r) { r.items[0].subshapes[0].meshes[0].fillIndex = 1; }));
    EXPECT_TRUE(refused([](VectorPayloadRecord& r) { r.frames[0].objects[0].itemIndex = 1; }));
    EXPECT_TRUE(refused([](VectorPayloadRecord& r) {
        // The mask would have 2^40 pixels, a product that wraps to 0 in 32 bits. A size check made
        // after such a wrap would let it through.
        r.maskWidth = 1 << 20, r.maskHeight = 1 << 20;
        r.maskRuns = {{0x80}};
    }));
    // The control case: the undamaged record loads, so the refusals above come from the damage and
    // not from the record itself.
    EXPECT_FALSE(refused([](VectorPayloadRecord&) {}));
    // Cut anywhere, the payload is refused.
    const std::vector<uint8_t> whole =
        WriteVectorPayload(OneFrame({Shape(1, Solid(RED), {mesh})}, {Object(0, 1)}, 4, 4));
    // Cuts fall on four-byte steps from an empty payload up to just short of the whole one.
    for (size_t cut = 0; cut < whole.size(); cut += 4) {
        CSprite sprite;
        EXPECT_FALSE(sprite.LoadVectorData(whole.data(), uint32_t(cut), 0, 0, {})) << cut;
    }
}

// Every kind of field in one payload, to be mutated.
VectorPayloadRecord Everything(uint32_t version) {
    VectorItemRecord bitmap;
    bitmap.kind = 2;
    bitmap.id = 3;
    bitmap.format = 5;
    bitmap.width = bitmap.height = 2;
    // A colour-mapped row is padded to four bytes: the indices are 0, 1 and then 1, 0, each pair
    // followed by two filler bytes. The table holds two RGBA colours, red and blue.
    bitmap.image = {0, 1, 0, 0, 1, 0, 0, 0};
    bitmap.table = {255, 0, 0, 255, 0, 0, 255, 255};
    VectorFillRecord gradient;
    gradient.kind = 2;
    gradient.gradientKind = 1;
    gradient.stops = {{0, RED}, {200, BLUE}};
    VectorFillRecord bitmapFill;
    bitmapFill.kind = 3;
    // The fill names its bitmap by id, 3, not by its place in the item list, which is 0.
    bitmapFill.bitmapId = 3;
    VectorMeshRecord mesh = Polygon(Rectangle(0, 0, 8, 8), true);
    mesh.lineIndex = 0;
    mesh.linePoints = {0, 0, 10, 0, 10, 10};
    mesh.lineTriangles = {0, 1, 2};
    VectorItemRecord shape = Shape(4, gradient, {mesh});
    shape.subshapes[0].fills.push_back(bitmapFill);
    shape.subshapes[0].lineColours = {GREEN};
    VectorMeshRecord second = Polygon(Rectangle(2, 2, 6, 6));
    second.fillIndex = 1;
    shape.subshapes[0].meshes.push_back(second);
    // The first object masks up to depth 3 and the second lies inside it at depth 2, so drawing
    // this payload also runs the stencil path.
    VectorPayloadRecord record = OneFrame({bitmap, shape}, {Object(1, 1, 3), Object(1, 2)}, 8, 8);
    record.version = version;
    record.maskWidth = record.maskHeight = 8;
    // The runs are 16 solid, 16 clear and 64 solid: 96 pixels for a mask of 64, so the last run
    // has to be cut to 32.
    record.maskRuns = {{0x8F, 0x0F, 0xBF}};
    return record;
}

TEST_F(VectorSprites, TenThousandMutatedPayloadsAreRefusedOrReadAndDrawn) {
    std::mt19937 random(84);
    int loaded = 0;
    for (int i = 0; i < 10000; ++i) {
        std::vector<uint8_t> bytes = WriteVectorPayload(Everything(i % 2 ? 6 : 8));
        const int changes = 1 + int(random() % 4);
        for (int c = 0; c < changes; ++c) {
            // The modulo needs a non-empty vector. Case 2 below may cut at 0, which is why the
            // loop ends as soon as the bytes are gone.
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] ^= uint8_t(1u << (random() % 8)); break;
            case 1: bytes[at] = uint8_t(random()); break;
            case 2: bytes.resize(at); break;
            default: {
                // A word (a count, length or index) made huge.
                const size_t word = at & ~size_t(3);
                // Values from 0x7FFFFF00 to 0x7FFFFFFF are still positive as signed 32-bit
                // numbers, so a test for negative counts misses them, and adding to or multiplying
                // them overflows. An earlier cut can leave fewer than four bytes at the end, hence
                // the bounds test before the copy.
                const uint32_t huge = 0x7FFFFF00u | (random() & 0xFF);
                if (word + 4 <= bytes.size()) std::memcpy(&bytes[word], &huge, 4);
                break;
            }
            }
            if (bytes.empty()) break;
        }
        CSprite sprite;
        sprite.type = SPRITE_TYPE_VECTOR;
        // Refusal is a good outcome, so it just moves on. Emptied bytes also come here, with size
        // 0.
        if (!sprite.LoadVectorData(bytes.data(), uint32_t(bytes.size()), 1, 1, {})) continue;
        ++loaded;
        // The loop counter serves as frame number, far beyond the single frame the record was
        // written with. Drawing has to cope with that as well as with the mutated values.
        sprite.DrawVectorFrame(i, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        sprite.VectorShapeContainsPoint(4, 0, 0, 0, 1, 1, 3, 3);
        if (i % 50 == 0) GraphicsFlush();
    }
    GraphicsFlush();
    // Guards against a loader that refuses everything, which would otherwise pass without drawing
    // once.
    EXPECT_GT(loaded, 100);
}

// ---- Drawing ----

TEST_F(VectorSprites, NestedMasksShowOnlyWhereTheStencilIsTwo) {
    // Mask A: the left 40 columns; mask B: the top 32 rows (inside A's
    // depth); red over everything inside both; green after both end.
    const VectorPayloadRecord record = OneFrame(
        {Shape(1, Solid(0xFF808080u), {Polygon(Rectangle(0, 0, 40, 64))}),
         Shape(2, Solid(0xFF808080u), {Polygon(Rectangle(0, 0, 64, 32))}),
         Shape(3, Solid(RED), {Polygon(Rectangle(0, 0, 64, 64))}),
         Shape(4, Solid(GREEN), {Polygon(Rectangle(50, 50, 60, 60))})},
        {Object(0, 1, 10), Object(1, 2, 10), Object(2, 3), Object(3, 11)}, 64, 64);
    // Mask A lifts the stencil to 1 in columns 0 to 39, and B to 2 where its rows 0 to 31 cross A.
    // Red at depth 3 shows just there. Both masks reach to depth 10, so green at depth 11 is drawn
    // unclipped.
    ASSERT_TRUE(Load(m_sprite, record));
    Draw();
    const std::vector<uint32_t> px = Pixels();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Pixel centres decide coverage, so a square from 50 to 60 fills pixels 50 to 59. The
            // grey of the masks must not appear anywhere.
            const bool red = x < 40 && y < 32, green = x >= 50 && x < 60 && y >= 50 && y < 60;
            ASSERT_EQ(At(px, x, y), red ? 0xFF0000u : green ? 0x00FF00u : 0u) << x << "," << y;
        }
    // Every increment was matched: the stencil is 0 everywhere again.
    DrawBlueWhereStencilIsZero();
    const std::vector<uint32_t> after = Pixels();
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7) ASSERT_EQ(At(after, x, y), 0x0000FFu) << x << "," << y;
}

TEST_F(VectorSprites, ALinearGradientFillMatchesItsStopsAcrossTheShape) {
    VectorFillRecord gradient;
    gradient.kind = 2;
    gradient.gradientKind = 0;
    // x from 0 to 64 pixels (1280 units) onto gradient space -16384..16384.
    const float matrix[9] = {32768.0f / 1280.0f, 0, -16384, 0, 0, 0, 0, 0, 1};
    // One pixel is 20 units and one unit is 25.6 steps of gradient space. Pixel 32 is 640 units,
    // and 640 * 25.6 - 16384 = 0, the middle of the gradient. The y terms are 0, so rows are
    // alike.
    std::copy(matrix, matrix + 9, gradient.matrix);
    gradient.stops = {{0, RED}, {255, BLUE}};
    ASSERT_TRUE(Load(m_sprite, OneFrame({Shape(1, gradient, {Polygon(Rectangle(0, 0, 64, 64))})}, {Object(0, 1)},
                                        64, 64)));
    Draw();
    const std::vector<uint32_t> px = Pixels();
    const VectorFill& fill = *m_sprite.vector->items[0].subshapes[0].fills[0];
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; ++x) {
            // The colour is taken at the pixel's centre: x = 0 asks for position 2 and x = 63 for
            // 254. One pixel spans four positions, which is also the tolerance below. At() is not
            // used, since it would snap values near the ends.
            const uint32_t want = Gradient_ColourAt(fill, int((x + 0.5f) / 64.0f * 256.0f)) & 0xFFFFFF;
            const uint32_t got = px[size_t(y) * kSide + size_t(x)];
            for (int shift = 0; shift < 24; shift += 8)
                ASSERT_NEAR(int(got >> shift & 255), int(want >> shift & 255), 4) << x << "," << y;
        }
}

TEST_F(VectorSprites, BitmapFillsOfDirectAndColourMappedPixelsMapTheirTexels) {
    // A 2 x 2 bitmap (red, green / blue, white) over a 32 x 32 square, one
    // texel to 16 pixels: each quarter shows one texel at its centre.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    struct Case {
        uint32_t format;
        std::vector<uint8_t> image, table;
    };
    for (const Case& c : {Case{6, rgba, {}}, Case{5, {0, 1, 0, 0, 2, 3, 0, 0}, rgba}}) {
        VectorItemRecord bitmap;
        bitmap.kind = 2;
        bitmap.id = 8;
        bitmap.format = c.format;
        bitmap.width = bitmap.height = 2;
        bitmap.image = c.image;
        bitmap.table = c.table;
        VectorFillRecord fill;
        fill.kind = 3;
        fill.bitmapKind = 1;
        fill.bitmapId = 8;
        // Sixteen pixels make one texel, so pixel 8 falls at about 0.5, inside the first texel,
        // and pixel 24 at about 1.5, inside the second.
        fill.matrix[0] = fill.matrix[4] = 1.0f / (16 * kUnits);
        VectorPayloadRecord record =
            OneFrame({bitmap, Shape(1, fill, {Polygon(Rectangle(0, 0, 32, 32))})}, {Object(1, 1)}, 32, 32);
        // At version 7 a bitmap makes its texture from its own pixels; version 8 would look to a
        // page entry instead.
        record.version = 7;
        CSprite sprite;
        ASSERT_TRUE(Load(sprite, record)) << c.format;
        // Pixels() has already flushed the case before, so the clear leaves nothing of it to be
        // taken for this one's result.
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
        sprite.SpriteDraw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        const std::vector<uint32_t> px = Pixels();
        EXPECT_EQ(At(px, 8, 8), 0xFF0000u) << c.format;
        EXPECT_EQ(At(px, 24, 8), 0x00FF00u) << c.format;
        EXPECT_EQ(At(px, 8, 24), 0x0000FFu) << c.format;
        EXPECT_EQ(At(px, 24, 24), 0xFFFFFFu) << c.format;
        EXPECT_EQ(At(px, 40, 8), 0u) << c.format;
    }
}

TEST_F(VectorSprites, FringesFadeOutsideTheEdgesOnlyWithAntiAliasing) {
    ASSERT_TRUE(Load(m_sprite, OneFrame({Shape(1, Solid(0xFFFFFFFFu), {Polygon(Rectangle(20, 20, 44, 44), true)})},
                                        {Object(0, 1)}, 64, 64)));
    struct Case {
        bool aa;
        float level;
        int halfLow, halfHigh;  // the row just outside the top edge
    };
    // Row 19 has its centre half a pixel outside the edge at y = 20, so a one-pixel fade leaves it
    // near half of 255, and 90 to 170 brackets that. Level 0 must look the same as no
    // anti-aliasing.
    for (const Case c : {Case{false, 1, 0, 0}, Case{true, 1, 90, 170}, Case{true, 0, 0, 0}}) {
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
        g_SwfAntiAlias.enabled = c.aa;
        g_SwfAntiAlias.level = c.level;
        Draw();
        const std::vector<uint32_t> px = Pixels();
        const int outside = int(px[19 * kSide + 32] & 255);
        EXPECT_GE(outside, c.halfLow) << c.aa << " " << c.level;
        EXPECT_LE(outside, c.halfHigh) << c.aa << " " << c.level;
        EXPECT_EQ(At(px, 32, 17), 0u);
        // Rows 20 and 43 are the first and last inside the square. They stay full, so the fade
        // adds pixels outside and takes none from the shape.
        EXPECT_EQ(At(px, 32, 20), 0xFFFFFFu);
        EXPECT_EQ(At(px, 32, 43), 0xFFFFFFu);
        EXPECT_EQ(At(px, 17, 32), 0u);
    }
}

TEST_F(VectorSprites, DrawShapeMasksUntilTheBracketCloses) {
    ASSERT_TRUE(Load(m_sprite, OneFrame({Shape(1, Solid(0xFF808080u), {Polygon(Rectangle(0, 0, 16, 64))}),
                                         Shape(2, Solid(RED), {Polygon(Rectangle(0, 0, 64, 64))}),
                                         Shape(3, Solid(GREEN), {Polygon(Rectangle(0, 0, 64, 64))})},
                                        {Object(0, 1)}, 64, 64)));
    // Id -1 opens the bracket and -2 closes it. Between them mode 1 adds a shape to the mask and
    // mode 2 draws inside it: red covers the whole target but shows just in columns 0 to 15.
    m_sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    m_sprite.DrawShape(1, 1, 5, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    m_sprite.DrawShape(2, 2, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    m_sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    // After the bracket a shape draws everywhere again (green: the draw
    // colour multiplies the fill's).
    m_sprite.DrawShape(3, 2, 0, 0, 48, 1, 0.25f, 0, 0xFFFFFF, 0, 1);
    const std::vector<uint32_t> px = Pixels();
    EXPECT_EQ(At(px, 8, 20), 0xFF0000u);
    EXPECT_EQ(At(px, 30, 20), 0u);
    EXPECT_EQ(At(px, 30, 56), 0x00FF00u);
    // A full stack refuses more masks; closing the bracket unwinds it all.
    m_sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    // 300 masks are more than the 255 an eight-bit stencil can count. Closing must undo exactly
    // those that were accepted, or the blue square below would have a hole in columns 0 to 15.
    for (int i = 0; i < 300; ++i) m_sprite.DrawShape(1, 1, 1000, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    m_sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    DrawBlueWhereStencilIsZero();
    const std::vector<uint32_t> after = Pixels();
    EXPECT_EQ(At(after, 8, 8), 0x0000FFu);
    EXPECT_EQ(At(after, 40, 8), 0x0000FFu);
}

TEST_F(VectorSprites, CollisionShapeAgreesWithPointInTriangle) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-20, 20);
    std::vector<float> corners;
    VectorMeshRecord mesh;
    for (uint32_t t = 0; t < 6; ++t)
        for (int k = 0; k < 3; ++k) {
            const float x = coordinate(random), y = coordinate(random);
            corners.insert(corners.end(), {x, y});
            // Payload points are in file units, while corners keeps the same values in pixels for
            // the reference test.
            mesh.points.insert(mesh.points.end(), {x * kUnits, y * kUnits});
            mesh.triangles.push_back(t * 3 + uint32_t(k));
        }
    ASSERT_TRUE(Load(m_sprite, OneFrame({Shape(5, Solid(RED), {mesh})}, {Object(0, 1)}, 40, 40)));
    const float x = 30, y = 25, xs = 1.5f, ys = 0.75f, angle = 30;
    const double a = angle * M_PI / 180;
    // Worked for corner (10, 0): scaling gives 15, turning by 30 degrees gives (12.99, -7.5), and
    // moving gives (42.99, 17.5). A positive angle thus turns upwards on a screen whose y grows
    // downwards.
    auto place = [&](float px, float py, float* ox, float* oy) {
        // Scale, then rotate as the engine's z rotation does, then move.
        const double sx = px * xs, sy = py * ys;
        *ox = float(sx * std::cos(a) + sy * std::sin(a) + x);
        *oy = float(-sx * std::sin(a) + sy * std::cos(a) + y);
    };
    int inside = 0, compared = 0;
    for (float qy = -10; qy < 60; qy += 0.73f)
        for (float qx = -10; qx < 70; qx += 0.61f) {
            bool expected = false, nearEdge = false;
            for (int t = 0; t < 6; ++t) {
                float p[6];
                for (int k = 0; k < 3; ++k)
                    place(corners[t * 6 + k * 2], corners[t * 6 + k * 2 + 1], &p[2 * k], &p[2 * k + 1]);
                // The shape is the union of its triangles, which may overlap, so one hit is
                // enough.
                expected |= PointInTriangle(qx, qy, p[0], p[1], p[2], p[3], p[4], p[5]);
                for (int k = 0; k < 3; ++k) {
                    // The modulo closes the triangle: for k = 2 the next corner is at 6 % 6 = 0,
                    // the first one.
                    const float ex = p[(2 * k + 2) % 6] - p[2 * k], ey = p[(2 * k + 3) % 6] - p[2 * k + 1];
                    const float cross = ex * (qy - p[2 * k + 1]) - ey * (qx - p[2 * k]);
                    // The cross product over the edge's length is the distance to the edge's line.
                    // Within 0.01 pixel float rounding may decide either way, so such points are
                    // left out.
                    nearEdge |= std::fabs(cross) / std::hypot(ex, ey) < 0.01f;
                }
            }
            if (nearEdge) continue;
            ++compared;
            inside += expected;
            ASSERT_EQ(m_sprite.VectorShapeContainsPoint(5, x, y, angle, xs, ys, qx, qy), expected) << qx << "," << qy;
        }
    // Both counts keep the comparison from passing on too few points, or on a shape that was
    // hardly ever hit.
    EXPECT_GT(inside, 100);
    EXPECT_GT(compared, 8000);
    EXPECT_FALSE(m_sprite.VectorShapeContainsPoint(6, x, y, angle, xs, ys, x, y));  // no such shape
}

}  // namespace
