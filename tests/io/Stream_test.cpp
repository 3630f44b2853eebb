/*
 * Checks a byte stream's reads, writes, seeks and growth, then the inflate functions and the byte
 * substitution that work on such streams. Reads and writes share one position, so most tests
 * write, rewind with SetPosition(0), and read back. The inflate tests load a block from disk, copy
 * it into a stream and compare the output with text rebuilt in memory. Text handed out through a
 * char* is released with MemFree, and streams returned by ZDecompressStream with DeleteStream.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "base/Support_Stream.h"

namespace {

// Copies from the start of the block whatever the position is, so n must not exceed GetSize(). The
// explicit length keeps zero bytes in the result.
std::string Bytes(const CStream& s, int n) {
    return std::string(reinterpret_cast<const char*>(s.GetMemory()), (size_t)n);
}

std::string Hex(const CStream& s) {
    char* text = nullptr;
    s.ToHexString(text);
    // A stream with nothing written gives a null text, and building a std::string from null is
    // undefined, so null becomes a visible marker.
    std::string out = text ? text : "<null>";
    MemFree(text);
    return out;
}

// An unopenable file gives an empty vector, which callers must assert against before indexing or
// decoding.
std::vector<uint8_t> ReadFixture(const char* name) {
    std::string path = std::string(KORVANE_TEST_DATA) + "/base/data/" + name;
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    // An int keeps EOF distinct from a real 0xFF byte.
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

// A stream holding a copy of the bytes (its own block).
void Fill(CStream& s, const std::vector<uint8_t>& bytes) {
    s.WriteBuffer(bytes.data(), (int32_t)bytes.size());
    // Writing leaves the position at the end, so without the rewind the next read would find
    // nothing.
    s.SetPosition(0);
}

std::string Lines() {
    std::string out;
    char line[32];
    for (int i = 0; i < 5000; ++i) { snprintf(line, sizeof line, "line %d\n", i); out += line; }
    return out;
}

std::string Repeat(const char* text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

}  // namespace

TEST(CStream, ItemWritesGrowTheBlockByDoubling) {
    CStream s(0);
    s.WriteInteger(1);
    EXPECT_EQ(s.GetSize(), 4);
    s.WriteInteger(2);
    EXPECT_EQ(s.GetSize(), 8);
    // 12 bytes are needed and the block holds 8, so it doubles to 16. GetSize therefore reports
    // the block, while the position tells how much was written.
    s.WriteInteger(3);
    EXPECT_EQ(s.GetSize(), 16);
    EXPECT_EQ(s.GetPosition(), 12);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), 1);
    EXPECT_EQ(s.ReadInteger(), 2);
    EXPECT_EQ(s.ReadInteger(), 3);
}

TEST(CStream, WriteBufferGrowsToWhatThePositionNeeds) {
    CStream s(4);
    s.SetPosition(2);
    const char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Position 2 plus 10 bytes needs 12, and the block becomes exactly that, not the 8 or 16 that
    // doubling from 4 would give.
    EXPECT_EQ(s.WriteBuffer(ten, 10), 10);
    EXPECT_EQ(s.GetSize(), 12);
    EXPECT_EQ(s.WriteBuffer(ten, 0), 0);
    EXPECT_EQ(s.WriteBuffer(nullptr, 3), 0);
}

TEST(CStream, ItemsRoundTripLittleEndian) {
    CStream s(0);
    s.WriteInteger(-2);
    s.WriteInt64(0x0102030405060708LL);
    s.WriteReal(1.5);
    // -2 is stored as FE FF FF FF, and 1.5 is the double 0x3FF8000000000000 with its low byte
    // first: 4 + 8 + 8 bytes make 40 hex digits.
    EXPECT_EQ(Hex(s), "FEFFFFFF0807060504030201000000000000F83F");
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), -2);
    EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL);
    EXPECT_EQ(s.ReadReal(), 1.5);
}

TEST(CStream, StringsCarryALengthAndNoTerminator) {
    CStream s(0);
    s.WriteString("abc");
    EXPECT_EQ(s.GetPosition(), 7);
    // The literal is split because a hex escape takes every hex digit after it, so "\x00abc" would
    // be read as one escape.
    EXPECT_EQ(Bytes(s, 7), std::string("\x03\x00\x00\x00" "abc", 7));
    // Null is written as a bare length of 0, moving the position from 7 to 11, and reads back as
    // null.
    s.WriteString(nullptr);
    EXPECT_EQ(s.GetPosition(), 11);
    s.SetPosition(0);
    char* text = nullptr;
    s.ReadString(text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    MemFree(text);
    s.ReadString(text);
    EXPECT_EQ(text, nullptr);
}

TEST(CStream, HexTextCoversOnlyTheWrittenBytes) {
    CStream s(0);
    const uint8_t bytes[3] = {0x00, 0xAB, 0x7F};
    s.WriteBuffer(bytes, 3);
    EXPECT_EQ(Hex(s), "00AB7F");
    CStream fresh(0);
    EXPECT_EQ(Hex(fresh), "<null>");
}

TEST(CStream, FromHexStringCases) {
    struct Case { const char* text; std::string bytes; };
    const Case cases[] = {
        {"00ab7f", std::string("\x00\xab\x7f", 3)},
        {"00AB7F", std::string("\x00\xab\x7f", 3)},
        {"00AB7", std::string("\x00\xab", 2)},            // odd length: last character ignored
        {"00ZZ7F", std::string("\x00\x7f", 2)},           // a malformed pair gives no byte
    };
    for (const Case& c : cases) {
        CStream s(0);
        s.FromHexString(c.text);
        EXPECT_EQ(s.GetPosition(), 0) << c.text;
        // Stops here on a wrong size, before the bytes are compared.
        ASSERT_EQ(s.GetSize(), (int32_t)c.bytes.size()) << c.text;
        EXPECT_EQ(Bytes(s, s.GetSize()), c.bytes) << c.text;
    }
    CStream kept(0);
    kept.WriteInteger(5);
    // Empty text leaves the stream as it was, still holding the 4 bytes of the integer.
    kept.FromHexString("");
    EXPECT_EQ(kept.GetSize(), 4);
}

TEST(CStream, ReadsAtOrPastTheEndGiveZeroAndKeepThePosition) {
    CStream s(0);
    s.WriteInteger(9);
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.GetPosition(), 4);
    EXPECT_EQ(s.ReadReal(), 0.0);
    // The flag tells a zero that was stored from one returned for lack of data.
    EXPECT_TRUE(s.Overran());
    char dest[4];
    EXPECT_EQ(s.ReadBuffer(dest, 4), 0);
}

TEST(CStream, ReadsRunningPastTheEndTakeZeroBytes) {
    CStream s(0);
    const uint8_t two[2] = {0x34, 0x12};
    s.WriteBuffer(two, 2);
    s.SetPosition(0);
    // The two missing high bytes count as zero, so 34 12 gives 0x00001234.
    EXPECT_EQ(s.ReadInteger(), 0x1234);
    s.SetPosition(0);
    // A junk non-null pointer shows that ReadString assigns the result itself; it must not free or
    // follow the value passed in.
    char* text = reinterpret_cast<char*>(1);
    s.ReadString(text);  // a length with fewer than 4 bytes reads as 0
    EXPECT_EQ(text, nullptr);
}

TEST(CStream, AStringLengthBeyondTheDataReadsOnlyWhatIsThere) {
    CStream s(0);
    s.WriteInteger(0x7fffffff);
    s.WriteBuffer("xy", 2);
    s.SetPosition(0);
    char* text = nullptr;
    s.ReadString(text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "xy");
    EXPECT_TRUE(s.Overran());
    MemFree(text);
}

TEST(CStream, SeekOrigins) {
    CStream s(10);
    // Origin 2 counts from the end (10 - 4 = 6), 1 from the current position (6 + 3 = 9) and 0
    // from the start. An unknown origin such as 7 leaves the position alone.
    EXPECT_EQ(s.Seek(-4, 2), 6);
    EXPECT_EQ(s.Seek(3, 1), 9);
    EXPECT_EQ(s.Seek(-9, 1), 0);
    EXPECT_EQ(s.Seek(4, 0), 4);
    EXPECT_EQ(s.Seek(100, 7), 4);
    // A position before the start reads and writes nothing.
    s.Seek(-8, 1);
    EXPECT_EQ(s.ReadInteger(), 0);
    s.WriteInteger(1);
    EXPECT_EQ(s.GetSize(), 10);
}

TEST(CStream, BorrowedMemoryIsNeverReallocatedNorFreed) {
    uint8_t outside[4] = {1, 2, 3, 4};
    {
        CStream s(0);
        s.SetBorrowed(true);
        s.Attach(outside, 4);
        s.SetPosition(4);
        s.WriteInteger(0x05060708);  // grows: into a block of its own
        EXPECT_FALSE(s.IsBorrowed());
        EXPECT_NE(s.GetMemory(), outside);
        // The four borrowed bytes are carried over into the new block ahead of the integer.
        EXPECT_EQ(Hex(s), "0102030408070605");
    }
    // Checked after the inner scope, so the stream's destructor has already run; outside is a
    // local array and must not be freed.
    EXPECT_EQ(outside[0], 1);
    CStream h(0);
    h.SetBorrowed(true);
    h.Attach(outside, 4);
    h.FromHexString("FF");
    EXPECT_FALSE(h.IsBorrowed());
    EXPECT_EQ(outside[0], 1);
}

TEST(CStream, CopyFromWholeOrPart) {
    CStream source(0);
    source.WriteBuffer("abcdef", 6);
    CStream whole(0);
    // A count of 0 copies the whole source from its start, although its position stands at 6.
    whole.CopyFrom(&source, 0, false);
    EXPECT_EQ(Bytes(whole, 6), "abcdef");
    EXPECT_EQ(source.GetPosition(), 6);
    source.SetPosition(4);
    CStream part(0);
    // From position 4 of 6 only 2 bytes remain, so the count of 100 is cut to 2.
    part.CopyFrom(&source, 100, false);
    EXPECT_EQ(part.GetPosition(), 2);
    EXPECT_EQ(Bytes(part, 2), "ef");
    EXPECT_EQ(source.GetPosition(), 6);
}

TEST(CStream, LoadFromFileWithoutTheFileLeavesTheStreamEmpty) {
    CStream s(0);
    s.WriteInteger(1);
    s.LoadFromFile("no such file.bin", 0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetMemory(), nullptr);
}

TEST(Inflate, FixturesMadeByZlibInflate) {
    struct Case { const char* file; std::string expected; };
    const Case cases[] = {
        {"inflate_short.zblock", Repeat("Korvane inflates this text. ", 40)},
        {"inflate_lines.zblock", Lines()},  // many output chunks
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = ReadFixture(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        CStream source(0);
        Fill(source, bytes);
        CStream* out = ZDecompressStream(&source);
        ASSERT_NE(out, nullptr) << c.file;
        EXPECT_EQ(out->GetPosition(), 0);
        ASSERT_EQ(out->GetSize(), (int32_t)c.expected.size()) << c.file;
        EXPECT_EQ(Bytes(*out, out->GetSize()), c.expected);
        // The source must end just past its block, which lets blocks be read in sequence.
        EXPECT_EQ(source.GetPosition(), (int32_t)bytes.size());
        DeleteStream(out);
    }
}

TEST(Inflate, TwoBlocksInARowAreReadOneAfterTheOther) {
    std::vector<uint8_t> block = ReadFixture("inflate_short.zblock");
    ASSERT_FALSE(block.empty());
    std::vector<uint8_t> two = block;
    two.insert(two.end(), block.begin(), block.end());
    CStream source(0);
    Fill(source, two);
    // There is no rewind between the rounds: the second call starts where the first stopped.
    for (int i = 0; i < 2; ++i) {
        CStream* out = ZDecompressStream(&source);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetSize(), 28 * 40);
        DeleteStream(out);
    }
}

TEST(Inflate, DamagedBlocksFailCleanly) {
    std::vector<uint8_t> good = ReadFixture("inflate_lines.zblock");
    // Keeps the fixed offsets below, 3 and 40 to 79, inside the data.
    ASSERT_GT(good.size(), 100u);

    std::vector<uint8_t> truncated(good.begin(), good.begin() + (long)good.size() / 2);
    std::vector<uint8_t> lengthTooLong = good;
    // The length prefix is little-endian, so byte 3 is its highest and the announced size becomes
    // at least 0x7f000000.
    lengthTooLong[3] = 0x7f;  // announces far more than follows
    std::vector<uint8_t> garbage = {8, 0, 0, 0, 0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4};
    std::vector<uint8_t> corrupted = good;
    // The prefix stays intact, so the failure has to come from the compressed data itself.
    for (size_t i = 40; i < 80; ++i) corrupted[i] ^= 0x5a;
    std::vector<uint8_t> zeroLength = {0, 0, 0, 0, 1, 2, 3};
    std::vector<uint8_t> negativeLength = {0xff, 0xff, 0xff, 0xff, 1, 2, 3};

    for (const auto* bytes : {&truncated, &lengthTooLong, &garbage, &corrupted, &zeroLength, &negativeLength}) {
        CStream source(0);
        Fill(source, *bytes);
        CStream* out = ZDecompressStream(&source);
        EXPECT_EQ(out, nullptr);
        DeleteStream(out);
    }
}

TEST(Inflate, InflateStreamReportsInputThatEndsEarly) {
    std::vector<uint8_t> good = ReadFixture("inflate_short.zblock");
    ASSERT_FALSE(good.empty());
    CStream source(0);
    // InflateStream takes the data without its 4-byte prefix; the other 6 bytes subtracted are cut
    // from the end.
    source.WriteBuffer(good.data() + 4, (int32_t)good.size() - 10);
    source.SetPosition(0);
    CStream out(0);
    EXPECT_EQ(InflateStream(&source, &out), -3);
}

TEST(Unscramble, IsAByteSubstitutionThatKeepsZeroAndItsRange) {
    // Four zero bytes on either side of the 256 values show any write outside the range.
    std::vector<uint8_t> all(256 + 8);
    for (int i = 0; i < 256; ++i) all[i + 4] = (uint8_t)i;
    CStream s(0);
    Fill(s, all);
    s.Unscramble(123456, 4, 256);
    const uint8_t* d = s.GetMemory();
    std::set<uint8_t> images(d + 4, d + 260);
    EXPECT_EQ(images.size(), 256u);  // a permutation
    EXPECT_EQ(d[4], 0);              // entry 0 never moves
    EXPECT_EQ(d[0], 0);              // bytes outside the range untouched
    EXPECT_EQ(d[260], 0);
    int moved = 0;
    for (int i = 0; i < 256; ++i) moved += d[i + 4] != i;
    EXPECT_GT(moved, 0);
}

TEST(Unscramble, DependsOnTheSeedAndOnTheKeySetting) {
    auto run = [](int32_t seed) {
        std::vector<uint8_t> all(256);
        for (int i = 0; i < 256; ++i) all[i] = (uint8_t)i;
        CStream s(0);
        Fill(s, all);
        s.Unscramble(seed, 0, 0);  // count below 1: to the end
        return Bytes(s, 256);
    };
    std::string a = run(1000), b = run(987654);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, run(1000));
    // The key is global, so it is put back for later tests. EXPECT rather than ASSERT lets the
    // test reach that line even when the comparison fails.
    UnscrambleKey saved = g_UnscrambleKey;
    g_UnscrambleKey.rounds = 17;
    EXPECT_NE(run(1000), a);
    g_UnscrambleKey = saved;
}
