// DirectDraw surface files: DXT1..5 blocks, 32-bit (A|X)8R8G8B8, 16-bit
// A4R4G4B4, and the 16- and 32-bit float red formats, with their mip levels.
#include "host/gpu/image/ImageDecoders.h"

#include "host/MemoryPages.h"

#include <algorithm>

namespace gpu {

namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

constexpr uint32_t kHeaderBytes = 124;
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPixelFourCC = 0x4, kPixelRgb = 0x40, kPixelAlpha = 0x1;

// Maps the file's pixel format block to a Format. A four-character code takes precedence over the
// bit masks, and the format is left untouched when the result is false.
bool PixelFormat(const uint8_t* pf, Format* format) {
    uint32_t flags = U32(pf + 4), fourCC = U32(pf + 8), bits = U32(pf + 12);
    uint32_t r = U32(pf + 16), g = U32(pf + 20), b = U32(pf + 24), a = U32(pf + 28);
    if (flags & kPixelFourCC) {
        switch (fourCC) {
            // The Format values of these kinds equal their four-character codes, which is why the
            // code can be cast directly.
            case uint32_t(Format::DXT1): case uint32_t(Format::DXT2): case uint32_t(Format::DXT3):
            case uint32_t(Format::DXT4): case uint32_t(Format::DXT5):
                *format = Format(fourCC);
                return true;
            case uint32_t(Format::R16F): case uint32_t(Format::R32F):
                *format = Format(fourCC);
                return true;
            default: return false;
        }
    }
    if (!(flags & kPixelRgb)) return false;
    if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) {
        *format = (flags & kPixelAlpha) && a == 0xFF000000u ? Format::A8R8G8B8 : Format::X8R8G8B8;
        return true;
    }
    if (bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF && a == 0xF000) {
        *format = Format::A4R4G4B4;
        return true;
    }
    return false;
}

}  // namespace

// Reads the header, then copies the mip levels as stored: blocks stay compressed and no pixel is
// converted, so the caller must handle the format reported in the image.
bool DecodeDds(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
               std::string* error) {
    if (size < 4 + kHeaderBytes || U32(data) != 0x20534444u /* "DDS " */) {
        *error = "not a DDS file";
        return false;
    }
    const uint8_t* h = data + 4;
    // Both structures carry their own size, 124 for the header and 32 for the pixel format inside
    // it, and the fixed offsets used here hold only for those sizes.
    if (U32(h) != kHeaderBytes || U32(h + 72) != 32) {
        *error = "DDS header damaged";
        return false;
    }
    uint32_t flags = U32(h + 4), height = U32(h + 8), width = U32(h + 12);
    // The count is read only if its flag is set, and a stored 0 is taken as one level.
    uint32_t mips = (flags & kFlagMipCount) ? std::max(U32(h + 24), 1u) : 1;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        *error = "DDS size out of range";
        return false;
    }
    Format format;
    if (!PixelFormat(h + 72, &format)) {
        *error = "DDS pixel format unsupported";
        return false;
    }
    // Counts the levels down to 1x1: a longer side of 256 gives 9. Capping the file's count with
    // this also keeps the shifts by level below small.
    uint32_t fullChain = 1;
    while ((std::max(width, height) >> fullChain) != 0) ++fullChain;
    mips = std::min(mips, fullChain);
    image->kind = ImageFileFormat::Dds;
    image->width = width;
    image->height = height;
    image->format = format;
    image->levelCount = mips;
    if (headerOnly) return true;

    size_t at = 4 + kHeaderBytes;
    image->levels.clear();
    for (uint32_t level = 0; level < mips; ++level) {
        // The shorter side reaches 1 first and stays there: 8x2 goes to 4x1, 2x1 and 1x1.
        uint32_t w = std::max(width >> level, 1u), h2 = std::max(height >> level, 1u);
        size_t bytes = size_t(FormatPitch(format, w)) * FormatRows(format, h2);
        // The position never passes the size, since the header check and each earlier round
        // ensured it, so the subtraction cannot wrap. Levels copied before a failure stay in the
        // image.
        if (bytes > size - at) {
            *error = "DDS data cut short";
            return false;
        }
        image->levels.emplace_back(data + at, data + at + bytes);
        at += bytes;
    }
    return true;
}

// Replaces the image's levels with a single zero-filled one and returns it for the decoder to
// write into. The reference holds only until the levels change again.
std::vector<uint8_t>& MakeOneLevel(DecodedImage* image, size_t bytes) {
    image->levels.clear();
    std::vector<uint8_t>& level = image->levels.emplace_back();
    level.reserve(bytes);
    // The hint goes between reserve and resize: the block already has its final address, and
    // resize, which is the first to write to it, does not move it.
    Host_PreferHugePages(level.data(), bytes);
    level.resize(bytes);
    return level;
}

// Picks the decoder from the leading bytes alone. The minimum of 4 bytes covers the longest
// signature compared here; each decoder checks the rest of its own header.
bool DecodeImageFile(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
                     std::string* error) {
    if (!data || size < 4) {
        *error = "no image data";
        return false;
    }
    if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return DecodePng(data, size, headerOnly, image, error);
    if (data[0] == 0xFF && data[1] == 0xD8) return DecodeJpeg(data, size, headerOnly, image, error);
    if (data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, headerOnly, image, error);
    if (data[0] == 'D' && data[1] == 'D' && data[2] == 'S' && data[3] == ' ')
        return DecodeDds(data, size, headerOnly, image, error);
    if (data[0] == 'G' && data[1] == 'I' && data[2] == 'F') return DecodeGif(data, size, headerOnly, image, error);
    *error = "unknown image file kind";
    return false;
}

}  // namespace gpu
