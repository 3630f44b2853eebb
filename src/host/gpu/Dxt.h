// Block-compressed (DXT1..DXT5) texel decoding, for drivers without S3TC and
// for reading compressed textures back.
#pragma once

#include "host/gpu/Device.h"

#include <cstdint>

namespace gpu {

// Decodes width x height texels of 4x4 blocks (rows of blocks packed, as a
// compressed lock hands them out) into 0xAARRGGBB words, width per row.
// DXT2 and DXT4 decode as DXT3 and DXT5 (their colours stay premultiplied).
void DecodeDxt(Format format, const uint8_t* blocks, uint32_t width, uint32_t height,
               uint32_t* pixels);

}  // namespace gpu
