// zlib compression of a whole block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes in the zlib format (header and checksum), at level 0 to 9; empty
// when compression fails.
std::vector<uint8_t> Host_ZlibCompress(const void* bytes, size_t length, int level);
