// Decoders of image files held in memory. Every file is treated as hostile:
// a damaged or truncated file, or one whose sizes do not fit the bytes
// present, is refused with a reason and nothing else happens.
#pragma once

#include "host/gpu/Device.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

// The largest width or height a decoder accepts.
constexpr uint32_t kMaxImageSide = 16384;

enum class ImageFileFormat : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Gif = 10 };

struct DecodedImage {
    ImageFileFormat kind = ImageFileFormat::Png;
    uint32_t width = 0, height = 0;
    // A8R8G8B8 for decoded pictures; a DDS file keeps its own format.
    Format format = Format::A8R8G8B8;
    // Level 0 first, each in the format's rows (FormatPitch x FormatRows);
    // the level count of a DDS file is the file's, else 1.
    std::vector<std::vector<uint8_t>> levels;
    uint32_t levelCount = 1;
};

// The image's one level, `bytes` zeroed bytes, made in place (a level built
// aside and assigned would be made, and filled, twice). A large level is
// backed with huge pages where the system offers them before it is zeroed:
// a texture page is touched at a few page faults instead of thousands.
std::vector<uint8_t>& MakeOneLevel(DecodedImage* image, size_t bytes);

// headerOnly: fill the size, format and level count, decode nothing.
bool DecodePng(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
               std::string* error);
bool DecodeJpeg(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
                std::string* error);
bool DecodeBmp(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
               std::string* error);
bool DecodeDds(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
               std::string* error);
// The first image of a GIF on its logical screen.
bool DecodeGif(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
               std::string* error);
// Picks the decoder by the file's first bytes.
bool DecodeImageFile(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
                     std::string* error);

}  // namespace gpu
