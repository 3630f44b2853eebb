// Image files decoded on worker threads while start-up goes on with other
// work (opening the window, making the device); a texture made of one of
// them later takes its pixels instead of decoding the file again.
#pragma once

#include "host/gpu/image/ImageDecoders.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gpu {

struct FileBytes {
    const uint8_t* data;
    size_t size;
};

// Starts decoding copies of the files; drops what an earlier start left
// first.
void DecodeAhead_Start(const std::vector<FileBytes>& files);
// The decoded image of the file started at data, waiting for it, when data
// (size bytes) still holds that file; false when no such file was started or
// it did not decode (the caller decodes it itself and learns why).
bool DecodeAhead_Take(const void* data, size_t size, DecodedImage* image);
// Waits for the workers and frees every image not taken.
void DecodeAhead_Drop();

}  // namespace gpu
