// Buffer operations that turn a range into text: base64 and digests.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Hashes.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"

namespace {

void FeedMD5(void* context, const uint8_t* bytes, int64_t count) {
    MD5Update((MD5Context*)context, bytes, (size_t)count);
}

void FeedSHA1(void* context, const uint8_t* bytes, int64_t count) {
    SHA1Input((SHA1Context*)context, bytes, (size_t)count);
}

}  // namespace

// ---- Base64 ----

void IBuffer::Base64Encode(RValue* out, int offset, int rangeSize) {
    if (!out) return;
    uint8_t* bytes = nullptr;
    int length = 0;
    GetRangeCopy(&bytes, &length, offset, rangeSize);
    int64_t room = (4 * (int64_t)length) / 3 + 4;
    char* text = (char*)MEM_ALLOC_CLEAR((size_t)room);
    ::Base64Encode(bytes, (size_t)length, text);
    ZZCreateString(*out, text);
    MEM_FREE(text);
    MEM_FREE(bytes);
}

bool IBuffer::Base64Decode(const char* text, int offset, int rangeSize) {
    return DecodeBase64Block(text, offset, rangeSize, true);
}

bool IBuffer::Base64DecodeBytes(const char* text, int offset) { return DecodeBase64Block(text, offset, -1, false); }

// The decoder writes into a zero-filled work block of 3/4 of the text and 4
// bytes more; the block goes into the buffer whole, zeros after the decoded
// bytes included, or only the decoded bytes.
bool IBuffer::DecodeBase64Block(const char* text, int offset, int rangeSize, bool wholeBlock) {
    if (!text) return false;
    int64_t room = (3 * (int64_t)strlen(text)) / 4 + 4;
    uint8_t* bytes = (uint8_t*)MEM_ALLOC_CLEAR((size_t)room);
    size_t decoded = ::Base64Decode(text, (size_t)room, bytes, false);
    CopyFromMemory(bytes, wholeBlock ? (int)room : (int)decoded, 0, rangeSize, offset);
    MEM_FREE(bytes);
    return true;
}

// ---- Digests ----

void IBuffer::ForEachDigestChunk(int offset, int rangeSize, void (*feed)(void*, const uint8_t*, int64_t),
                                 void* context) const {
    if (size <= 0) return;
    int64_t count = rangeSize < 0 ? size : rangeSize;
    if (type == buffer_wrap) {
        // Runs from the offset, continuing at the start, until count bytes are taken.
        int64_t at = offset % size;
        if (at < 0) at += size;
        while (count > 0) {
            int64_t chunk = std::min(count, size - at);
            feed(context, data + at, chunk);
            count -= chunk;
            at = 0;
        }
        return;
    }
    int64_t start = offset < 0 ? 0 : offset >= size ? size - 1 : offset;
    count = std::min(count, size - start);
    if (count > 0) feed(context, data + start, count);
}

void IBuffer::MD5(RValue* out, int offset, int rangeSize) {
    if (!out || size == 0) return;
    MD5Context context;
    MD5Init(&context);
    ForEachDigestChunk(offset, rangeSize, FeedMD5, &context);
    MD5Final(&context);
    char text[33];
    MD5DigestText(context, text);
    ZZCreateString(*out, text);
}

void IBuffer::SHA1(RValue* out, int offset, int rangeSize) {
    if (!out) return;
    SHA1Context context;
    SHA1Reset(&context);
    ForEachDigestChunk(offset, rangeSize, FeedSHA1, &context);
    SHA1Result(&context);
    char text[41];
    SHA1DigestText(context, text);
    ZZCreateString(*out, text);
}

