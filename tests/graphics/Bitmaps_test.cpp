// Bitmaps in DIB layout read from BMP files and made by the runtime, and the
// 32-bit working images built from them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/MemoryManager.h"
#include "base/Support_Stream.h"
#include "graphics/TBitmap.h"
#include "graphics/Graphics_Bitmap32.h"

namespace {

// A BMP file, bottom row first as stored, with an optional 256-entry palette.
std::vector<uint8_t> MakeBmp(int width, int height, int bits, const std::vector<std::vector<uint8_t>>& rowsTopFirst,
                             const std::vector<uint32_t>& palette = {}) {
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    int stride = ((width * bits + 31) / 32) * 4;
    uint32_t pixelOffset = 14 + 40 + uint32_t(palette.size()) * 4;
    // Zero filling supplies the row padding and the header fields not set below, among them the
    // compression field at 30.
    std::vector<uint8_t> file(pixelOffset + size_t(stride) * height, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, pixelOffset);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    file[26] = 1;
    file[28] = uint8_t(bits);
    for (size_t i = 0; i < palette.size(); ++i) put32(54 + i * 4, palette[i]);
    for (int y = 0; y < height; ++y) {
        const std::vector<uint8_t>& row = rowsTopFirst[size_t(y)];
        // Row y goes into slot height - 1 - y, so the top row ends up last. A row must not be
        // longer than the stride.
        std::memcpy(&file[pixelOffset + size_t(height - 1 - y) * stride], row.data(), row.size());
    }
    return file;
}

// The vector keeps ownership of the bytes, hence the borrowed flag. The bitmap is returned even
// when loading failed, so callers check Block() for that, and they delete it.
TBitmap* Load(std::vector<uint8_t>& file) {
    CStream stream;
    stream.Attach(file.data(), int32_t(file.size()));
    stream.SetBorrowed(true);
    TBitmap* bitmap = TBitmap_Create();
    bitmap->LoadFromStream(&stream);
    return bitmap;
}

TEST(TBitmap, A24BitFileComesOutTopRowFirstWithRowsPaddedToFour) {
    std::vector<uint8_t> file = MakeBmp(3, 2, 24, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
    TBitmap* bitmap = Load(file);
    EXPECT_EQ(bitmap->GetFormat(), BITMAP_FORMAT_24);
    int32_t stride = 0;
    uint8_t* row1 = nullptr;
    uint8_t* pixels = bitmap->Lock(1, &row1, &stride);
    EXPECT_EQ(stride, 12);
    // The file stores the row starting with 10 first, so finding 1 here shows that the rows were
    // turned over.
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(row1[0], 10);
    CBitmap32 image = CBitmap32::FromBitmap(bitmap, false, false);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetPixelData(nullptr)[0], 0xFF030201u) << "blue, green, red bytes; opaque";
    delete bitmap;
}

TEST(TBitmap, AnEightBitFileBecomes32BitsThroughItsPalette) {
    std::vector<uint32_t> palette(256, 0);
    palette[200] = 0x001E140Au;  // blue 10, green 20, red 30
    std::vector<uint8_t> file = MakeBmp(2, 1, 8, {{200, 0}}, palette);
    TBitmap* bitmap = Load(file);
    EXPECT_EQ(bitmap->GetFormat(), BITMAP_FORMAT_32);
    uint32_t first;
    std::memcpy(&first, bitmap->Lock(0, nullptr, nullptr), 4);
    // Pixel 0 holds index 200, whose entry has a zero top byte; the loader must put FF there for
    // the pixel to be opaque.
    EXPECT_EQ(first, 0xFF1E140Au);
    delete bitmap;
}

TEST(TBitmap, DamagedFilesLeaveTheBitmapEmpty) {
    std::vector<uint8_t> good = MakeBmp(4, 4, 24, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 7)));
    struct Damage {
        size_t at;
        uint32_t value;
    };
    // In turn: a wrong signature, a pixel offset past the end, a huge width, more rows than the
    // file holds, a 12-byte info header and a nonzero compression field.
    for (Damage d : {Damage{0, 0x4D41}, Damage{10, 0xFFFFFF00u}, Damage{18, 0x7FFFFFFF}, Damage{22, 100000},
                     Damage{14, 12}, Damage{30, 1}}) {
        std::vector<uint8_t> file = good;
        // The signature is two bytes long; copying four would also overwrite the start of the file
        // size at offset 2.
        std::memcpy(&file[d.at], &d.value, d.at == 0 ? 2 : 4);
        TBitmap* bitmap = Load(file);
        EXPECT_EQ(bitmap->Block(), nullptr) << d.at;
        delete bitmap;
    }
    // The good file has 54 + 4 * 12 = 102 bytes, so the cuts run from 0 to 100 and fall in the
    // headers as well as in the pixels. Even the last cut, two bytes short, must be refused.
    for (size_t length = 0; length < good.size(); length += 5) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(length));
        TBitmap* bitmap = Load(cut);
        EXPECT_EQ(bitmap->Block(), nullptr) << length;
        delete bitmap;
    }
}

TEST(TBitmap, LockMakesPixelsAndCopiesAreIndependent) {
    TBitmap* bitmap = TBitmap_Create();
    EXPECT_EQ(bitmap->ChangeCount(), -1);
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(5);
    bitmap->SetHeight(2);
    uint8_t* row = nullptr;
    // No pixels have been supplied up to here; Lock has to create them from the format and size. A
    // row is 5 * 4 = 20 bytes.
    uint8_t* pixels = bitmap->Lock(1, &row, nullptr);
    EXPECT_EQ(row - pixels, 20);
    TBitmap empty;
    empty.SetWidth(3);
    empty.SetHeight(4);
    TBitmap copy;
    // The source has a size but was never locked, so the copy must take over the size without
    // gaining a pixel block.
    copy.CopyFrom(&empty);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetHeight(), 4);
    EXPECT_EQ(copy.Block(), nullptr);
    delete bitmap;

    const uint32_t source[2] = {0xFF000001u, 0xFF000002u};
    BitmapLoader* loader = BitmapLoader_Create(source, 2, 1);
    IBitmap* a = loader->GetFrame(0);
    IBitmap* b = loader->GetFrame(0);
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    // Both frames come from index 0, yet writing 9 into one must leave the other at 1, the low
    // byte of 0xFF000001.
    a->Lock(0, nullptr, nullptr)[0] = 9;
    EXPECT_EQ(b->Lock(0, nullptr, nullptr)[0], 1);
    delete a;
    delete b;
    delete loader;
}

// The vector must hold width * height pixels, since the loader gets only a pointer. Frame and
// loader are deleted before the return, so the image must not depend on either.
CBitmap32 FromPixels(int width, int height, const std::vector<uint32_t>& pixels) {
    BitmapLoader* loader = BitmapLoader_Create(pixels.data(), width, height);
    IBitmap* frame = loader->GetFrame(0);
    CBitmap32 image = CBitmap32::FromBitmapAlpha(frame, false, false);
    delete frame;
    delete loader;
    return image;
}

TEST(CBitmap32, RemovingTheBackgroundBleedsTheNeighbourColourIn) {
    CBitmap32 image = FromPixels(2, 1, {0xFF00FF00u, 0xFF0000FFu});
    image.RemoveBackground();
    // The green pixel gets alpha 0 and also its neighbour's 0000FF as colour, rather than keeping
    // an invisible green.
    EXPECT_EQ(image.GetPixelData(nullptr)[0], 0x000000FFu);
    EXPECT_EQ(image.GetPixelData(nullptr)[1], 0xFF0000FFu);
}

TEST(CBitmap32, SolidCopyRectResizeAndBounds) {
    // A size of 0 by 0 is raised to one pixel. Script colours keep red in the low byte, so
    // 0x0000FF turns into FF0000 under an opaque alpha.
    CBitmap32 one = CBitmap32::Solid(0, 0, 0x0000FF);  // red in script order
    EXPECT_EQ(one.GetWidth(), 1);
    EXPECT_EQ(one.GetPixelData(nullptr)[0], 0xFFFF0000u);
    // Each pixel carries its own number, 1 to 4, in both alpha and blue, so a value found later
    // tells where it came from.
    CBitmap32 square = FromPixels(2, 2, {1u << 24 | 1, 2u << 24 | 2, 3u << 24 | 3, 4u << 24 | 4});
    // Column 1 plus width 2 reaches 3 in an image 2 wide: the copy is refused, not clipped.
    EXPECT_FALSE(CBitmap32::CopyRect(square, 1, 1, 2, 1).IsValid());
    EXPECT_EQ(CBitmap32::CopyRect(square, 1, 0, 1, 2).GetPixelData(nullptr)[1], 4u << 24 | 4);
    square.Resize(4, 4);
    const uint32_t* p = square.GetPixelData(nullptr);
    // Doubling repeats pixels without blending: p[5] is row 1, column 1 and still comes from
    // source pixel 0.
    EXPECT_EQ(p[0], p[5]);
    EXPECT_EQ(p[2], 2u << 24 | 2);
    EXPECT_EQ(p[15], 4u << 24 | 4);
    CBitmap32 spot = FromPixels(4, 3, {0, 0, 0, 0, 0, 0xFF000000u, 0xFF000000u, 0, 0, 0, 0, 0});
    int32_t* bounds = spot.GetOpaqueBounds();
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{1, 1, 2, 1}));
    // The bounds array belongs to the caller.
    MEM_FREE(bounds);
}

TEST(CBitmap32, AlphaFromBrightnessAndGradients) {
    CBitmap32 image = FromPixels(1, 1, {0xC0102030u});
    CBitmap32 white = CBitmap32::Solid(1, 1, 0xFFFFFF), black = CBitmap32::Solid(1, 1, 0);
    image.SetAlphaFrom(&white);
    EXPECT_EQ(image.GetPixelData(nullptr)[0], 0xC0102030u);
    // This works on the result of the white pass, which left alpha at C0. Black brings alpha to 0
    // and leaves the colour alone.
    image.SetAlphaFrom(&black);
    EXPECT_EQ(image.GetPixelData(nullptr)[0], 0x00102030u);

    CBitmap32 ramp = CBitmap32::Gradient(4, 1, 0x000000, 0xFFFFFF, 0);
    const uint32_t* p = ramp.GetPixelData(nullptr);
    std::vector<uint32_t> greys;
    for (int x = 0; x < 4; ++x) greys.push_back(p[x] & 0xFF);
    // Column x takes x / 4 of the way, rounded: 63.75 gives 64, 127.5 gives 128 and 191.25 gives
    // 191. The end colour itself is not reached.
    EXPECT_EQ(greys, (std::vector<uint32_t>{0, 64, 128, 191}));
    EXPECT_EQ(p[3] >> 24, 255u);
    EXPECT_EQ(Colour_Lerp(0x0000FF, 0xFF0000, 0.5), 0x800080u);
}

TEST(CBitmap32, SmoothingThinsEdgesNextToTransparency) {
    CBitmap32 image = FromPixels(3, 1, {0x00000000u, 0xFF000000u, 0xFF000000u});
    image.SmoothEdges();
    EXPECT_EQ(image.GetPixelData(nullptr)[1] >> 24, 0xFFu - 32);
    // Pixel 2 has an opaque neighbour and the image border beside it; the border does not count as
    // transparent.
    EXPECT_EQ(image.GetPixelData(nullptr)[2] >> 24, 0xFFu);
    TBitmap* back = image.ToBitmap();
    const uint8_t* bytes = back->Lock(0, nullptr, nullptr);
    EXPECT_EQ(bytes[4 * 1 + 3], 0xFF - 32);
    delete back;
}

}  // namespace
