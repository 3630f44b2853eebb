// Readers of game-image bytes: the IFF container ("FORM", u32 length of the
// rest, then chunks {tag[4]; u32 length; payload} back to back), its chunks
// and the little-endian fields of a payload. The image comes from outside:
// every read here is checked against the bytes present.
#pragma once
#include <cstddef>
#include <cstdint>

// A chunk tag as the 32-bit word its four characters make in file order.
constexpr uint32_t ChunkTag(const char (&text)[5]) {
    return (uint32_t)(uint8_t)text[0] | (uint32_t)(uint8_t)text[1] << 8 | (uint32_t)(uint8_t)text[2] << 16 |
           (uint32_t)(uint8_t)text[3] << 24;
}
// The tag as four characters and a NUL.
struct ChunkTagText {
    explicit ChunkTagText(uint32_t tag);
    char text[5];
};

// The container's length word equals size - 8 (and there is more than the
// container head).
bool GameImage_ContainerValid(const uint8_t* image, size_t size);

struct ImageChunk {
    uint32_t tag;
    uint32_t length;
    uint8_t* payload;
    uint64_t offset;  // of the payload, from the image start
};

// The chunks of a valid container in file order. Next fails, and Malformed
// turns true, at a chunk head or payload that runs past the image end.
class ChunkCursor {
public:
    ChunkCursor(uint8_t* image, size_t size) : m_image(image), m_size(size) {}
    bool Next(ImageChunk* chunk);
    bool Malformed() const { return m_malformed; }
    // Offset of the head that failed (for messages).
    uint64_t Position() const { return m_offset; }

private:
    uint8_t* m_image;
    uint64_t m_size;
    uint64_t m_offset = 8;
    bool m_malformed = false;
};

// Reads little-endian fields of one payload front to back; every read past
// the payload's end fails and leaves the output alone.
class PayloadReader {
public:
    PayloadReader(const uint8_t* data, uint32_t length) : m_data(data), m_length(length) {}
    bool U8(uint8_t* v) { return Read(v, 1); }
    bool U16(uint16_t* v) { return Read(v, 2); }
    bool U32(uint32_t* v) { return Read(v, 4); }
    bool I32(int32_t* v) { return Read(v, 4); }
    bool U64(uint64_t* v) { return Read(v, 8); }
    bool F32(float* v) { return Read(v, 4); }
    uint32_t Position() const { return m_pos; }
    uint32_t Remaining() const { return m_length - m_pos; }
    const uint8_t* Here() const { return m_data + m_pos; }
    // {u32 count; u32 offset[count]}: the count, and the list when the
    // payload holds all of it.
    bool OffsetList(uint32_t* count, const uint8_t** list);

private:
    bool Read(void* out, uint32_t n);
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_pos = 0;
};

// The one way a loader reports that the image is damaged: prints "Failed to
// load chunk <tag>: <reason>" on the release console, keeps the line for the
// message the run ends with, and returns false for the loader to pass on.
bool Chunk_Fail(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for damage of the container itself (no chunk to name): "Failed to
// load the game image: <reason>".
bool Image_Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last failure's line without its end ("" when none since the clear).
const char* Chunk_LastFailure();
void Chunk_ClearFailure();

// An image float as an integer: truncated toward zero, held to the int32
// range, NaN as 0 (a plain conversion of an out-of-range float is undefined).
int32_t ImageFloatToInt32(double value);

// Unaligned little-endian access to image bytes.
uint32_t LoadU32(const uint8_t* p);
void StoreU32(uint8_t* p, uint32_t v);
