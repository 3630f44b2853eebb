/*
 * Compresses in one call into a buffer of zlib's worst-case size, then trims it to the bytes
 * written.
 */
#include "host/Compress.h"

#include <zlib.h>

std::vector<uint8_t> Host_ZlibCompress(const void* bytes, size_t length, int level) {
    std::vector<uint8_t> out(compressBound((uLong)length));
    uLongf used = (uLongf)out.size();
    if (compress2(out.data(), &used, static_cast<const Bytef*>(bytes), (uLong)length, level) != Z_OK) return {};
    out.resize(used);
    return out;
}
