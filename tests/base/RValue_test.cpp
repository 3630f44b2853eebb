/*
 * Checks the 16-byte value type, its shared string and array records, and a call through the
 * function registry that passes such values.
 */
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
        // The copy takes a reference and gives it back at the end of this block, so the count goes
        // 1, 2, 1.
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
    // b still shares a's record here. Asking for a writable element gives b its own copy first, so
    // the 2 never reaches a; the new record's owner is the address of b.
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

#include "code/Code_Function.h"

namespace {
void AddOne(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue::Real(args[0].val + 1);
}
}

TEST(Registry, CallByIndexBorrowsArguments) {
    Function_Add("test_add_one", AddOne, 1, 0);
    int id;
    ASSERT_TRUE(Function_Find("test_add_one", &id));
    RValue arg = RValue::String("x");
    RValue num = RValue::Real(41);
    // The caller passes pointers to the arguments, while AddOne receives the values themselves in
    // a row.
    RValue* args[] = {&num};
    RValue result = RValue::String("old");
    Function_CallByIndex(nullptr, nullptr, result, 1, id, args);
    EXPECT_EQ(result.val, 42.0);
    EXPECT_EQ(arg.str->refcount, 1);
    Function_Free();
}
