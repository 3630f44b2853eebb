/*
 * Tests a growing text buffer and a growing array of distinct pointers. Appends raise length and,
 * when needed, capacity; the text stays zero-terminated throughout, so capacity must stay above
 * length. Text() gives an empty string even before anything is appended.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/TextBuffer.h"

TEST(TextBuffer, FirstAppendAllocatesHalfAgainTheText) {
    TextBuffer b;
    b.Concat("abc");
    // Three letters and the terminator need 4 bytes, and half as much again makes 6.
    EXPECT_EQ(b.capacity, 6);
    EXPECT_EQ(b.length, 3);
    EXPECT_STREQ(b.data, "abc");
    b.Concat(nullptr);
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.capacity, 6);
}

TEST(TextBuffer, ManyAppendsGrowGeometrically) {
    for (bool systemHeap : {false, true}) {
        TextBuffer b(systemHeap);
        std::string expected;
        int growths = 0;
        int32_t lastCapacity = 0;
        for (int i = 0; i < 2000; ++i) {
            b.Append("xy");
            b.AppendInt(-i);
            expected += "xy" + std::to_string(-i);
            if (b.capacity != lastCapacity) ++growths;
            lastCapacity = b.capacity;
            ASSERT_LT(b.length, b.capacity);
            ASSERT_EQ(b.data[b.length], '\0');
        }
        EXPECT_EQ(std::string(b.data), expected);
        EXPECT_EQ(b.length, (int32_t)expected.size());
        // The text ends at 12889 bytes. Growing by half from a few bytes gets there in about
        // twenty steps, while adding a few bytes each time would need far more than 30.
        EXPECT_LT(growths, 30);
    }
}

TEST(TextBuffer, PrintfGrowsUntilTheWholeTextFits) {
    TextBuffer b;
    b.Concat("start:");
    const std::string longText(5000, 'q');
    // The returned length covers the whole buffer, not just this call: 6 + 5000 + 7 = 5013.
    const int length = b.Printf("%s|%d|%s", longText.c_str(), 42, "end");
    const std::string expected = "start:" + longText + "|42|end";
    EXPECT_EQ(length, (int)expected.size());
    EXPECT_EQ(std::string(b.data), expected);

    TextBuffer fresh;
    EXPECT_EQ(fresh.Printf("%s", ""), 0);
    EXPECT_STREQ(fresh.Text(), "");
}

TEST(TextBuffer, ReserveAlwaysLeavesRoomForTheTerminator) {
    for (int n = 0; n < 8; ++n) {
        TextBuffer b;
        char* at = b.Reserve(n);
        ASSERT_NE(at, nullptr);
        EXPECT_GE(b.capacity - b.length - 1, n) << n;
    }
    TextBuffer b;
    EXPECT_STREQ(b.Text(), "");
    b.Append("");
    EXPECT_STREQ(b.Text(), "");
    b.Free();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.capacity, 0);
}

TEST(PointerArray, AddUniqueKeepsEachPointerOnce) {
    int a, b, c;
    PointerArray list(2);
    list.AddUnique(&a);
    list.AddUnique(&b);
    EXPECT_EQ(list.count, 2);
    list.AddUnique(&a);  // already held, but the full array still doubles
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.capacity, 4);
    list.AddUnique(&c);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.items[2], &c);

    PointerArray empty;
    // Only the addresses matter here; an array created without a capacity must still grow to hold
    // all 100.
    for (int i = 0; i < 100; ++i) empty.AddUnique(&empty.count + i);
    EXPECT_EQ(empty.count, 100);
    empty.Clear();
    EXPECT_EQ(empty.count, 0);
}
