// The pixel decoders the graphics code hands 32-bit pixels from: PNG into
// the one reader state, JPEG and GIF into blocks the caller frees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "graphics/Graphics_Image.h"
#include "support/FileBytes.h"

namespace {

// While a test runs, g_ReleaseConsole points at a console owned by the fixture, so the messages a
// failed decode prints can be read back through Released().
class PngReader : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_ReleaseConsole;
        g_ReleaseConsole = &release_;
    }
    void TearDown() override {
        // The reader is freed while the capturing console is still installed; the old console goes
        // back last, before release_ is destroyed.
        FreePNGReader();
        g_ReleaseConsole = saved_;
    }
    std::string Released() const { return release_.Text() ? release_.Text() : ""; }

    TErrStreamConsole release_;
    tagIConsole* saved_ = nullptr;
};

TEST_F(PngReader, GreyImagesAreOpaqueWithEqualChannels) {
    std::vector<uint8_t> file = PngSuiteFile("basn0g08.png");
    int32_t width = 0, height = 0;
    const uint32_t* pixels = LoadPNGFromMemory(file.data(), uint32_t(file.size()), &width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 32);
    for (int i = 0; i < width * height; ++i) {
        uint32_t g = pixels[i] & 0xFF;
        // A grey value such as 0x40 has to come out as 0xFF404040. The streamed index names the
        // first pixel that differs.
        ASSERT_EQ(pixels[i], 0xFF000000u | g << 16 | g << 8 | g) << i;
    }
}

TEST_F(PngReader, APaletteWithTransparencyKeepsItsClearPixels) {
    std::vector<uint8_t> file = PngSuiteFile("tp1n3p08.png");
    int32_t width = 0, height = 0;
    const uint32_t* pixels = LoadPNGFromMemory(file.data(), uint32_t(file.size()), &width, &height);
    ASSERT_NE(pixels, nullptr);
    int clear = 0;
    // Each comparison adds 0 or 1, so this counts the pixels of alpha 0. The two bounds below
    // reject an image decoded as fully opaque or as fully clear.
    for (int i = 0; i < width * height; ++i) clear += (pixels[i] >> 24) == 0;
    EXPECT_GT(clear, 0);
    EXPECT_LT(clear, width * height);
}

TEST_F(PngReader, FailuresReportAndGiveMinusOne) {
    std::vector<uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    int32_t width = 0, height = 0;
    EXPECT_EQ(LoadPNGFromMemory(notPng.data(), uint32_t(notPng.size()), &width, &height), nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_NE(Released().find("Not a PNG"), std::string::npos);
    std::vector<uint8_t> file = PngSuiteFile("basn0g08.png");
    // Half the file still has a valid signature, so this failure comes from the decoding step and
    // not from the signature check above.
    file.resize(file.size() / 2);
    EXPECT_EQ(LoadPNGFromMemory(file.data(), uint32_t(file.size()), &width, &height), nullptr);
    EXPECT_NE(Released().find("ReadPNG :: a PNG error occured"), std::string::npos);
    EXPECT_FALSE(GetPNGSize(notPng.data(), uint32_t(notPng.size()), &width, &height, false));
}

TEST_F(PngReader, ASecondDecodeGivesItsOwnImage) {
    std::vector<uint8_t> grey = PngSuiteFile("basn0g08.png"), colour = PngSuiteFile("basn2c08.png");
    int32_t width = 0, height = 0;
    // The pixel is copied out as a number because the next decode reuses the one reader state. In
    // a 32-wide image index 40 is row 1, column 8.
    uint32_t first = LoadPNGFromMemory(grey.data(), uint32_t(grey.size()), &width, &height)[40];
    uint32_t second = LoadPNGFromMemory(colour.data(), uint32_t(colour.size()), &width, &height)[40];
    EXPECT_NE(first, second);
    EXPECT_TRUE(GetPNGSize(colour.data(), uint32_t(colour.size()), &width, &height, true));
    EXPECT_EQ(width, 32);
}

}  // namespace
