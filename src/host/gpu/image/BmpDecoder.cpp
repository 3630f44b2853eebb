// Windows bitmaps: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, with
// bit-field masks for 16 and 32, bottom-up or top-down.
#include "host/gpu/image/ImageDecoders.h"

#include <cstring>

namespace gpu {

namespace {

// Assembles the bytes low byte first, so the pointer needs no alignment. The top byte is made
// unsigned before its shift, which keeps it clear of the sign bit.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Scales the bits of a mask to 0..255.
uint8_t Channel(uint32_t value, uint32_t mask) {
    // An empty mask means the channel is absent. It must leave here because counting the trailing
    // zeros of 0 is undefined and the division below would be by zero.
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    uint32_t max = mask >> shift;
    // With mask 0x7C00 the shift is 10 and max is 31, so a field of 16 gives 16 * 255 / 31 = 131
    // and a full field of 31 gives 255.
    return uint8_t(((value & mask) >> shift) * 255 / max);
}

constexpr uint32_t kRgb = 0, kBitFields = 3;

}  // namespace

// Validates the header, describes the image, then expands the pixels into one level of 32-bit
// A8R8G8B8, top row first. On failure it sets the error and returns false, and the image may by
// then be partly filled in.
bool DecodeBmp(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
               std::string* error) {
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') {
        *error = "not a BMP";
        return false;
    }
    uint32_t pixelOffset = U32(data + 10);
    uint32_t headerSize = U32(data + 14);
    // Once this passes, the header fields read below lie inside the data, as they end within its
    // first 40 bytes.
    if (headerSize < 40 || 14 + uint64_t(headerSize) > size) {
        *error = "BMP header unsupported or cut short";
        return false;
    }
    const uint8_t* h = data + 14;
    int32_t width = int32_t(U32(h + 4)), height = int32_t(U32(h + 8));
    uint16_t bits = U16(h + 14);
    uint32_t compression = U32(h + 16);
    uint32_t paletteCount = U32(h + 32);
    bool topDown = height < 0;
    // A negative height marks rows stored top to bottom. It is negated in 64 bits because the
    // lowest 32-bit value has no positive counterpart.
    int64_t rows = topDown ? -int64_t(height) : height;
    if (width <= 0 || rows <= 0 || width > int32_t(kMaxImageSide) || rows > kMaxImageSide) {
        *error = "BMP size out of range";
        return false;
    }
    bool supported = (compression == kRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                                              bits == 24 || bits == 32)) ||
                     (compression == kBitFields && (bits == 16 || bits == 32));
    if (!supported) {
        *error = "BMP compression or depth unsupported";
        return false;
    }
    image->kind = ImageFileFormat::Bmp;
    image->width = uint32_t(width);
    image->height = uint32_t(rows);
    image->format = Format::A8R8G8B8;
    image->levelCount = 1;
    // A header-only call succeeds without looking at masks, palette or pixels, so a full decode of
    // the same file can still fail.
    if (headerOnly) return true;

    uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};  // 16-bit default 5-5-5
    if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (compression == kBitFields) {
        uint64_t at = 14 + uint64_t(headerSize);
        // A 40-byte header is followed by its masks, at byte 54. Headers of 52 bytes or more hold
        // them at that same place, so the header's length must not be added.
        if (headerSize >= 52) at = 14 + 40;  // masks inside a longer header
        if (at + 12 > size) {
            *error = "BMP masks cut short";
            return false;
        }
        for (int i = 0; i < 3; ++i) masks[i] = U32(data + at + 4 * i);
        // The alpha mask occupies header bytes 52 to 55, hence the minimum of 56. Without it the
        // mask stays 0 and pixels come out opaque.
        if (headerSize >= 56) masks[3] = U32(data + 14 + 52);
    }
    uint32_t palette[256] = {};
    if (bits <= 8) {
        // A count of 0 stands for the full palette, such as 16 entries at 4 bits. Entries a
        // shorter palette leaves out stay 0, so any index the pixels hold is within the table.
        uint32_t entries = paletteCount ? paletteCount : 1u << bits;
        if (entries > (1u << bits)) {
            *error = "BMP palette too long";
            return false;
        }
        uint64_t at = 14 + uint64_t(headerSize);
        if (at + uint64_t(entries) * 4 > size) {
            *error = "BMP palette cut short";
            return false;
        }
        for (uint32_t i = 0; i < entries; ++i) palette[i] = 0xFF000000u | (U32(data + at + 4 * i) & 0xFFFFFFu);
    }
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes.
    uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    // The offset is compared first so that the subtraction cannot wrap below zero.
    if (pixelOffset > size || stride * uint64_t(rows) > size - pixelOffset) {
        *error = "BMP pixels cut short";
        return false;
    }
    MakeOneLevel(image, size_t(width) * size_t(rows) * 4);
    auto* out = reinterpret_cast<uint32_t*>(image->levels[0].data());
    for (int64_t y = 0; y < rows; ++y) {
        // Bottom-up files store the last row first: with 3 rows, output row 0 reads stored row 2.
        const uint8_t* row = data + pixelOffset + stride * uint64_t(topDown ? y : rows - 1 - y);
        uint32_t* target = out + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            switch (bits) {
                // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right by
                // 5.
                case 1: pixel = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: pixel = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
                case 8: pixel = palette[row[x]]; break;
                case 24: {
                    const uint8_t* p = row + size_t(x) * 3;
                    pixel = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                    break;
                }
                default: {
                    uint32_t v = bits == 16 ? U16(row + size_t(x) * 2) : U32(row + size_t(x) * 4);
                    uint32_t alpha = masks[3] ? Channel(v, masks[3]) : 255;
                    pixel = alpha << 24 | uint32_t(Channel(v, masks[0])) << 16 |
                            uint32_t(Channel(v, masks[1])) << 8 | Channel(v, masks[2]);
                }
            }
            target[x] = pixel;
        }
    }
    return true;
}

}  // namespace gpu
