// The texture table over a recording device: id reuse, texel sizes, pixel
// data that is never taken for a file, "RAW " blocks, creation on demand,
// the built-in images, embedded images and script texture handles.
#include "graphics/GraphicsFixture.h"

#include <algorithm>
#include <cstring>

#include "graphics/Graphics_Image.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "run/GameImageFixture.h"

namespace graphics_test {
namespace {

// Starts and ends each test with an empty texture table, so ids and contents do not carry over
// from one test to the next. The table is emptied after the base fixture is set up and before it
// is taken down. The on-demand switch is a global that one test turns on, so it is put back here
// even when that test fails early.
class TextureTable : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        GR_Texture_FreeAll();
    }
    void TearDown() override {
        GR_Texture_FreeAll();
        g_CreateTexturesOnDemand = false;
        GraphicsTest::TearDown();
    }
    static std::vector<uint32_t> Pixels(int width, int height, uint32_t value) {
        return std::vector<uint32_t>(size_t(width) * height, value);
    }
    // The size goes in as bytes, four to a pixel: 2 x 2 gives 16. The pixel buffer lives only
    // until this returns.
    static int32_t FromPixels(int width, int height, uint32_t value = 0xFF102030u) {
        std::vector<uint32_t> pixels = Pixels(width, height, value);
        return GR_Texture_Create(width, height, pixels.data(), uint32_t(pixels.size() * 4));
    }
};

// If a is 0, the ids are 0, 1, 2; after 1 is freed the next texture gets 1, and the one after that
// gets 3, because no lower id is free.
TEST_F(TextureTable, AFreedIdIsHandedOutAgainLowestFirst) {
    int32_t a = FromPixels(2, 2), b = FromPixels(2, 2), c = FromPixels(2, 2);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    GR_Texture_Free(b);
    EXPECT_FALSE(GR_Texture_Exists(b));
    EXPECT_EQ(GR_Texture_Get(b), nullptr);
    // A missing texture answers 1.0, the same as one that fills its device texture.
    EXPECT_EQ(GR_Texture_GetWidth(b), 1.0f);
    GR_Texture_Free(b);  // freeing twice does nothing
    EXPECT_EQ(FromPixels(2, 2), b);
    EXPECT_EQ(FromPixels(2, 2), c + 1);
}

// The device texture is rounded up to powers of two, and the width and height calls give the part
// of it in use: 100 / 128 = 0.78125 and 60 / 64 = 0.9375. Sizes that are already powers of two
// give 1.
TEST_F(TextureTable, TexelSizesFollowTheDeviceTexture) {
    int32_t odd = FromPixels(100, 60), even = FromPixels(128, 64);
    ASSERT_NE(GR_Texture_Get(odd), nullptr);
    EXPECT_EQ(GR_Texture_Get(odd)->width, 128);
    EXPECT_EQ(GR_Texture_Get(odd)->height, 64);
    EXPECT_FLOAT_EQ(GR_Texture_GetWidth(odd), 0.78125f);
    EXPECT_FLOAT_EQ(GR_Texture_GetHeight(odd), 0.9375f);
    EXPECT_FLOAT_EQ(GR_Texture_GetWidth(even), 1.0f);
    EXPECT_FLOAT_EQ(GR_Texture_GetHeight(even), 1.0f);
}

TEST_F(TextureTable, PixelDataThatLooksLikeAFileIsNeverDecoded) {
    std::vector<uint32_t> pixels = Pixels(2, 2, 0);
    // The eight signature bytes fill the first two of the four pixels, so a check of the leading
    // bytes alone would take this buffer for a PNG.
    std::memcpy(pixels.data(), "\x89PNG\r\n\x1a\n", 8);
    int32_t id = GR_Texture_Create(2, 2, pixels.data(), 16);
    GR_DeviceTexture* texture = GR_Texture_Get(id);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->texture, nullptr);
    EXPECT_EQ(std::memcmp(texture->pixels, pixels.data(), 8), 0) << "the bytes went in as pixels";
}

// Input is one byte per pixel and output is four: coverage 0x40 becomes 0x40FFFFFF. Zero coverage
// still gets white colour bits, not black.
TEST_F(TextureTable, CoveragePixelsBecomeWhiteWithThatAlpha) {
    const uint8_t coverage[4] = {0, 0x40, 0x80, 0xFF};
    int32_t id = GR_Texture_CreateFromPixels(2, 2, coverage);
    ASSERT_TRUE(GR_Texture_Exists(id));
    uint32_t first[2];
    std::memcpy(first, GR_Texture_Get(id)->pixels, 8);
    EXPECT_EQ(first[0], 0x00FFFFFFu);
    EXPECT_EQ(first[1], 0x40FFFFFFu);
}

TEST_F(TextureTable, RawBlocksAreConvertedInPlace) {
    struct Case {
        uint32_t format;
        std::vector<uint8_t> pixel, converted;
        bool made;
    };
    for (const Case& c : {Case{0, {0x11, 0x22, 0x33, 0x44}, {0x33, 0x22, 0x11, 0x44}, true},
                          Case{1, {0x34, 0x12}, {0x21, 0x43}, true},  // 0x1234 -> 0x4321
                          Case{2, {0, 0, 0, 0}, {0, 0, 0, 0}, false}}) {
        // A 16-byte header, the tag followed by width, height and format as little-endian 32-bit
        // numbers, then the pixels. Format 0 swaps the first and third bytes of a pixel, format 1
        // reverses the four nibbles of a 16-bit pixel, and format 2 is refused.
        std::vector<uint8_t> block = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, uint8_t(c.format), 0, 0, 0};
        block.insert(block.end(), c.pixel.begin(), c.pixel.end());
        GR_ImageInfo info;
        GR_DeviceTexture* record = GR_D3D_CreateTextureFromData(block.data(), uint32_t(block.size()), &info, 6);
        EXPECT_EQ(record != nullptr, c.made) << c.format;
        // The caller's own block is read again here, since the conversion rewrites it rather than
        // a copy.
        if (c.made) { EXPECT_EQ(std::vector<uint8_t>(block.begin() + 16, block.end()), c.converted) << c.format; }
        GR_D3D_FreeTexture(record);
    }
    // A 4 x 4 block of format 0 needs 64 bytes of pixels after the header, and this one has 4.
    std::vector<uint8_t> shortBlock = {'R', 'A', 'W', ' ', 4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(GR_D3D_CreateTextureFromData(shortBlock.data(), uint32_t(shortBlock.size()), nullptr, 6), nullptr)
        << "a block shorter than its pixels";
}

// With on-demand creation the record keeps 100 instead of rounding up to 128. Flushing drops the
// device texture but leaves the record valid, and the next bind makes the texture again.
TEST_F(TextureTable, OnDemandTexturesKeepTheirSizeAndAreMadeWhenBound) {
    g_CreateTexturesOnDemand = true;
    std::vector<uint32_t> pixels = Pixels(100, 60, 0xFFFFFFFFu);
    GR_ImageInfo info;
    GR_DeviceTexture* record = GR_D3D_CreateTextureFromPixels(pixels.data(), 100, 60, &info);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(info.width, 100u);
    EXPECT_EQ(record->width, 100);
    EXPECT_NE(record->texture, nullptr) << "the upload made it";
    GR_D3D_FlushTexture(record);
    EXPECT_EQ(record->texture, nullptr);
    GR_D3D_SetTexture(0, record);
    EXPECT_NE(record->texture, nullptr);
    GR_D3D_SetTexture(0, nullptr);
    GR_D3D_FreeTexture(record);
}

TEST_F(TextureTable, WithoutOnDemandSizesRoundUpWithinTheLargestSide) {
    // 10000 would round up to 16384, so it is held at the device's limit of 8192, while 10 rounds
    // up to 16.
    GR_DeviceTexture* record = GR_D3D_CreateTexture(10000, 10, 0, TEXTURE_FORMAT_ARGB);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 8192) << "the recording device's largest side";
    EXPECT_EQ(record->height, 16);
    GR_D3D_FlushTexture(record);
    EXPECT_NE(record->texture, nullptr) << "flushing without on-demand creation changes nothing";
    GR_D3D_FreeTexture(record);
}

TEST_F(TextureTable, BuiltinShapesAreSixtyFourSquareAndKnownAsBuiltinData) {
    GR_RegisterBuiltinImages(GR_BuiltinImageTable());
    EXPECT_EQ(GR_D3D_CreateBuiltinTexture(0), nullptr) << "entry 0 is empty";
    EXPECT_EQ(GR_D3D_CreateBuiltinTexture(17), nullptr) << "past the table";
    EXPECT_EQ(GR_D3D_CreateBuiltinTexture(-1), nullptr);
    // A pointer into the middle of the table is recognised too, not just its start.
    EXPECT_TRUE(GR_IsBuiltinImageData(GR_BuiltinImageTable() + 300));
    int elsewhere = 0;
    EXPECT_FALSE(GR_IsBuiltinImageData(&elsewhere));
    for (int index = 1; index <= 14; ++index) {
        GR_DeviceTexture* record = GR_D3D_CreateBuiltinTexture(index);
        ASSERT_NE(record, nullptr) << index;
        EXPECT_EQ(record->width, 64);
        EXPECT_EQ(record->height, 64);
        uint32_t centre, corner;
        // Pixel (32, 32) of a 64-wide image, four bytes each, so byte 8320. Alpha is the top byte
        // of the value.
        std::memcpy(&centre, record->pixels + (32 * 64 + 32) * 4, 4);
        std::memcpy(&corner, record->pixels, 4);
        EXPECT_EQ(corner >> 24, 0u) << "shape " << index << " leaves its corner clear";
        if (index == 2) { EXPECT_EQ(centre, 0xFFFFFFFFu) << "the disk is opaque white at its centre"; }
        GR_D3D_FreeTexture(record);
    }
}

TEST_F(TextureTable, OnlyHandedOutPageEntriesAreTakenBackFromScripts) {
    // Both entries are all zero, so only registration can tell them apart. Unregistering the first
    // makes its handle refused as well.
    TexturePageEntry entries[2] = {};
    GR_Texture_RegisterPageEntry(&entries[0]);
    EXPECT_EQ(GR_Texture_PageEntryFromHandle(GR_Texture_HandleOf(&entries[0])), &entries[0]);
    EXPECT_EQ(GR_Texture_PageEntryFromHandle(GR_Texture_HandleOf(&entries[1])), nullptr);
    EXPECT_EQ(GR_Texture_PageEntryFromHandle(123456789), nullptr);
    GR_Texture_UnregisterPageEntry(&entries[0]);
    EXPECT_EQ(GR_Texture_PageEntryFromHandle(GR_Texture_HandleOf(&entries[0])), nullptr);
    // Of the negative values, -1 still counts as a texture id, but -2 does not.
    EXPECT_TRUE(GR_Texture_HandleIsId(-1));
    EXPECT_FALSE(GR_Texture_HandleIsId(-2));
}

class EmbeddedImages : public ImageLoadTest {};

// A partial search matches anywhere in the name and returns the first hit in chunk order, so
// "pt_shape_" finds "my_pt_shape_star". The exact search passes over that entry and takes the
// second.
TEST_F(EmbeddedImages, AreFoundByExactOrPartialNameInChunkOrder) {
    ImageWriter w;
    HeaderRecord h;
    h.bytecodeVersion = 15;
    WriteChunk_GEN8(w, h);
    // Two page entries at different offsets let the test tell which image was found.
    std::vector<uint32_t> pages = WriteChunk_TPAG(w, {{{}, 0}, {{}, 0}});
    WriteChunk_EMBI(w, {{"my_pt_shape_star", pages[0]}, {"pt_shape_star", pages[1]}, {nullptr, 0}});
    ASSERT_TRUE(Load(w.Finish())) << Released();
    const EmbeddedImage* partial = EmbeddedImage_Find("pt_shape_", true);
    ASSERT_NE(partial, nullptr);
    EXPECT_STREQ(partial->name, "my_pt_shape_star");
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(partial->entry), m_image.data() + pages[0]);
    const EmbeddedImage* exact = EmbeddedImage_Find("pt_shape_star", false);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(exact->entry), m_image.data() + pages[1]);
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
}

// Each round damages one thing: 0 writes another chunk version, 1 points the entry far outside the
// image, 2 raises the count. Loading must fail with a message naming the chunk and leave no image
// to be found.
TEST_F(EmbeddedImages, AChunkOfAnotherVersionOrWithBadOffsetsIsRefused) {
    for (int damage = 0; damage < 3; ++damage) {
        ImageWriter w;
        HeaderRecord h;
        h.bytecodeVersion = 15;
        WriteChunk_GEN8(w, h);
        std::vector<uint32_t> pages = WriteChunk_TPAG(w, {{{}, 0}});
        uint32_t entry = damage == 1 ? 0x7FFFFFF0u : pages[0];
        WriteChunk_EMBI(w, {{"pt_shape_disk", entry}}, damage == 0 ? 2 : 1);
        std::vector<uint8_t> image = w.Finish();
        if (damage == 2) {
            // The end is moved back by one to leave out the literal's closing zero, so just the
            // four letters are searched for.
            auto tag = std::search(image.begin(), image.end(), std::begin("EMBI"), std::end("EMBI") - 1);
            ASSERT_NE(tag, image.end());
            // The tag and the chunk size take 8 bytes and the version 4 more, so this is the low
            // byte of the count. It now claims 200 entries where one was written.
            tag[8 + 4] = 200;  // count past the chunk
        }
        // Clears the previous round's message, which also names EMBI and would satisfy the check
        // below.
        m_release.text[0] = '\0';
        EXPECT_FALSE(Load(image)) << damage;
        EXPECT_NE(Released().find("EMBI"), std::string::npos) << Released();
        EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false), nullptr);
        // Frees what the refused load left behind before the next round loads another image.
        LoadGame_Free();
    }
}

}  // namespace
}  // namespace graphics_test
