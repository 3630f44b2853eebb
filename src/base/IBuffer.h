// Byte buffers: a block of memory with a cursor through which typed items are
// written and read, and the table of integer handles that scripts use.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/IBuffer_Number.h"
#include "base/RValue.h"

struct HTTP_REQ_CONTEXT;

// Behaviour at the end of the buffer.
enum BufferType : int32_t {
    buffer_fixed = 0,    // writes that do not fit fail
    buffer_grow = 1,     // the buffer grows
    buffer_wrap = 2,     // the cursor wraps to the start
    buffer_fast = 3,     // unsigned bytes only (Buffer_Fast)
    buffer_vbuffer = 4,  // as buffer_fixed
};

// Item types of Write, Read, Peek, Poke and Fill; multi-byte items are little-endian.
enum BufferDataType : int32_t {
    buffer_u8 = 1,
    buffer_s8 = 2,
    buffer_u16 = 3,
    buffer_s16 = 4,
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f16 = 7,  // not supported
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_bool = 10,
    buffer_string = 11,  // UTF-8 text and a NUL byte
    buffer_u64 = 12,
    buffer_text = 13,  // UTF-8 text without a NUL byte
};

// Negative results of Write and Read.
constexpr int BUFFER_BAD_TYPE = -1;        // bad data type or null text; also a failed Read
constexpr int BUFFER_NO_ROOM = -2;         // the item does not fit
constexpr int BUFFER_READ_PAST_END = -3;   // the value a failed Read gives
constexpr int BUFFER_FAST_BAD_TYPE = -4;   // buffer_fast takes only buffer_u8

constexpr int BUFFER_MAX_ALIGNMENT = 1024;

// Width of an item of the data type; 0 for string, text and unknown types.
int Buffer_SizeOfType(int dataType);

// A copy that grows its destination may start past the end, but at most this
// far: the gap is zeros that only a script's number asked for, and an offset
// of two billion must not allocate two gigabytes.
constexpr int64_t BUFFER_GROWTH_GAP_LIMIT = (int64_t)64 << 20;

class IBuffer {
public:
    uint8_t* block = nullptr;  // what was allocated or given
    int32_t blockSize = 0;     // size + alignment
    uint8_t* data = nullptr;   // block rounded up to the alignment
    int32_t size = 0;
    int32_t alignment = 1;  // power of two, 1..1024
    int32_t type = buffer_grow;
    int32_t position = 0;
    int32_t used = 0;         // highest end offset written, at most size
    int32_t alignOffset = 0;  // alignment phase of a wrap buffer
    int32_t useCount = 0;     // users holding pointers into data
    RValue scratch = RValue::Real(0);
    bool ownsData = true;

    // Empty growable buffer (loading and decoding fill it).
    IBuffer();
    // Zero-filled buffer of `size` bytes.
    IBuffer(int size, int type, int alignment);
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;
    virtual ~IBuffer();

    // Numbers into and out of fixed-width items that fit take an inline path
    // (a call-free loop where the buffer's class is known); the rest goes
    // through the general one.
    virtual int Write(int dataType, RValue* value) {
        return WriteNumber(dataType, value) ? 0 : WriteGeneral(dataType, value);
    }
    virtual int Read(int dataType, RValue* out) { return ReadNumber(dataType, out) ? 0 : ReadGeneral(dataType, out); }
    // origin 0 start, 1 relative, 2 from the end; returns the new position.
    virtual int Seek(int origin, int offset);
    virtual void Peek(int offset, int dataType, RValue* out);
    virtual void Poke(int offset, int dataType, RValue* value);
    virtual void Base64Encode(RValue* out, int offset, int size);
    // Decodes into the buffer at the offset the decoder's whole work block:
    // the decoded bytes and the zeros after them (four characters of three
    // bytes give seven). False only for a null text.
    virtual bool Base64Decode(const char* text, int offset, int size);
    // Decodes only the decoded bytes into the buffer at the offset, leaving
    // the bytes after them as they were.
    bool Base64DecodeBytes(const char* text, int offset);
    virtual void MD5(RValue* out, int offset, int size);
    virtual void SHA1(RValue* out, int offset, int size);
    virtual void Resize(int newSize);
    // Returns the destination end offset, or -1.
    virtual int Copy(int sourceOffset, int size, IBuffer* dest, int destOffset);
    virtual void Fill(int offset, int size, int dataType, RValue* value, int stride, bool zeroGaps);

    // Files of the save area and the game (defined with the file layer) and
    // surface pixels (defined with the surfaces); one form serves every kind.
    bool Save(const char* fileName, int offset, int size);
    bool Load(const char* fileName, int sourceOffset, int size, int destOffset);
    void GetSurface(int surfaceId, int mode, int offset, int rowGap);
    void SetSurface(int surfaceId, int offset, int rowGap);

    int WriteInt32(int32_t value);
    int WriteUInt32(uint32_t value);
    int WriteFloat(float value);
    int WriteInt64(int64_t value);
    // A null text is written as the one-character text 0x04.
    int WriteString(const char* text);
    // A new copy of the text read (the caller frees it with MemFree), or null.
    char* ReadString();
    uint8_t* GetData() { return data; }

    // Stream-style transfers at the cursor; results are bytes moved.
    int WriteRaw(const void* source, int elementSize, int count);
    int ReadRaw(void* destination, int elementSize, int count);

    // Whether a copy into this buffer grows it to take the bytes.
    bool GrowsOnCopy() const { return type == buffer_grow || size == 0; }
    // Returns the destination end offset, or -1 (also for a growing copy that
    // would start more than BUFFER_GROWTH_GAP_LIMIT bytes past the end).
    static int CopyMemoryToBuffer(IBuffer* dest, const uint8_t* source, int sourceSize, int sourceOffset,
                                  int size, int destOffset, bool grow, bool destWraps, bool sourceWraps);
    // A new allocator block with a copy of the clamped range.
    bool GetRangeCopy(uint8_t** outBlock, int* outLength, int offset, int size);
    bool CopyFromMemory(const uint8_t* source, int sourceSize, int sourceOffset, int size, int destOffset);

protected:
    bool WriteNumber(int dataType, const RValue* value);
    bool ReadNumber(int dataType, RValue* out);
    template <typename T>
    bool PutNumber(T item);
    template <typename T>
    bool GetNumber(RValue* out);
    int WriteGeneral(int dataType, RValue* value);
    int ReadGeneral(int dataType, RValue* out);
    void AlignCursor();
    // Raises `used` to cover [0, end) within the size.
    void CoverUsed(int64_t end);
    // Byte access at a stream offset, wrapping for wrap buffers.
    void PutBytes(int64_t offset, const uint8_t* bytes, int64_t count);
    void GetBytes(int64_t offset, uint8_t* bytes, int64_t count) const;
    void ZeroBytes(int64_t offset, int64_t count);
    bool DecodeBase64Block(const char* text, int offset, int size, bool wholeBlock);
    // CopyFromMemory's copy, keeping the end offset.
    int CopyFromMemoryEnd(const uint8_t* source, int sourceSize, int sourceOffset, int size, int destOffset);
    // Walks the digest range, handing each contiguous chunk to `feed`.
    void ForEachDigestChunk(int offset, int size, void (*feed)(void* ctx, const uint8_t*, int64_t),
                            void* ctx) const;
};

class Buffer_Standard final : public IBuffer {
public:
    Buffer_Standard() = default;
    Buffer_Standard(int size, int type, int alignment) : IBuffer(size, type, alignment) {}
    ~Buffer_Standard() override;
};

// One switch per item, each case straight-line code for its width: the
// item's store into the block may alias the cursor fields, so everything the
// item needs is loaded again each time and the fewer steps the better. The
// rare turns (an aligned cursor, a new end of the used bytes) are out of line.
inline bool IBuffer::WriteNumber(int dataType, const RValue* value) {
    if (!value || value->Kind() != VALUE_REAL || type == buffer_wrap) return false;
    const double number = value->val;
    using buffer_number::Truncated;
    switch (dataType) {
    case 1:
    case 2: return PutNumber((uint8_t)Truncated(number));
    case 3:
    case 4: return PutNumber((uint16_t)Truncated(number));
    case 6: return PutNumber((uint32_t)Truncated(number));
    case 9: return PutNumber(buffer_number::FiniteBitsOrZero(number));
    default: return false;
    }
}

// The cursor is taken unsigned: a negative one fails the room test as well,
// and the general path moves it to the start.
template <typename T>
inline bool IBuffer::PutNumber(T item) {
    if (alignment > 1) [[unlikely]]
        AlignCursor();
    const uint32_t at = (uint32_t)position;
    const uint64_t end = (uint64_t)at + sizeof item;
    if (end > (uint32_t)size) return false;
    position = (int32_t)end;
    if ((int32_t)end > used) [[unlikely]]
        used = (int32_t)end;  // within the size: the item fitted
    memcpy(data + at, &item, sizeof item);
    return true;
}

inline bool IBuffer::ReadNumber(int dataType, RValue* out) {
    // Only into a value that holds nothing to release.
    if (!out || type == buffer_wrap || (out->Kind() != VALUE_REAL && out->Kind() != VALUE_UNDEFINED)) return false;
    switch (dataType) {
    case 1:
    case 10: return GetNumber<uint8_t>(out);
    case 2: return GetNumber<int8_t>(out);
    case 3: return GetNumber<uint16_t>(out);
    case 4: return GetNumber<int16_t>(out);
    case 5: return GetNumber<uint32_t>(out);
    case 6: return GetNumber<int32_t>(out);
    case 8: return GetNumber<float>(out);
    case 9: return GetNumber<double>(out);
    default: return false;
    }
}

template <typename T>
inline bool IBuffer::GetNumber(RValue* out) {
    if (alignment > 1) [[unlikely]]
        AlignCursor();
    const uint32_t at = (uint32_t)position;  // as in PutNumber
    const uint64_t end = (uint64_t)at + sizeof(T);
    if (end > (uint32_t)size) return false;
    position = (int32_t)end;
    T item;
    memcpy(&item, data + at, sizeof item);
    out->val = (double)item;
    out->flags = 0;
    out->kind = VALUE_REAL;
    return true;
}

// A buffer over given memory: data is the memory itself (not rounded); the
// memory must come from the allocator when the buffer is to own it.
Buffer_Standard* Buffer_Standard_FromData(void* data, int size, int type, int alignment, bool ownsData);

// buffer_fast: unsigned bytes only, no alignment, `used` not kept.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int size, int type, int alignment) : IBuffer(size, type, alignment) {}
    ~Buffer_Fast() override;
    int Write(int dataType, RValue* value) override;
    int Read(int dataType, RValue* out) override;
    void Peek(int offset, int dataType, RValue* out) override;
    void Poke(int offset, int dataType, RValue* value) override;
};

// The same copy as CopyMemoryToBuffer between two plain blocks, never growing.
int CopyMemoryToMemory(uint8_t* dest, int destSize, const uint8_t* source, int sourceSize, int sourceOffset,
                       int size, int destOffset, bool destWraps, bool sourceWraps);

// ---- The buffer table ----

int BufferManager_FreeSlot();
int BufferManager_Create(int size, int type, int alignment);
IBuffer* BufferManager_Get(int index);
// Stores a buffer in a slot that BufferManager_FreeSlot handed out.
void BufferManager_Set(int index, IBuffer* buffer);
void BufferManager_Delete(int index);
// Deletes every buffer and the table (shut-down).
void BufferManager_Clear();
int BufferManager_Length();


// Reads typed items at the cursor; after the first item the buffer does not
// hold, every later read gives 0 and ok stays false.
struct BufferItemReader {
    IBuffer* b;
    bool ok = true;

    double Number(int dataType);
    int32_t S32() { return (int32_t)Number(buffer_s32); }
    uint32_t U32() { return (uint32_t)Number(buffer_u32); }
    float F32() { return (float)Number(buffer_f32); }
    uint8_t Flag() { return S32() != 0 ? 1 : 0; }
    // A new copy of the text (MemFree); null for the absent-text mark (0x04)
    // or after a failed read.
    char* String();
};
