// Published hashes and encodings: MurmurHash3, CRC-32, MD5, SHA-1, base64.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t MurmurHash3_x86_32(const void* bytes, size_t length, uint32_t seed);
uint32_t MurmurHashString(const char* text);

// Reflected CRC-32 without inversion at either end.
uint32_t Crc32Update(const void* bytes, int64_t length, uint32_t crc);
// The complement of the standard CRC-32 of the bytes.
uint32_t Crc32(const void* bytes, int64_t length);
// Crc32 over the text up to its NUL; 0xFFFFFFFF for null or empty.
uint32_t Crc32String(const char* text);
