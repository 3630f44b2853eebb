// CStream: a growable block of bytes with a 64-bit size and position that
// carries little-endian integers, reals and length-prefixed strings; its
// upper-case hexadecimal text is the containers' text form. Also zlib
// inflation of length-prefixed blocks and the seeded byte unscrambler.
#pragma once
#include <cstdint>

class CStream {
public:
    explicit CStream(int32_t initialSize = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Reads the given bytes from now on; the borrowed flag is left as it was.
    void Attach(void* data, int32_t size, int32_t unused = 0);
    void SetBorrowed(bool borrowed) { m_borrowed = borrowed; }
    bool IsBorrowed() const { return m_borrowed; }

    void SetPosition(int32_t position) { m_position = (int64_t)(uint32_t)position; }
    uint8_t* GetMemory() const { return m_data; }
    int32_t GetPosition() const { return (int32_t)m_position; }
    int32_t GetSize() const { return (int32_t)m_size; }
    // origin 0 start, 1 current, 2 end; no clamping.
    int32_t Seek(int32_t offset, int16_t origin);

    int32_t ReadBuffer(void* destination, int32_t n);
    int32_t Read(void* destination, int32_t n) { return ReadBuffer(destination, n); }
    int32_t WriteBuffer(const void* source, int32_t n);

    void WriteInteger(int32_t v);
    void WriteInt64(int64_t v);
    void WriteReal(double v);
    // A null text is written as length 0.
    void WriteString(const char* text);

    // At or past the end: 0 and the position stays. A read that starts
    // inside the data but runs past its end takes the missing bytes as 0.
    int32_t ReadInteger();
    int64_t ReadInt64();
    double ReadReal();
    // A new allocator block holding the text (the caller frees it); null for
    // length 0. A length beyond the bytes left reads only what is there.
    void ReadString(char*& text);

    // Bytes left between the position and the end (0 when outside the data).
    int64_t Remaining() const;
    // Set once a read asked for more bytes than the stream held: readers of
    // stored data use it to refuse a damaged record.
    bool Overran() const { return m_overran; }
    void ClearOverrun() { m_overran = false; }

    // New allocator block: the bytes before the position as upper-case hex
    // with a NUL; null when the position is 0 or less.
    void ToHexString(char*& text) const;
    // Replaces the contents with the bytes of a hex text; position 0.
    void FromHexString(const char* text);

    // Makes the bytes written so far the whole stream (the block stays).
    void TrimToPosition() { if (m_position >= 0 && m_position < m_size) m_size = m_position; }

    void CopyFrom(CStream* source, int64_t count, bool borrowed);
    void Free();
    // Reads a file from the save area, else from the game's own files.
    void LoadFromFile(const char* fileName, int32_t skip);

    // Descrambles count bytes from offset in place (count < 1: to the end).
    void Unscramble(int32_t seed, int32_t offset, int32_t count);

private:
    bool Fits(int64_t n) const { return m_position >= 0 && m_position + n <= m_size; }
    // Makes room for n bytes at the position; false when that fails.
    bool Reserve(int64_t n);
    bool GrowTo(int64_t newSize);
    void ReadItem(void* out, int32_t n);
    void WriteItem(const void* in, int32_t n);
    void ReplaceData(uint8_t* data, int64_t size);

    bool m_borrowed = false;
    bool m_overran = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_data = nullptr;
};

// Releases the stream's data when it owns it, then the stream.
void DeleteStream(CStream* stream);

// Inflates zlib data from the source's position into the destination.
// 0 on success; a negative zlib-style code otherwise.
int InflateStream(CStream* source, CStream* destination);

// A new stream (position 0) holding the inflated bytes of the block at the
// source's position: a 4-byte length, then that many bytes of zlib data.
// Null when inflation fails.
CStream* ZDecompressStream(CStream* source);

// The construction behind CStream::Unscramble. It must match whatever
// scrambled the data, so it is a setting rather than buried numbers.
struct UnscrambleKey {
    int32_t divisor;      // seed / divisor and seed % divisor give step and start
    int32_t stepOffset;   // added to the quotient
    int32_t startOffset;  // added to the remainder
    int32_t bound;        // swap positions are taken modulo this (at most 255)
    int32_t rounds;       // number of neighbouring swaps
};
extern UnscrambleKey g_UnscrambleKey;
