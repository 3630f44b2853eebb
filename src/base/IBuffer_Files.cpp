// Buffer operations that leave memory: saving and loading files, base64
// text, digests and surface pixels.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Hashes.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_Texture.h"
#include "io/LoadSave.h"

namespace {

// Connects byte ranges of a buffer with files, base64 text, digest text and surface pixels.
// Outgoing file and base64 ranges pass through a temporary block from GetRangeCopy; incoming bytes
// go through CopyFromMemoryEnd or CopyFromMemory, which apply the buffer's own growing, wrapping
// or clamping. Digests read the data in place, chunk by chunk. Surface transfers check the whole
// range first and then use the data directly, neither growing nor wrapping. Offsets come from the
// caller, not from the cursor.
bool IsUrl(const char* name) { return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0; }

// The context is cast back unchecked, so this callback must be paired with an MD5Context, as MD5
// does.
void FeedMD5(void* context, const uint8_t* bytes, int64_t count) {
    MD5Update((MD5Context*)context, bytes, (size_t)count);
}

void FeedSHA1(void* context, const uint8_t* bytes, int64_t count) {
    SHA1Input((SHA1Context*)context, bytes, (size_t)count);
}

// True when `rows` rows of `rowBytes` bytes, the first at `offset` and each
// next one `stride` bytes further, lie inside the buffer.
bool SurfaceRangeFits(int64_t bufferSize, int64_t offset, int64_t rows, int64_t rowBytes, int64_t stride) {
    if (offset < 0 || rows <= 0 || rowBytes <= 0) return false;
    if (offset + rows * rowBytes > bufferSize) return false;
    // Row starts change evenly, so if the first and last rows fit, those between do too, even with
    // a negative stride. Two rows of 16 bytes with stride 20 from offset 0 put the last row at 20
    // and need 36 bytes.
    int64_t lastRow = offset + (rows - 1) * stride;
    return lastRow >= 0 && lastRow + rowBytes <= bufferSize;
}

}  // namespace

// ---- Files ----

bool IBuffer::Save(const char* fileName, int offset, int rangeSize) {
    uint8_t* bytes = nullptr;
    int length = 0;
    // The copy is clamped to the buffer, and a negative size means up to the end. An empty buffer
    // still gives a block, with length 0.
    if (!GetRangeCopy(&bytes, &length, offset, rangeSize)) return false;
    bool written = LoadSave_WriteSaveFile(fileName, bytes, length);
    MEM_FREE(bytes);
    return written;
}

bool IBuffer::Load(const char* fileName, int sourceOffset, int rangeSize, int destOffset) {
    if (!fileName || IsUrl(fileName)) return false;
    int length = 0;
    uint8_t* bytes = nullptr;
    // A file in the save area hides a bundle file of the same name.
    if (LoadSave_SaveFileExists(fileName))
        bytes = LoadSave_ReadSaveFile(fileName, &length);
    else if (LoadSave_BundleFileExists(fileName))
        bytes = LoadSave_ReadBundleFile(fileName, &length);
    if (!bytes) return false;
    // The end offset is kept because -1 is the only sign that nothing was copied, as for an empty
    // file or an offset past the end of a fixed buffer.
    int end = CopyFromMemoryEnd(bytes, length, sourceOffset, rangeSize, destOffset);
    MEM_FREE(bytes);
    return end >= 0;
}

// ---- Base64 ----

void IBuffer::Base64Encode(RValue* out, int offset, int rangeSize) {
    if (!out) return;
    uint8_t* bytes = nullptr;
    int length = 0;
    GetRangeCopy(&bytes, &length, offset, rangeSize);
    // Every started group of three bytes becomes four characters, plus a NUL: 1 byte gives room
    // for 5, 4 bytes give 9, both exact fits.
    int64_t room = (4 * (int64_t)length) / 3 + 4;
    char* text = (char*)MEM_ALLOC_CLEAR((size_t)room);
    ::Base64Encode(bytes, (size_t)length, text);
    ZZCreateString(*out, text);
    MEM_FREE(text);
    MEM_FREE(bytes);
}

bool IBuffer::Base64Decode(const char* text, int offset, int rangeSize) {
    if (!text) return false;
    // Four characters hold at most three bytes; with the 4 spare ones, a text of 4 characters gets
    // 7 bytes of room.
    int64_t room = (3 * (int64_t)strlen(text)) / 4 + 4;
    uint8_t* bytes = (uint8_t*)MEM_ALLOC_CLEAR((size_t)room);
    // Only the decoded bytes go into the buffer, not the rest of the work block.
    size_t decoded = ::Base64Decode(text, (size_t)room, bytes, false);
    CopyFromMemory(bytes, (int)decoded, 0, rangeSize, offset);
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
        // The remainder keeps the sign of the offset: with size 10, offset -3 gives -3 and then 7.
        if (at < 0) at += size;
        while (count > 0) {
            // A count above the size takes bytes more than once: size 10, offset 8 and count 15
            // feed chunks of 2, 10 and 3.
            int64_t chunk = std::min(count, size - at);
            feed(context, data + at, chunk);
            count -= chunk;
            at = 0;
        }
        return;
    }
    // An offset past the end is moved to the last byte, so the digest then covers at most that one
    // byte.
    int64_t start = offset < 0 ? 0 : offset >= size ? size - 1 : offset;
    count = std::min(count, size - start);
    if (count > 0) feed(context, data + start, count);
}

void IBuffer::MD5(RValue* out, int offset, int rangeSize) {
    // An empty buffer leaves the result untouched here, whereas SHA1 goes on and gives the digest
    // of no bytes.
    if (!out || size == 0) return;
    MD5Context context;
    MD5Init(&context);
    ForEachDigestChunk(offset, rangeSize, FeedMD5, &context);
    MD5Final(&context);
    // 32 hex digits and a NUL; the SHA-1 text below needs 40 and a NUL.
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

// ---- Surfaces ----

void IBuffer::GetSurface(int surfaceId, int mode, int offset, int rowGap) {
    if (!GR_Surface_Exists(surfaceId)) return;
    int64_t width = GR_Surface_GetWidth(surfaceId), height = GR_Surface_GetHeight(surfaceId);
    // Four bytes per pixel; 64-bit arithmetic keeps the products in the range check from
    // overflowing. The gap lies between rows in the buffer only, as the pixels read back are
    // packed.
    int64_t rowBytes = width * 4, stride = rowBytes + rowGap;
    if (!SurfaceRangeFits(size, offset, height, rowBytes, stride)) return;
    GR_DeviceTexture* texture = GR_Texture_Get(GR_Surface_GetTexture(surfaceId));
    uint8_t* pixels = GR_D3D_GetSurfacePixels(texture, 0, 0, (int)width, (int)height);
    if (!pixels) return;
    for (int64_t row = 0; row < height; ++row)
        memcpy(data + offset + row * stride, pixels + row * rowBytes, (size_t)rowBytes);
    MEM_FREE(pixels);
}

void IBuffer::SetSurface(int surfaceId, int offset, int rowGap) {
    if (!GR_Surface_Exists(surfaceId)) return;
    int64_t width = GR_Surface_GetWidth(surfaceId), height = GR_Surface_GetHeight(surfaceId);
    int64_t rowBytes = width * 4;
    // The rows are taken as packed, so the stride equals the row width.
    if (!SurfaceRangeFits(size, offset, height, rowBytes, rowBytes)) return;
    GR_DeviceTexture* texture = GR_Texture_Get(GR_Surface_GetTexture(surfaceId));
    if (!texture) return;
    GR_D3D_SetSurfacePixels(data + offset, texture, 0, 0, (int)width, (int)height);
}
