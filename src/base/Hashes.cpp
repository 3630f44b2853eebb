/*
 * Turns bytes and text into CRC-32, MurmurHash3, MD5 and SHA-1 values, and into base64 and back.
 * The CRC functions agree on one raw form: general byte runs go through zlib, while strings and
 * eight-byte keys step through tables fixed at compile time. MD5 and SHA-1 share helpers that
 * start, feed and finish an OpenSSL digest held in the caller's context, so the calls must run in
 * that order, and a failure sticks until the next start.
 */
#include "base/Hashes.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <bit>
#include <cstring>

namespace {
std::atomic<bool> g_crcTableBuilt{false};
}

void CRC32_InitTable() {
    // zlib keeps the table; asking for it builds it where it is built lazily.
    get_crc_table();
    g_crcTableBuilt = true;
}

uint32_t Crc32Update(const void* bytes, int64_t length, uint32_t crc) {
    if (length < 1) return crc;
    if (!g_crcTableBuilt) CRC32_InitTable();
    // zlib inverts on entry and exit; undo both to get the raw update.
    const Bytef* p = static_cast<const Bytef*>(bytes);
    // Passing ~crc makes zlib's entry inversion start from crc itself, and the ~ on return removes
    // its exit inversion. A result can therefore be passed back as crc to continue over the next
    // piece.
    uLong c = ~crc & 0xffffffffu;
    while (length > 0) {
        // zlib takes the length as a uInt, so a 3 GiB input goes as three chunks.
        uInt chunk = length > 0x40000000 ? 0x40000000u : (uInt)length;
        c = crc32(c, p, chunk);
        p += chunk;
        length -= chunk;
    }
    return ~(uint32_t)c;
}

uint32_t Crc32(const void* bytes, int64_t length) { return Crc32Update(bytes, length, 0xFFFFFFFFu); }

namespace {

// Slicing-by-4 tables of zlib's CRC-32 (reflected polynomial 0xEDB88320):
// table[0] is the byte table, table[k][b] the CRC of b followed by k zeros.
struct Crc32Tables {
    uint32_t table[4][256] = {};
    constexpr Crc32Tables() {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            // Shifts out one bit per step and folds in the polynomial when that bit was 1. For b =
            // 0x80 seven plain shifts leave 1, and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[0][b] = c;
        }
        // Each further table pushes the previous entry through one more zero byte, so table[0]
        // must be complete before this loop.
        for (uint32_t b = 0; b < 256; ++b)
            for (int k = 1; k < 4; ++k) table[k][b] = table[0][table[k - 1][b] & 0xff] ^ (table[k - 1][b] >> 8);
    }
};
// Built by the compiler: hashes made during static start-up need them.
constexpr Crc32Tables s_crc;
// The four-byte loads below need the first byte in the low bits; another byte order would change
// the hashes.
static_assert(std::endian::native == std::endian::little);

}  // namespace

uint32_t Crc32String(const char* text) {
    if (!text || !*text) return 0xFFFFFFFFu;
    // Every property lookup hashes its name: four bytes a step.
    const size_t length = strlen(text);
    const unsigned char* p = (const unsigned char*)text;
    const unsigned char* end = p + length;
    uint32_t c = 0xFFFFFFFFu;
    for (; end - p >= 4; p += 4) {
        uint32_t word;
        memcpy(&word, p, 4);  // little-endian, as the reflected CRC reads bytes
        c ^= word;
        // The low byte came first in the text and has three more after it in this word, so it
        // takes table[3]. "abcde" makes one such step for "abcd" and one single-byte step for "e".
        c = s_crc.table[3][c & 0xff] ^ s_crc.table[2][(c >> 8) & 0xff] ^ s_crc.table[1][(c >> 16) & 0xff] ^
            s_crc.table[0][c >> 24];
    }
    for (; p < end; ++p) c = s_crc.table[0][(c ^ *p) & 0xff] ^ (c >> 8);
    return c;
}

uint32_t Crc32Of8Bytes(const void* bytes) {
    // Map keys that are numbers hash this way: two four-byte steps, inline.
    uint32_t words[2];
    memcpy(words, bytes, sizeof words);
    uint32_t c = 0xFFFFFFFFu;
    for (uint32_t word : words) {
        c ^= word;
        c = s_crc.table[3][c & 0xff] ^ s_crc.table[2][(c >> 8) & 0xff] ^ s_crc.table[1][(c >> 16) & 0xff] ^
            s_crc.table[0][c >> 24];
    }
    return c;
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
    // Leftover bytes are gathered low byte first and mixed once. A length of 7 gives one block and
    // enters at case 3; a multiple of 4 leaves h1 as it is.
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
    // Empty text also hashes to 0, because with seed 0 and length 0 each mixing step works on
    // zero.
    return text ? MurmurHash3_x86_32(text, strlen(text), 0) : 0;
}

// ---- MD5 and SHA-1 over the EVP digests ----

namespace {

EVP_MD_CTX* StartDigest(const EVP_MD* kind) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx && EVP_DigestInit_ex(ctx, kind, nullptr) == 1) return ctx;
    EVP_MD_CTX_free(ctx);
    return nullptr;
}

bool FeedDigest(void* state, const void* bytes, size_t length) {
    return length == 0 || EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state), bytes, length) == 1;
}

// Releases the context and nulls the caller's pointer whether or not the digest came out, so a
// later call finds no state to use or free.
bool FinishDigest(void*& state, uint8_t* out, unsigned expected) {
    unsigned size = 0;
    EVP_MD_CTX* ctx = static_cast<EVP_MD_CTX*>(state);
    bool ok = EVP_DigestFinal_ex(ctx, out, &size) == 1 && size == expected;
    EVP_MD_CTX_free(ctx);
    state = nullptr;
    return ok;
}

}  // namespace

void MD5Init(MD5Context* context) {
    memset(context->digest, 0, sizeof context->digest);
    context->state = StartDigest(EVP_md5());
    context->failed = context->state == nullptr;
}

void MD5Update(MD5Context* context, const void* bytes, size_t length) {
    if (context->failed || !context->state) {
        context->failed = true;
        return;
    }
    if (!FeedDigest(context->state, bytes, length)) context->failed = true;
}

bool MD5Final(MD5Context* context) {
    if (context->state) {
        // Finishing runs even after a failed update, because it also releases the state; failed
        // stays set and the digest is zeroed below. A second MD5Final finds no state, clears the
        // digest and returns false.
        if (!FinishDigest(context->state, context->digest, 16)) context->failed = true;
    } else {
        context->failed = true;
    }
    if (context->failed) memset(context->digest, 0, sizeof context->digest);
    return !context->failed;
}

void SHA1Reset(SHA1Context* context) {
    memset(context->intermediateHash, 0, sizeof context->intermediateHash);
    context->lengthBits = 0;
    context->computed = false;
    context->state = StartDigest(EVP_sha1());
    context->corrupted = context->state == nullptr;
}

void SHA1Input(SHA1Context* context, const void* bytes, size_t length) {
    if (length == 0 || context->corrupted) return;
    // The bytes that still fit in the 64-bit bit count: 2^61 - 1 for a fresh context. Checking
    // this first keeps the addition below from wrapping round.
    const uint64_t room = (UINT64_MAX - context->lengthBits) / 8;
    if (context->computed || !context->state || length > room) {
        context->corrupted = true;
        return;
    }
    context->lengthBits += (uint64_t)length * 8;
    if (!FeedDigest(context->state, bytes, length)) context->corrupted = true;
}

int SHA1Result(SHA1Context* context) {
    if (context->computed) return context->corrupted ? 0 : 1;
    context->computed = true;
    uint8_t digest[20] = {};
    if (!context->state || !FinishDigest(context->state, digest, 20)) context->corrupted = true;
    if (context->state) {  // corrupted before the end: release the engine
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context->state));
        context->state = nullptr;
    }
    if (context->corrupted) {
        memset(context->intermediateHash, 0, sizeof context->intermediateHash);
        return 0;
    }
    // Joins the bytes high byte first, so that printing with %08x keeps digest order: da 39 a3 ee
    // becomes 0xda39a3ee.
    for (int i = 0; i < 5; ++i)
        context->intermediateHash[i] = (uint32_t)digest[i * 4] << 24 | (uint32_t)digest[i * 4 + 1] << 16 |
                                       (uint32_t)digest[i * 4 + 2] << 8 | digest[i * 4 + 3];
    return 1;
}

void MD5DigestText(const MD5Context& context, char out[33]) {
    // Each call writes two digits and a NUL that the next one overwrites; the last NUL lands in
    // out[32].
    for (int i = 0; i < 16; ++i) snprintf(out + i * 2, 3, "%02x", context.digest[i]);
}

void SHA1DigestText(const SHA1Context& context, char out[41]) {
    for (int i = 0; i < 5; ++i) snprintf(out + i * 8, 9, "%08x", context.intermediateHash[i]);
}

// ---- base64 ----

namespace {

const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

void Base64Encode(const void* bytes, size_t length, char* output) {
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    char* out = output;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = (uint32_t)in[i] << 16 | (uint32_t)in[i + 1] << 8 | in[i + 2];
        *out++ = BASE64_ALPHABET[(group >> 18) & 63];
        *out++ = BASE64_ALPHABET[(group >> 12) & 63];
        *out++ = BASE64_ALPHABET[(group >> 6) & 63];
        *out++ = BASE64_ALPHABET[group & 63];
    }
    const size_t rest = length - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: "M" alone gives 0x4D0000 and the text "TQ==".
        const uint32_t group = (uint32_t)in[i] << 16 | (rest == 2 ? (uint32_t)in[i + 1] << 8 : 0);
        *out++ = BASE64_ALPHABET[(group >> 18) & 63];
        *out++ = BASE64_ALPHABET[(group >> 12) & 63];
        *out++ = rest == 2 ? BASE64_ALPHABET[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
}

size_t Base64Decode(const char* text, size_t room, void* output, bool terminate) {
    if (room == 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(output);
    // One byte is held back even when terminate is false, so out[written] stays within room.
    const size_t limit = room - 1;
    size_t written = 0;
    uint32_t group = 0;
    int held = 0;  // characters of the current group
    auto put = [&](uint8_t b) {
        if (written < limit) out[written++] = b;
    };
    for (const char* p = text ? text : ""; *p && written < limit; ++p) {
        const int v = Base64Value(*p);
        if (v < 0) break;  // "=", white space and anything else end the data
        group = group << 6 | (uint32_t)v;
        if (++held == 4) {
            put((uint8_t)(group >> 16));
            put((uint8_t)(group >> 8));
            put((uint8_t)group);
            group = 0;
            held = 0;
        }
    }
    // Two characters carry 12 bits and three carry 18, so the spare low bits are dropped: "TQ"
    // holds 0x4D0 and yields 0x4D. A single leftover character is too short for a byte and yields
    // nothing.
    if (held >= 2) put((uint8_t)(group >> (held == 2 ? 4 : 10)));
    if (held == 3) put((uint8_t)(group >> 2));
    if (terminate) out[written] = 0;
    return written;
}
