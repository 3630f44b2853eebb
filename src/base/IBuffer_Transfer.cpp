// Raw transfers at the cursor, copies between buffers and memory, range
// copies and filling.
#include <algorithm>
#include <climits>
#include <cstring>

#include "base/IBuffer.h"
#include "base/IBuffer_Item.h"
#include "base/MemoryManager.h"

namespace {

int64_t Modulo(int64_t v, int64_t n) {
    int64_t r = v % n;
    return r < 0 ? r + n : r;
}

// The copy shared by buffers and plain blocks once both sides are checked:
// the offsets lie inside their blocks and, without wrapping, the size fits.
// Returns the final destination offset; `touched` gets the highest end
// offset written (the destination size once it wrapped).
int64_t CopyChecked(uint8_t* dest, int64_t destSize, int64_t destOffset, const uint8_t* source,
                    int64_t sourceSize, int64_t sourceOffset, int64_t size, bool destWraps, bool sourceWraps,
                    int64_t* touched) {
    if (!destWraps && !sourceWraps) {
        memmove(dest + destOffset, source + sourceOffset, (size_t)size);
        *touched = destOffset + size;
        return destOffset + size;
    }
    // Past a wrapping destination's size the copy writes over its own bytes:
    // only the last destSize bytes stay, so the ones before are skipped.
    // Blocks that overlap keep the copy whole, as each chunk can change what
    // a later one reads.
    const bool apart = dest + destSize <= source || source + sourceSize <= dest;
    if (destWraps && size > destSize && apart) {
        const int64_t skipped = size - destSize;
        destOffset = (destOffset + skipped) % destSize;
        sourceOffset = sourceWraps ? (sourceOffset + skipped) % sourceSize : sourceOffset + skipped;
        size = destSize;
    }
    *touched = destOffset;
    while (size > 0) {
        int64_t chunk = std::min({size, destSize - destOffset, sourceSize - sourceOffset});
        memmove(dest + destOffset, source + sourceOffset, (size_t)chunk);
        *touched = std::max(*touched, destOffset + chunk);
        size -= chunk;
        destOffset = (destOffset + chunk) % destSize;
        sourceOffset = (sourceOffset + chunk) % sourceSize;
    }
    return destOffset;
}

// Brings the source side into range; a wrapping source stops wrapping when
// the range fits.
void ClampSource(int64_t sourceSize, int64_t& sourceOffset, int64_t& size, bool& sourceWraps) {
    if (size < 0) size = sourceSize;
    if (sourceWraps) {
        sourceOffset = Modulo(sourceOffset, sourceSize);
        if (sourceOffset + size <= sourceSize) sourceWraps = false;
        return;
    }
    if (sourceOffset < 0) sourceOffset = 0;
    if (sourceOffset >= sourceSize) sourceOffset = sourceSize - 1;
    size = std::min(size, sourceSize - sourceOffset);
}

// Brings a non-growing destination into range; false when the offset is unusable.
bool ClampDestination(int64_t destSize, int64_t& destOffset, int64_t& size, bool& destWraps) {
    if (destSize < 1) return false;
    if (destWraps) {
        destOffset = Modulo(destOffset, destSize);
        if (destOffset + size <= destSize) destWraps = false;
        return true;
    }
    if (destOffset < 0) destOffset = 0;
    if (destOffset >= destSize) return false;
    size = std::min(size, destSize - destOffset);
    return true;
}

}  // namespace

// ---- Raw transfers ----

int IBuffer::WriteRaw(const void* source, int elementSize, int count) {
    int64_t bytes = (int64_t)elementSize * count;
    if (!source || bytes <= 0 || bytes > INT32_MAX) return 0;
    const uint8_t* src = (const uint8_t*)source;
    if (type == buffer_grow) {
        if (position < 0) position = 0;
        int64_t end = position + bytes;
        if (end > INT32_MAX) return 0;
        if (end > size) Resize((int)end);
        memcpy(data + position, src, (size_t)bytes);
        position = (int32_t)end;
        CoverUsed(end);
        return (int)bytes;
    }
    if (size < 1) return 0;
    if (type == buffer_wrap) {
        int64_t start = Modulo(position, size);
        PutBytes(start, src, bytes);
        int64_t end = start + bytes;
        position = (int32_t)(end <= size ? end : end % size);
        CoverUsed(end);
        return (int)bytes;
    }
    if (position < 0) position = 0;
    if (position >= size) return 0;
    bytes = std::min<int64_t>(bytes, size - position);
    memcpy(data + position, src, (size_t)bytes);
    position += (int32_t)bytes;
    CoverUsed(position);
    return (int)bytes;
}

int IBuffer::ReadRaw(void* destination, int elementSize, int count) {
    int64_t bytes = (int64_t)elementSize * count;
    if (!destination || bytes <= 0 || bytes > INT32_MAX || size < 1) return 0;
    uint8_t* dst = (uint8_t*)destination;
    if (type == buffer_wrap) {
        int64_t start = Modulo(position, size);
        GetBytes(start, dst, bytes);
        int64_t end = start + bytes;
        position = (int32_t)(end <= size ? end : end % size);
        return (int)bytes;
    }
    int64_t start = std::max(position, 0);
    if (start >= size) return 0;
    bytes = std::min<int64_t>(bytes, size - start);
    memcpy(dst, data + start, (size_t)bytes);
    position = (int32_t)(start + bytes);
    return (int)bytes;
}

// ---- Copies ----

int IBuffer::CopyMemoryToBuffer(IBuffer* dest, const uint8_t* source, int sourceSize, int sourceOffset, int size,
                                int destOffset, bool grow, bool destWraps, bool sourceWraps) {
    if (!dest || !source || sourceSize < 1) return -1;
    int64_t srcOff = sourceOffset, count = size, dstOff = destOffset;
    ClampSource(sourceSize, srcOff, count, sourceWraps);

    uint8_t* heldSource = nullptr;
    if (grow) {
        if (dstOff < 0) dstOff = 0;
        if (dstOff - dest->size > BUFFER_GROWTH_GAP_LIMIT || dstOff + count > INT32_MAX) return -1;
        if (dstOff + count > dest->size) {
            // A source inside the destination's block would not survive the resize.
            if (dest->block && source >= dest->block && source < dest->block + dest->blockSize) {
                heldSource = (uint8_t*)MEM_ALLOC((size_t)sourceSize);
                memcpy(heldSource, source, (size_t)sourceSize);
                source = heldSource;
            }
            dest->Resize((int)(dstOff + count));
        }
        // The destination now holds the whole copy; a wrap destination needs no wrapping.
        destWraps = false;
    } else if (!ClampDestination(dest->size, dstOff, count, destWraps)) {
        return -1;
    }

    int64_t touched = 0;
    int64_t end = CopyChecked(dest->data, dest->size, dstOff, source, sourceSize, srcOff, count, destWraps,
                              sourceWraps, &touched);
    dest->CoverUsed(touched);
    if (heldSource) MEM_FREE(heldSource);
    return (int)end;
}

int CopyMemoryToMemory(uint8_t* dest, int destSize, const uint8_t* source, int sourceSize, int sourceOffset,
                       int size, int destOffset, bool destWraps, bool sourceWraps) {
    if (!dest || !source || destSize < 1 || sourceSize < 1) return -1;
    int64_t srcOff = sourceOffset, count = size, dstOff = destOffset;
    ClampSource(sourceSize, srcOff, count, sourceWraps);
    if (!ClampDestination(destSize, dstOff, count, destWraps)) return -1;
    int64_t touched = 0;
    return (int)CopyChecked(dest, destSize, dstOff, source, sourceSize, srcOff, count, destWraps, sourceWraps,
                            &touched);
}

bool IBuffer::GetRangeCopy(uint8_t** outBlock, int* outLength, int offset, int rangeSize) {
    if (!outBlock || !outLength) return false;
    int64_t start = 0, length = 0;
    if (size > 0) {  // an empty buffer gives an empty range
        start = offset < 0 ? 0 : offset >= size ? size - 1 : offset;
        length = rangeSize < 0 ? size : rangeSize;
        length = std::min<int64_t>(length, size - start);
    }
    uint8_t* copy = (uint8_t*)MEM_ALLOC((size_t)length + 1);
    if (length > 0) memcpy(copy, data + start, (size_t)length);
    *outBlock = copy;
    *outLength = (int)length;
    return true;
}

int IBuffer::CopyFromMemoryEnd(const uint8_t* source, int sourceSize, int sourceOffset, int rangeSize,
                               int destOffset) {
    return CopyMemoryToBuffer(this, source, sourceSize, sourceOffset, rangeSize, destOffset,
                              GrowsOnCopy(), type == buffer_wrap, false);
}

bool IBuffer::CopyFromMemory(const uint8_t* source, int sourceSize, int sourceOffset, int rangeSize,
                             int destOffset) {
    if (!source) return false;
    CopyFromMemoryEnd(source, sourceSize, sourceOffset, rangeSize, destOffset);
    return true;
}

int IBuffer::Copy(int sourceOffset, int rangeSize, IBuffer* dest, int destOffset) {
    if (!dest) return -1;
    return CopyMemoryToBuffer(dest, data, size, sourceOffset, rangeSize, destOffset,
                              dest->GrowsOnCopy(), dest->type == buffer_wrap,
                              type == buffer_wrap);
}

// ---- Fill ----

void IBuffer::Fill(int offset, int rangeSize, int dataType, RValue* value, int stride, bool zeroGaps) {
    if (size == 0 || !value || dataType == buffer_u64) return;
    BufferItem item;
    if (!Buffer_EncodeItem(dataType, value, item, false)) return;

    int64_t start = offset, length = rangeSize < 0 ? size : rangeSize;
    if (type == buffer_wrap) {
        start = Modulo(start, size);
    } else {
        if (start < 0 || start >= size) return;
        length = std::min<int64_t>(length, size - start);
    }
    int64_t end = start + length;
    int64_t width = item.width;
    bool strided = stride > 0;
    if (strided) width = std::min<int64_t>(width, stride);

    // Items sit at the offset and every stride after it, or at multiples of
    // the alignment; whatever lies between them is a gap.
    auto nextItemStart = [&](int64_t itemStart) {
        if (strided) return itemStart + stride;
        int64_t a = alignment, from = itemStart + std::max<int64_t>(width, 1);
        return (from + a - 1) / a * a;
    };
    int64_t p = start;
    if (!strided && p % alignment != 0) {
        int64_t firstItem = std::min(end, (p + alignment - 1) / alignment * alignment);
        if (zeroGaps) ZeroBytes(p, firstItem - p);
        p = firstItem;
    }
    while (p < end) {
        if (end - p < width) {  // no whole item fits: the rest is a gap
            if (zeroGaps) ZeroBytes(p, end - p);
            break;
        }
        PutBytes(p, item.ptr, width);
        int64_t gapEnd = std::min(end, nextItemStart(p));
        if (zeroGaps) ZeroBytes(p + width, gapEnd - (p + width));
        p = gapEnd;
    }
    CoverUsed(end);
}
