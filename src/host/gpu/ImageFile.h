// Textures made from image files in memory, and what a file holds, in the
// shape of the D3DX calls the graphics code makes. The files are read by the
// decoders of gpu/image (PNG, JPEG, BMP, DDS).
#pragma once

#include "host/gpu/Device.h"
#include "host/gpu/image/ImageDecoders.h"

#include <cstddef>
#include <cstdint>

namespace gpu {

// A file the decoders refuse.
constexpr DeviceResult kErrInvalidData = int32_t(0x88760B59u);

enum class ResourceType : uint32_t { Texture = 3 };

struct ImageInfo {
    uint32_t width = 0, height = 0, depth = 0, mipLevels = 0;
    Format format = Format::Unknown;
    ResourceType resourceType = ResourceType::Texture;
    ImageFileFormat imageFileFormat = ImageFileFormat::Png;
};

// Sizes and level counts: take them from the file, rounding sizes up to
// powers of two (kDefault) or keeping them (kDefaultNonPow2).
constexpr uint32_t kDefault = 0xFFFFFFFFu;
constexpr uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;
// The format is the file's when Format::Unknown or this value is asked for.
constexpr Format kFormatFromFile = Format(0xFFFFFFFFu);

// Filters for scaling to the texture's size and making mip levels.
constexpr uint32_t kFilterNone = 1, kFilterPoint = 2, kFilterLinear = 3, kFilterTriangle = 4,
                   kFilterBox = 5;

DeviceResult GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* info);

// Decodes the file and makes a texture of it. Pixels equal to colorKey
// (0xAARRGGBB, 0: none) become transparent black. A compressed format asked
// of a picture that is not compressed already makes an A8R8G8B8 texture.
// Default-pool textures are filled through a system-memory copy.
DeviceResult CreateTextureFromFileInMemoryEx(Device& device, const void* data, size_t size,
                                             uint32_t width, uint32_t height, uint32_t mipLevels,
                                             uint32_t usage, Format format, Pool pool,
                                             uint32_t filter, uint32_t mipFilter,
                                             uint32_t colorKey, ImageInfo* info,
                                             Texture** texture);

}  // namespace gpu
