/*
 * Pins the byte form in which an RValue is stored in a buffer and read back. Each form starts with
 * a 32-bit kind; a payload follows only for kinds that need one, and arrays nest further values
 * the same way. Stored writes a value and returns its bytes, Loaded turns bytes back into a
 * readable buffer, and the tests compare, round-trip or damage what lies between. Reading moves
 * the cursor, so values come back in the order they were written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Buffer_Values.h"
#include "base/IBuffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Stored(const RValue& value, int alignment = 1) {
    Buffer_Standard buffer(16, buffer_grow, alignment);
    WriteValueToBuffer(value, &buffer);
    return Bytes(buffer.data, buffer.data + buffer.position);
}

// Copies the machine's own byte order, so the result is little-endian only where the machine is.
Bytes Le32(int32_t v) {
    Bytes b(4);
    memcpy(b.data(), &v, 4);
    return b;
}
Bytes LeDouble(double d) {
    Bytes b(8);
    memcpy(b.data(), &d, 8);
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A fixed buffer holding exactly the bytes, cursor at 0.
struct Loaded {
    Buffer_Standard buffer;
    explicit Loaded(const Bytes& bytes, int alignment = 1)
        : buffer(bytes.empty() ? 1 : (int)bytes.size(), buffer_fixed, alignment) {
        if (!bytes.empty()) memcpy(buffer.data, bytes.data(), bytes.size());
        // Copying straight into data bypasses the buffer's bookkeeping, so used is set by hand.
        buffer.used = (int32_t)bytes.size();
        // One byte of storage is requested for empty input, then the size is cut to 0 so that a
        // read finds nothing.
        if (bytes.empty()) buffer.size = 0;
    }
};

RValue TwoRowArray() {
    RValue array;
    AssignArrayValue(array, RValue::Real(1.0), 0);               // [0][0] = 1
    AssignArrayValue(array, RValue::Real(9.0), ARRAY_ROW_STRIDE);  // makes row 1
    // Row 1 back to length 0: only its count matters for the stored form.
    array.arr->rows[1].length = 0;
    return array;
}

TEST(StoredValue, BytesMatchTheStoredForm) {
    EXPECT_EQ(Stored(RValue::Real(2.5)), Cat({Le32(0), LeDouble(2.5)}));
    EXPECT_EQ(Stored(RValue::String("ab")), (Bytes{1, 0, 0, 0, 'a', 'b', 0}));
    EXPECT_EQ(Stored(RValue()), Le32(5));
    EXPECT_EQ(Stored(RValue::Int32(-2)), Cat({Le32(7), Le32(-2)}));
    EXPECT_EQ(Stored(RValue::Bool(true)), Cat({Le32(13), LeDouble(1.0)}));

    RValue marked = RValue::Real(3);
    marked.kind = VALUE_REAL | KIND_NESTED_LIST;
    // The mark makes the kind differ from a plain number, so only the kind is written and the 3 is
    // dropped.
    EXPECT_EQ(Stored(marked), Le32((int32_t)KIND_NESTED_LIST));

    RValue array = TwoRowArray();
    // Kind 2 and two rows; row 0 has length 1 and one element, kind 0 with 1.0; row 1 has length
    // 0. The 9 lies beyond that length and is not written.
    const Bytes expected = Cat({Le32(2), Le32(2), Le32(1), Le32(0), LeDouble(1.0), Le32(0)});
    EXPECT_EQ(Stored(array), expected);
    array.arr->rows[1].length = 1;  // so the release frees what was made
}

TEST(StoredValue, AlignmentPadsBeforeTheDouble) {
    const Bytes bytes = Stored(RValue::Real(2.5), 8);
    // 4 bytes of kind, 4 of zero padding and 8 of double make 16; with alignment 1 it is 12.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 8), Bytes(4, 0));
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.end()), LeDouble(2.5));
}

TEST(StoredValue, PointersKeepAllSixtyFourBits) {
    int anchor = 0;
    RValue pointer = RValue::Ptr(&anchor);
    const Bytes bytes = Stored(pointer);
    ASSERT_EQ(bytes.size(), 12u);
    Loaded loaded(bytes);
    RValue back;
    ASSERT_TRUE(ReadValueFromBuffer(back, &loaded.buffer));
    EXPECT_EQ(back.kind, (uint32_t)VALUE_PTR);
    EXPECT_EQ(back.ptr, &anchor);
}

TEST(StoredValue, ValuesRoundTrip) {
    RValue int64 = RValue::Int64(-1234567890123LL);
    RValue text = RValue::String("héllo");
    RValue nested;
    AssignArrayValue(nested, RValue::String("inner"), 3);
    RValue outer;
    // This is row 1, column 1. Row 0 is never filled, so two rows come back and the first has
    // length 0.
    AssignArrayValue(outer, nested, ARRAY_ROW_STRIDE + 1);
    const RValue* values[] = {&int64, &text, &outer};

    Buffer_Standard buffer(16, buffer_grow, 4);
    for (const RValue* v : values) WriteValueToBuffer(*v, &buffer);
    buffer.Seek(0, 0);

    RValue back;
    back.flags = 6;
    ASSERT_TRUE(ReadValueFromBuffer(back, &buffer));
    EXPECT_EQ(back.kind, (uint32_t)VALUE_INT64);
    EXPECT_EQ(back.v64, -1234567890123LL);
    EXPECT_EQ(back.flags, 6u);  // the flags word stays
    ASSERT_TRUE(ReadValueFromBuffer(back, &buffer));
    EXPECT_STREQ(ValueStringText(back), "héllo");
    EXPECT_EQ(back.flags, 0u);  // a string gets flags 0
    ASSERT_TRUE(ReadValueFromBuffer(back, &buffer));
    ASSERT_EQ(back.kind, (uint32_t)VALUE_ARRAY);
    ASSERT_EQ(back.arr->rowCount, 2);
    EXPECT_EQ(back.arr->rows[0].length, 0);
    RValue element;
    ASSERT_TRUE(GetArrayValue(element, back, ARRAY_ROW_STRIDE + 1));
    ASSERT_EQ(element.kind, (uint32_t)VALUE_ARRAY);
    RValue inner;
    ASSERT_TRUE(GetArrayValue(inner, element, 3));
    EXPECT_STREQ(ValueStringText(inner), "inner");
    // Storing at index 3 created elements 0 to 2 as well, and they are stored and read back like
    // any other.
    RValue padding;
    ASSERT_TRUE(GetArrayValue(padding, element, 0));
    EXPECT_EQ(padding.kind, (uint32_t)VALUE_REAL);  // new elements are the number 0
}

TEST(StoredValue, KindsWithoutPayloadReadBackWithPayloadZero) {
    RValue marked;
    marked.kind = VALUE_REAL | KIND_NESTED_MAP;
    marked.val = 17;
    for (const RValue& v : {RValue(), RValue::Null(), marked}) {
        Loaded loaded(Stored(v));
        // Starting from 99 makes a payload that was left in place visible.
        RValue back = RValue::Real(99);
        ASSERT_TRUE(ReadValueFromBuffer(back, &loaded.buffer));
        EXPECT_EQ(back.kind, v.kind);
        EXPECT_EQ(back.v64, 0);
    }
}

TEST(StoredValue, AnArrayWithoutRecordStaysInStep) {
    RValue empty;
    empty.kind = VALUE_ARRAY;
    empty.arr = nullptr;
    Buffer_Standard buffer(16, buffer_grow, 1);
    WriteValueToBuffer(empty, &buffer);
    // If the array without a record wrote more or less than the reader takes, this 7 would be read
    // from the wrong place.
    WriteValueToBuffer(RValue::Real(7), &buffer);
    buffer.Seek(0, 0);
    RValue back;
    ASSERT_TRUE(ReadValueFromBuffer(back, &buffer));
    EXPECT_EQ(back.kind, (uint32_t)VALUE_ARRAY);
    ASSERT_TRUE(ReadValueFromBuffer(back, &buffer));
    EXPECT_EQ(back.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(back.val, 7.0);
}

TEST(StoredValue, TruncatedFormsFailAndLeaveUndefined) {
    RValue nested;
    AssignArrayValue(nested, RValue::String("abc"), 2);
    AssignArrayValue(nested, RValue::Real(4), ARRAY_ROW_STRIDE);
    const Bytes bytes = Stored(nested);
    // Tries each shorter prefix, from no bytes to one short of the whole, so the read fails inside
    // kinds, counts, text and numbers alike. The old string must be gone each time.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Loaded loaded(Bytes(bytes.begin(), bytes.begin() + (ptrdiff_t)cut));
        RValue back = RValue::String("was here");
        EXPECT_FALSE(ReadValueFromBuffer(back, &loaded.buffer)) << cut;
        EXPECT_EQ(back.kind, (uint32_t)VALUE_UNDEFINED) << cut;
    }
    Loaded whole(bytes);
    RValue back;
    EXPECT_TRUE(ReadValueFromBuffer(back, &whole.buffer));
}

TEST(StoredValue, HostileCountsAndNestingFailWithoutAllocating) {
    // Claims 2147483647 rows with only four bytes left, so the count must be checked against the
    // remaining data before memory is taken for it.
    const Bytes hugeRows = Cat({Le32(2), Le32(0x7fffffff), Le32(0)});
    const Bytes hugeRow = Cat({Le32(2), Le32(1), Le32(0x7fffffff), Le32(0)});
    const Bytes negativeRows = Cat({Le32(2), Le32(-1)});
    for (const Bytes& bytes : {hugeRows, hugeRow, negativeRows}) {
        Loaded loaded(bytes);
        RValue back;
        EXPECT_FALSE(ReadValueFromBuffer(back, &loaded.buffer));
        EXPECT_EQ(back.kind, (uint32_t)VALUE_UNDEFINED);
    }
    // Arrays of one element nested past the limit.
    Bytes deep;
    // The loop makes one level more than the limit, each an array of one row with one element. The
    // leaf completes the data, so depth alone makes the read fail.
    for (int i = 0; i <= STORED_VALUE_MAX_DEPTH; ++i) {
        const Bytes level = Cat({Le32(2), Le32(1), Le32(1)});
        deep.insert(deep.end(), level.begin(), level.end());
    }
    const Bytes leaf = Le32(5);
    deep.insert(deep.end(), leaf.begin(), leaf.end());
    Loaded loaded(deep);
    RValue back;
    EXPECT_FALSE(ReadValueFromBuffer(back, &loaded.buffer));
}

}  // namespace
