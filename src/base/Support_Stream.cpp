/*
 * A byte buffer with a single position for reading and writing, its hex text form, a byte-table
 * unscrambler and zlib inflation on top of it. Numbers read past the end come out as zero bytes
 * and set m_overran, so callers can read several items and check once. Writes pass through
 * Reserve, which at least doubles the block when room runs out; borrowed memory is then copied
 * into a block of the stream's own. The position also marks how much was written: ToHexString
 * converts the bytes before it, and ZDecompressStream trims its result to it.
 */
#include "base/Support_Stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"

UnscrambleKey g_UnscrambleKey = {250, 6, 0, 254, 10000};

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kInflateChunk = 16384;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Valid for hex digits alone, so IsHexDigit comes first. '7' is 0x37 and gives 7; 'A' (0x41) and
// 'a' (0x61) both have bit 0x40 and give 1 + 9 = 10.
uint8_t HexValue(char c) { return (uint8_t)((c & 0x0f) + ((c & 0x40) ? 9 : 0)); }

}  // namespace

CStream::CStream(int32_t initialSize) {
    if (initialSize > 0) {
        m_data = static_cast<uint8_t*>(MemRealloc(nullptr, (size_t)initialSize, __FILE__, __LINE__));
        m_size = m_data ? initialSize : 0;
    }
}

CStream::~CStream() { Free(); }

// Whether the stream owns the new memory follows from m_borrowed, which stays as it was. For
// memory that belongs to someone else, call SetBorrowed(true) first, or the stream will free it.
void CStream::Attach(void* data, int32_t size, int32_t) {
    if (!m_borrowed && m_data && m_data != data) MemFree(m_data);
    m_data = static_cast<uint8_t*>(data);
    m_size = data ? std::max(size, 0) : 0;
    m_position = 0;
}

// Origin 0 counts from the start, 1 from the position, 2 from the end: with 10 bytes, an offset of
// -4 from the end gives 6. For 0 and 2 a negative result wraps to a large position past the data,
// where Remaining is 0.
int32_t CStream::Seek(int32_t offset, int16_t origin) {
    switch (origin) {
    case 0: m_position = (int64_t)(uint32_t)offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = (int64_t)(uint32_t)(int32_t)(m_size + offset); break;
    default: break;
    }
    return (int32_t)m_position;
}

int64_t CStream::Remaining() const {
    if (m_position < 0 || m_position >= m_size) return 0;
    return m_size - m_position;
}

// Takes what is there: asking for 5 bytes with 3 left copies 3, returns 3 and marks the overrun.
int32_t CStream::ReadBuffer(void* destination, int32_t n) {
    if (!destination || n <= 0) return 0;
    int64_t count = std::min<int64_t>(n, Remaining());
    if (count < n) m_overran = true;
    if (count <= 0) return 0;
    memcpy(destination, m_data + m_position, (size_t)count);
    m_position += count;
    return (int32_t)count;
}

// Swaps in a block the stream owns.
void CStream::ReplaceData(uint8_t* data, int64_t size) {
    if (!m_borrowed && m_data && m_data != data) MemFree(m_data);
    m_borrowed = false;
    m_data = data;
    m_size = size;
}

// Never shrinks, and refuses sizes beyond the 32-bit signed range. On failure the old block and
// size stay in use.
bool CStream::GrowTo(int64_t newSize) {
    if (newSize <= m_size) return true;
    if (newSize > 0x7fffffff) return false;
    if (m_borrowed) {
        // Borrowed memory is never reallocated: copy it into a block of our own.
        auto* own = static_cast<uint8_t*>(MemAllocTagged((size_t)newSize, __FILE__, __LINE__, true));
        if (!own) return false;
        if (m_data && m_size > 0) memcpy(own, m_data, (size_t)m_size);
        ReplaceData(own, newSize);
        return true;
    }
    auto* grown = static_cast<uint8_t*>(MemRealloc(m_data, (size_t)newSize, __FILE__, __LINE__));
    if (!grown) return false;
    m_data = grown;
    m_size = newSize;
    return true;
}

// Doubling keeps many small writes cheap: with 100 bytes and the position at 98, a write of 8
// grows the block to 200, not 106.
bool CStream::Reserve(int64_t n) {
    if (m_position < 0) return false;
    if (m_position + n <= m_size) return true;
    return GrowTo(std::max(2 * m_size, m_position + n));
}

// All or nothing: the result is n, or 0 with the position unmoved.
int32_t CStream::WriteBuffer(const void* source, int32_t n) {
    if (n <= 0 || !source) return 0;
    if (!Reserve(n)) return 0;
    memcpy(m_data + m_position, source, (size_t)n);
    m_position += n;
    return n;
}

void CStream::WriteItem(const void* in, int32_t n) {
    if (!Reserve(n) || !Fits(n)) return;
    memcpy(m_data + m_position, in, (size_t)n);
    m_position += n;
}

void CStream::WriteInteger(int32_t v) { WriteItem(&v, 4); }
void CStream::WriteInt64(int64_t v) { WriteItem(&v, 8); }
void CStream::WriteReal(double v) { WriteItem(&v, 8); }

// Stores a 4-byte length and the characters without a terminator, so "abc" takes 7 bytes. Null and
// empty text both become a length of 0 and cannot be told apart later.
void CStream::WriteString(const char* text) {
    int32_t length = text ? (int32_t)strlen(text) : 0;
    WriteInteger(length);
    if (length != 0) WriteBuffer(text, length);
}

// Clearing the target first makes a short read well defined: with 2 of 4 bytes left, the other two
// are 0. The position still moves by n, past the end, so later reads find nothing.
void CStream::ReadItem(void* out, int32_t n) {
    memset(out, 0, (size_t)n);
    int64_t left = Remaining();
    if (left <= 0) {
        m_overran = true;
        return;
    }
    if (left < n) m_overran = true;
    memcpy(out, m_data + m_position, (size_t)std::min<int64_t>(n, left));
    m_position += n;
}

int32_t CStream::ReadInteger() { int32_t v; ReadItem(&v, 4); return v; }
int64_t CStream::ReadInt64() { int64_t v; ReadItem(&v, 8); return v; }
double CStream::ReadReal() { double v; ReadItem(&v, 8); return v; }

// An empty string comes back as null, not as an empty text. Otherwise the caller owns the block,
// whose zeroed extra byte is the terminator.
void CStream::ReadString(char*& text) {
    int32_t length = 0;
    if (ReadBuffer(&length, 4) < 4) length = 0;
    text = nullptr;
    if (length == 0) return;
    if (length < 0 || length > Remaining()) {
        // A length beyond the data: take only what is there.
        m_overran = true;
        length = (int32_t)std::max<int64_t>(0, Remaining());
    }
    text = static_cast<char*>(MemAllocTagged((size_t)length + 1, __FILE__, __LINE__, true));
    ReadBuffer(text, length);
}

void CStream::ToHexString(char*& text) const {
    text = nullptr;
    if (m_position <= 0) return;
    // A seek or a short read can leave the position beyond the data, so the size limits it.
    int64_t n = std::min(m_position, m_size);
    text = static_cast<char*>(MemAllocTagged((size_t)(2 * n + 1), __FILE__, __LINE__, false));
    for (int64_t i = 0; i < n; ++i) {
        text[2 * i] = kHexDigits[m_data[i] >> 4];
        text[2 * i + 1] = kHexDigits[m_data[i] & 15];
    }
    text[2 * n] = '\0';
}

// Pairs are taken at fixed steps of two: "1G2B" skips "1G" and yields the single byte 0x2B, and an
// odd last digit is ignored. Null or empty text leaves the stream as it was, while text without a
// valid pair empties it.
void CStream::FromHexString(const char* text) {
    size_t length = text ? strlen(text) : 0;
    if (length == 0) return;
    // Only well-formed pairs become bytes; a pair with a non-digit is skipped.
    int64_t pairs = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        if (IsHexDigit(text[i]) && IsHexDigit(text[i + 1])) ++pairs;
    m_position = 0;
    if (pairs == 0) {
        Free();
        return;
    }
    auto* bytes = static_cast<uint8_t*>(MemAllocTagged((size_t)pairs, __FILE__, __LINE__, false));
    int64_t out = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        if (IsHexDigit(text[i]) && IsHexDigit(text[i + 1]))
            bytes[out++] = (uint8_t)(HexValue(text[i]) << 4 | HexValue(text[i + 1]));
    ReplaceData(bytes, pairs);
}

// A count of 0 means the whole source from its start, leaving it at its end. Any other count
// starts at the source's position and stops at its end.
void CStream::CopyFrom(CStream* source, int64_t count, bool borrowed) {
    m_borrowed = borrowed;
    if (!source) return;
    if (count == 0) {
        source->m_position = 0;
        if (source->m_size > 0) WriteBuffer(source->m_data, (int32_t)source->m_size);
        source->m_position = source->m_size;
        return;
    }
    int64_t n = std::min(count, source->Remaining());
    if (n <= 0) return;
    WriteBuffer(source->m_data + source->m_position, (int32_t)n);
    source->m_position += n;
}

void CStream::Free() {
    if (!m_borrowed && m_data) MemFree(m_data);
    m_data = nullptr;
    m_size = 0;
}

void CStream::Unscramble(int32_t seed, int32_t offset, int32_t count) {
    const UnscrambleKey& key = g_UnscrambleKey;
    // The bound may not pass 254 because the swap below touches at + 1: the highest at is 254, its
    // neighbour 255, the last entry.
    if (key.divisor == 0 || key.bound < 1 || key.bound > 254) return;
    if (offset < 0 || offset >= m_size) return;
    // A count below 1 means up to the end of the data. The sum is made in 64 bits so that a large
    // count cannot overflow.
    int64_t end = count < 1 ? m_size : std::min<int64_t>(m_size, (int64_t)offset + count);

    uint32_t step = (uint32_t)std::abs((int64_t)(seed / key.divisor) + key.stepOffset);
    uint32_t running = (uint32_t)std::abs((int64_t)(seed % key.divisor) + key.startOffset);
    uint8_t forward[256], inverse[256];
    for (int i = 0; i < 256; ++i) forward[i] = (uint8_t)i;
    // Entry 0 never moves: positions run from 1 to bound.
    for (int32_t r = 0; r < key.rounds; ++r) {
        uint32_t at = running % (uint32_t)key.bound + 1;
        std::swap(forward[at], forward[at + 1]);
        running += step;
    }
    // The swaps build the table that scrambles, and the data needs its reverse: if forward[5] is
    // 9, a stored 9 must become 5.
    for (int i = 0; i < 256; ++i) inverse[forward[i]] = (uint8_t)i;
    for (int64_t i = offset; i < end; ++i) m_data[i] = inverse[m_data[i]];
}

void DeleteStream(CStream* stream) { delete stream; }

namespace {

voidpf ZlibAlloc(voidpf, uInt items, uInt size) {
    return MemAllocTagged((size_t)items * size, __FILE__, __LINE__, true);
}
void ZlibFree(voidpf, voidpf block) { MemFree(block); }

}  // namespace

// The outer loop feeds input and the inner one drains output until zlib leaves room in the chunk,
// which means it needs more input. Returns Z_OK only when the end of the compressed stream was
// reached.
int InflateStream(CStream* source, CStream* destination) {
    z_stream z{};
    z.zalloc = ZlibAlloc;
    z.zfree = ZlibFree;
    int rc = inflateInit(&z);
    if (rc != Z_OK) return rc;
    static thread_local uint8_t in[kInflateChunk];
    static thread_local uint8_t out[kInflateChunk];
    int result = Z_DATA_ERROR;  // input that ends before the stream end
    bool done = false;
    while (!done) {
        int32_t got = source->ReadBuffer(in, kInflateChunk);
        if (got <= 0) break;
        z.next_in = in;
        z.avail_in = (uInt)got;
        do {
            z.next_out = out;
            z.avail_out = kInflateChunk;
            rc = inflate(&z, Z_NO_FLUSH);
            // No preset dictionary is ever supplied, so a stream that asks for one counts as
            // damaged.
            if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
            if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR) {
                inflateEnd(&z);
                return rc;
            }
            int32_t produced = kInflateChunk - (int32_t)z.avail_out;
            if (produced > 0 && destination->WriteBuffer(out, produced) != produced) {
                inflateEnd(&z);
                return -1;
            }
            if (rc == Z_STREAM_END) done = true;
        } while (!done && z.avail_out == 0);
    }
    inflateEnd(&z);
    if (done) result = Z_OK;
    return result;
}

// Reads a length and inflates the block behind it. The caller owns the returned stream, which
// stands at its start; null means the block was refused or did not inflate.
CStream* ZDecompressStream(CStream* source) {
    int32_t length = source->ReadInteger();
    // A block that announces more bytes than follow is damaged: refuse it
    // rather than read past the source's data.
    if (length < 0 || length > source->Remaining()) {
        g_ReleaseConsole->Output("ZDecompressStream %d: block longer than the data\n", length);
        return nullptr;
    }
    auto* result = new CStream(0);
    auto* input = new CStream(0);
    // Set before Attach, so that deleting input leaves the source's memory alone.
    input->SetBorrowed(true);
    if (length != 0) {
        input->Attach(source->GetMemory() + source->GetPosition(), length);
        // The source moves past the block before it is inflated, so it stands behind the block
        // even when inflating fails.
        source->Seek(length, 1);
    } else {
        input->CopyFrom(source, 0, true);
    }
    input->SetPosition(0);
    g_ReleaseConsole->Output("ZDecompressStream %d\n", length);
    int rc = InflateStream(input, result);
    DeleteStream(input);
    if (rc != 0) {
        DeleteStream(result);
        return nullptr;
    }
    g_ReleaseConsole->Output("Done ZDecompressStream\n");
    // The block grew by doubling; its size is what was inflated, not the spare room.
    result->TrimToPosition();
    result->SetPosition(0);
    return result;
}
