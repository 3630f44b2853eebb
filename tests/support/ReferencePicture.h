// Reference pictures of drawing tests: A8R8G8B8 pixels read from and (to
// refresh a reference) written to PNG files, and the comparison within a
// tolerance per channel.
#pragma once
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/gpu/image/ImageDecoders.h"
#include "support/FileBytes.h"

// Writes the pixels as an RGBA PNG.
inline bool WriteReferencePng(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h) {
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = pixels[size_t(y) * w + x];
            raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
        }
    }
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), raw.size());
    packed.resize(packedSize);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto chunk = [f](const char* tag, const std::vector<uint8_t>& body) {
        const uint8_t length[4] = {uint8_t(body.size() >> 24), uint8_t(body.size() >> 16), uint8_t(body.size() >> 8),
                                   uint8_t(body.size())};
        std::fwrite(length, 1, 4, f);
        std::vector<uint8_t> tagged(tag, tag + 4);
        tagged.insert(tagged.end(), body.begin(), body.end());
        std::fwrite(tagged.data(), 1, tagged.size(), f);
        const uLong crc = crc32(0, tagged.data(), (uInt)tagged.size());
        const uint8_t c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
        std::fwrite(c, 1, 4, f);
    };
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::fwrite(signature, 1, 8, f);
    chunk("IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16),
                   uint8_t(h >> 8), uint8_t(h), 8, 6, 0, 0, 0});
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::fclose(f);
    return true;
}

// The PNG's pixels; empty when it cannot be read.
inline std::vector<uint32_t> ReadReferencePng(const std::string& path, uint32_t* w, uint32_t* h) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    gpu::DecodedImage image;
    std::string error;
    if (bytes.empty() || !gpu::DecodePng(bytes.data(), bytes.size(), false, &image, &error)) return {};
    *w = image.width;
    *h = image.height;
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    std::memcpy(pixels.data(), image.levels[0].data(), pixels.size() * 4);
    return pixels;
}

enum class AlphaChannel { Ignored, Compared };

// Compares the picture with reference pixels of the same size, within
// `tolerance` levels a channel, the colour channels only unless told.
inline void ExpectMatchesPicture(const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& reference,
                                 uint32_t w, uint32_t h, int tolerance, AlphaChannel alpha = AlphaChannel::Ignored) {
    const int channelEnd = alpha == AlphaChannel::Compared ? 32 : 24;
    const uint32_t shown = alpha == AlphaChannel::Compared ? 0xFFFFFFFFu : 0xFFFFFFu;
    int mismatches = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t a = pixels[size_t(y) * w + x], b = reference[size_t(y) * w + x];
            for (int shift = 0; shift < channelEnd; shift += 8) {
                if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) <= tolerance) continue;
                if (++mismatches <= 10)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << (a & shown) << " against "
                                  << (b & shown);
                break;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

// Compares the picture's colour channels with the reference, within
// `tolerance` levels each; with KORVANE_WRITE_REFERENCE set it writes the
// reference instead.
inline void ExpectMatchesReference(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h,
                                   const std::string& path, int tolerance = 1) {
    if (std::getenv("KORVANE_WRITE_REFERENCE")) {
        ASSERT_TRUE(WriteReferencePng(path, pixels, w, h)) << path;
        return;
    }
    uint32_t rw = 0, rh = 0;
    const std::vector<uint32_t> reference = ReadReferencePng(path, &rw, &rh);
    ASSERT_EQ(rw, w) << path;
    ASSERT_EQ(rh, h) << path;
    ExpectMatchesPicture(pixels, reference, w, h, tolerance);
}
