// CBitmap32: a 32-bit image in memory (0xAARRGGBB words, rows top first),
// the working form of sprite frames and backgrounds made at run time.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

// Blends two colours per 8-bit channel (bits 16-23, 8-15, 0-7), rounding
// halves to even; the top byte of the result is 0.
uint32_t Colour_Lerp(uint32_t colour1, uint32_t colour2, double t);

// The largest image made in memory: sides up to 65536 and 1 GiB of pixels.
// Sizes come from scripts and files, so they are computed in 64 bits.
constexpr int64_t kBitmap32MaxSide = 65536;
constexpr uint64_t kBitmap32MaxBytes = uint64_t(1) << 30;
// The byte size of a width x height image, 0 when it is empty or too large.
uint64_t Bitmap32_ByteSize(int64_t width, int64_t height);

class CBitmap32 {
public:
    CBitmap32() = default;
    CBitmap32(const CBitmap32& other);
    // Takes the other's pixels, leaving it empty.
    CBitmap32(CBitmap32&& other) noexcept
        : m_valid(other.m_valid), m_width(other.m_width), m_height(other.m_height),
          m_byteSize(other.m_byteSize), m_pixels(other.m_pixels) {
        other.m_valid = false;
        other.m_pixels = nullptr;
        other.m_byteSize = 0;
    }
    CBitmap32& operator=(const CBitmap32& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    virtual ~CBitmap32();

    static CBitmap32 CopyRect(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);
    static CBitmap32 Solid(int32_t width, int32_t height, uint32_t colour);
    static CBitmap32 Gradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind);
    static CBitmap32 FromBitmapOpaque(IBitmap* bitmap, bool transparent, bool smooth);
    static CBitmap32 FromBitmapAlpha(IBitmap* bitmap, bool transparent, bool smooth);
    static CBitmap32 FromBitmap(IBitmap* bitmap, bool transparent, bool smooth);

    void Assign(const CBitmap32& other);
    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const uint32_t* GetPixelData(uint32_t* byteSize) const {
        if (byteSize) *byteSize = m_byteSize;
        return m_pixels;
    }
    uint32_t* Pixels() { return m_pixels; }
    void Resize(int32_t width, int32_t height);
    // {left, top, right, bottom}, an allocator block the caller frees.
    int32_t* GetOpaqueBounds() const;
    void SetAlphaFrom(const CBitmap32* other);
    void RemoveBackground();
    void BleedColours();
    void SmoothEdges();
    // A 32-bit TBitmap of the pixels as red, green, blue, alpha bytes; null
    // when not valid.
    TBitmap* ToBitmap() const;

private:
    // False (with a console line) when the size is refused; the image is
    // then not valid.
    bool Allocate(int32_t width, int32_t height);
    void Release();
    void Finish(bool transparent, bool smooth);

    bool m_valid = false;
    int32_t m_width = 0, m_height = 0;
    uint32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};
