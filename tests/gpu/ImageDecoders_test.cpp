// The image decoders on files: PngSuite's valid and corrupt images, and
// JPEG, BMP and DDS files made here, whole and damaged.
#include "host/gpu/Dxt.h"
#include "host/gpu/ImageFile.h"
#include "host/gpu/image/ImageDecoders.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <jpeglib.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gpu;

// The path ends in a slash, so a test appends an image name and its extension directly.
const std::string kSuite = std::string(KORVANE_TEST_DATA) + "/gpu/data/pngsuite/";

// One image of the suite. sixteenBit widens the allowed difference per channel from 0 to 1.
struct SuiteEntry {
    std::string name;
    bool valid;
    bool sixteenBit;
};

// Skips three description lines, then takes the first word of a non-empty line as the name and
// searches the rest for marks. A missing index gives an empty list and no failure here; the totals
// checked by the callers catch that.
std::vector<SuiteEntry> SuiteEntries() {
    std::vector<SuiteEntry> entries;
    std::ifstream index(kSuite + "INDEX.txt");
    std::string line;
    std::getline(index, line);  // description lines
    std::getline(index, line);
    std::getline(index, line);
    while (std::getline(index, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string name, rest;
        fields >> name;
        std::getline(fields, rest);
        entries.push_back({name, rest.find("refuse") == std::string::npos,
                           rest.find("depth 16") != std::string::npos});
    }
    return entries;
}

TEST(PngSuite, EveryValidImageDecodesToItsExpectedPixels) {
    auto entries = SuiteEntries();
    int valid = 0;
    for (const SuiteEntry& e : entries) {
        if (!e.valid) continue;
        SCOPED_TRACE(e.name);
        std::vector<uint8_t> file = ReadFileBytes(kSuite + e.name + ".png");
        std::vector<uint8_t> expected = ReadFileBytes(kSuite + "expected/" + e.name + ".rgba");
        ASSERT_FALSE(file.empty());
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(DecodePng(file.data(), file.size(), false, &image, &error)) << error;
        // The reference holds four bytes a pixel. Widening before the multiplication keeps the
        // product from wrapping at 32 bits, and stopping on a mismatch keeps the loop from walking
        // past the image's pixels.
        ASSERT_EQ(size_t(image.width) * image.height * 4, expected.size());
        const uint8_t* bgra = image.levels[0].data();
        // Sixteen bits can be brought down to eight by rounding or by dropping the low byte:
        // 0x01FF gives 2 or 1. One step is allowed for that; other depths must match exactly.
        int tolerance = e.sixteenBit ? 1 : 0;
        for (size_t i = 0; i < expected.size(); i += 4) {
            // The decoder stores blue, green, red, alpha and the reference red, green, blue,
            // alpha, so bytes 2 and 0 swap places.
            const int got[4] = {bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]};
            for (int c = 0; c < 4; ++c)
                ASSERT_LE(std::abs(got[c] - int(expected[i + c])), tolerance)
                    << "pixel " << i / 4 << " channel " << c;
        }
        ++valid;
    }
    // Without the total, an index that is missing or cut short would pass with few images or none
    // compared.
    EXPECT_EQ(valid, 161);
}

TEST(PngSuite, EveryCorruptImageIsRefused) {
    int corrupt = 0;
    for (const SuiteEntry& e : SuiteEntries()) {
        if (e.valid) continue;
        SCOPED_TRACE(e.name);
        std::vector<uint8_t> file = ReadFileBytes(kSuite + e.name + ".png");
        // A missing file would be refused as well and look like a success, so it is ruled out
        // first.
        ASSERT_FALSE(file.empty());
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(DecodePng(file.data(), file.size(), false, &image, &error));
        EXPECT_FALSE(error.empty());
        ++corrupt;
    }
    EXPECT_EQ(corrupt, 14);
}

TEST(PngSuite, EveryTruncationOfAFileIsRefused) {
    std::vector<uint8_t> file = ReadFileBytes(kSuite + "basn6a08.png");
    ASSERT_FALSE(file.empty());
    // Cuts at 0, 7, 14 bytes and so on, up to at most two bytes short of the whole, which lands at
    // varied places within the chunks.
    for (size_t length = 0; length + 1 < file.size(); length += 7) {
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(DecodePng(file.data(), length, false, &image, &error)) << length;
    }
}

// A JPEG of width x height made by libjpeg, grey, colour or (components 4)
// four-channel CMYK.
std::vector<uint8_t> MakeJpeg(uint32_t width, uint32_t height, bool grey, int components = 3) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0, libjpeg allocates the output itself with malloc.
    // jpeg_destroy_compress does not release it, so it is freed by hand at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = grey ? 1 : components;
    info.in_color_space = grey ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The quality comes after,
    // because the defaults load quantisation tables of their own.
    jpeg_set_defaults(&info);
    // Quality 100 brings the quantisation steps down to 1, so decoded values stay within the
    // tests' tolerance of 2.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * info.input_components);
    while (info.next_scanline < height) {
        for (uint32_t x = 0; x < width; ++x) {
            if (grey) {
                // Column 5 becomes 80. The ramp wraps to 0 at column 16, so a grey image up to 16
                // wide has distinct columns.
                row[x] = uint8_t(x * 16);
            } else {
                uint8_t* pixel = &row[x * info.input_components];
                pixel[0] = 200;
                pixel[1] = 100;
                pixel[2] = 50;
                if (info.input_components == 4) pixel[3] = 150;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only after jpeg_finish_compress, as the buffer may have been
    // replaced while growing.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

TEST(Jpeg, GreyDecodesToOpaqueEqualChannels) {
    std::vector<uint8_t> file = MakeJpeg(16, 8, true);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(file.data(), file.size(), false, &image, &error)) << error;
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.height, 8u);
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.levels[0].data());
    for (uint32_t i = 0; i < 16 * 8; ++i) {
        uint32_t g = pixels[i] & 255;
        EXPECT_EQ(pixels[i], 0xFF000000u | g << 16 | g << 8 | g);
    }
    // Pixel 5 lies in column 5 of the first row, written as 5 x 16 = 80; JPEG is lossy, hence the
    // margin.
    EXPECT_NEAR(int(pixels[5] & 255), 80, 2);
}

TEST(Jpeg, ColourDecodesToItsColour) {
    std::vector<uint8_t> file = MakeJpeg(8, 8, false);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(file.data(), file.size(), false, &image, &error)) << error;
    uint32_t p = reinterpret_cast<const uint32_t*>(image.levels[0].data())[9];
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(int((p >> 16) & 255), 200, 2);
    EXPECT_NEAR(int((p >> 8) & 255), 100, 2);
    EXPECT_NEAR(int(p & 255), 50, 2);
}

// Four channels: the first three are red, green and blue, the fourth alpha.
TEST(Jpeg, CmykDecodesItsFourChannels) {
    std::vector<uint8_t> file = MakeJpeg(8, 8, false, 4);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(file.data(), file.size(), false, &image, &error)) << error;
    uint32_t p = reinterpret_cast<const uint32_t*>(image.levels[0].data())[9];
    // The fourth input value, 150, must arrive as alpha without inversion, and the other three
    // must not be mixed with it.
    EXPECT_NEAR(int(p >> 24), 150, 2);
    EXPECT_NEAR(int((p >> 16) & 255), 200, 2);
    EXPECT_NEAR(int((p >> 8) & 255), 100, 2);
    EXPECT_NEAR(int(p & 255), 50, 2);
}

// libjpeg's own error handling ends the process; these must come back.
TEST(Jpeg, DamagedFilesFailAndTheProcessGoesOn) {
    std::vector<uint8_t> file = MakeJpeg(32, 32, false);
    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> cases;
    cases.push_back({"header cut", std::vector<uint8_t>(file.begin(), file.begin() + 40)});
    cases.push_back({"data cut", std::vector<uint8_t>(file.begin(), file.begin() + file.size() / 2)});
    std::vector<uint8_t> garbled = file;
    // The two bytes of the start marker stay, so the data still opens like a JPEG. 0xA5 ^ i would
    // be 0xFF only at i = 90, so no marker can begin in the garbled stretch.
    for (size_t i = 2; i < 60 && i < garbled.size(); ++i) garbled[i] = uint8_t(0xA5 ^ i);
    cases.push_back({"header garbled", garbled});
    std::vector<uint8_t> badFrame = file;
    // The frame header's precision byte: libjpeg takes only 8 bits.
    for (size_t i = 2; i + 4 < badFrame.size(); ++i)
        if (badFrame[i] == 0xFF && badFrame[i + 1] == 0xC0) {
            // FF C0 is followed by two length bytes and then the precision, which puts it at i +
            // 4.
            badFrame[i + 4] = 3;
            break;
        }
    cases.push_back({"bad precision", badFrame});
    for (const Damage& c : cases) {
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(DecodeJpeg(c.bytes.data(), c.bytes.size(), false, &image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// Appends the low byte first whatever the host's byte order: 0x20000 becomes 00 00 02 00. BMP and
// DDS fields are both little-endian.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A 3 x 2 bitmap, bottom-up, 24 bits or 8 bits through a palette.
std::vector<uint8_t> MakeBmp(uint16_t bits) {
    const uint32_t pixels[6] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0x000000u, 0x808080u};
    // Rows are padded to 4 bytes. At 24 bits, (72 + 31) / 32 = 3 words make 12 bytes for 9 of
    // pixels; at 8 bits, (24 + 31) / 32 = 1 word makes 4 bytes for 3.
    uint32_t stride = ((3 * bits + 31) / 32) * 4;
    uint32_t paletteBytes = bits == 8 ? 6 * 4 : 0;
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, 14 + 40 + paletteBytes + stride * 2);
    Put32(out, 0);
    // The pixel data starts after the 14-byte file header, the 40-byte info header and the
    // palette: at 54 for 24 bits, at 78 for 8.
    Put32(out, 14 + 40 + paletteBytes);
    Put32(out, 40);
    Put32(out, 3);
    Put32(out, 2);
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);
    Put32(out, stride * 2);
    Put32(out, 2835);
    Put32(out, 2835);
    // Six colours are in use instead of the 256 that a 0 would mean at 8 bits; the palette is
    // written just that long.
    Put32(out, bits == 8 ? 6 : 0);
    Put32(out, 0);
    if (bits == 8)
        for (uint32_t p : pixels) Put32(out, p);
    for (int y = 1; y >= 0; --y) {  // bottom row first
        size_t start = out.size();
        for (int x = 0; x < 3; ++x) {
            uint32_t p = pixels[y * 3 + x];
            if (bits == 8) {
                // The palette is the pixel list itself, so a pixel's index is its position in that
                // list.
                out.push_back(uint8_t(y * 3 + x));
            } else {
                out.push_back(uint8_t(p));
                out.push_back(uint8_t(p >> 8));
                out.push_back(uint8_t(p >> 16));
            }
        }
        while (out.size() - start < stride) out.push_back(0);
    }
    return out;
}

TEST(Bmp, DecodesTopRowFirstWithOpaqueAlpha) {
    const uint32_t expected[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
    for (uint16_t bits : {uint16_t(24), uint16_t(8)}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> file = MakeBmp(bits);
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(DecodeBmp(file.data(), file.size(), false, &image, &error)) << error;
        ASSERT_EQ(image.width, 3u);
        ASSERT_EQ(image.height, 2u);
        const auto* pixels = reinterpret_cast<const uint32_t*>(image.levels[0].data());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels[i], expected[i]) << i;
        // Every shorter length must be refused, even the cut that loses just a byte of the last
        // row's padding.
        for (size_t length = 0; length < file.size(); ++length)
            EXPECT_FALSE(DecodeBmp(file.data(), length, false, &image, &error)) << length;
    }
}

// A DDS file of DXT blocks: a 8 x 8 level and a 4 x 4 level.
std::vector<uint8_t> MakeDds(Format format, const std::vector<uint8_t>& blocks, uint32_t mips) {
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    Put32(out, 124);
    Put32(out, 0x1007 | (mips > 1 ? 0x20000 : 0));
    Put32(out, 8);
    Put32(out, 8);
    Put32(out, uint32_t(blocks.size()));
    Put32(out, 0);
    Put32(out, mips);
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, 32);
    // 4 says that a four-character code follows. The Format value is written as that code, so the
    // helper suits formats whose value is one.
    Put32(out, 4);
    Put32(out, uint32_t(format));
    for (int i = 0; i < 5; ++i) Put32(out, 0);
    Put32(out, 0x1000);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

TEST(Dds, ReadsBlocksAndLevelsAndRefusesShortFiles) {
    std::vector<uint8_t> blocks(5 * 8);  // 4 blocks of level 0, 1 of level 1
    // Since 37 is odd, the 40 bytes are all different, so a block taken from the wrong place shows
    // up.
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i * 37);
    std::vector<uint8_t> file = MakeDds(Format::DXT1, blocks, 2);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(DecodeDds(file.data(), file.size(), false, &image, &error)) << error;
    EXPECT_EQ(image.format, Format::DXT1);
    ASSERT_EQ(image.levels.size(), 2u);
    EXPECT_EQ(image.levels[0].size(), 32u);
    EXPECT_EQ(image.levels[1], std::vector<uint8_t>(blocks.begin() + 32, blocks.end()));
    // One byte less leaves the last level short, and decoding fails. The info query below still
    // succeeds on the same short bytes, as it does not need the whole pixel data.
    file.pop_back();
    EXPECT_FALSE(DecodeDds(file.data(), file.size(), false, &image, &error));
    ImageInfo info;
    EXPECT_EQ(GetImageInfoFromFileInMemory(file.data(), file.size(), &info), kOk);
    EXPECT_EQ(info.mipLevels, 2u);
    EXPECT_EQ(info.imageFileFormat, ImageFileFormat::Dds);
}

TEST(ImageInfo, ReportsSizeAndKindOfEachFile) {
    std::vector<uint8_t> png = ReadFileBytes(kSuite + "cdfn2c08.png");  // 8 x 32
    std::vector<uint8_t> jpeg = MakeJpeg(16, 8, true);
    std::vector<uint8_t> bmp = MakeBmp(24);
    struct Case {
        const std::vector<uint8_t>* file;
        uint32_t width, height;
        ImageFileFormat kind;
    };
    for (Case c : {Case{&png, 8, 32, ImageFileFormat::Png}, Case{&jpeg, 16, 8, ImageFileFormat::Jpg},
                   Case{&bmp, 3, 2, ImageFileFormat::Bmp}}) {
        ImageInfo info;
        ASSERT_EQ(GetImageInfoFromFileInMemory(c.file->data(), c.file->size(), &info), kOk);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.imageFileFormat, c.kind);
        EXPECT_EQ(info.mipLevels, 1u);
    }
    const uint8_t junk[16] = {1, 2, 3, 4};
    ImageInfo info;
    EXPECT_EQ(GetImageInfoFromFileInMemory(junk, sizeof junk, &info), kErrInvalidData);
}

// Damaged copies of good files of each kind: bytes changed at random
// places must give a refusal or some image, never a crash (the sanitizers
// watch every read).
TEST(ImageFiles, RandomDamageNeverCrashesADecoder) {
    std::vector<uint8_t> blocks(5 * 16, 0x5A);
    const std::vector<std::vector<uint8_t>> files = {
        ReadFileBytes(kSuite + "basi3p04.png"), ReadFileBytes(kSuite + "basn6a16.png"), MakeJpeg(24, 16, false),
        MakeBmp(8), MakeBmp(24), MakeDds(Format::DXT5, blocks, 2)};
    uint32_t seed = 2024;
    // A linear congruential generator modulo 2^32. Its lowest bit merely alternates, so the low
    // eight bits are dropped before remainders are taken. The fixed seed lets a failure be
    // repeated.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const auto& file : files) {
        ASSERT_FALSE(file.empty());
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> damaged = file;
            int changes = 1 + int(next() % 4);
            for (int i = 0; i < changes; ++i) damaged[next() % damaged.size()] = uint8_t(next());
            // About one copy in four is also cut, to a length from 0 to one byte less than the
            // whole.
            if (next() % 4 == 0) damaged.resize(next() % damaged.size());
            DecodedImage image;
            std::string error;
            if (DecodeImageFile(damaged.data(), damaged.size(), false, &image, &error)) {
                ASSERT_EQ(image.levels.size(), image.levelCount);
                // Damage may change the size in a header. An image that is accepted must still
                // hold all the rows its width, height and format call for, or its users would read
                // past the end.
                ASSERT_GE(image.levels[0].size(), size_t(FormatPitch(image.format, image.width)) *
                                                      FormatRows(image.format, image.height));
            } else {
                ASSERT_FALSE(error.empty());
            }
        }
    }
}

// Blocks worked out by hand: colour 0 pure red (0xF800), colour 1 pure blue
// (0x001F); the first row's indices 0, 1, 2, 3.
TEST(Dxt, DecodesHandWorkedBlocks) {
    uint32_t pixels[16];
    // Colours are stored low byte first. 0xE4 is 11 10 01 00 in binary, and the lowest pair
    // belongs to the leftmost texel, which gives 0, 1, 2, 3.
    const uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    DecodeDxt(Format::DXT1, fourColour, 4, 4, pixels);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[1], 0xFF0000FFu);
    EXPECT_EQ(pixels[2], 0xFFAA0055u);  // (2 red + blue) / 3
    EXPECT_EQ(pixels[3], 0xFF5500AAu);
    EXPECT_EQ(pixels[4], 0xFFFF0000u);  // index 0 everywhere else
    // Colour 0 not above colour 1: three colours and transparent black.
    const uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    DecodeDxt(Format::DXT1, threeColour, 4, 4, pixels);
    // The midpoint is cut down, not rounded: 255 / 2 gives 127, which is 0x7F.
    EXPECT_EQ(pixels[2], 0xFF7F007Fu);
    EXPECT_EQ(pixels[3], 0x00000000u);
    // DXT5: alpha 255 and 0 in eight steps, texel codes 0, 1, 3; the colour
    // block always has four colours (here colour 0 blue, colour 1 red).
    const uint8_t dxt5[16] = {255, 0, 0xC8, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    // 0xC8 is 11001000. Three bits a texel from the bottom give 0, then 1, then 11 with a 0 above
    // it from the next byte, which is 3.
    DecodeDxt(Format::DXT5, dxt5, 4, 4, pixels);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    EXPECT_EQ(pixels[1], 0x00FF0000u);
    EXPECT_EQ(pixels[2], 0xB65500AAu);  // alpha 255 x 5 / 7
    EXPECT_EQ(pixels[3], 0xFFAA0055u);
}

}  // namespace
