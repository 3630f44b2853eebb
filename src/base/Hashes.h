// Published hashes and encodings: MurmurHash3, CRC-32, MD5, SHA-1, base64.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t MurmurHash3_x86_32(const void* bytes, size_t length, uint32_t seed);
// MurmurHash3_x86_32 of the text's bytes, seed 0; 0 for null.
uint32_t MurmurHashString(const char* text);

// Makes sure the CRC-32 table exists (start-up calls it once).
void CRC32_InitTable();
// Reflected CRC-32 (0xEDB88320) without inversion at either end.
uint32_t Crc32Update(const void* bytes, int64_t length, uint32_t crc);
// The complement of the standard CRC-32 of the bytes.
uint32_t Crc32(const void* bytes, int64_t length);
// Crc32 over the text up to its NUL; 0xFFFFFFFF for null or empty.
uint32_t Crc32String(const char* text);
// Crc32(bytes, 8), without the general routine's call into zlib.
uint32_t Crc32Of8Bytes(const void* bytes);

// MD5 (RFC 1321). MD5Final leaves the digest in `digest` and releases the
// working state; it returns false when the digest could not be computed.
struct MD5Context {
    void* state;  // the digest engine's working state
    bool failed;
    uint8_t digest[16];
};
void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const void* bytes, size_t length);
bool MD5Final(MD5Context* context);

// SHA-1 (RFC 3174). After SHA1Result the digest is intermediateHash[0..4].
// Input after the result, or a message of 2^64 bits or more, corrupts the
// context; SHA1Result then gives 0.
struct SHA1Context {
    void* state;  // the digest engine's working state
    uint32_t intermediateHash[5];
    uint64_t lengthBits;
    bool computed;
    bool corrupted;
};
void SHA1Reset(SHA1Context* context);
void SHA1Input(SHA1Context* context, const void* bytes, size_t length);
int SHA1Result(SHA1Context* context);

// Digest text forms: 32 and 40 lower-case hexadecimal digits plus a NUL.
void MD5DigestText(const MD5Context& context, char out[33]);
void SHA1DigestText(const SHA1Context& context, char out[41]);

// Bytes needed by Base64Encode for length input bytes, NUL included.
constexpr size_t Base64EncodedSize(size_t length) { return (length + 2) / 3 * 4 + 1; }
// RFC 4648 base64 with "=" padding and no line breaks, then a NUL.
void Base64Encode(const void* bytes, size_t length, char* output);
// Decodes from the start of the text up to the first "=" or byte outside the
// alphabet; writes at most room - 1 bytes, then a NUL when terminate is set
// and room is left. Gives the number of bytes decoded.
size_t Base64Decode(const char* text, size_t room, void* output, bool terminate);
