// Bitmaps in Windows DIB layout (IBitmap, implemented by TBitmap) and the
// loader that hands out the frames of one decoded 32-bit image.
#pragma once

#include <cstdint>

class CStream;

// Formats: bits per pixel 1, 4, 8 (palette), 15, 16, 24, 32 (B, G, R, A).
constexpr int32_t BITMAP_FORMAT_1 = 1;
constexpr int32_t BITMAP_FORMAT_8 = 3;
constexpr int32_t BITMAP_FORMAT_24 = 6;
constexpr int32_t BITMAP_FORMAT_32 = 7;

// Bytes of the headers before a runtime-made bitmap's pixels (the file
// header without "BM", then the 40-byte information header).
constexpr uint32_t BITMAP_HEADER_BYTES = 52;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() = 0;
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) = 0;
    virtual void Unlock() = 0;
    virtual void CopyFrom(IBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual uint32_t GetDataSize() = 0;
    virtual void SetFromDIB(uint8_t* block, uint32_t size) = 0;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsAnimated() = 0;
    virtual int32_t GetFrameCount() = 0;
    virtual IBitmap* GetFrame(int32_t index) = 0;
};

class TBitmap final : public IBitmap {
public:
    ~TBitmap() override;
    void LoadFromStream(CStream* stream) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() override { return m_format; }
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) override;
    void Unlock() override {}
    void CopyFrom(IBitmap* other) override;
    void FreePixels() override;
    uint32_t GetDataSize() override { return m_dataSize; }
    void SetFromDIB(uint8_t* block, uint32_t size) override;

    // The block (or null) and its size, for copies between bitmaps.
    const uint8_t* Block() const { return m_block; }
    uint32_t BlockSize() const { return m_blockSize; }
    int32_t ChangeCount() const { return m_changes; }

private:
    void Changed() { ++m_changes; }
    void UpdateStride();
    bool ReadBmp(CStream* stream);

    uint8_t* m_block = nullptr;
    uint32_t m_dataSize = 0;
    uint8_t* m_pixels = nullptr;
    uint32_t m_blockSize = 0;
    int32_t m_format = BITMAP_FORMAT_32;
    int32_t m_width = 0, m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1;
};

TBitmap* TBitmap_Create();
// Bytes per row of width pixels in a format, rounded up to 4.
int32_t Bitmap_Stride(int32_t format, int32_t width);
int32_t Bitmap_FormatFromBits(int32_t bits);

class BitmapLoader final : public IBitmapLoader {
public:
    BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    bool IsAnimated() override { return false; }
    int32_t GetFrameCount() override { return m_frameCount; }
    IBitmap* GetFrame(int32_t index) override;

private:
    uint8_t* m_block = nullptr;
    int32_t m_frameCount = 1;
    int32_t m_width = 0, m_height = 0;
};

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height);
