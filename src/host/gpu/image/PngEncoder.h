// PNG writing through libpng: 8-bit RGBA rows in, file bytes out through a
// callback.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gpu {

// Where an encoding stopped; Done when the whole file was handed out.
enum class PngWriteStage { Done, CreateWrite, CreateInfo, InitIo, Header, Bytes, End };

// Receives the file's bytes in order; false stops the encoding.
using PngSink = bool (*)(void* context, const uint8_t* bytes, size_t size);

// rows[i] points at width x 4 bytes (red, green, blue, alpha) of row i, top
// row first.
PngWriteStage EncodePng(const uint8_t* const* rows, uint32_t width, uint32_t height, PngSink sink,
                        void* context);

}  // namespace gpu
