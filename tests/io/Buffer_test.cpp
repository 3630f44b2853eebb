/*
 * Drives the buffer classes directly, below the script built-ins, and checks result codes, cursor,
 * bytes and saved files. A table of short step lists covers cursor, alignment and bounds, and
 * separate tests cover raw transfers, copies, fills, handles, digests, base64 and files. Expected
 * values are worked out by hand or come from md5sum, sha1sum or the item encoder and decoder. The
 * random test checks one invariant itself and leaves memory errors to the sanitizers. The handle
 * table is global, so the tests that use it clear it, while the file tests work in temporary
 * folders.
 */
#include <gtest/gtest.h>

#include "support/TempGameFolders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/IBuffer.h"
#include "base/IBuffer_Item.h"
#include "base/MemoryManager.h"
#include "io/AsyncSaveLoad.h"
#include "io/LoadSave.h"
#include "io/HTTP_Request.h"
#include "support/ErrorTrap.h"

namespace {

// Takes the whole size and not just the used part, so comparisons also cover the zero bytes a
// growing buffer has added behind the last item.
std::vector<uint8_t> Bytes(const IBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.size); }

// A null text becomes a visible word, so a comparison fails with a readable message instead of
// reading through a null pointer.
std::string Text(const RValue& v) {
    const char* t = ValueStringText(v);
    return t ? t : "<null>";
}

// ---- One table of cursor, alignment and bounds cases ----

enum class Op { Write, Read, Seek, Peek, Poke };

// The meaning of a and b changes with the operation, and result is not looked at for Peek and
// Poke. The position is compared after every step, also after one that fails.
struct Step {
    Op op;
    int a;         // data type (Write, Read), origin (Seek), offset (Peek, Poke)
    int b;         // data type (Peek, Poke), offset (Seek)
    double value;  // value to write; value expected from Read and Peek
    int result;    // Write and Read result; Seek's new position
    int position;  // cursor after the step
};

// A buffer's make-up, the steps played on it in order and the state they must leave. startPosition
// is put straight into the cursor, without a Seek.
struct CursorCase {
    const char* name;
    int size, type, alignment, startPosition;
    std::vector<Step> steps;
    int finalSize;
    std::vector<uint8_t> finalBytes;  // empty: not checked
};

constexpr double kUnchanged = 12345.0;  // Peek's payload when it reads nothing

// Wrap case: size 6, cursor 4. The first s32 puts 1, 2 at 4 and 5 and 3, 4 at 0 and 1, leaving the
// cursor at 2. That is stream position 6 + 2 = 8, a multiple of 4, so the second s32 needs no
// padding and fills 2 to 5. Seek case: origin 2 gives 10 - 3 = 7 and stops at 0 for 50, while
// origin 0 may go past the end; an unknown origin 9 changes nothing. In a wrap buffer of 6, moving
// 14 on from 5 gives 19 mod 6 = 1.
const CursorCase kCursorCases[] = {
    {"fixed s32 at the end does not fit, u16 does, then full",
     6, buffer_fixed, 1, 4,
     {{Op::Write, buffer_s32, 0, 7, BUFFER_NO_ROOM, 4},
      {Op::Write, buffer_u16, 0, 0x0201, 0, 6},
      {Op::Write, buffer_u8, 0, 9, BUFFER_NO_ROOM, 6}},
     6, {0, 0, 0, 0, 1, 2}},
    {"alignment pads the cursor before a write",
     8, buffer_fixed, 4, 1,
     {{Op::Write, buffer_u8, 0, 0xAB, 0, 5}},
     8, {0, 0, 0, 0, 0xAB, 0, 0, 0}},
    {"a failed write still moves the cursor to the aligned value",
     4, buffer_fixed, 4, 1,
     {{Op::Write, buffer_u8, 0, 1, BUFFER_NO_ROOM, 4}},
     4, {0, 0, 0, 0}},
    {"grow buffer doubles at the end; new bytes are zero",
     4, buffer_grow, 1, 4,
     {{Op::Write, buffer_u8, 0, 5, 0, 5}},
     8, {0, 0, 0, 0, 5, 0, 0, 0}},
    {"grow buffer doubles until a wide item fits",
     8, buffer_grow, 1, 6,
     {{Op::Write, buffer_f64, 0, 1.5, 0, 14}},
     16, {}},
    {"wrap buffer wraps an item and counts alignment over the stream",
     6, buffer_wrap, 4, 4,
     {{Op::Write, buffer_s32, 0, 0x04030201, 0, 2},
      {Op::Write, buffer_s32, 0, 0x08070605, 0, 0}},
     6, {0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
    {"read past the end of a fixed buffer gives -3",
     4, buffer_fixed, 1, 2,
     {{Op::Read, buffer_s32, 0, -3, BUFFER_BAD_TYPE, 2},
      {Op::Read, buffer_u8, 0, 0, 0, 3}},
     4, {}},
    {"read at the end gives -3",
     4, buffer_fixed, 1, 4,
     {{Op::Read, buffer_u8, 0, -3, BUFFER_BAD_TYPE, 4}},
     4, {}},
    {"wrong data types are refused; f16 consumes its bytes on read",
     8, buffer_fixed, 1, 0,
     {{Op::Write, 0, 0, 1, BUFFER_BAD_TYPE, 0},
      {Op::Write, 14, 0, 1, BUFFER_BAD_TYPE, 0},
      {Op::Write, buffer_f16, 0, 1, BUFFER_BAD_TYPE, 0},
      {Op::Write, buffer_string, 0, 1, BUFFER_BAD_TYPE, 0},
      {Op::Read, 99, 0, 0, BUFFER_BAD_TYPE, 0},
      {Op::Read, buffer_f16, 0, 0, BUFFER_BAD_TYPE, 2}},
     8, {}},
    {"typed round trip: signs, widths and unsigned 32 bits",
     32, buffer_grow, 1, 0,
     {{Op::Write, buffer_s8, 0, -2, 0, 1},
      {Op::Write, buffer_s16, 0, -300, 0, 3},
      {Op::Write, buffer_u32, 0, -1, 0, 7},
      {Op::Write, buffer_f32, 0, 0.5, 0, 11},
      {Op::Write, buffer_bool, 0, 3, 0, 12},
      {Op::Seek, 0, 0, 0, 0, 0},
      {Op::Read, buffer_s8, 0, -2, 0, 1},
      {Op::Read, buffer_s16, 0, -300, 0, 3},
      {Op::Read, buffer_u32, 0, 4294967295.0, 0, 7},
      {Op::Read, buffer_f32, 0, 0.5, 0, 11},
      {Op::Read, buffer_bool, 0, 1, 0, 12}},
     32, {}},
    {"seek origins",
     10, buffer_fixed, 1, 10,
     {{Op::Seek, 1, -100, 0, 0, 0},
      {Op::Seek, 2, 3, 0, 7, 7},
      {Op::Seek, 2, 50, 0, 0, 0},
      {Op::Seek, 0, 50, 0, 50, 50},
      {Op::Seek, 9, 3, 0, 50, 50}},
     10, {}},
    {"seek in a wrap buffer stays inside it",
     6, buffer_wrap, 1, 0,
     {{Op::Seek, 1, -1, 0, 5, 5},
      {Op::Seek, 1, 14, 0, 1, 1}},
     6, {}},
    {"peek and poke past the end do nothing",
     4, buffer_fixed, 1, 0,
     {{Op::Poke, 1, buffer_s32, 7, 0, 0},
      {Op::Poke, 4, buffer_u8, 7, 0, 0},
      {Op::Poke, -1, buffer_u8, 7, 0, 0},
      {Op::Poke, 2, buffer_u16, 0x0201, 0, 0},
      {Op::Peek, 1, buffer_s32, kUnchanged, 0, 0},
      {Op::Peek, -1, buffer_u8, kUnchanged, 0, 0},
      {Op::Peek, 2, buffer_u16, 0x0201, 0, 0},
      {Op::Peek, 0, buffer_string, 0, 0, 0}},
     4, {0, 0, 1, 2}},
    {"peek and poke in a wrap buffer wrap around",
     4, buffer_wrap, 1, 0,
     {{Op::Poke, 6, buffer_s32, 0x04030201, 0, 0},
      {Op::Peek, 6, buffer_s32, 0x04030201, 0, 0},
      {Op::Peek, 3, buffer_u16, 0x0302, 0, 0}},
     4, {0x03, 0x04, 0x01, 0x02}},
    {"empty grow buffer grows on its first write",
     0, buffer_grow, 1, 0,
     {{Op::Write, buffer_u8, 0, 1, 0, 1},
      {Op::Write, buffer_f64, 0, 2, 0, 9}},
     16, {}},
    {"empty wrap buffer takes nothing and never loops",
     0, buffer_wrap, 4, 0,
     {{Op::Write, buffer_u8, 0, 1, BUFFER_NO_ROOM, 0},
      {Op::Read, buffer_u8, 0, -3, BUFFER_BAD_TYPE, 0},
      {Op::Seek, 1, 5, 0, 0, 0},
      {Op::Poke, 3, buffer_u8, 1, 0, 0},
      {Op::Peek, 3, buffer_u8, kUnchanged, 0, 0}},
     0, {}},
};

// Makes one test of every table entry, so a failing case does not keep the others from running.
class CursorTable : public testing::TestWithParam<CursorCase> {};

// All steps of a case work on the same buffer, so a step starts from the cursor and bytes the
// earlier ones left.
TEST_P(CursorTable, StepsGiveTheirResults) {
    const CursorCase& c = GetParam();
    SCOPED_TRACE(c.name);
    ErrorTrap trap;  // a number written as a string item is a reported type error
    Buffer_Standard b(c.size, c.type, c.alignment);
    // Set directly so that a case can start anywhere, for example unaligned at 1 or exactly at the
    // end, without depending on Seek.
    b.position = c.startPosition;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // For Peek the variable starts with the marker value, which must still be there when the
        // peek lies outside the buffer and reads nothing.
        RValue v = RValue::Real(s.op == Op::Peek ? kUnchanged : s.value);
        switch (s.op) {
        case Op::Write: EXPECT_EQ(b.Write(s.a, &v), s.result); break;
        case Op::Read:
            EXPECT_EQ(b.Read(s.a, &v), s.result);
            // The kind is checked before val is compared, since val holds the number only for a
            // real.
            EXPECT_EQ(v.Kind(), (uint32_t)VALUE_REAL);
            EXPECT_EQ(v.val, s.value);
            break;
        case Op::Seek: EXPECT_EQ(b.Seek(s.a, s.b), s.result); break;
        case Op::Peek:
            b.Peek(s.a, s.b, &v);
            EXPECT_EQ(v.Kind(), (uint32_t)VALUE_REAL);
            EXPECT_EQ(v.val, s.value);
            break;
        // Poke has no result to compare; a later Peek or the final bytes show what it did.
        case Op::Poke: b.Poke(s.a, s.b, &v); break;
        }
        EXPECT_EQ(b.position, s.position);
    }
    EXPECT_EQ(b.size, c.finalSize);
    // An empty list means "not checked", so a case whose final bytes matter has to list every byte
    // up to finalSize.
    if (!c.finalBytes.empty()) {
        EXPECT_EQ(Bytes(b), c.finalBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Buffer, CursorTable, testing::ValuesIn(kCursorCases),
                         [](const testing::TestParamInfo<CursorCase>& info) {
                             // Test names may hold only letters, digits and underscores, which the
                             // cases' descriptions do not keep to. The index is used instead, and
                             // the trace prints the description on failure.
                             return "case" + std::to_string(info.index);
                         });

// A request between two powers goes up (3 to 4, 600 to 1024), 0 counts as 1, and anything above
// 1024 is held at 1024. The built-in refuses 0 and 1025 itself, so such values reach this rounding
// only from direct use.
TEST(Buffer, AlignmentRoundsUpToAPowerOfTwo) {
    const int requested[] = {0, 1, 3, 8, 600, 1024, 5000};
    const int expected[] = {1, 1, 4, 8, 1024, 1024, 1024};
    for (size_t i = 0; i < std::size(requested); ++i) {
        Buffer_Standard b(16, buffer_fixed, requested[i]);
        EXPECT_EQ(b.alignment, expected[i]) << requested[i];
        // The alignment applies to the address of the memory as well, not just to offsets inside
        // the buffer.
        EXPECT_EQ((uintptr_t)b.data % (uintptr_t)b.alignment, 0u);
    }
}

TEST(Buffer, ValuesOfTheWrongKindReportLikeArguments) {
    ErrorTrap trap;
    Buffer_Standard b(8, buffer_fixed, 1);
    RValue number = RValue::Real(1);
    EXPECT_EQ(b.Write(buffer_string, &number), BUFFER_BAD_TYPE);
    EXPECT_NE(trap.Text().find("expecting a String (ZZGS)"), std::string::npos) << trap.Text();
    // A refused value must not move the cursor, or the next item would land behind a gap.
    EXPECT_EQ(b.position, 0);
}

// 3000000000 lies above 2147483647, the largest signed 32-bit number, so it comes back right only
// if the value is not squeezed through a signed int on the way.
TEST(Buffer, UnsignedWritesTakeTheWholeRange) {
    Buffer_Standard b(8, buffer_fixed, 1);
    RValue big = RValue::Real(3000000000.0), out;
    ASSERT_EQ(b.Write(buffer_u32, &big), 0);
    b.Seek(0, 0);
    ASSERT_EQ(b.Read(buffer_u32, &out), 0);
    EXPECT_EQ(out.val, 3000000000.0);
}

TEST(Buffer, WrapAlignmentPhaseAfterAWrap) {
    Buffer_Standard b(6, buffer_wrap, 4);
    b.position = 4;
    RValue v = RValue::Real(1);
    ASSERT_EQ(b.Write(buffer_s32, &v), 0);
    EXPECT_EQ(b.position, 2);
    // The write ends at stream position 8, which is offset 2 in a buffer of 6. alignOffset keeps 6
    // mod 4 = 2, so that offset plus alignOffset is 4 and the next item is seen as aligned.
    EXPECT_EQ(b.alignOffset, 2);
}

// Layout after the writes: "ab" and its NUL at 0 to 2, "ab" without one at 3 and 4, then the byte
// 4 and a NUL for the null string, 7 bytes in all.
TEST(Buffer, StringsAndTextsReadBack) {
    Buffer_Standard b(16, buffer_grow, 1);
    RValue s = RValue::String("ab");
    ASSERT_EQ(b.Write(buffer_string, &s), 0);
    ASSERT_EQ(b.Write(buffer_text, &s), 0);  // no NUL: runs into the used end
    EXPECT_EQ(b.position, 5);
    // A null string is not written as an empty one: it is stored as the single character 0x04 with
    // its terminator, as the reads below show.
    EXPECT_EQ(b.WriteString(nullptr), 0);

    RValue out;
    b.Seek(0, 0);
    ASSERT_EQ(b.Read(buffer_string, &out), 0);
    EXPECT_EQ(Text(out), "ab");
    // The text item has no terminator: the read runs on to the next NUL,
    // which is the end of the 0x04 text, and moves one byte past it.
    ASSERT_EQ(b.Read(buffer_text, &out), 0);
    EXPECT_EQ(Text(out), "ab\x04");
    EXPECT_EQ(b.position, 7);

    b.Seek(0, 5);
    // The caller owns the returned text and has to give it back with MemFree. The buffer's scratch
    // value must be undefined afterwards, so it no longer refers to that text.
    char* nullText = b.ReadString();
    ASSERT_NE(nullText, nullptr);
    EXPECT_STREQ(nullText, "\x04");
    MemFree(nullText);
    EXPECT_EQ(b.scratch.Kind(), (uint32_t)VALUE_UNDEFINED);
}

TEST(Buffer, TextReadStopsAtTheUsedSize) {
    Buffer_Standard b(8, buffer_fixed, 1);
    memset(b.data, 'x', 8);
    // memset goes around the buffer's own bookkeeping, so the used size is set by hand. Five more
    // x bytes lie behind it, and the read must not take them.
    b.used = 3;
    RValue out;
    ASSERT_EQ(b.Read(buffer_text, &out), 0);
    EXPECT_EQ(Text(out), "xxx");
    // The cursor goes one past the used end, as if a terminator had stood there: 3 + 1 = 4.
    EXPECT_EQ(b.position, 4);
    b.Seek(0, 6);  // beyond `used`: an empty text
    ASSERT_EQ(b.Read(buffer_string, &out), 0);
    EXPECT_EQ(Text(out), "");
}

// This number needs 57 bits and a double holds 53, so the value must travel as a 64-bit integer
// and must come back with that kind.
TEST(Buffer, SixtyFourBitItemsKeepAllBits) {
    Buffer_Standard b(8, buffer_fixed, 8);
    ASSERT_EQ(b.WriteInt64(INT64_C(0x0123456789ABCDEF)), 0);
    b.Seek(0, 0);
    RValue out;
    ASSERT_EQ(b.Read(buffer_u64, &out), 0);
    EXPECT_EQ(out.Kind(), (uint32_t)VALUE_INT64);
    EXPECT_EQ(out.v64, INT64_C(0x0123456789ABCDEF));
}

TEST(Buffer, ResizeSmallerCutsAndResetsTheCursor) {
    Buffer_Standard b(8, buffer_wrap, 4);
    for (int i = 0; i < 8; ++i) b.data[i] = (uint8_t)(i + 1);
    // Cursor and alignment offset start away from 0, so that their reset by the resize can be
    // seen.
    b.position = 6;
    b.alignOffset = 2;
    b.Resize(4);
    EXPECT_EQ(b.size, 4);
    EXPECT_EQ(b.position, 0);
    EXPECT_EQ(b.alignOffset, 0);
    // The used size is cut along with the buffer, which keeps it from exceeding the size.
    EXPECT_EQ(b.used, 4);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(Buffer, FastBufferTakesOnlyBytes) {
    Buffer_Fast b(2, buffer_fast, 1);
    // 0x1FF is 511, of which a byte keeps the low eight bits: 255.
    RValue v = RValue::Real(0x1FF);
    // The refused write leaves the cursor alone: after it two bytes still fit into the 2-byte
    // buffer, and only the third finds no room.
    EXPECT_EQ(b.Write(buffer_s8, &v), BUFFER_FAST_BAD_TYPE);
    EXPECT_EQ(b.Write(buffer_u8, &v), 0);
    EXPECT_EQ(b.Write(buffer_u8, &v), 0);
    EXPECT_EQ(b.Write(buffer_u8, &v), BUFFER_NO_ROOM);
    // Starts at 5 to show that a peek with a wrong type writes 0 here. Buffer_Standard differs
    // when a peek lies outside its bytes: there the value stays as it was.
    RValue out = RValue::Real(5);
    b.Peek(0, buffer_s8, &out);
    EXPECT_EQ(out.val, 0);
    b.Peek(1, buffer_u8, &out);
    EXPECT_EQ(out.val, 255);
    b.Seek(0, 0);
    EXPECT_EQ(b.Read(buffer_u16, &out), BUFFER_FAST_BAD_TYPE);
    EXPECT_EQ(b.Read(buffer_u8, &out), 0);
    EXPECT_EQ(out.val, 255);
}

// ---- Raw transfers and copies ----

TEST(Buffer, RawTransfersFollowStreamRules) {
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    Buffer_Standard fixed(4, buffer_fixed, 1);
    fixed.position = 2;
    // The result counts bytes, not items: below, three items of two bytes give 6.
    EXPECT_EQ(fixed.WriteRaw(src, 1, 6), 2);  // cut to the room left
    EXPECT_EQ(fixed.WriteRaw(src, 1, 1), 0);  // at the end
    Buffer_Standard wrap(4, buffer_wrap, 1);
    wrap.position = 3;
    // From offset 3 the six bytes go to 3, 0, 1, 2, 3, 0, so 5 and 6 replace 1 and 2. The cursor
    // ends at (3 + 6) mod 4 = 1.
    EXPECT_EQ(wrap.WriteRaw(src, 2, 3), 6);
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{6, 3, 4, 5}));
    EXPECT_EQ(wrap.position, 1);
    // A raw write that ends exactly at the end leaves the cursor at 4, unlike a typed write, which
    // the table shows going back to 0.
    wrap.position = 2;
    EXPECT_EQ(wrap.WriteRaw(src, 1, 2), 2);
    EXPECT_EQ(wrap.position, 4);  // ending exactly at the end keeps the size
    Buffer_Standard grow(2, buffer_grow, 1);
    grow.position = 1;
    // Growth differs from typed writes, which double the size: 1 + 6 = 7 bytes are needed and 7
    // are made.
    EXPECT_EQ(grow.WriteRaw(src, 1, 6), 6);
    EXPECT_EQ(grow.size, 7);  // exactly what is needed

    uint8_t dst[8] = {};
    // From offset 5 of 7 bytes two are left, so a request for eight gives 2 and the next one gives
    // 0.
    grow.Seek(0, 5);
    EXPECT_EQ(grow.ReadRaw(dst, 1, 8), 2);
    EXPECT_EQ(grow.ReadRaw(dst, 1, 8), 0);
}

TEST(Buffer, CopyWrapsTheSourceAndGrowsExactly) {
    Buffer_Standard wrap(8, buffer_wrap, 1);
    for (int i = 0; i < 8; ++i) wrap.data[i] = (uint8_t)(10 + i);
    Buffer_Standard fixed(20, buffer_fixed, 1);
    // Copy gives the offset just after the last byte written, or -1 when it does nothing. The
    // source of 8 is read round its end, so bytes 9 and 10 are 10 and 11 again.
    EXPECT_EQ(wrap.Copy(0, 10, &fixed, 0), 10);
    std::vector<uint8_t> expected = {10, 11, 12, 13, 14, 15, 16, 17, 10, 11};
    expected.resize(20);
    EXPECT_EQ(Bytes(fixed), expected);

    Buffer_Standard grow(4, buffer_grow, 1);
    // The end offset includes the start in the destination: 2 + 6 = 8.
    EXPECT_EQ(fixed.Copy(0, 6, &grow, 2), 8);
    EXPECT_EQ(grow.size, 8);

    EXPECT_EQ(fixed.Copy(0, 4, &fixed, 20), -1);  // past the end of a fixed destination
    Buffer_Standard empty(0, buffer_fixed, 1);
    EXPECT_EQ(empty.Copy(0, 4, &fixed, 0), -1);  // empty source
}

TEST(Buffer, CopyOfAGrowBufferIntoItselfSurvivesTheResize) {
    Buffer_Standard grow(4, buffer_grow, 1);
    for (int i = 0; i < 4; ++i) grow.data[i] = (uint8_t)(i + 1);
    // The copy needs 3 + 4 = 7 bytes, so the memory being read is itself replaced during the call.
    // The ranges also overlap at offset 3, and the old value 4 must still arrive last although 1
    // is written over it.
    EXPECT_EQ(grow.Copy(0, 4, &grow, 3), 7);
    EXPECT_EQ(Bytes(grow), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 4}));
}

TEST(Buffer, CopyMemoryToMemoryWrapsTheDestination) {
    uint8_t src[3] = {7, 8, 9}, dst[4] = {};
    // With a wrapping destination of 4 the three bytes go to 3, 0 and 1, and the result is the
    // wrapped end, (3 + 3) mod 4 = 2.
    EXPECT_EQ(CopyMemoryToMemory(dst, 4, src, 3, 0, 3, 3, true, false), 2);
    EXPECT_EQ(dst[3], 7);
    EXPECT_EQ(dst[0], 8);
    EXPECT_EQ(dst[1], 9);
    EXPECT_EQ(CopyMemoryToMemory(nullptr, 4, src, 3, 0, 3, 0, false, false), -1);
}

TEST(Buffer, FillPlacesItemsAndZeroesGaps) {
    // In the second case offset 1 is raised to 4 by the alignment: byte 0 keeps its 9, the gap at
    // 1 to 3 becomes 0 and one item lands at 4. In the fourth, items start at 0 and 3; the next
    // would need offsets 6 and 7 but the range ends before 7, so byte 6 becomes 0 and byte 7 stays
    // 9. The wrap case touches 3, 0 and 1, leaving byte 2.
    struct FillCase {
        int size, type, alignment, offset, length, dataType, stride;
        std::vector<uint8_t> expected;
    } cases[] = {
        {8, buffer_fixed, 4, 0, -1, buffer_u8, -1, {7, 0, 0, 0, 7, 0, 0, 0}},
        {8, buffer_fixed, 4, 1, -1, buffer_u8, -1, {9, 0, 0, 0, 7, 0, 0, 0}},
        {7, buffer_fixed, 2, 0, -1, buffer_u16, -1, {7, 0, 7, 0, 7, 0, 0}},
        {8, buffer_fixed, 1, 0, 7, buffer_u16, 3, {7, 0, 0, 7, 0, 0, 0, 9}},
        {4, buffer_wrap, 1, 3, 3, buffer_u8, -1, {7, 7, 9, 7}},
        {4, buffer_fixed, 1, 0, -1, buffer_text, -1, {0, 0, 0, 0}},  // empty text: no loop
    };
    for (const FillCase& c : cases) {
        Buffer_Standard b(c.size, c.type, c.alignment);
        // Filled with 9 first, so that bytes left alone can be told from bytes set to zero.
        memset(b.data, 9, (size_t)c.size);
        RValue v = c.dataType == buffer_text ? RValue::String("") : RValue::Real(7);
        b.Fill(c.offset, c.length, c.dataType, &v, c.stride, true);
        EXPECT_EQ(Bytes(b), c.expected) << "case " << (&c - cases);
        // Fill works by offset and must leave the cursor where it was.
        EXPECT_EQ(b.position, 0);
    }
}

// ---- The handle table ----

TEST(BufferManager, SlotsAreReusedAndTheTableDoubles) {
    // Other tests may have left buffers in this global table, and the ids below are only right
    // when it starts empty.
    BufferManager_Clear();
    int first = BufferManager_Create(8, buffer_fixed, 1);
    EXPECT_EQ(first, 0);
    BufferManager_Delete(first);
    EXPECT_EQ(BufferManager_Get(first), nullptr);
    // The lowest freed id is given out again, so an id kept by a script after a delete may later
    // name a different buffer.
    EXPECT_EQ(BufferManager_Create(8, buffer_grow, 1), first);
    // Slot 0 is taken again, so 31 more creations fill the 32 slots; the next one makes the table
    // double to 64.
    for (int i = 1; i < 32; ++i) EXPECT_EQ(BufferManager_Create(1, buffer_fixed, 1), i);
    EXPECT_EQ(BufferManager_Length(), 32);
    EXPECT_EQ(BufferManager_Create(1, buffer_fast, 1), 32);
    EXPECT_EQ(BufferManager_Length(), 64);
    // The type picks the class as well: buffer_fast has to give a Buffer_Fast and not a
    // Buffer_Standard that merely carries that type.
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(BufferManager_Get(32)), nullptr);
    EXPECT_EQ(BufferManager_Get(-1), nullptr);
    // 64 is the first id past the doubled table, so this and -1 check both edges of the range.
    EXPECT_EQ(BufferManager_Get(64), nullptr);
    BufferManager_Clear();
    EXPECT_EQ(BufferManager_Length(), 0);
}

TEST(BufferManager, UnknownTypeIsAFatalScriptError) {
    ErrorTrap trap;
    // An unknown type gives -1 and a report listing the allowed names.
    EXPECT_EQ(BufferManager_Create(8, 7, 1), -1);
    EXPECT_NE(trap.Text().find("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
                               "buffer_fast, buffer_vbuffer"),
              std::string::npos);
    BufferManager_Clear();
}

// ---- Digests and base64 ----

std::string RunTool(const std::string& command) {
    // If the command cannot be started the result is empty, and the caller's comparison with a
    // digest fails.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char line[256];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
    // The digest tools print the digest, blanks and then the path, so only the part before the
    // first blank is kept.
    return out.substr(0, out.find(' '));
}

std::string DigestOfFile(const char* tool, const std::vector<uint8_t>& bytes) {
    // A writable array, because mkstemp puts the chosen name in place of the X characters.
    char path[] = "/tmp/korvane_digest_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    // The stream takes over the descriptor, so the one fclose ends both. It also writes out the
    // buffered bytes, which must happen before the tool reads the file.
    FILE* f = fdopen(fd, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    std::string digest = RunTool(std::string(tool) + " " + path);
    remove(path);
    return digest;
}

TEST(BufferDigest, RangesMatchTheStandardTools) {
    std::mt19937 rng(7);
    Buffer_Standard b(100, buffer_fixed, 1);
    Buffer_Standard w(100, buffer_wrap, 1);
    for (int i = 0; i < 100; ++i) b.data[i] = w.data[i] = (uint8_t)rng();
    // A digest request with the bytes it should cover. Offset -5 is taken as 0 and size -1 as the
    // whole buffer; 50 bytes from 90 are cut to 10 in a fixed buffer, while 20 from 90 in a wrap
    // buffer continue at the start.
    struct Range {
        IBuffer* buffer;
        int offset, size;
        std::vector<uint8_t> bytes;
    } ranges[] = {
        {&b, 3, 50, std::vector<uint8_t>(b.data + 3, b.data + 53)},
        {&b, -5, -1, std::vector<uint8_t>(b.data, b.data + 100)},
        {&b, 90, 50, std::vector<uint8_t>(b.data + 90, b.data + 100)},
        {&w, 90, 20, {}},
    };
    // Built from two pieces: the ten bytes from 90 to the end, then the first ten of the buffer.
    ranges[3].bytes.assign(w.data + 90, w.data + 100);
    ranges[3].bytes.insert(ranges[3].bytes.end(), w.data, w.data + 10);
    for (const Range& r : ranges) {
        RValue md5, sha1;
        r.buffer->MD5(&md5, r.offset, r.size);
        r.buffer->SHA1(&sha1, r.offset, r.size);
        EXPECT_EQ(Text(md5), DigestOfFile("md5sum", r.bytes));
        EXPECT_EQ(Text(sha1), DigestOfFile("sha1sum", r.bytes));
    }
}

TEST(BufferDigest, EmptyBuffers) {
    Buffer_Standard empty;
    // A buffer without data is treated differently by the two digests. MD5 leaves its result as it
    // was, shown by the real number put there beforehand, while SHA1 gives the digest of no bytes.
    RValue md5 = RValue::Real(1), sha1;
    empty.MD5(&md5, 0, -1);
    EXPECT_EQ(md5.Kind(), (uint32_t)VALUE_REAL);  // unchanged
    empty.SHA1(&sha1, 0, -1);
    EXPECT_EQ(Text(sha1), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(BufferBase64, DecodeGivesTheWholeWorkBlockAndDecodeBytesOnlyTheBytes) {
    Buffer_Standard b;
    EXPECT_TRUE(b.Base64Decode("AQID", 0, -1));
    // Four characters make a block of 3 * 4 / 4 + 4 = 7 bytes: the three decoded ones and four
    // zeros. Use Base64DecodeBytes where the exact length matters.
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0}));
    EXPECT_FALSE(b.Base64Decode(nullptr, 0, -1));
    Buffer_Standard fixed(6, buffer_fixed, 1);
    memset(fixed.data, 9, 6);
    // "AQI=" holds two bytes. They go to offsets 1 and 2, and the 9s around them show that nothing
    // else was written.
    EXPECT_TRUE(fixed.Base64DecodeBytes("AQI=", 1));
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{9, 1, 2, 9, 9, 9}));
    EXPECT_FALSE(fixed.Base64DecodeBytes(nullptr, 0));
}

TEST(BufferBase64, RoundTripsArbitraryBytes) {
    std::mt19937 rng(11);
    // The first three lengths cover the three endings base64 can have: two padding signs, one and
    // none.
    for (int length : {1, 2, 3, 4, 5, 31, 256, 1000}) {
        Buffer_Standard b(length, buffer_fixed, 1);
        for (int i = 0; i < length; ++i) b.data[i] = (uint8_t)rng();
        RValue text;
        b.Base64Encode(&text, 0, -1);
        const char* encoded = ValueStringText(text);
        Buffer_Standard decoded, block;
        ASSERT_TRUE(decoded.Base64DecodeBytes(encoded, 0));
        EXPECT_EQ(Bytes(decoded), Bytes(b)) << length;
        // The whole work block: the bytes, then zeros to 3/4 of the text and 4.
        ASSERT_TRUE(block.Base64Decode(encoded, 0, -1));
        std::vector<uint8_t> expected = Bytes(b);
        // For a single byte the text has four characters, so the block is 3 + 4 = 7 bytes long:
        // that byte and six zeros.
        expected.resize(3 * strlen(encoded) / 4 + 4, 0);
        EXPECT_EQ(Bytes(block), expected) << length;
    }
}

// ---- Bounds under random use (the sanitizers watch the memory) ----

TEST(BufferBounds, RandomOperationsStayInsideTheirBuffers) {
    // Random types and values often do not match, such as a text written as a number; the trap
    // takes those reports, which are not what is tested here.
    ErrorTrap trap;
    std::mt19937 rng(1234);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Chosen around the edges of buffers of 0 to 17 bytes, with the int limits added because
    // offset plus length could overflow there.
    const int offsets[] = {INT32_MIN, -1000, -9, -1, 0, 1, 3, 7, 8, 9, 15, 16, 17, 1000, INT32_MAX};
    for (int round = 0; round < 300; ++round) {
        int type = any(0, 4);
        int size = any(0, 17);
        // Fast buffers have a class of their own, so the type drawn decides what is built; the
        // others also get a random alignment of 1 to 16.
        IBuffer* b = type == buffer_fast ? (IBuffer*)new Buffer_Fast(size, type, 1)
                                         : new Buffer_Standard(size, type, 1 << any(0, 4));
        Buffer_Standard other(any(0, 9), any(0, 2), 1);
        for (int step = 0; step < 60; ++step) {
            int offset = offsets[any(0, (int)std::size(offsets) - 1)];
            // About one length in five is -1, which the calls take as "to the end".
            int length = any(0, 4) == 0 ? -1 : any(0, 40);
            int dataType = any(0, 14);
            RValue v = any(0, 3) == 0 ? RValue::String("text!") : RValue::Real(any(-300, 300));
            RValue out;
            uint8_t raw[64] = {};
            switch (any(0, 11)) {
            case 0: b->Write(dataType, &v); break;
            case 1: b->Read(dataType, &out); break;
            // Seek can put the cursor past the end, and a later write then makes a growing buffer
            // reach that far. The clamp keeps this to about a thousand bytes.
            case 2: b->Seek(any(0, 3), std::clamp(offset, -1000, 1000)); break;  // a grow buffer follows
            case 3: b->Peek(offset, dataType, &out); break;
            case 4: b->Poke(offset, dataType, &v); break;
            case 5: b->Fill(offset, length, dataType, &v, any(-1, 5), any(0, 1)); break;
            case 6: b->Copy(offset, length, &other, offsets[any(0, (int)std::size(offsets) - 1)]); break;
            // The target offset is kept small here because b may be a growing buffer, which would
            // be enlarged to reach it.
            case 7: other.Copy(offset, length, b, any(-3, 20)); break;
            // The count is held to the 64 bytes of the local array, so a memory error found here
            // comes from the buffer and not from the test.
            case 8: b->WriteRaw(raw, 1, std::min(length < 0 ? 64 : length, 64)); break;
            case 9: b->ReadRaw(raw, 1, std::min(length < 0 ? 64 : length, 64)); break;
            case 10: b->MD5(&out, offset, length); break;
            case 11: b->SHA1(&out, offset, length); break;
            }
            // The one invariant checked after every operation, successful or not: the used part
            // never exceeds the size.
            ASSERT_LE(b->used, b->size);
            // Brings a grown buffer back to 8 bytes, so that the fixed offsets above keep falling
            // near its edges.
            if (b->size > 40 && b->type == buffer_grow) b->Resize(8);
        }
        delete b;
    }
}

// ---- Files through the save area ----

class BufferFiles : public TempGameFolders {};

TEST_F(BufferFiles, SaveThenLoadRoundTrips) {
    Buffer_Standard b(64, buffer_fixed, 1);
    // Steps of 7 modulo 256 give 64 different values, so a shifted region would not compare equal.
    for (int i = 0; i < 64; ++i) b.data[i] = (uint8_t)(i * 7);
    ASSERT_TRUE(b.Save("slot/one.bin", 8, 16));
    // Opened by its full path without the buffer code, which proves that the relative name went
    // into the save folder and that the subfolder was made.
    FILE* f = fopen((save + "/slot/one.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);

    Buffer_Standard loaded;
    ASSERT_TRUE(loaded.Load("slot/one.bin", 0, -1, 0));
    EXPECT_EQ(Bytes(loaded), std::vector<uint8_t>(b.data + 8, b.data + 24));

    Buffer_Standard fixed(4, buffer_fixed, 1);
    // Two bytes from file offset 2 go to buffer offset 1. The file began at b.data[8], so they are
    // b.data[10] and b.data[11].
    EXPECT_TRUE(fixed.Load("slot/one.bin", 2, 2, 1));
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0, b.data[10], b.data[11], 0}));
}

TEST_F(BufferFiles, LoadRefusesUrlsMissingFilesAndEmptyCopies) {
    Buffer_Standard b(4, buffer_fixed, 1);
    EXPECT_FALSE(b.Load("https://example.com/x", 0, -1, 0));
    EXPECT_FALSE(b.Load("http://example.com/x", 0, -1, 0));
    EXPECT_FALSE(b.Load("missing.bin", 0, -1, 0));
    Buffer_Standard empty(0, buffer_fixed, 1);
    // Saving no bytes succeeds and leaves a file, so the refused load that follows is due to its
    // being empty, not missing.
    ASSERT_TRUE(empty.Save("empty.bin", 0, -1));
    EXPECT_FALSE(b.Load("empty.bin", 0, -1, 0));  // the copy did nothing
    EXPECT_FALSE(b.Load("../outside.bin", 0, -1, 0));
}

// The file is written only to the game folder, so the load can succeed only by looking there after
// the save folder.
TEST_F(BufferFiles, LoadFallsBackToTheGameFiles) {
    FILE* f = fopen((game + "/data.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("abc", f);
    fclose(f);
    Buffer_Standard b;
    ASSERT_TRUE(b.Load("data.bin", 0, -1, 0));
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST_F(BufferFiles, SaveRefusesNamesOutsideTheSaveArea) {
    Buffer_Standard b(4, buffer_fixed, 1);
    EXPECT_FALSE(b.Save("../escape.bin", 0, -1));
    // The name starts inside the save folder and leaves it further on, so a check of the beginning
    // alone would not catch it.
    EXPECT_FALSE(b.Save("a/../../escape.bin", 0, -1));
    EXPECT_FALSE(b.Save("/etc/korvane_escape.bin", 0, -1));
    EXPECT_TRUE(b.Save((save + "/inside.bin").c_str(), 0, -1));
    // A full path into the game folder is not refused: the file is written under the same name in
    // the save folder, where it is looked for next.
    EXPECT_TRUE(b.Save((game + "/rerooted.bin").c_str(), 0, -1));
    FILE* f = fopen((save + "/rerooted.bin").c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f) fclose(f);
}

TEST_F(BufferFiles, GroupSaveAndLoad) {
    uint8_t first[3] = {1, 2, 3}, second[2] = {4, 5};
    // Entries form a linked list and are declared back to front, since each needs the address of
    // the next. A save entry carries its own bytes and size without a buffer; a load entry below
    // names a buffer, with size -1 for the whole file and the last field as the offset in that
    // buffer.
    ASYNC_SAVE_LOAD_ENTRY saveB{nullptr, nullptr, (char*)"b.bin", second, 2, 0};
    ASYNC_SAVE_LOAD_ENTRY saveA{&saveB, nullptr, (char*)"a.bin", first, 3, 0};
    ASYNC_SAVE_LOAD_REQ_CONTEXT saving{true, (char*)"group", 1, &saveA};
    HTTP_REQ_CONTEXT request;
    request.user_data = &saving;
    // Called directly on requests built on the stack, so nothing here is queued or delivered and
    // the test needs no cleanup function.
    AsyncSaveLoad_Process(&request);
    EXPECT_EQ(request.state, HTTP_REQ_STATE_DONE);
    EXPECT_EQ(saving.status, 1);

    Buffer_Standard into;
    Buffer_Standard fixed(4, buffer_fixed, 1);
    // Last in the list. Its missing file turns the status of the whole group to 0, although the
    // two loads before it bring in their bytes.
    ASYNC_SAVE_LOAD_ENTRY missing{nullptr, &fixed, (char*)"none.bin", nullptr, -1, 0};
    ASYNC_SAVE_LOAD_ENTRY loadB{&missing, &fixed, (char*)"b.bin", nullptr, -1, 1};
    ASYNC_SAVE_LOAD_ENTRY loadA{&loadB, &into, (char*)"a.bin", nullptr, -1, 0};
    ASYNC_SAVE_LOAD_REQ_CONTEXT loading{false, (char*)"group", 1, &loadA};
    HTTP_REQ_CONTEXT loadRequest;
    loadRequest.user_data = &loading;
    AsyncSaveLoad_Process(&loadRequest);
    EXPECT_EQ(loadRequest.state, HTTP_REQ_STATE_DONE);
    EXPECT_EQ(loading.status, 0);  // none.bin is missing; the others still load
    EXPECT_EQ(Bytes(into), (std::vector<uint8_t>{1, 2, 3}));
    // The two bytes of b.bin land at offset 1, and the zeros around them stay.
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0, 4, 5, 0}));
}

}  // namespace

// Typed writes and reads of numbers take a short road for the fixed-width
// types; what they store and give back must be what the item encoder and
// decoder make, for awkward numbers too.
TEST(Buffer, NumbersWriteAndReadAsTheItemEncoderAndDecoderMakeThem) {
    // Fractions, values too large for the narrow types, numbers just inside and outside the signed
    // 32-bit range, and NaN and the infinities: the places where two ways of converting a double
    // are likeliest to differ.
    const double numbers[] = {0, -0.0, 3.7, -3.7, 255.9, -1, 70000.5, 1e10, -1e10, 2147483647.9, -2147483648.5,
                              -2147483648.0, 2147483648.0, -2147483649.0,
                              std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    const int types[] = {buffer_u8, buffer_s8, buffer_u16, buffer_s16, buffer_u32, buffer_s32,
                         buffer_f32, buffer_f64, buffer_bool};
    for (int type : types) {
        for (double number : numbers) {
            RValue value = RValue::Real(number);
            BufferItem item;
            // The encoder's bytes and width are the reference; no expected number is written down,
            // so the test holds both roads to the same answer whatever that is.
            ASSERT_TRUE(Buffer_EncodeItem(type, &value, item, true));
            Buffer_Standard b(16, buffer_fixed, 1);
            ASSERT_EQ(b.Write(type, &value), 0);
            ASSERT_EQ(b.position, (int)item.width);
            // Compared byte by byte, which also tells -0.0 from 0 in the float types and works for
            // NaN, where comparing numbers would not.
            EXPECT_EQ(std::vector<uint8_t>(b.data, b.data + item.width), std::vector<uint8_t>(item.ptr, item.ptr + item.width))
                << type << " " << number;
            // The read target starts at -5, a number that none of the values decodes to, so a read
            // that leaves it alone is noticed.
            RValue decoded, read = RValue::Real(-5);
            Buffer_DecodeItem(type, b.data, &decoded);
            b.Seek(0, 0);
            ASSERT_EQ(b.Read(type, &read), 0);
            EXPECT_EQ(read.Kind(), decoded.Kind());
            // NaN is not equal to itself, so two NaNs have to be accepted separately.
            EXPECT_TRUE(read.val == decoded.val || (std::isnan(read.val) && std::isnan(decoded.val))) << type << " " << number;
            EXPECT_EQ(b.position, (int)item.width);
        }
    }
}

// A cursor below the start (set by code that holds the buffer) writes and
// reads at the start, on the short road as on the general one.
TEST(Buffer, ANegativeCursorMovesToTheStartForEveryNumberType) {
    for (int type : {buffer_u8, buffer_u16, buffer_s32, buffer_f32, buffer_f64, buffer_u64}) {
        Buffer_Standard b(16, buffer_fixed, 1);
        RValue value = RValue::Real(7);
        // Put straight into the cursor, because Seek stops at 0 and could not produce a negative
        // position.
        b.position = -3;
        ASSERT_EQ(b.Write(type, &value), 0) << type;
        // Counted from 0 and not from -3: after a u8 the cursor is at 1, after an f64 at 8.
        EXPECT_EQ(b.position, Buffer_SizeOfType(type)) << type;
        RValue read;
        b.position = -5;
        ASSERT_EQ(b.Read(type, &read), 0) << type;
        // A u64 comes back as a 64-bit integer, so its number is taken from v64, while the other
        // types give it in val.
        EXPECT_EQ(read.Kind() == VALUE_INT64 ? (double)read.v64 : read.val, 7) << type;
        EXPECT_EQ(b.position, Buffer_SizeOfType(type)) << type;
    }
}
