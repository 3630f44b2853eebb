/*
 * Tests the value record itself: its size, its sharing of strings and arrays, copy on write,
 * ownership and hashing, along with one call through the function registry. Copying a value shares
 * the string or array behind it and raises a reference count. An array also remembers one owning
 * value, which writes in place, while another holder gets its own copy before writing. The tests
 * read counts and owners directly, so the point where a local value goes out of scope is part of
 * what they check.
 */
#include <gtest/gtest.h>

#include "base/RValue.h"
#include "base/Hashes.h"
#include "base/MemoryManager.h"
#include "base/ReportMatch.h"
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
    // b is not the owner, so asking for a writable element first gives it an array of its own and
    // lowers the count of a's array to 1.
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
    // The registry call takes pointers to the values, while AddOne receives them as consecutive
    // values.
    RValue* args[] = {&num};
    // Starts out holding a string, so the call must also cope with a result that already has
    // content.
    RValue result = RValue::String("old");
    Function_CallByIndex(nullptr, nullptr, result, 1, id, args);
    EXPECT_EQ(result.val, 42.0);
    EXPECT_EQ(arg.str->refcount, 1);
    // The function table is global; this removes the test's entry from it.
    Function_Free();
}

#include "code/ObjectBase.h"

namespace {
int g_deletions = 0;
// The destructor overrides a virtual one, so a delete through a base pointer is counted too.
struct CountedObject : ZZObjectBase {
    ~CountedObject() override { ++g_deletions; }
};
}  // namespace

TEST(RValue, CopiesOfAnOwnedObjectDoNotDeleteIt) {
    g_deletions = 0;
    {
        RValue owner = RValue::Ptr(new CountedObject);
        // The flag makes this value delete the object when it is released. The copy must lose the
        // flag, or both values would delete the same object at the end of the block.
        owner.flags |= RVFLAG_OWNS_OBJECT;
        RValue copy = owner;
        EXPECT_EQ(copy.ptr, owner.ptr);
        EXPECT_EQ(copy.flags & RVFLAG_OWNS_OBJECT, 0u);
    }
    EXPECT_EQ(g_deletions, 1);
}

TEST(RValue, HashByKind) {
    RValue a;
    AssignArrayValue(a, RValue::Real(1), 0);
    RValue b = a;
    struct Case {
        RValue value;
        // Reals are cut to an integer, so -2.9 gives -2, and 1e10, too large for 32 bits, gives
        // INT32_MIN. Strings use the CRC-32 of their text. b shares a's array and therefore has
        // the same hash.
        int32_t hash;
    } cases[] = {
        {RValue::Real(-2.9), -2},
        {RValue::Real(1e10), INT32_MIN},
        {RValue::String("abc"), (int32_t)Crc32String("abc")},
        {RValue(), 0},
        {RValue::Int32(77), 77},
        {b, RValueHash(a)},
    };
    for (auto& c : cases) EXPECT_EQ(RValueHash(c.value), c.hash);
}

// ---- Arrays: packed indices, growth, copy on write and owners ----

TEST(ValueArrays, PackedIndicesAndGrowth) {
    // This error record is global and keeps its last content, so it is cleared before each access
    // that is checked.
    ArrayIndexError = {};
    RValue a;
    AssignArrayValue(a, RValue::Real(1), -1);  // row 0, column -1: stores nothing
    ASSERT_NE(a.arr, nullptr);
    EXPECT_EQ(a.arr->rowCount, 1);
    EXPECT_EQ(a.arr->rows[0].length, 0);
    EXPECT_TRUE(ArrayIndexError.set);
    EXPECT_EQ(ArrayIndexError.row, 0);
    EXPECT_EQ(ArrayIndexError.column, -1);

    RValue out;
    ArrayIndexError = {};
    EXPECT_FALSE(GetArrayValue(out, a, -1));
    EXPECT_EQ(ArrayIndexError.column, -1);
    EXPECT_EQ(ArrayIndexError.rowLength, 0);
    // A failed read still writes to out: it was undefined and is now a real.
    EXPECT_EQ(out.Kind(), (uint32_t)VALUE_REAL);

    AssignArrayValue(a, RValue::Real(2), 0);
    AssignArrayValue(a, RValue::Real(3), ARRAY_ROW_STRIDE);  // row 1, column 0
    EXPECT_EQ(a.arr->rowCount, 2);
    EXPECT_EQ(a.arr->rows[1].length, 1);
    EXPECT_TRUE(GetArrayValue(out, a, ARRAY_ROW_STRIDE));
    EXPECT_EQ(out.val, 3.0);

    RValue grid;
    // The index packs row 2 and column 5 into one number. Rows 0 and 1 come into being empty, and
    // row 2 grows to six elements, with real zeros in the five columns before the stored one.
    AssignArrayValue(grid, RValue::String("x"), 2 * ARRAY_ROW_STRIDE + 5);
    ASSERT_EQ(grid.arr->rowCount, 3);
    EXPECT_EQ(grid.arr->rows[0].length, 0);
    EXPECT_EQ(grid.arr->rows[1].length, 0);
    ASSERT_EQ(grid.arr->rows[2].length, 6);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid.arr->rows[2].items[c].Kind(), (uint32_t)VALUE_REAL);
        EXPECT_EQ(grid.arr->rows[2].items[c].val, 0.0);
    }
    EXPECT_STREQ(ValueStringText(grid.arr->rows[2].items[5]), "x");
}

TEST(ValueArrays, ReadingAnIndexOfANonArrayReports) {
    ErrorTrap trap;
    RValue n = RValue::Real(4);
    RValue out;
    // The read reports an error but still returns true and hands back the whole value, whatever
    // the index.
    EXPECT_TRUE(GetArrayValue(out, n, 3));
    EXPECT_TRUE(ReportIs(trap.Text(), "trying to index a variable which is not an array"));
    EXPECT_EQ(out.val, 4.0);
}

TEST(ValueArrays, CopyOnWriteInBothDirections) {
    RValue a;
    AssignArrayValue(a, RValue::Real(1), 0);
    RefDynamicArray* original = a.arr;
    RValue b = a;
    EXPECT_EQ(original->refcount, 2);
    EXPECT_EQ(original->owner, &a);

    AssignArrayValue(a, RValue::Real(5), 0);  // through the owner: in place
    EXPECT_EQ(b.arr, original);
    // The owner's write is visible through b, since both still share one array. Only a write
    // through b separates them.
    EXPECT_EQ(ArrayElementPtr(b, 0)->val, 5.0);

    AssignArrayValue(b, RValue::Real(9), 0);  // through the other: b copies
    EXPECT_NE(b.arr, original);
    EXPECT_EQ(b.arr->refcount, 1);
    EXPECT_EQ(b.arr->owner, &b);
    EXPECT_EQ(original->refcount, 1);
    EXPECT_EQ(ArrayElementPtr(a, 0)->val, 5.0);
    EXPECT_EQ(ArrayElementPtr(b, 0)->val, 9.0);
}

TEST(ValueArrays, OwnerRulesOnCopyAndRelease) {
    RValue a;
    AssignArrayValue(a, RValue::String("s"), 0);
    RefDynamicArray* arr = a.arr;
    RValue b = a;
    EXPECT_EQ(arr->owner, &a);  // copying an owned array keeps the owner
    FreeRValue(b);
    EXPECT_EQ(arr->owner, &a);  // releasing a non-owner leaves it
    EXPECT_EQ(arr->refcount, 1);

    // Keeps a second reference, so the array outlives the release of its owner.
    RValue c = a;
    FreeAndClearRValue(a);  // the owner goes: the array stays, without owner
    EXPECT_EQ(arr->owner, nullptr);
    EXPECT_EQ(arr->refcount, 1);
    EXPECT_STREQ(ValueStringText(*ArrayElementPtr(c, 0)), "s");
    RValue d = c;
    EXPECT_EQ(arr->owner, &d);  // the next copy becomes owner

    // Re-assigning the owner the array it already holds keeps it owner.
    d = c;
    EXPECT_EQ(arr->owner, &d);
}

TEST(ValueArrays, StoringAnElementOfTheSameRow) {
    RValue a;
    AssignArrayValue(a, RValue::String("first"), 0);
    // The row grows (and may move) while the value read from it is stored.
    AssignArrayValue(a, *ArrayElementPtr(a, 0), 40);
    EXPECT_STREQ(ValueStringText(*ArrayElementPtr(a, 40)), "first");
    // Both elements share one string record; the text itself was not copied. A count above 2 would
    // mean a temporary reference was left behind.
    EXPECT_EQ(ArrayElementPtr(a, 0)->str->refcount, 2);
}

TEST(ValueArrays, NestedArrayStoredByValueIsOwnedByItsElement) {
    RValue inner;
    AssignArrayValue(inner, RValue::Real(1), 0);
    RValue outer;
    AssignArrayValue(outer, inner, 0);
    // Storing a copy in outer leaves the ownership with inner. Once inner is released, the array
    // has no owner, although the element still holds it.
    EXPECT_EQ(inner.arr->owner, &inner);
    FreeAndClearRValue(inner);
    RValue* element = ArrayElementPtr(outer, 0);
    EXPECT_EQ(element->arr->owner, nullptr);
    RValue temp;
    temp.kind = VALUE_REAL;
    // This index replaces the whole value instead of one element. The array had no owner at that
    // point, so temp becomes it.
    AssignArrayValue(temp, *element, ARRAY_INDEX_WHOLE);
    EXPECT_EQ(temp.arr->owner, &temp);
}

TEST(CountedStrings, RecordsAndMakers) {
    RefString* caption = new RefString("Score: ");
    {
        RValue v;
        ZZCreateStringFromRef(v, caption);
        EXPECT_EQ(caption->refcount, 2);
    }
    EXPECT_EQ(caption->refcount, 1);
    EXPECT_STREQ(caption->text, "Score: ");
    // The last reference is given up here, and the null result can replace the old pointer.
    EXPECT_EQ(ReleaseRefString(caption), nullptr);

    RValue v = RValue::Real(1);
    // Null text still produces a string value with a record, whose text is null and length 0, so
    // code reading v.str->text has to allow for null.
    ZZCreateString(v, nullptr);
    EXPECT_EQ(v.Kind(), (uint32_t)VALUE_STRING);
    ASSERT_NE(v.str, nullptr);
    EXPECT_EQ(v.str->text, nullptr);
    EXPECT_EQ(v.str->length, 0);

    // A null operand counts as empty, and the caller frees the joined text. Two null operands give
    // null, not an empty text.
    char* joined = ConcatenateStrings(nullptr, "b");
    EXPECT_STREQ(joined, "b");
    MemFree(joined);
    EXPECT_EQ(ConcatenateStrings(nullptr, nullptr), nullptr);
    // Stops at the first zero byte or at the bound, whichever comes first: 3 for "abc" within 8,
    // and 4 for "abcdef" within 4.
    EXPECT_EQ(StrLenBounded("abc\0def", 8), 3u);
    EXPECT_EQ(StrLenBounded("abcdef", 4), 4u);
}
