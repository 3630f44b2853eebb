/*
 * Turns DXT blocks into 0xAARRGGBB words, one 4x4 block at a time. DecodeDxt walks the blocks row
 * by row, decodes each into a 16-texel scratch array and copies out the part inside the image.
 * Colour decoding writes whole words, so it must run before the alpha step, which replaces only
 * their top byte. No state is kept between calls; input must hold whole blocks, output width *
 * height words.
 */
#include "host/gpu/Dxt.h"

namespace gpu {

namespace {

struct Rgb {
    uint32_t r, g, b;
};

// Repeats each channel's high bits in its low ones so the full range is reached: red 31 gives 248
// | 7 = 255, red 16 gives 128 | 4 = 132.
Rgb Expand565(uint16_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

uint32_t Pack(uint32_t a, const Rgb& c) { return a << 24 | c.r << 16 | c.g << 8 | c.b; }

// The four colours of a colour block; the last is transparent black in the
// three-colour mode, which only DXT1 has.
void Palette(const uint8_t* block, bool alwaysFour, uint32_t out[4]) {
    uint16_t c0 = uint16_t(block[0] | block[1] << 8);
    uint16_t c1 = uint16_t(block[2] | block[3] << 8);
    Rgb a = Expand565(c0), b = Expand565(c1);
    out[0] = Pack(255, a);
    out[1] = Pack(255, b);
    // The raw 565 words are compared, not the expanded colours; equal words select the
    // three-colour mode.
    if (alwaysFour || c0 > c1) {
        out[2] = Pack(255, {(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3});
        out[3] = Pack(255, {(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3});
    } else {
        out[2] = Pack(255, {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2});
        out[3] = 0;
    }
}

void DecodeColor(const uint8_t* block, bool alwaysFour, uint32_t texels[16]) {
    uint32_t palette[4];
    Palette(block, alwaysFour, palette);
    uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                       uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
}

void ExplicitAlpha(const uint8_t* block, uint32_t texels[16]) {
    for (int i = 0; i < 16; ++i) {
        // Even texels take the low nibble; times 17 maps 0..15 onto 0..255 (8 gives 136).
        uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        texels[i] = (texels[i] & 0x00FFFFFFu) | (nibble * 17) << 24;
    }
}

void InterpolatedAlpha(const uint8_t* block, uint32_t texels[16]) {
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1};
    if (a0 > a1) {
        // With a0 = 255 and a1 = 0, code 2 gives 1530 / 7 = 218 and code 7 gives 36.
        for (uint32_t code = 2; code < 8; ++code) alpha[code] = (a0 * (8 - code) + a1 * (code - 1)) / 7;
    } else {
        for (uint32_t code = 2; code < 6; ++code) alpha[code] = (a0 * (6 - code) + a1 * (code - 1)) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // Three-bit codes straddle bytes (texel 2 uses bits 6 to 8), so all 48 bits are joined first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) {
        uint32_t code = uint32_t(bits >> (3 * i)) & 7;
        texels[i] = (texels[i] & 0x00FFFFFFu) | alpha[code] << 24;
    }
}

}  // namespace

void DecodeDxt(Format format, const uint8_t* blocks, uint32_t width, uint32_t height,
               uint32_t* pixels) {
    uint32_t blockBytes = FormatBytes(format);
    // Rounds up: width 5 takes two blocks, and the second fills only column 4.
    uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    for (uint32_t by = 0; by < down; ++by) {
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint8_t* block = blocks + (size_t(by) * across + bx) * blockBytes;
            uint32_t texels[16];
            if (format == Format::DXT1) {
                DecodeColor(block, false, texels);
            } else {
                DecodeColor(block + 8, true, texels);
                if (format == Format::DXT2 || format == Format::DXT3) ExplicitAlpha(block, texels);
                else InterpolatedAlpha(block, texels);
            }
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
                for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    pixels[size_t(by * 4 + y) * width + bx * 4 + x] = texels[y * 4 + x];
        }
    }
}

}  // namespace gpu
