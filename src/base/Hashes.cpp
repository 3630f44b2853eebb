#include "base/Hashes.h"

#include <cstring>
#include <zlib.h>

uint32_t Crc32Update(const void* bytes, int64_t length, uint32_t crc) {
    if (length < 1) return crc;
    // zlib inverts on entry and exit; undo both to get the raw update.
    const Bytef* p = static_cast<const Bytef*>(bytes);
    uLong c = ~crc & 0xffffffffu;
    while (length > 0) {
        uInt chunk = length > 0x40000000 ? 0x40000000u : (uInt)length;
        c = crc32(c, p, chunk);
        p += chunk;
        length -= chunk;
    }
    return ~(uint32_t)c;
}

uint32_t Crc32(const void* bytes, int64_t length) { return Crc32Update(bytes, length, 0xFFFFFFFFu); }

uint32_t Crc32String(const char* text) {
    if (!text || !*text) return 0xFFFFFFFFu;
    return Crc32(text, (int64_t)strlen(text));
}

static inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

uint32_t MurmurHash3_x86_32(const void* key, size_t length, uint32_t seed) {
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const size_t nblocks = length / 4;
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    uint32_t h1 = seed;
    for (size_t i = 0; i < nblocks; ++i) {
        uint32_t k1;
        memcpy(&k1, data + i * 4, 4);
        k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2;
        h1 ^= k1; h1 = Rotl32(h1, 13); h1 = h1 * 5 + 0xe6546b64;
    }
    const uint8_t* tail = data + nblocks * 4;
    uint32_t k1 = 0;
    switch (length & 3) {
    case 3: k1 ^= (uint32_t)tail[2] << 16; [[fallthrough]];
    case 2: k1 ^= (uint32_t)tail[1] << 8; [[fallthrough]];
    case 1: k1 ^= tail[0]; k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1;
    }
    h1 ^= (uint32_t)length;
    h1 ^= h1 >> 16; h1 *= 0x85ebca6b; h1 ^= h1 >> 13; h1 *= 0xc2b2ae35; h1 ^= h1 >> 16;
    return h1;
}

uint32_t MurmurHashString(const char* text) {
    return text ? MurmurHash3_x86_32(text, strlen(text), 0) : 0;
}
