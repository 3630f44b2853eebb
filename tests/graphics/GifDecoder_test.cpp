// GIF files made here with giflib's writer: colours through the colour maps,
// the transparent index, a first image smaller than the screen, and damage.
#include "host/gpu/image/ImageDecoders.h"

#include "base/MemoryManager.h"
#include "graphics/Graphics_Image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace gpu;

// The raster must hold exactly width x height indices, each below 8, the size of the test maps.
struct GifSpec {
    int screenWidth = 4, screenHeight = 3;
    int left = 0, top = 0, width = 4, height = 3;
    int transparent = -1;       // index marked transparent, -1 none
    bool localMap = false;      // the image carries its own colour map
    std::vector<uint8_t> raster;  // width x height indices
};

// The write callback for giflib: UserData is the vector given to EGifOpen, and returning the full
// length reports that everything was written.
int Append(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// Colour i of the test maps: red 10 i, green 20 i, blue 30 i (local maps
// add 1 to red).
ColorMapObject* TestMap(bool local) {
    // Eight entries, because giflib accepts only powers of two as a map size. The largest value is
    // 30 * 7 = 210, so each fits a byte. GifMakeMapObject copies the array, which may therefore
    // live on the stack.
    GifColorType colours[8];
    for (int i = 0; i < 8; ++i)
        colours[i] = GifColorType{GifByteType(10 * i + (local ? 1 : 0)), GifByteType(20 * i), GifByteType(30 * i)};
    return GifMakeMapObject(8, colours);
}

std::vector<uint8_t> MakeGif(const GifSpec& spec) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Append, &error);
    EXPECT_NE(gif, nullptr);
    gif->SWidth = spec.screenWidth;
    gif->SHeight = spec.screenHeight;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = 0;
    gif->SColorMap = TestMap(false);
    SavedImage* image = GifMakeSavedImage(gif, nullptr);
    image->ImageDesc = GifImageDesc{spec.left, spec.top, spec.width, spec.height, false,
                                    spec.localMap ? TestMap(true) : nullptr};
    // Allocated with malloc because giflib releases the raster with free.
    image->RasterBits = static_cast<GifByteType*>(malloc(spec.raster.size()));
    std::memcpy(image->RasterBits, spec.raster.data(), spec.raster.size());
    if (spec.transparent >= 0) {
        GraphicsControlBlock control{};
        control.TransparentColor = spec.transparent;
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        // Attaches the control block to image 0; without this step the file has no transparent
        // index.
        EGifGCBToSavedExtension(&control, gif, 0);
    }
    // Spew closes the file but leaves the saved images to their owner.
    GifFileType images = *gif;
    // gif is gone after this call, so the saved images and the colour map are released through the
    // pointers kept in the struct copy.
    EXPECT_EQ(EGifSpew(gif), GIF_OK);
    GifFreeSavedImages(&images);
    GifFreeMapObject(images.SColorMap);
    return out;
}

// Gives the first level as one word per pixel, or an empty vector when nothing was decoded, so
// callers check the size before indexing. memcpy avoids reading bytes through a misaligned word
// pointer.
std::vector<uint32_t> Decode(const std::vector<uint8_t>& file, DecodedImage* image) {
    std::string error;
    EXPECT_TRUE(DecodeImageFile(file.data(), file.size(), false, image, &error)) << error;
    if (image->levels.empty()) return {};
    std::vector<uint32_t> words(image->levels[0].size() / 4);
    std::memcpy(words.data(), image->levels[0].data(), words.size() * 4);
    return words;
}

// Colour 5 is red 50, green 100 and blue 150, so the word is 0xFF326496.
uint32_t Global(int i) { return 0xFF000000u | uint32_t(10 * i) << 16 | uint32_t(20 * i) << 8 | uint32_t(30 * i); }

// The transparent index stands at positions 5, 8 and 9. Only the alpha is checked there, so the
// colour under a clear pixel is left open.
TEST(Gif, ColoursComeFromTheMapAndTheTransparentIndexIsClear) {
    GifSpec spec;
    spec.raster = {0, 1, 2, 3, 4, 5, 6, 7, 5, 5, 1, 0};
    spec.transparent = 5;
    DecodedImage image;
    std::vector<uint32_t> pixels = Decode(MakeGif(spec), &image);
    ASSERT_EQ(image.width, 4u);
    ASSERT_EQ(image.height, 3u);
    EXPECT_EQ(image.kind, ImageFileFormat::Gif);
    ASSERT_EQ(pixels.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        if (spec.raster[i] == 5)
            EXPECT_EQ(pixels[i] >> 24, 0u) << i;
        else
            EXPECT_EQ(pixels[i], Global(spec.raster[i])) << i;
    }
}

// Index 5, clear in the test above, must be an ordinary opaque colour here.
TEST(Gif, WithoutAControlBlockEveryPixelIsOpaque) {
    GifSpec spec;
    spec.raster = std::vector<uint8_t>(12, 5);
    DecodedImage image;
    for (uint32_t p : Decode(MakeGif(spec), &image)) EXPECT_EQ(p, Global(5));
}

TEST(Gif, ASmallerFirstImageSitsAtItsPlaceOnTheScreen) {
    GifSpec spec;
    spec.screenWidth = 5;
    spec.screenHeight = 4;
    spec.left = 2;
    spec.top = 1;
    spec.width = 2;
    spec.height = 2;
    spec.localMap = true;
    spec.raster = {1, 2, 3, 4};
    DecodedImage image;
    std::vector<uint32_t> pixels = Decode(MakeGif(spec), &image);
    ASSERT_EQ(pixels.size(), 20u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            uint32_t p = pixels[size_t(y) * 5 + x];
            bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
            if (!inside) {
                // The uncovered screen must be fully clear. Filling it with background colour 0
                // would give 0xFF000000 instead.
                EXPECT_EQ(p, 0u) << x << "," << y;
                continue;
            }
            // Moves the screen position back into the image: at 3,2 this is (2 - 1) * 2 + (3 - 2)
            // = 3, which holds index 4.
            int i = spec.raster[size_t(y - 1) * 2 + (x - 2)];
            // Red starts at bit 16, so the added one is the mark of the local map; colours from
            // the global map would fail.
            EXPECT_EQ(p, Global(i) + (1u << 16)) << "the image's own colour map";
        }
}

TEST(Gif, DamagedAndTruncatedFilesAreRefused) {
    GifSpec spec;
    spec.raster = {0, 1, 2, 3, 4, 5, 6, 7, 5, 5, 1, 0};
    spec.transparent = 5;
    std::vector<uint8_t> file = MakeGif(spec);
    // The longest cut is two bytes short of the file. A file that lacks only its last byte, the
    // trailer, is not tried.
    for (size_t length = 0; length + 1 < file.size(); ++length) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + length);
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(DecodeGif(cut.data(), cut.size(), false, &image, &error)) << length;
    }
    // A fixed seed damages the same bytes on each run, so a failing round can be repeated.
    uint32_t seed = 77;
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> damaged = file;
        for (int i = 0; i < 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Starts at byte 3 to keep the letters GIF; otherwise many rounds would end at the
            // signature and not reach the decoder proper.
            damaged[3 + (seed >> 8) % (damaged.size() - 3)] = uint8_t(seed >> 16);
        }
        DecodedImage image;
        std::string error;
        // Damage may still leave a readable file. Either outcome is accepted, as long as the pixel
        // block fits the reported size or a refusal comes with an error text.
        if (DecodeGif(damaged.data(), damaged.size(), false, &image, &error))
            ASSERT_EQ(image.levels[0].size(), size_t(image.width) * image.height * 4);
        else
            ASSERT_FALSE(error.empty());
    }
    std::vector<uint8_t> huge = file;
    // The width follows the six signature and version bytes, low byte first.
    huge[6] = 0xFF;
    huge[7] = 0xFF;  // screen width 65535
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(DecodeGif(huge.data(), huge.size(), false, &image, &error));
}

}  // namespace

// The graphics code's pixel entry: an allocator block the caller frees.
namespace {

TEST(Gif, ThePixelEntryGivesAlphaZeroExactlyWhereTheRasterHoldsTheTransparentIndex) {
    GifSpec spec;
    spec.raster = {5, 1, 5, 3, 4, 5, 6, 7, 0, 5, 1, 0};
    spec.transparent = 5;
    std::vector<uint8_t> file = MakeGif(spec);
    int32_t width = 0, height = 0;
    uint32_t* pixels = LoadGIFFromMemory(file.data(), uint32_t(file.size()), &width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width * height, 12);
    // Comparing two truth values checks both directions: clear where the raster holds 5, at
    // positions 0, 2, 5 and 9, and not clear elsewhere.
    for (int i = 0; i < 12; ++i) EXPECT_EQ((pixels[i] >> 24) == 0, spec.raster[size_t(i)] == 5) << i;
    MEM_FREE(pixels);
    // Half a file must give null, so there is no second block to free.
    file.resize(file.size() / 2);
    EXPECT_EQ(LoadGIFFromMemory(file.data(), uint32_t(file.size()), &width, &height), nullptr);
}

}  // namespace
