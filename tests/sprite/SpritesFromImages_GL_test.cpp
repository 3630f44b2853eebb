// Sprite frames made at run time on the GL device: PNG bytes cut into
// strips, frames merged and scaled, alpha taken from another sprite, a frame
// added to a sprite of the game image (its frames read back first), and what
// saving refuses.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sprite/Function_SpriteResource.h"
#include "base/RValue.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/TBitmap.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestDevice.h"
#include "support/ScriptCalls.h"

namespace {

// Builds sprites from generated PNG bytes, from a locked bitmap and from a page texture, then
// checks frame counts, sizes and single pixels of the frame bitmaps. Load turns a function of x
// and y into PNG bytes for LoadFromData, and Pixel reads the result back. ImageSprite makes the
// other kind of sprite, whose frame exists only on a texture; operations that need bitmaps either
// refuse it or read the frame back first. The device is shared by the whole suite, while graphics
// are started and stopped around each test.
constexpr uint32_t kSide = 32;

class SpritesFromImages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenGLTestDevice("sprites from images", kSide, kSide, &s_window, &s_device); }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a null
        // device.
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(GLTestParameters(kSide, kSide)), gpu::kOk);
        StartGraphicsOnDevice(s_device, kSide, kSide);
    }
    void TearDown() override {
        // The last test leaves a sprite registered through Sprite_CreateEmpty, so the sprite reset
        // comes while graphics are still up.
        Sprite_Init();
        StopGraphicsOnDevice();
    }

    // A sprite from a PNG of the given size and pixels (RGBA words).
    static bool Load(CSprite& sprite, int width, int height, int frames, const std::function<uint32_t(int, int)>& rgba,
                     bool removeBackground = false) {
        const std::vector<uint8_t> png = script::Png(width, height, rgba);
        // removeBackground drives two arguments: it switches the removal on, and its opposite goes
        // in last. Only the background test passes true, and it is the one that expects a box
        // fitted to the visible pixels.
        return sprite.LoadFromData(png.data(), uint32_t(png.size()), frames, false, removeBackground, false, 0, 0,
                                   !removeBackground);
    }
    // Returns 0xAARRGGBB, whereas the PNG functions supply 0xRRGGBBAA: blue goes in as 0x0000FFFF
    // and comes back as 0xFF0000FF.
    static uint32_t Pixel(const CSprite& sprite, int frame, int x, int y) {
        // at() throws for a missing frame, so a wrong index fails the test instead of reading past
        // the vector.
        const CBitmap32& bitmap = sprite.bitmaps.at(size_t(frame));
        return bitmap.GetPixelData(nullptr)[size_t(y) * bitmap.GetWidth() + x];
    }

    static HostWindow* s_window;
    static gpu::Device* s_device;
};
HostWindow* SpritesFromImages::s_window = nullptr;
gpu::Device* SpritesFromImages::s_device = nullptr;

// Column x of the strip has red 2x: each frame's first column names it.
uint32_t StripColumn(int x, int) { return uint32_t(x * 2) << 24 | 0xFF; }

TEST_F(SpritesFromImages, AStripOf96By32IsCutIntoFramesSideBySide) {
    struct Case {
        int frames, count, width;
    };
    // The width is 96 divided by the count, rounded down: 5 frames give 19 and leave one column
    // over. Counts of 0 and -2 are taken as a single frame of the full width.
    for (const Case c : {Case{3, 3, 32}, Case{5, 5, 19}, Case{0, 1, 96}, Case{-2, 1, 96}}) {
        CSprite sprite;
        ASSERT_TRUE(Load(sprite, 96, 32, c.frames, StripColumn)) << c.frames;
        EXPECT_EQ(sprite.frameCount, c.count) << c.frames;
        EXPECT_EQ(sprite.width, c.width) << c.frames;
        EXPECT_EQ(sprite.height, 32);
        ASSERT_EQ(sprite.bitmaps.size(), size_t(c.count));
        ASSERT_EQ(sprite.textures.size(), size_t(c.count));
        for (int i = 0; i < c.count; ++i) {
            // Frame 1 of 3 starts at strip column 32, so its red is 64 and the word 0xFF400000.
            // The largest column, 95, gives 190, which still fits a byte.
            EXPECT_EQ(Pixel(sprite, i, 0, 5), 0xFF000000u | uint32_t(c.width * i * 2) << 16) << c.frames << " " << i;
            EXPECT_GE(sprite.textures[size_t(i)], 0);
        }
        // The last column of a strip that does not divide evenly is left out.
        EXPECT_EQ(Pixel(sprite, c.count - 1, c.width - 1, 0) >> 16 & 0xFF, uint32_t((c.width * c.count - 1) * 2));
    }
}

TEST_F(SpritesFromImages, BytesThatAreNoImageLoadNothing) {
    CSprite sprite;
    const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0, 1, 2, 3, 0x47, 0x49};
    EXPECT_FALSE(sprite.LoadFromData(junk, sizeof junk, 1, false, false, false, 0, 0, true));
    // Hands over just the last two of the nine bytes, so a loader that looked beyond the given
    // size would run off the array.
    EXPECT_FALSE(sprite.LoadFromData(junk + 7, 2, 1, false, false, false, 0, 0, true));
}

TEST_F(SpritesFromImages, RemovingTheBackgroundMakesTheBottomLeftColourClearAndBoundsTheRest) {
    CSprite sprite;
    // A blue square on white, precise: the box is the square.
    ASSERT_TRUE(Load(
        sprite, 16, 16, 1, [](int x, int y) { return x >= 4 && x < 10 && y >= 2 && y < 8 ? 0x0000FFFFu : 0xFFFFFFFFu; },
        true));
    EXPECT_EQ(Pixel(sprite, 0, 0, 15) >> 24, 0u);
    EXPECT_EQ(Pixel(sprite, 0, 5, 5), 0xFF0000FFu);
    // The box edges are inclusive: x from 4 up to but not including 10 gives 4 and 9, and y from 2
    // up to 8 gives 2 and 7.
    EXPECT_EQ(sprite.bboxLeft, 4);
    EXPECT_EQ(sprite.bboxRight, 9);
    EXPECT_EQ(sprite.bboxTop, 2);
    EXPECT_EQ(sprite.bboxBottom, 7);
}

TEST_F(SpritesFromImages, TwoFramesOf16Merged32By32GiveThreeFramesScaledByNearestPixel) {
    CSprite big, small;
    ASSERT_TRUE(Load(big, 32, 32, 1, [](int, int) { return 0x00FF00FFu; }));
    // Frame 0: left half red, right half blue; frame 1 all white.
    ASSERT_TRUE(Load(small, 32, 16, 2, [](int x, int) { return x < 8 ? 0xFF0000FFu : x < 16 ? 0x0000FFFFu : ~0u; }));
    big.Merge(small);
    EXPECT_EQ(big.frameCount, 3);
    ASSERT_EQ(big.bitmaps.size(), 3u);
    EXPECT_EQ(big.width, 32);
    for (int f = 1; f < 3; ++f) {
        EXPECT_EQ(big.bitmaps[size_t(f)].GetWidth(), 32);
        EXPECT_EQ(big.bitmaps[size_t(f)].GetHeight(), 32);
    }
    EXPECT_EQ(Pixel(big, 0, 20, 20), 0xFF00FF00u);
    // Scaling 16 to 32 doubles each pixel: column 15 comes from source column 7, still red, and
    // column 16 from column 8, already blue. A blending filter would mix the two at this border.
    EXPECT_EQ(Pixel(big, 1, 15, 31), 0xFFFF0000u);
    EXPECT_EQ(Pixel(big, 1, 16, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(big, 2, 31, 31), 0xFFFFFFFFu);
    EXPECT_EQ(big.textures.size(), 3u);
    // A sprite merged with itself doubles.
    small.Merge(small);
    // Two frames plus its own two. A merge that reread the growing frame count as its loop bound
    // would never finish here.
    EXPECT_EQ(small.frameCount, 4);
}

TEST_F(SpritesFromImages, MergingWithoutFrameBitmapsReportsWhichSide) {
    CSprite loaded, fromImage;
    ASSERT_TRUE(Load(loaded, 8, 8, 1, [](int, int) { return ~0u; }));
    // Claims a frame but holds no bitmap, so it fails as the source in the first merge and as the
    // destination in the second.
    fromImage.frameCount = 1;
    ErrorConsoleCapture errors;
    loaded.Merge(fromImage);
    fromImage.Merge(loaded);
    EXPECT_NE(errors.Text().find("sprite_merge() requires the source sprite to have been duplicated"),
              std::string::npos);
    EXPECT_NE(errors.Text().find("sprite_merge() requires the destination sprite to have been duplicated"),
              std::string::npos);
    // A refused merge leaves the destination's frames as they were.
    EXPECT_EQ(loaded.frameCount, 1);
}

TEST_F(SpritesFromImages, AlphaComesFromTheSourceFramesBrightnessInTurn) {
    CSprite sprite, mask;
    ASSERT_TRUE(Load(sprite, 12, 4, 3, [](int, int) { return 0xFF0000FFu; }));
    // One dark and one grey frame: frames 0 and 2 take the dark one.
    ASSERT_TRUE(Load(mask, 8, 4, 2, [](int x, int) { return x < 4 ? 0x303030FFu : 0x909090FFu; }));
    // Source frames repeat when they run out: with two in the mask, frame 2 takes mask frame 0
    // again. The alpha is replaced by the grey level, 0x30 or 0x90, and the red is kept; the
    // mask's own alpha of 0xFF plays no part.
    sprite.SetAlphaFromSprite(mask);
    EXPECT_EQ(Pixel(sprite, 0, 1, 1), 0x30FF0000u);
    EXPECT_EQ(Pixel(sprite, 1, 1, 1), 0x90FF0000u);
    EXPECT_EQ(Pixel(sprite, 2, 1, 1), 0x30FF0000u);
}

// A sprite of the game image: one frame on a page texture, no bitmaps.
struct ImageSprite {
    explicit ImageSprite(const std::vector<uint32_t>& page) {
        const int32_t id = GR_Texture_Create(8, 8, page.data(), uint32_t(page.size() * 4));
        entry = TexturePageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(id)};
        sprite.width = sprite.height = 8;
        sprite.frameCount = 1;
        // Points at the entry inside this same object, so a copied ImageSprite would still refer
        // to the original's entry.
        sprite.pageEntries = {&entry};
    }
    // Declared before sprite so that it is destroyed after it, and the pointer held there stays
    // valid for the sprite's whole life.
    TexturePageEntry entry;
    CSprite sprite;
};

TEST_F(SpritesFromImages, AFrameAddedToAGameImageSpriteFollowsItsFramesReadBack) {
    const std::vector<uint32_t> page = DistinctTexels(64);
    ImageSprite image(page);
    TBitmap grabbed;
    grabbed.SetFormat(BITMAP_FORMAT_32);
    grabbed.SetWidth(4);
    grabbed.SetHeight(4);
    uint8_t* pixels = grabbed.Lock(0, nullptr, nullptr);
    // 4 x 4 pixels of 4 bytes. With all bytes equal, the expected word is the same whatever the
    // channel order, and scaling cannot change it.
    std::fill_n(pixels, 4 * 4 * 4, uint8_t(0x80));
    ASSERT_TRUE(image.sprite.AddFromBitmap(&grabbed, false, false, true));
    EXPECT_EQ(image.sprite.frameCount, 2);
    ASSERT_EQ(image.sprite.bitmaps.size(), 2u);
    // Once the old frame has been read back, both frames live in bitmaps and the page entry is no
    // longer the source.
    EXPECT_FALSE(image.sprite.UsesImagePageEntries());
    EXPECT_EQ(Pixel(image.sprite, 0, 3, 5), page[5 * 8 + 3]);
    EXPECT_EQ(Pixel(image.sprite, 1, 7, 7), 0x80808080u);  // scaled up to the sprite's 8 x 8
}

TEST_F(SpritesFromImages, SavingNeedsAFrameBitmapAndDoesNotReduceTheFrame) {
    const std::vector<uint32_t> page = DistinctTexels(64);
    ImageSprite image(page);
    EXPECT_FALSE(image.sprite.SaveFrame(0, "never.png"));
    EXPECT_FALSE(image.sprite.SaveStrip("never.png"));
    CSprite loaded;
    ASSERT_TRUE(Load(loaded, 8, 8, 1, [](int, int) { return ~0u; }));
    // For saving, the frame number is not wrapped round the count: with one frame, both -1 and 1
    // are refused.
    EXPECT_FALSE(loaded.SaveFrame(-1, "never.png"));
    EXPECT_FALSE(loaded.SaveFrame(1, "never.png"));
}

TEST_F(SpritesFromImages, TheSaveBuiltinsLogWhyNothingWasWritten) {
    const std::vector<uint32_t> page = DistinctTexels(64);
    ImageSprite image(page);
    const int index = Sprite_CreateEmpty();
    Sprite_Data(index)->Assign(image.sprite);
    RValue args[3] = {RValue::Real(index), RValue::Real(-1), RValue::String("never.png")};
    RValue result;
    ReleaseConsoleCapture console;
    F_SpriteSave(result, nullptr, nullptr, 3, args);
    // The strip call takes no frame number, so the file name moves into the second argument and
    // the count of 2 leaves the third unused.
    args[1] = RValue::String("never.png");
    F_SpriteSaveStrip(result, nullptr, nullptr, 2, args);
    // Compared whole, so the two messages must come in call order with nothing else logged between
    // or after them.
    EXPECT_EQ(console.Text(),
              "sprite_save() failed - no bitmap data available\nsprite_save_strip() failed - Missing bitmap data\n");
}

}  // namespace
