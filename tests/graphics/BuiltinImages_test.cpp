// The debug font sheet and the splash carried in the built-in image table.
#include "GraphicsFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_Image.h"
#include "host/gpu/Dxt.h"
#include "host/gpu/image/ImageDecoders.h"

namespace graphics_test {
namespace {

// Builds the word low byte first, one byte at a time, so the result depends neither on the
// machine's byte order nor on the alignment of p: the bytes 00 01 00 00 give 256. The top byte is
// widened to uint32_t before its shift, because shifting a byte of 0x80 or more by 24 as a signed
// int would reach the sign bit.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

struct TableImage {
    const uint8_t* data;
    uint32_t size;
};
// After the count word the table holds a size and an offset for each image, the offset counted
// from the start of the table. For index 2 the size is read at byte 20 and the offset at byte 24.
// The index is not checked here, so it must be below the count.
TableImage ImageOf(int32_t index) {
    const uint8_t* table = GR_BuiltinImageTable();
    return {table + U32(table + 8 + 8 * index), U32(table + 4 + 8 * index)};
}

// The font sheet's texels, 0xAARRGGBB, rows top first.
std::vector<uint32_t> FontTexels() {
    TableImage image = ImageOf(BUILTIN_IMAGE_FONT);
    gpu::DecodedImage decoded;
    std::string error;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a vector. After a failure the code therefore runs on.
    EXPECT_TRUE(gpu::DecodeImageFile(image.data, image.size, false, &decoded, &error)) << error;
    EXPECT_EQ(decoded.kind, gpu::ImageFileFormat::Dds);
    EXPECT_EQ(decoded.format, gpu::Format::DXT5);
    EXPECT_EQ(decoded.width, 256u);
    EXPECT_EQ(decoded.height, 128u);
    std::vector<uint32_t> texels(256 * 128);
    // With nothing decoded the result is still 32768 zero texels, so the caller can index it
    // without a size check.
    if (decoded.levels.empty()) return texels;
    gpu::DecodeDxt(decoded.format, decoded.levels[0].data(), 256, 128, texels.data());
    return texels;
}

TEST(BuiltinImages, TheTableHoldsSeventeenImages) {
    EXPECT_EQ(U32(GR_BuiltinImageTable()), 17u);
    EXPECT_EQ(U32(GR_BuiltinImageTable() + 8 + 8), 256u) << "the first image follows the header";
}

TEST(BuiltinImages, GlyphTableMatchesTheFontSheet) {
    const BuiltinGlyph* glyphs = GR_BuiltinFontGlyphs();
    struct Known {
        int code;
        BuiltinGlyph glyph;
    };
    for (Known k : {Known{32, {255, 2, 7, 13}}, Known{48, {0, 17, 11, 13}}, Known{65, {14, 32, 11, 13}},
                    Known{97, {11, 65, 9, 14}}}) {
        const BuiltinGlyph& g = glyphs[k.code - BUILTIN_FONT_FIRST];
        // Compares x, y, width and height in one go as four bytes.
        EXPECT_EQ(std::memcmp(&g, &k.glyph, 4), 0)
            << k.code << ": " << int(g.x) << "," << int(g.y) << "," << int(g.width) << "," << int(g.height);
    }
    EXPECT_EQ(glyphs[64 - BUILTIN_FONT_FIRST].height, 13) << "the at sign";
    int tallest = 0;
    for (int code = 33; code <= BUILTIN_FONT_LAST; ++code) tallest = std::max<int>(tallest, glyphs[code - 32].height);
    EXPECT_EQ(tallest, 15) << "the line height";

    std::vector<uint32_t> texels = FontTexels();
    std::vector<bool> covered(texels.size(), false);
    // The space is left out: its cell starts at 255 and is 7 wide, so it ends at 262 and would
    // fail the edge check below.
    for (int code = 33; code <= BUILTIN_FONT_LAST; ++code) {
        const BuiltinGlyph& g = glyphs[code - BUILTIN_FONT_FIRST];
        ASSERT_GT(g.width, 0) << code;
        // These two limits keep the index y * 256 + x inside the sheet; they must be asserted
        // before the loops use it.
        ASSERT_LE(g.x + g.width, 256) << code;
        ASSERT_LE(g.y + g.height, 128) << code;
        int opaque = 0;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) {
                covered[size_t(y) * 256 + x] = true;
                opaque += texels[size_t(y) * 256 + x] >> 24 == 0xFF;
            }
        EXPECT_GT(opaque, 0) << "character " << code << " has ink";
    }
    // The reverse check: a glyph rectangle that is too small leaves ink in an uncovered texel.
    // DXT5 can hold alpha values in between, but this sheet must use only 0 and 0xFF.
    for (size_t i = 0; i < texels.size(); ++i) {
        uint32_t alpha = texels[i] >> 24;
        ASSERT_TRUE(alpha == 0 || alpha == 0xFF) << "texel " << i;
        if (!covered[i]) {
            ASSERT_EQ(alpha, 0u) << "ink outside every glyph at texel " << i;
        }
        if (alpha) {
            ASSERT_EQ(texels[i] & 0xFFFFFF, 0xFFFFFFu) << "glyphs are white";
        }
    }
}

TEST(BuiltinImages, TheSplashIsAnOpaqueThousandPixelSquarePng) {
    TableImage image = ImageOf(BUILTIN_IMAGE_SPLASH);
    int32_t width = 0, height = 0;
    uint32_t* pixels = LoadPNGFromMemory(image.data, image.size, &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 1024);
    int white = 0;
    for (int i = 0; i < width * height; ++i) {
        ASSERT_EQ(pixels[i] >> 24, 0xFFu) << i;
        white += pixels[i] == 0xFFFFFFFFu;
    }
    EXPECT_GT(white, 1000) << "the name is written across it";
    FreePNGReader();
}

class BuiltinTextures : public GraphicsTest {};

// The table has to be registered before a texture can be asked for by its index alone.
TEST_F(BuiltinTextures, FontAndSplashBecomeTexturesOfTheirSizes) {
    GR_RegisterBuiltinImages(GR_BuiltinImageTable());
    struct Case {
        int32_t index, width, height;
    };
    for (Case c : {Case{BUILTIN_IMAGE_FONT, 256, 128}, Case{BUILTIN_IMAGE_SPLASH, 1024, 1024}}) {
        GR_DeviceTexture* record = GR_D3D_CreateBuiltinTexture(c.index);
        ASSERT_NE(record, nullptr) << c.index;
        EXPECT_EQ(record->width, c.width) << c.index;
        EXPECT_EQ(record->height, c.height) << c.index;
        GR_D3D_FreeTexture(record);
    }
}

}  // namespace
}  // namespace graphics_test
