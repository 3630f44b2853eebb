/*
 * Holds images as a single heap block, DIB headers first and pixel rows after, and fills that
 * block from a BMP stream, a ready 32-bit block, another bitmap, or zeroed memory on the first
 * Lock. Members mirror the size, format and stride so that readers need not parse the headers
 * again. BitmapLoader keeps one 32-bit block as a master and gives out independent copies wrapped
 * in TBitmap objects.
 */
#include "graphics/TBitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "base/Support_Stream.h"

namespace {

// With both sides held to this, a 32-bit image takes at most 16384 x 4 x 16384 = 2^30 pixel bytes,
// so the 32-bit size sums in NewBlock32 and the int32 stride cannot overflow for a loaded file.
constexpr int32_t kLargestSide = 16384;

void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void PutU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
int32_t I32(const uint8_t* p) { return int32_t(LoadU32(p)); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A 32-bit block: headers (pixel offset 52), then width x height pixels.
uint8_t* NewBlock32(int32_t width, int32_t height, uint32_t* size) {
    *size = BITMAP_HEADER_BYTES + uint32_t(width) * uint32_t(height) * 4;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(*size));
    PutU32(block + 8, BITMAP_HEADER_BYTES);
    PutU32(block + 12, 40);
    PutU32(block + 16, uint32_t(width));
    PutU32(block + 20, uint32_t(height));
    PutU16(block + 24, 1);
    PutU16(block + 26, 32);
    return block;
}

// Formats start at 1, so slot 0 is only a filler. Format 4 has 15 significant bits but is stored
// in 16.
int32_t BitsOf(int32_t format) {
    static const int32_t bits[] = {32, 1, 4, 8, 16, 16, 24, 32};
    return format >= 1 && format <= 7 ? bits[format] : 32;
}

}  // namespace

// Rows are padded to whole 32-bit words: five pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, 16 bytes. The product is taken in 64 bits so a large width cannot overflow it.
int32_t Bitmap_Stride(int32_t format, int32_t width) {
    int64_t bits = int64_t(width) * BitsOf(format);
    return int32_t(((bits + 31) / 32) * 4);
}

// Any depth not listed is treated as 32 bits per pixel.
int32_t Bitmap_FormatFromBits(int32_t bits) {
    switch (bits) {
        case 1: return 1;
        case 4: return 2;
        case 8: return 3;
        case 15: return 4;
        case 16: return 5;
        case 24: return 6;
        default: return 7;
    }
}

TBitmap* TBitmap_Create() { return new TBitmap(); }

TBitmap::~TBitmap() { MEM_FREE(m_block); }

void TBitmap::UpdateStride() { m_stride = Bitmap_Stride(m_format, m_width); }

void TBitmap::SetWidth(int32_t width) {
    m_width = width;
    UpdateStride();
    Changed();
}

void TBitmap::SetHeight(int32_t height) {
    m_height = height;
    UpdateStride();
    Changed();
}

void TBitmap::SetFormat(int32_t format) {
    m_format = format;
    UpdateStride();
    Changed();
}

// The block is allocated once, on the first call without one, using the stride and height of that
// moment; set size and format before that. Of the headers only the pixel offset is written. A
// negative height counts as no rows.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) {
    if (!m_block) {
        int32_t rows = m_height > 0 ? m_height : 0;
        m_blockSize = uint32_t(m_stride) * uint32_t(rows) + BITMAP_HEADER_BYTES;
        m_block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(m_blockSize));
        PutU32(m_block + 8, BITMAP_HEADER_BYTES);
        m_pixels = m_block + BITMAP_HEADER_BYTES;
    }
    if (stride) *stride = m_stride;
    if (rowPointer) *rowPointer = m_pixels + ptrdiff_t(m_stride) * row;
    return m_pixels;
}

// Size, format and stride survive, so the next Lock makes a zeroed block of the same shape.
void TBitmap::FreePixels() {
    MEM_FREE(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    Changed();
}

void TBitmap::CopyFrom(IBitmap* other) {
    FreePixels();
    m_blockSize = 0;
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    auto* source = dynamic_cast<TBitmap*>(other);
    // Without a block to copy, only the width and height are taken over.
    if (!source || !source->m_block) {
        Changed();
        return;
    }
    m_blockSize = source->m_blockSize;
    m_block = static_cast<uint8_t*>(MEM_ALLOC(m_blockSize));
    std::memcpy(m_block, source->m_block, m_blockSize);
    // The pixel offset is carried over as a distance, because a block read from a file may have
    // its pixels further in than 52 bytes.
    m_pixels = m_block + (source->m_pixels - source->m_block);
    m_width = source->m_width;
    m_height = source->m_height;
    m_format = source->m_format;
    m_stride = source->m_stride;
    Changed();
}

// Takes ownership of the block, which must come from the same allocator because MEM_FREE releases
// it later. The offset at byte 8 counts from the block's start here, and the pixels are taken as
// 32-bit without looking at the depth field.
void TBitmap::SetFromDIB(uint8_t* block, uint32_t size) {
    MEM_FREE(m_block);
    m_block = block;
    m_blockSize = size;
    m_pixels = block + LoadU32(block + 8);
    m_width = I32(block + 16);
    m_height = I32(block + 20);
    m_format = BITMAP_FORMAT_32;
    m_stride = m_width * 4;
}

void TBitmap::LoadFromStream(CStream* stream) {
    FreePixels();
    if (!stream || stream->GetPosition() >= stream->GetSize()) return;
    char magic[2] = {};
    if (stream->Read(magic, 2) != 2 || magic[0] != 'B' || magic[1] != 'M') return;
    // A rejected file may already have left its block in the member, so the cleanup here frees it
    // as well as clearing the size.
    if (!ReadBmp(stream)) {
        FreePixels();
        m_width = m_height = 0;
    }
}

// The whole file (from its start) into a block without its "BM"; a file
// whose headers do not fit the bytes present leaves the bitmap empty.
bool TBitmap::ReadBmp(CStream* stream) {
    int32_t fileSize = stream->GetSize();
    if (fileSize < 2 + int32_t(BITMAP_HEADER_BYTES)) return false;
    uint32_t blockSize = uint32_t(fileSize - 2);
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(blockSize));
    stream->SetPosition(2);
    if (stream->Read(block, int32_t(blockSize)) != int32_t(blockSize)) {
        MEM_FREE(block);
        return false;
    }
    // Stored before the headers are checked, so that a false return below leaves the block for
    // LoadFromStream to free.
    m_block = block;
    m_blockSize = blockSize;

    // Without "BM" each field sits two bytes earlier than in the file: the bit depth, at 28 there,
    // is at 26 here.
    uint32_t pixelOffset = LoadU32(block + 8), headerSize = LoadU32(block + 12);
    int32_t width = I32(block + 16), height = I32(block + 20);
    int32_t bits = U16(block + 26);
    uint32_t compression = LoadU32(block + 28);
    // A negative height marks rows stored from the top down.
    bool topDown = height < 0;
    if (topDown) height = -height;
    int32_t format = Bitmap_FormatFromBits(bits);
    int32_t stride = Bitmap_Stride(format, width);
    // The offset test comes before the subtraction of 2, which therefore cannot wrap. A 5 x 2
    // image at 24 bits with offset 54 needs 52 + 16 x 2 = 84 block bytes.
    if (headerSize < 40 || compression != 0 || width <= 0 || height <= 0 || width > kLargestSide ||
        height > kLargestSide || pixelOffset < 2 + BITMAP_HEADER_BYTES ||
        uint64_t(pixelOffset - 2) + uint64_t(stride) * uint64_t(height) > blockSize)
        return false;
    m_pixels = block + pixelOffset - 2;
    m_width = width;
    m_height = height;
    m_format = format;
    m_stride = stride;
    // Bottom-up rows are mirrored in place so that row 0 is the top one. With five rows, 0 swaps
    // with 4 and 1 with 3, and the middle row stays.
    if (!topDown)
        for (int32_t y = 0; y < height / 2; ++y)
            std::swap_ranges(m_pixels + ptrdiff_t(y) * stride, m_pixels + ptrdiff_t(y + 1) * stride,
                             m_pixels + ptrdiff_t(height - 1 - y) * stride);

    if (format == BITMAP_FORMAT_8) {
        // The palette sits between the headers and the pixels; an index past
        // the entries present reads as opaque black.
        const uint8_t* palette = block + BITMAP_HEADER_BYTES;
        // For a pixel offset of 1078 this gives (1078 - 2 - 52) / 4 = 256 entries.
        uint32_t entries = (pixelOffset - 2 - BITMAP_HEADER_BYTES) / 4;
        uint32_t size = 0;
        uint8_t* converted = NewBlock32(width, height, &size);
        std::memcpy(converted, block, BITMAP_HEADER_BYTES);
        // The copied headers still describe the 8-bit file, so depth and pixel offset are set
        // again.
        PutU16(converted + 26, 32);
        PutU32(converted + 8, BITMAP_HEADER_BYTES);
        auto* out = reinterpret_cast<uint32_t*>(converted + BITMAP_HEADER_BYTES);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint32_t index = m_pixels[ptrdiff_t(y) * stride + x];
                const uint8_t* c = palette + index * 4;
                uint32_t pixel = 0xFF000000u;
                // Entries are stored blue, green, red, and their fourth byte is ignored: bytes 10,
                // 20, 30 hex become 0xFF302010.
                if (index < entries) pixel |= uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
                std::memcpy(&out[size_t(y) * width + x], &pixel, 4);
            }
        // Only now can the old block go, since the palette and the index rows both point into it.
        MEM_FREE(block);
        m_block = converted;
        m_blockSize = size;
        m_pixels = converted + BITMAP_HEADER_BYTES;
        m_format = BITMAP_FORMAT_32;
        m_stride = width * 4;
    }
    Changed();
    return true;
}

BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height)
    : m_width(width), m_height(height) {
    uint32_t size = 0;
    m_block = NewBlock32(width, height, &size);
    // The source array must hold width x height pixels; it is copied, so the caller keeps its own.
    std::memcpy(m_block + BITMAP_HEADER_BYTES, pixels, size - BITMAP_HEADER_BYTES);
}

BitmapLoader::~BitmapLoader() { MEM_FREE(m_block); }

// Each call returns a new bitmap with its own copy of the block, so changing or deleting it leaves
// the loader intact. The caller has to delete it.
IBitmap* BitmapLoader::GetFrame(int32_t index) {
    if (index < 0 || index >= m_frameCount) return nullptr;
    uint32_t size = BITMAP_HEADER_BYTES + uint32_t(m_width) * uint32_t(m_height) * 4;
    auto* copy = static_cast<uint8_t*>(MEM_ALLOC(size));
    std::memcpy(copy, m_block, size);
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetFromDIB(copy, size);
    return bitmap;
}

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    return new BitmapLoader(pixels, width, height);
}
