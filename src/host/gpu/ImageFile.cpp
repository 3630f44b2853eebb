/*
 * Turns image files held in memory into device textures, and reports the size, level count and
 * format such a file holds. After decoding, CreateTextureFromFileInMemoryEx picks one of three
 * routes: a single A8R8G8B8 level moved over as it is, compressed blocks copied as they are, or
 * pixels unpacked to 0xAARRGGBB words that are keyed, scaled, halved and encoded again. The routes
 * meet in one list of byte blocks, largest level first, whose length decides the texture's level
 * count. FillLevels then puts the blocks into the texture, or into a system-memory copy that the
 * device transfers from.
 */
#include "host/gpu/ImageFile.h"

#include "host/gpu/Dxt.h"
#include "host/gpu/image/DecodeAhead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace gpu {

namespace {

// The smallest power of two not below value: 300 gives 512, 256 stays 256 and 0 gives 1. The bound
// of 1 << 30 stops the shift before it could run out of bits and loop for ever, so larger values
// give 1 << 30.
uint32_t RoundUpPow2(uint32_t value) {
    uint32_t p = 1;
    while (p < value && p < (1u << 30)) p <<= 1;
    return p;
}

// Counts levels down to 1x1 by the longer side: for 256x64, 256 >> 8 is 1 and 256 >> 9 is 0, so
// the answer is 9.
uint32_t FullChain(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    while ((std::max(width, height) >> levels) != 0) ++levels;
    return levels;
}

struct Pixels {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> words;  // 0xAARRGGBB
    // Callers keep x and y in range; there is no check here. The index is widened before the
    // multiplication so that large pictures do not wrap.
    uint32_t At(uint32_t x, uint32_t y) const { return words[size_t(y) * width + x]; }
};

// Unpacks the file's first level alone; smaller levels of the file are not read, since this route
// builds its own with HalfSize.
Pixels PixelsOf(const DecodedImage& image) {
    Pixels out{image.width, image.height, std::vector<uint32_t>(size_t(image.width) * image.height)};
    if (IsCompressedFormat(image.format)) {
        DecodeDxt(image.format, image.levels[0].data(), image.width, image.height, out.words.data());
        return out;
    }
    const uint8_t* bytes = image.levels[0].data();
    for (size_t i = 0; i < out.words.size(); ++i) {
        switch (image.format) {
            case Format::A4R4G4B4: {
                // Two bytes, low one first. Multiplying a 4-bit value by 17 repeats its digit, so
                // 0 stays 0, 8 becomes 0x88 and 15 becomes 255.
                uint32_t v = uint32_t(bytes[i * 2] | bytes[i * 2 + 1] << 8);
                uint32_t a = (v >> 12) & 15, r = (v >> 8) & 15, g = (v >> 4) & 15, b = v & 15;
                out.words[i] = (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17;
                break;
            }
            case Format::X8R8G8B8: {
                uint32_t v;
                std::memcpy(&v, bytes + i * 4, 4);
                // The top byte of this format holds no alpha, so it is forced to opaque whatever
                // the file has there.
                out.words[i] = v | 0xFF000000u;
                break;
            }
            case Format::A8R8G8B8: std::memcpy(&out.words[i], bytes + i * 4, 4); break;
            default: out.words[i] = 0xFF000000u; break;  // float formats carry no colour to keep
        }
    }
    return out;
}

// Blends the four bytes of two pixels separately. The cast truncates, so adding 0.5 rounds to
// nearest: 0 and 255 at t = 0.5 give 127.5 + 0.5 = 128.
uint32_t Lerp(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = float((a >> shift) & 255), cb = float((b >> shift) & 255);
        out |= uint32_t(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return out;
}

// Resamples to width x height: nearest texel, or bilinear between texel centres.
Pixels Scale(const Pixels& in, uint32_t width, uint32_t height, bool point) {
    if (in.width == width && in.height == height) return in;
    Pixels out{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Maps the centre of the output texel into the input. Going from 4 texels to 2, x = 0
            // gives 0.5 * 4 / 2 - 0.5 = 0.5, halfway between input texels 0 and 1.
            float sx = (float(x) + 0.5f) * float(in.width) / float(width) - 0.5f;
            float sy = (float(y) + 0.5f) * float(in.height) / float(height) - 0.5f;
            if (point) {
                uint32_t px = std::min(uint32_t(std::max(sx + 0.5f, 0.0f)), in.width - 1);
                uint32_t py = std::min(uint32_t(std::max(sy + 0.5f, 0.0f)), in.height - 1);
                out.words[size_t(y) * width + x] = in.At(px, py);
                continue;
            }
            // When enlarging, the outermost centres fall outside the input: from 2 texels to 4, x
            // = 0 gives -0.25. Clamping repeats the edge colour and keeps the unsigned casts below
            // from seeing a negative number.
            sx = std::clamp(sx, 0.0f, float(in.width - 1));
            sy = std::clamp(sy, 0.0f, float(in.height - 1));
            uint32_t x0 = uint32_t(sx), y0 = uint32_t(sy);
            uint32_t x1 = std::min(x0 + 1, in.width - 1), y1 = std::min(y0 + 1, in.height - 1);
            float tx = sx - float(x0), ty = sy - float(y0);
            out.words[size_t(y) * width + x] =
                Lerp(Lerp(in.At(x0, y0), in.At(x1, y0), tx), Lerp(in.At(x0, y1), in.At(x1, y1), tx), ty);
        }
    }
    return out;
}

// The next level down: each texel the average of up to four.
Pixels HalfSize(const Pixels& in) {
    // Odd sides round down, so 5 becomes 2, and a side of 1 stays 1 while the other goes on
    // shrinking.
    uint32_t width = std::max(in.width / 2, 1u), height = std::max(in.height / 2, 1u);
    Pixels out{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t sums[4] = {}, count = 0;
            for (uint32_t dy = 0; dy < 2; ++dy)
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    // The clamp matters for a side of 1, where the second sample reads the same
                    // texel again. Four samples are still counted, so the average stays right.
                    uint32_t sx = std::min(x * 2 + dx, in.width - 1), sy = std::min(y * 2 + dy, in.height - 1);
                    uint32_t v = in.At(sx, sy);
                    for (int c = 0; c < 4; ++c) sums[c] += (v >> (8 * c)) & 255;
                    ++count;
                }
            uint32_t v = 0;
            // Adding half the count rounds to nearest: a sum of 6 over 4 samples gives (6 + 2) / 4
            // = 2.
            for (int c = 0; c < 4; ++c) v |= ((sums[c] + count / 2) / count) << (8 * c);
            out.words[size_t(y) * width + x] = v;
        }
    return out;
}

uint16_t HalfOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint32_t sign = (bits >> 16) & 0x8000;
    int32_t exponent = int32_t((bits >> 23) & 255) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent <= 0) return uint16_t(sign);  // too small for a half: zero
    // Too large for a half: becomes infinity with the sign kept.
    if (exponent >= 31) return uint16_t(sign | 0x7C00);
    return uint16_t(sign | uint32_t(exponent) << 10 | (mantissa + 0x1000) >> 13);
}

// Pixels in a device format's rows.
std::vector<uint8_t> Encode(const Pixels& in, Format format) {
    std::vector<uint8_t> out(size_t(FormatPitch(format, in.width)) * in.height);
    for (size_t i = 0; i < in.words.size(); ++i) {
        uint32_t v = in.words[i];
        // The float formats have one channel, which takes red scaled to 0..1; the other channels
        // are dropped.
        float red = float((v >> 16) & 255) / 255.0f;
        switch (format) {
            case Format::A4R4G4B4: {
                // Keeps the upper four bits of each channel without rounding, so 0x8F becomes 8.
                uint16_t packed = uint16_t((v >> 28) << 12 | ((v >> 20) & 15) << 8 | ((v >> 12) & 15) << 4 |
                                           ((v >> 4) & 15));
                std::memcpy(&out[i * 2], &packed, 2);
                break;
            }
            case Format::R16F: {
                uint16_t half = HalfOf(red);
                std::memcpy(&out[i * 2], &half, 2);
                break;
            }
            case Format::R32F: std::memcpy(&out[i * 4], &red, 4); break;
            default: std::memcpy(&out[i * 4], &v, 4); break;
        }
    }
    return out;
}

// Gives each level its pixels, handing a decoded block over where the
// texture takes it rather than copying it (the block is then gone).
DeviceResult FillLevels(Texture* texture, std::vector<std::vector<uint8_t>>& levels) {
    for (uint32_t level = 0; level < texture->LevelCount() && level < levels.size(); ++level) {
        // A level the texture took over is finished; a refused one is still in levels and is
        // copied below.
        if (texture->TakeLevel(level, levels[level])) continue;
        SurfaceDesc desc;
        texture->GetLevelDesc(level, &desc);
        uint32_t pitch = FormatPitch(desc.format, desc.width), rows = FormatRows(desc.format, desc.height);
        // Checked before the copy, which would otherwise read past the end of a block shorter than
        // the level needs.
        if (levels[level].size() < size_t(pitch) * rows) return kErrInvalidCall;
        LockedRect locked;
        DeviceResult result = texture->LockRect(level, &locked, nullptr, 0);
        if (Failed(result)) return result;
        // Row by row, because the locked pitch may be wider than the packed rows of the block.
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(row) * locked.pitch,
                        levels[level].data() + size_t(row) * pitch, pitch);
        texture->UnlockRect(level);
    }
    return kOk;
}

}  // namespace

// Writes info only after a successful decode, so a refused file leaves the caller's structure
// untouched. Depth is fixed at 1.
DeviceResult GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* info) {
    if (!data || !info) return kErrInvalidCall;
    DecodedImage image;
    std::string error;
    if (!DecodeImageFile(static_cast<const uint8_t*>(data), size, true, &image, &error))
        return kErrInvalidData;
    *info = ImageInfo{image.width, image.height, 1, image.levelCount, image.format,
                      ResourceType::Texture, image.kind};
    return kOk;
}

// The output pointer is cleared before decoding and set only at the very end, so a failure past
// the argument check leaves null there. When given, info describes the file and not the texture,
// and is filled even if making the texture fails later.
DeviceResult CreateTextureFromFileInMemoryEx(Device& device, const void* data, size_t size,
                                             uint32_t width, uint32_t height, uint32_t mipLevels,
                                             uint32_t usage, Format format, Pool pool,
                                             uint32_t filter, uint32_t mipFilter,
                                             uint32_t colorKey, ImageInfo* info,
                                             Texture** texture) {
    if (!data || !texture) return kErrInvalidCall;
    *texture = nullptr;
    DecodedImage image;
    std::string error;
    // An image already decoded ahead is taken first; the file is decoded here only when there is
    // none.
    if (!DecodeAhead_Take(data, size, &image) &&
        !DecodeImageFile(static_cast<const uint8_t*>(data), size, false, &image, &error))
        return kErrInvalidData;
    if (info)
        *info = ImageInfo{image.width, image.height, 1, image.levelCount, image.format,
                          ResourceType::Texture, image.kind};
    // Settled before the routes are chosen, since they compare the requested format with the
    // file's.
    if (format == Format::Unknown || format == kFormatFromFile) format = image.format;

    // Blocks of the format asked for go to the texture as they are; so do
    // the pixels of one level asked for at the file's own size.
    std::vector<std::vector<uint8_t>> levels;
    // True when the requested size comes out as the file's own. A file 300 wide passes with
    // kDefaultNonPow2 but not with 0, which would round it up to 512.
    const bool ownSize = (width == image.width || width == kDefaultNonPow2 ||
                          ((width == 0 || width == kDefault) && RoundUpPow2(image.width) == image.width)) &&
                         (height == image.height || height == kDefaultNonPow2 ||
                          ((height == 0 || height == kDefault) && RoundUpPow2(image.height) == image.height));
    if (format == Format::A8R8G8B8 && image.format == format && colorKey == 0 && mipLevels == 1 &&
        image.levelCount == 1 && ownSize && !(usage & kUsageRenderTarget)) {
        width = image.width;
        height = image.height;
        levels = std::move(image.levels);
    } else if (IsCompressedFormat(format) && image.format == format && colorKey == 0) {
        // The blocks cannot be rescaled, so the file's size replaces the requested one, and no
        // more levels are made than the file has.
        width = image.width;
        height = image.height;
        uint32_t count = mipLevels == 0 || mipLevels == kDefault ? image.levelCount
                                                                  : std::min(mipLevels, image.levelCount);
        levels.assign(image.levels.begin(), image.levels.begin() + count);
    } else {
        // Also reached by a compressed file with a colour key, which has to be unpacked to be
        // compared.
        if (IsCompressedFormat(format)) format = Format::A8R8G8B8;
        Pixels pixels = PixelsOf(image);
        // Keying compares all 32 bits, alpha included, and comes before scaling, because blended
        // neighbours would no longer equal the key.
        if (colorKey)
            for (uint32_t& p : pixels.words)
                if (p == colorKey) p = 0;
        auto side = [](uint32_t asked, uint32_t file) {
            if (asked == 0 || asked == kDefault) return RoundUpPow2(file);
            if (asked == kDefaultNonPow2) return file;
            return asked;
        };
        width = side(width, image.width);
        height = side(height, image.height);
        uint32_t count = mipLevels == 0 || mipLevels == kDefault ? FullChain(width, height)
                                                                  : std::min(mipLevels, FullChain(width, height));
        // A render target gets a single level whatever was asked.
        if (usage & kUsageRenderTarget) count = 1;
        pixels = Scale(pixels, width, height, filter == kFilterPoint || filter == kFilterNone);
        for (uint32_t level = 0; level < count; ++level) {
            // Each level is made from the one before it, so the order of this loop is also the
            // order FillLevels expects.
            if (level) pixels = HalfSize(pixels);
            levels.push_back(Encode(pixels, format));
        }
        (void)mipFilter;  // every level below the first is a box filter's
    }

    Texture* made = nullptr;
    DeviceResult result =
        device.CreateTexture(width, height, uint32_t(levels.size()), usage, format, pool, &made);
    if (Failed(result)) return result;
    if (pool == Pool::Default && !(usage & kUsageDynamic)) {
        // Default-pool textures cannot be locked: fill a system-memory copy.
        Texture* staging = nullptr;
        // Uses the level count of the finished texture so that both sides of UpdateTexture match.
        result = device.CreateTexture(width, height, made->LevelCount(), 0, format, Pool::SystemMem, &staging);
        if (!Failed(result)) result = FillLevels(staging, levels);
        if (!Failed(result)) result = device.UpdateTexture(staging, made);
        // Released on success and failure alike; it is null only if it could not be made.
        if (staging) staging->Release();
    } else {
        result = FillLevels(made, levels);
    }
    if (Failed(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return kOk;
}

}  // namespace gpu
