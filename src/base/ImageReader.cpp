/*
 * Walks the chunks of a game image and reads their payload fields, checking lengths against the
 * bytes present. GameImage_ContainerValid judges the container; ChunkCursor::Next then steps from
 * head to head, and a PayloadReader takes one payload apart. Loaders report damage through
 * Chunk_Fail or Image_Fail, which share RecordFailure and one static line buffer, so a later
 * failure overwrites an earlier one and Chunk_ClearFailure empties it.
 */
#include "base/ImageReader.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/Console.h"

uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, sizeof v);  // records need not be aligned
    return v;
}

void StoreU32(uint8_t* p, uint32_t v) { memcpy(p, &v, sizeof v); }

int32_t ImageFloatToInt32(double value) {
    // NaN compares false with both limits, so without this test it would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    if (value <= (double)INT32_MIN) return INT32_MIN;
    if (value >= (double)INT32_MAX) return INT32_MAX;
    return (int32_t)value;
}

ChunkTagText::ChunkTagText(uint32_t tag) {
    memcpy(text, &tag, 4);
    for (int i = 0; i < 4; ++i) {
        // Four printable characters, whatever a damaged image holds.
        if (text[i] < 0x20 || text[i] > 0x7E) text[i] = '?';
    }
    text[4] = '\0';
}

bool GameImage_ContainerValid(const uint8_t* image, size_t size) {
    return image && size > 8 && LoadU32(image + 4) == size - 8;
}

bool ChunkCursor::Next(ImageChunk* chunk) {
    if (m_malformed || m_offset >= m_size) return false;
    if (m_size - m_offset < 8) {
        m_malformed = true;
        return false;
    }
    const uint8_t* head = m_image + m_offset;
    uint32_t length = LoadU32(head + 4);
    // The test above left at least 8 bytes, so this subtraction cannot wrap. On failure m_offset
    // stays at the bad head, which is what Position reports.
    if (length > m_size - m_offset - 8) {
        m_malformed = true;
        return false;
    }
    chunk->tag = LoadU32(head);
    chunk->length = length;
    chunk->offset = m_offset + 8;
    chunk->payload = m_image + chunk->offset;
    m_offset = chunk->offset + length;
    return true;
}

bool PayloadReader::Read(void* out, uint32_t n) {
    if (Remaining() < n) return false;
    memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
}

bool PayloadReader::OffsetList(uint32_t* count, const uint8_t** list) {
    uint32_t n = 0;
    // The product is taken in 64 bits: a count of 0x40000001 times 4 would wrap to 4 in 32 bits
    // and pass. A list cut short still leaves the position after its count.
    if (!U32(&n) || (uint64_t)n * 4 > Remaining()) return false;
    *count = n;
    *list = Here();
    m_pos += n * 4;
    return true;
}

namespace {
char s_lastFailure[512];
}  // namespace

namespace {

bool RecordFailure(const char* what, const char* format, va_list args) {
    char reason[400];
    vsnprintf(reason, sizeof reason, format, args);
    snprintf(s_lastFailure, sizeof s_lastFailure, "Failed to load %s: %s", what, reason);
    g_ReleaseConsole->Output("%s\n", s_lastFailure);
    return false;
}

}  // namespace

bool Chunk_Fail(const char* tag, const char* format, ...) {
    char what[16];
    snprintf(what, sizeof what, "chunk %.4s", tag ? tag : "????");
    va_list args;
    va_start(args, format);
    RecordFailure(what, format, args);
    va_end(args);
    return false;
}

bool Image_Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    RecordFailure("the game image", format, args);
    va_end(args);
    return false;
}

const char* Chunk_LastFailure() { return s_lastFailure; }

void Chunk_ClearFailure() { s_lastFailure[0] = '\0'; }
