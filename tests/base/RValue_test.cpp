#include <gtest/gtest.h>

#include "base/RValue.h"
#include "support/ErrorTrap.h"

TEST(RValue, IsSixteenBytesAndStartsUndefined) {
    RValue v;
    EXPECT_EQ(sizeof(RValue), 16u);
    EXPECT_EQ(v.Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_STREQ(KindName(v), "undefined");
    EXPECT_STREQ(KindName(0x123u), "unknown");
}

TEST(RValue, StringCopiesShareOneRecord) {
    RValue a = RValue::String("hello");
    {
        RValue b = a;
        EXPECT_EQ(a.str, b.str);
        EXPECT_EQ(a.str->refcount, 2);
    }
    EXPECT_EQ(a.str->refcount, 1);
    EXPECT_STREQ(ValueStringText(a), "hello");
}

TEST(RValue, CopyOnWriteAfterAssignment) {
    RValue a;
    AssignArrayValue(a, RValue::Real(1), 0);
    RValue b = a;  // a stays the owner
    RValue* eb = ArrayElementForWrite(b, 0);
    *eb = RValue::Real(2);
    EXPECT_NE(a.arr, b.arr);
    EXPECT_EQ(ArrayElementPtr(a, 0)->val, 1.0);
    EXPECT_EQ(ArrayElementPtr(b, 0)->val, 2.0);
    EXPECT_EQ(a.arr->refcount, 1);
    EXPECT_EQ(b.arr->owner, &b);
}

TEST(RValue, UnsetHashReportsError) {
    ErrorTrap trap;
    RValue v = RValue::Unset();
    RValueHash(v);
    EXPECT_NE(trap.Text().find("HASH argument is unset"), std::string::npos);
}
