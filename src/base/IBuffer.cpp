// The buffer class: construction, the aligned cursor, typed writes and reads,
// seeking, peeking and poking, and resizing.
#include "base/IBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/IBuffer_Item.h"
#include "base/IBuffer_Number.h"
#include "base/MemoryManager.h"

namespace {

// alignment must be a power of two for the mask to work: 0x1003 with 8 gives 0x1008. The step is
// at most alignment - 1 bytes, which is why blocks are allocated with alignment bytes to spare.
uint8_t* AlignUp(uint8_t* p, int alignment) {
    uintptr_t a = (uintptr_t)alignment;
    return (uint8_t*)(((uintptr_t)p + a - 1) & ~(a - 1));
}

int32_t ClampToInt32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// Alignment phase added by `wraps` passes over a block of `size` bytes.
int32_t PhaseAfterWraps(int32_t phase, int64_t wraps, int64_t step, int32_t alignment) {
    // Taking remainders first keeps the product small without changing the result: ten bytes with
    // alignment 4 move the phase by 2 a pass, so three passes from 0 leave 2.
    return (int32_t)((phase + (wraps % alignment) * (step % alignment)) % alignment);
}

bool IsStringType(int dataType) { return dataType == buffer_string || dataType == buffer_text; }

using buffer_number::CopyItemBytes;

}  // namespace

// ---- Construction ----

IBuffer::IBuffer() = default;

IBuffer::IBuffer(int requestedSize, int bufferType, int requestedAlignment)
    : size(std::max(requestedSize, 0)), alignment(Buffer_RoundAlignment(requestedAlignment)), type(bufferType) {
    int64_t bytes = (int64_t)size + alignment;
    blockSize = ClampToInt32(bytes);
    block = (uint8_t*)MEM_ALLOC_CLEAR((size_t)bytes);
    data = AlignUp(block, alignment);
    used = size;
}

IBuffer::~IBuffer() {
    if (ownsData && block) MEM_FREE(block);
    block = nullptr;
    data = nullptr;
}

Buffer_Standard::~Buffer_Standard() = default;

Buffer_Standard* Buffer_Standard_FromData(void* memory, int size, int type, int alignment, bool ownsData) {
    Buffer_Standard* b = new Buffer_Standard();
    // The memory is used in place, neither copied nor aligned. With ownsData set it must be
    // something MEM_FREE can release.
    b->block = b->data = (uint8_t*)memory;
    b->size = memory ? std::max(size, 0) : 0;  // no memory, no bytes
    b->alignment = Buffer_RoundAlignment(alignment);
    b->blockSize = ClampToInt32((int64_t)b->size + b->alignment);
    b->type = type;
    b->used = b->size;
    b->ownsData = ownsData;
    return b;
}

// ---- Cursor and byte access ----

void IBuffer::AlignCursor() {
    if (position < 0) position = 0;
    if (alignment > 1) {
        int64_t a = alignment;
        // Rounds the offset in the stream, position + alignOffset, then takes the phase off again.
        // With alignment 4 and phase 2, position 1 moves to 2, since 2 + 2 is a multiple of 4.
        int64_t p = (((int64_t)position + alignOffset + a - 1) & ~(a - 1)) - alignOffset;
        position = ClampToInt32(p);
    }
    // A wrap buffer counts alignment over the whole stream written through it.
    if (type == buffer_wrap && size > 0 && position >= size) {
        // Position 9 in ten bytes with alignment 4 and phase 0 rounds up to 12: one wrap sets both
        // the phase and the position to 2.
        int64_t wraps = position / size;
        alignOffset = PhaseAfterWraps(alignOffset, wraps, size, alignment);
        position = (int32_t)(position - wraps * size);
    }
}

void IBuffer::CoverUsed(int64_t end) {
    if (end > used) used = (int32_t)std::min<int64_t>(end, size);
}

void IBuffer::PutBytes(int64_t offset, const uint8_t* bytes, int64_t count) {
    if (size <= 0 || count <= 0) return;
    // offset must not be negative, as the remainder would be too. Four bytes at offset 8 of ten go
    // as two at 8 and two at 0.
    offset %= size;
    while (count > 0) {
        int64_t chunk = std::min(count, size - offset);
        memmove(data + offset, bytes, (size_t)chunk);
        bytes += chunk;
        count -= chunk;
        offset = 0;
    }
}

void IBuffer::GetBytes(int64_t offset, uint8_t* bytes, int64_t count) const {
    if (size <= 0 || count <= 0) return;
    offset %= size;
    while (count > 0) {
        int64_t chunk = std::min(count, size - offset);
        memcpy(bytes, data + offset, (size_t)chunk);
        bytes += chunk;
        count -= chunk;
        offset = 0;
    }
}

void IBuffer::ZeroBytes(int64_t offset, int64_t count) {
    if (size <= 0 || count <= 0) return;
    offset %= size;
    while (count > 0) {
        int64_t chunk = std::min(count, size - offset);
        memset(data + offset, 0, (size_t)chunk);
        count -= chunk;
        offset = 0;
    }
}

// ---- Write and Read ----

int IBuffer::WriteGeneral(int dataType, RValue* value) {
    AlignCursor();
    if (position >= size && type != buffer_grow) return BUFFER_NO_ROOM;
    BufferItem item;
    if (!value || !Buffer_EncodeItem(dataType, value, item, true)) return BUFFER_BAD_TYPE;

    int64_t end = (int64_t)position + item.width;
    if (end > size && type != buffer_wrap) {
        if (type != buffer_grow || end > INT32_MAX) return BUFFER_NO_ROOM;
        // Doubling keeps a run of writes amortised; an empty buffer starts at 1.
        int64_t grown = std::max<int64_t>(size, 1);
        while (grown < end) grown *= 2;
        // The cursor may stand beyond the end after a Seek. With size and used 4, one byte written
        // at 6 doubles the size to 8; Resize zeroes the gap and raises used to 6, and the write
        // takes it to 7.
        Resize((int)std::min<int64_t>(grown, INT32_MAX));
    }
    if (type != buffer_wrap) {
        CopyItemBytes(data + position, item.ptr, item.width);
        position = (int32_t)end;
        CoverUsed(end);
        return 0;
    }
    // Wrap: the item continues at the start; each pass moves the phase.
    const uint8_t* bytes = item.ptr;
    int64_t left = item.width;
    while (left > 0) {
        int64_t chunk = std::min<int64_t>(left, size - position);
        memcpy(data + position, bytes, (size_t)chunk);
        bytes += chunk;
        left -= chunk;
        position += (int32_t)chunk;
        // Checked right after the copy, so an item that ends on the last byte leaves the cursor at
        // 0, not at size. Four bytes at 8 of ten, with alignment 4 and phase 0, end with phase 2
        // and position 2.
        if (position >= size) {
            alignOffset = (alignOffset + size) % alignment;
            position = 0;
            used = size;
        }
    }
    CoverUsed(position);
    return 0;
}

int IBuffer::ReadGeneral(int dataType, RValue* out) {
    if (!out) return BUFFER_BAD_TYPE;
    // Makes 0 the value of a failed read, except that one past the end stores
    // BUFFER_READ_PAST_END. The return code is the same for both.
    Buffer_SetNumber(out, 0);
    AlignCursor();
    if (position >= size) {
        out->val = BUFFER_READ_PAST_END;
        return BUFFER_BAD_TYPE;
    }
    if (IsStringType(dataType)) {
        // The text ends at a NUL or at the used size; the cursor passes one
        // byte beyond it either way.
        int64_t limit = std::min(used, size);
        int64_t length = 0;
        // Text does not continue at the start, even in a wrap buffer. A cursor between used and
        // size reads empty text and still moves on by one.
        if (position < limit) {
            const uint8_t* start = data + position;
            const void* nul = memchr(start, 0, (size_t)(limit - position));
            length = nul ? (const uint8_t*)nul - start : limit - position;
        }
        Buffer_SetText(out, data + position, length);
        position = ClampToInt32(position + length + 1);
        return 0;
    }
    if (dataType < buffer_u8 || dataType > buffer_text) return BUFFER_BAD_TYPE;

    int width = Buffer_SizeOfType(dataType);
    uint8_t bytes[8];
    if (type != buffer_wrap) {
        if ((int64_t)position + width > size) {
            out->val = BUFFER_READ_PAST_END;
            return BUFFER_BAD_TYPE;
        }
        CopyItemBytes(bytes, data + position, width);
        position += width;
    } else {
        for (int i = 0; i < width; ++i) {
            bytes[i] = data[position++];
            if (position >= size) {
                alignOffset = (alignOffset + size) % alignment;
                position = 0;
            }
        }
    }
    // buffer_f16 is turned away only here, after the cursor has passed over it; out stays 0.
    if (dataType == buffer_f16) return BUFFER_BAD_TYPE;
    Buffer_DecodeItem(dataType, bytes, out);
    return 0;
}

// ---- Seek, Peek, Poke ----

int IBuffer::Seek(int origin, int offset) {
    switch (origin) {
    case 0:
        position = std::max(offset, 0);
        alignOffset = 0;
        break;
    case 1: {
        int64_t p = (int64_t)position + offset;
        if (type != buffer_wrap) {
            position = ClampToInt32(std::max<int64_t>(p, 0));
            break;
        }
        if (size <= 0) {  // an empty wrap buffer has only position 0
            position = 0;
            break;
        }
        if (p < 0) {
            // Rounds up, so -3 in ten bytes takes one wrap to 7, and -10 takes one wrap to 0.
            int64_t wraps = (-p + size - 1) / size;
            p += wraps * size;
            // Going back a pass subtracts size from the phase; adding the complement does the same
            // without going negative. Size 9 with alignment 4 gives 3, as -9 and 3 are equal
            // modulo 4.
            int64_t backStep = (alignment - size % alignment) % alignment;
            alignOffset = PhaseAfterWraps(alignOffset, wraps, backStep, alignment);
        }
        if (p >= size) {
            int64_t wraps = p / size;
            p -= wraps * size;
            alignOffset = PhaseAfterWraps(alignOffset, wraps, size, alignment);
        }
        position = (int32_t)p;
        break;
    }
    case 2:
        position = size - std::min(std::max(offset, 0), size);
        alignOffset = 0;
        break;
    default: break;
    }
    return position;
}

void IBuffer::Peek(int offset, int dataType, RValue* out) {
    if (!out) return;
    // The result is a number; a caller's number payload stays when nothing is read.
    if (out->Kind() != VALUE_REAL) {
        FreeRValue(*out);
        out->v64 = 0;
        out->kind = VALUE_REAL;
    }
    if (offset < 0) return;
    int width = Buffer_SizeOfType(dataType);
    if (type != buffer_wrap) {
        if (offset > (int64_t)size - width) return;
    } else if (size <= 0) {
        return;
    }
    if (dataType < buffer_u8 || dataType > buffer_bool || dataType == buffer_f16) {
        out->val = 0;
        return;
    }
    uint8_t bytes[8];
    GetBytes(offset, bytes, width);
    Buffer_DecodeItem(dataType, bytes, out);
}

void IBuffer::Poke(int offset, int dataType, RValue* value) {
    if (!value || offset < 0 || dataType < buffer_u8 || dataType > buffer_text) return;
    if (dataType == buffer_f16 || dataType == buffer_u64) return;
    BufferItem item;
    if (!Buffer_EncodeItem(dataType, value, item, false)) return;
    if (type != buffer_wrap) {
        if (offset > (int64_t)size - item.width) return;
        memcpy(data + offset, item.ptr, (size_t)item.width);
        CoverUsed((int64_t)offset + item.width);
        return;
    }
    if (size <= 0) return;
    // Folding first gives CoverUsed an end within reach of the block: offset 28 in ten bytes
    // becomes 8, and four bytes from there mark all ten as used.
    int64_t start = offset % size;
    PutBytes(start, item.ptr, item.width);
    CoverUsed(start + item.width);
}

// ---- Resize ----

void IBuffer::Resize(int newSize) {
    newSize = std::max(newSize, 0);
    int64_t bytes = (int64_t)newSize + alignment;
    uint8_t* newBlock = (uint8_t*)MEM_ALLOC((size_t)bytes);
    uint8_t* newData = AlignUp(newBlock, alignment);
    int keep = std::min(size, newSize);
    if (keep > 0 && data) memcpy(newData, data, (size_t)keep);
    memset(newData + keep, 0, (size_t)(newSize - keep));
    // The old block goes only after the copy. Each call moves the bytes, even at an unchanged
    // size, so pointers into data do not survive it.
    if (ownsData && block) MEM_FREE(block);
    // The new block is always ours, also for a buffer made over given memory.
    block = newBlock;
    blockSize = ClampToInt32(bytes);
    data = newData;
    ownsData = true;
    size = newSize;
    if (position >= newSize) {
        position = 0;
        alignOffset = 0;
    }
    // Runs after the cursor reset: shrinking from 10 to 4 with used 10 and the cursor at 6 gives
    // position 0 and used 4.
    used = std::min(std::max(used, position), newSize);
}

// ---- Typed helpers over Write and Read ----

int IBuffer::WriteInt32(int32_t value) {
    Buffer_SetNumber(&scratch, value);
    return Write(buffer_s32, &scratch);
}

int IBuffer::WriteUInt32(uint32_t value) {
    Buffer_SetNumber(&scratch, value);
    return Write(buffer_u32, &scratch);
}

int IBuffer::WriteFloat(float value) {
    Buffer_SetNumber(&scratch, value);
    return Write(buffer_f32, &scratch);
}

int IBuffer::WriteInt64(int64_t value) {
    // Frees scratch first because its fields are set by hand below. v64 holds all 64 bits, where a
    // double is exact only up to 2^53.
    FreeRValue(scratch);
    scratch.flags = 0;
    scratch.kind = VALUE_INT64;
    scratch.v64 = value;
    return Write(buffer_u64, &scratch);
}

int IBuffer::WriteString(const char* text) {
    // Null is stored as the one-character text "\x04", which keeps it apart from empty text.
    // BufferItemReader::String turns it back into null; ReadString does not.
    ZZCreateString(scratch, text ? text : "\x04");
    int result = Write(buffer_string, &scratch);
    FreeAndClearRValue(scratch);
    return result;
}

double BufferItemReader::Number(int dataType) {
    // ok stays false after the first failure, so a caller can read a run of items and check once
    // at the end.
    if (!ok) return 0;
    if (b->Read(dataType, &b->scratch) < 0) {
        ok = false;
        return 0;
    }
    return b->scratch.val;
}

char* BufferItemReader::String() {
    if (!ok) return nullptr;
    // Detects text without a terminator. With used 5 and the cursor at 2, three characters and no
    // NUL leave the cursor at 6, past used; two characters and a NUL leave it at 5.
    if (b->Read(buffer_string, &b->scratch) != 0 || b->position > std::min(b->used, b->size)) {
        FreeAndClearRValue(b->scratch);
        ok = false;
        return nullptr;
    }
    const char* text = ValueStringText(b->scratch);
    // Copied because scratch is cleared next; the caller owns the copy. ok tells a stored null
    // from a failed read.
    char* copy = text && std::strcmp(text, "\x04") != 0 ? DuplicateString(text) : nullptr;
    FreeAndClearRValue(b->scratch);
    return copy;
}

char* IBuffer::ReadString() {
    // Unlike BufferItemReader::String, this accepts text that runs to the used size without a NUL.
    Read(buffer_string, &scratch);
    const char* text = ValueStringText(scratch);
    char* copy = text ? DuplicateString(text) : nullptr;
    FreeAndClearRValue(scratch);
    return copy;
}
