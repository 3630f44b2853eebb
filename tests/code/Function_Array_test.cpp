/*
 * Calls the kind tests and the array built-ins by name through the registered function table, then
 * checks the returned value, the stored rows and the error text. An array value points to a record
 * of rows, and a flat index splits at 32000, so index 32000 is row 1, column 0. Copies of a value
 * share the record, which lets a test watch a write through another copy. Expected errors are
 * caught by an ErrorTrap that lives for the enclosing block.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/BuiltinTables.h"
#include "base/Support_Data_Structures.h"
#include "support/BuiltinCall.h"
#include "code/BuiltinTables.h"
#include "code/Function_Math.h"
#include "support/ErrorTrap.h"

namespace {

class ArrayBuiltins : public BuiltinTable {
protected:
    ArrayBuiltins() : BuiltinTable([] { RegisterTables({MathBuiltinRows, StringBuiltinRows, ArrayBuiltinRows}); }) {}
};

// Row lengths of an array value, row by row.
std::vector<int> RowLengths(const RValue& v) {
    // An empty result can mean an array without rows, an array value without a record, or a value
    // that is no array.
    std::vector<int> lengths;
    if (v.Kind() != VALUE_ARRAY || !v.arr) return lengths;
    for (int r = 0; r < v.arr->rowCount; ++r) lengths.push_back(v.arr->rows[r].length);
    return lengths;
}

// Does no checks: the value must be an array that has this row and column, and the element must be
// a real.
double At(const RValue& v, int row, int column) { return v.arr->rows[row].items[column].val; }

TEST_F(ArrayBuiltins, KindTestsAnswerByTheLowKindBits) {
    RValue nested = R(4);
    // The flag lies outside the bits that give the type, so the value still counts as a real.
    nested.kind |= KIND_NESTED_LIST;
    EXPECT_EQ(Number("is_real", {nested}), 1.0);
    RValue boolean = Call("is_bool", {RValue::Bool(true)});
    // The kind tests answer with a real 1 or 0, whereas array_equals further down returns a bool.
    EXPECT_EQ(boolean.Kind(), (uint32_t)VALUE_REAL);
    EXPECT_EQ(boolean.val, 1.0);
    struct Case {
        const char* name;
        RValue yes;
    } cases[] = {
        {"is_string", S("a")},          {"is_array", Call("array_create", {R(1)})},
        {"is_ptr", RValue::Ptr(nullptr)}, {"is_undefined", RValue()},
        {"is_int32", RValue::Int32(1)}, {"is_int64", RValue::Int64(1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.name, {c.yes}), 1.0) << c.name;
        // Null is a kind of its own here: even is_undefined says no to it.
        EXPECT_EQ(Number(c.name, {RValue::Null()}), 0.0) << c.name;
    }
}

TEST_F(ArrayBuiltins, CreateFillsFromTheLastIndexDown) {
    RValue zeros = Call("array_create", {R(3)});
    EXPECT_EQ(RowLengths(zeros), std::vector<int>{3});
    EXPECT_EQ(At(zeros, 0, 0) + At(zeros, 0, 2), 0.0);
    EXPECT_EQ(RowLengths(Call("array_create", {R(0)})), std::vector<int>{});

    RValue text = S("shared");
    RValue two = Call("array_create", {R(2), text});
    ASSERT_EQ(RowLengths(two), std::vector<int>{2});
    // The elements hold the same string pointer as the argument, so filling shares the text and
    // does not copy it.
    EXPECT_EQ(two.arr->rows[0].items[0].str, text.str);
    EXPECT_EQ(two.arr->rows[0].items[1].str, text.str);

    // Without a fill value just the last index is written, and that write creates the rows. Index
    // 32000 lands in row 1, column 0, and row 0 stays empty, giving {0, 1}. With a fill value the
    // remaining indices are written too, giving {32000, 1}.
    EXPECT_EQ(RowLengths(Call("array_create", {R(32001)})), (std::vector<int>{0, 1}));
    EXPECT_EQ(RowLengths(Call("array_create", {R(32001), R(7)})), (std::vector<int>{32000, 1}));
}

TEST_F(ArrayBuiltins, LengthsAndHeight) {
    RValue a = Call("array_create", {R(2)});
    // Writing row 5 of a one-row array creates the rows between, so the height becomes 6, while
    // row 0 keeps its length of 2.
    Call("array_set_2D", {a, R(5), R(0), R(1)});
    EXPECT_EQ(Number("array_height_2d", {a}), 6.0);
    EXPECT_EQ(Number("array_length_1d", {a}), 2.0);
    EXPECT_EQ(Number("array_length_2d", {a, R(5)}), 1.0);
    EXPECT_EQ(Number("array_length_2d", {a, R(6)}), 0.0);
    // A row below or above the range gives 0, as does a value that is no array or a call with an
    // extra argument.
    EXPECT_EQ(Number("array_length_2d", {a, R(-1)}), 0.0);
    EXPECT_EQ(Number("array_length_1d", {R(3)}), 0.0);
    EXPECT_EQ(Number("array_height_2d", {a, R(0)}), 0.0);
}

TEST_F(ArrayBuiltins, GetReportsAnIndexOutOfRange) {
    RValue a = Call("array_create", {R(3), R(9)});
    EXPECT_EQ(Number("array_get", {a, R(2)}), 9.0);
    EXPECT_EQ(Call("array_get", {R(1), R(0)}).Kind(), (uint32_t)VALUE_UNDEFINED);
    {
        ErrorTrap trap;
        EXPECT_EQ(Number("array_get", {a, R(-1)}), 0.0);
        // The text shows the index as [row,column] and the range as [row count,row length]. Index
        // -1 splits into row 0, column -1.
        EXPECT_TRUE(trap.Says("array_get :: Index [0,-1] out of range [1,3]")) << trap.Text();
    }
    {
        ErrorTrap trap;
        EXPECT_EQ(Number("array_get", {a, R(32000)}), 0.0);
        // Index 32000 asks for row 1, which does not exist, so the row length is shown as -1.
        EXPECT_TRUE(trap.Says("array_get :: Index [1,0] out of range [1,-1]")) << trap.Text();
    }
    // Reading through a borrowed argument records no owner at its address.
    a.arr->owner = nullptr;
    Number("array_get", {a, R(0)});
    EXPECT_EQ(a.arr->owner, nullptr);
    // Puts the owner back to the value that holds the record before the calls that follow.
    a.arr->owner = &a;

    EXPECT_EQ(Number("array_get_2D", {a, R(0), R(1)}), 9.0);
    EXPECT_EQ(Number("array_get_2D", {a, R(4), R(1)}), 0.0);
    EXPECT_EQ(Call("array_get_2D", {a, R(0)}).Kind(), (uint32_t)VALUE_UNDEFINED);
}

TEST_F(ArrayBuiltins, SetWritesInPlaceAndItsFormsReturnTheNewOrOldValue) {
    RValue a = Call("array_create", {R(2), R(1)});
    // Shares the record with a, so it shows whether a write went in place or to a private copy.
    RValue sharer = a;
    EXPECT_EQ(Call("array_set", {a, R(0), R(5)}).Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(At(sharer, 0, 0), 5.0);
    // The pre form returns the value just written. The post form returns the one it replaced, so
    // writing 7 over 6 gives 6.
    EXPECT_EQ(Number("array_set_pre", {a, R(1), R(6)}), 6.0);
    EXPECT_EQ(Number("array_set_post", {a, R(1), R(7)}), 6.0);
    // Index 9 did not exist, so the old value reads as 0, and the write stretches row 0 from 2 to
    // 10 elements.
    EXPECT_EQ(Number("array_set_post", {a, R(9), R(8)}), 0.0);
    EXPECT_EQ(Number("array_length_1d", {sharer}), 10.0);
    EXPECT_EQ(Number("array_set_2D_pre", {a, R(1), R(2), R(3)}), 3.0);
    EXPECT_EQ(Number("array_set_2D_post", {a, R(1), R(2), R(4)}), 3.0);
    EXPECT_EQ(At(sharer, 1, 2), 4.0);
    // A negative index writes nothing and does not fault.
    Call("array_set", {a, R(-5), R(1)});
}

TEST_F(ArrayBuiltins, ArgumentErrors) {
    RValue a = Call("array_create", {R(1)});
    // An array kind with a null record. The setter answers it with the argument count message even
    // when three arguments are given.
    RValue noRecord;
    noRecord.kind = VALUE_ARRAY;
    noRecord.arr = nullptr;
    // The pre and post forms report under the name of the plain setter, and the 2D forms spell it
    // array_set_2d in lower case.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"array_set", {a, R(0)}, "array_set :: takes 3 arguments"},
        {"array_set_pre", {noRecord, R(0), R(1)}, "array_set :: takes 3 arguments"},
        {"array_set_post", {R(1), R(0), R(1)}, "array_set :: argument 0 is not an array"},
        {"array_set_2D", {a, R(0), R(1)}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D_post", {S("x"), R(0), R(0), R(1)}, "array_set_2d :: argument 0 is not an array"},
        {"array_equals", {a}, "array_equals :: takes 2 arguments"},
        {"array_equals", {R(1), a}, "array_equals :: argument 0 is not an array"},
        {"array_equals", {a, R(1)}, "array_equals :: argument 1 is not an array"},
        {"array_copy", {a, R(0), a, R(0)}, "array_copy :: takes 5 arguments"},
        {"array_copy", {R(0), R(0), a, R(0), R(1)}, "array_copy :: argument 0 is not an array"},
        {"array_copy", {a, R(0), R(0), R(0), R(1)}, "array_copy :: argument 2 is not an array"},
    };
    for (Case& c : cases) {
        // A new trap for each case keeps an earlier message from satisfying a later check.
        ErrorTrap trap;
        const RValue result = CallBuiltin(c.name, c.args);
        EXPECT_TRUE(trap.Says(c.message)) << c.name << ": " << trap.Text();
        EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED) << c.name;
    }
    // None of the refused calls may have written to the array they were given.
    EXPECT_EQ(RowLengths(a), std::vector<int>{1});
}

TEST_F(ArrayBuiltins, EqualsComparesShapeAndElementsWithinTheEpsilon) {
    RValue a = Call("array_create", {R(3), R(1)});
    // A difference of 1e-12 is within the tolerance, while the 1.001 set below is outside it.
    RValue b = Call("array_create", {R(3), R(1 + 1e-12)});
    RValue result = Call("array_equals", {a, b});
    EXPECT_EQ(result.Kind(), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(result.val, 1.0);
    Call("array_set", {b, R(1), R(1.001)});
    EXPECT_EQ(Call("array_equals", {a, b}).val, 0.0);
    RValue c = Call("array_create", {R(4), R(1)});
    EXPECT_EQ(Call("array_equals", {a, c}).val, 0.0);
    RValue empty1 = Call("array_create", {R(0)});
    RValue noRecord;
    noRecord.kind = VALUE_ARRAY;
    noRecord.arr = nullptr;
    // An array without a record equals one created with no elements.
    EXPECT_EQ(Call("array_equals", {empty1, noRecord}).val, 1.0);
}

TEST_F(ArrayBuiltins, CopyRunsFromTheLastElementAndSkipsMissingOnes) {
    RValue src = Call("array_create", {R(3)});
    for (int i = 0; i < 3; ++i) Call("array_set", {src, R(i), R(10 + i)});
    RValue dst = Call("array_create", {R(1), R(-1)});
    // Source indices 1 to 5 are asked for, but the source ends at 2, so 3, 4 and 5 are skipped and
    // do not lengthen the target. The two found go to 32000 and 32001, which are row 1, columns 0
    // and 1.
    Call("array_copy", {dst, R(32000), src, R(1), R(5)});
    EXPECT_EQ(RowLengths(dst), (std::vector<int>{1, 2}));
    EXPECT_EQ(At(dst, 1, 0), 11.0);
    EXPECT_EQ(At(dst, 1, 1), 12.0);

    // Within one array, a destination after an overlapping source receives
    // the old source values.
    Call("array_copy", {src, R(1), src, R(0), R(3)});
    // Going backwards over {10, 11, 12}, index 3 gets 12, then 2 gets 11, then 1 gets 10. A
    // forward copy would overwrite 11 before reading it and spread 10 through the array.
    EXPECT_EQ(RowLengths(src), std::vector<int>{4});
    EXPECT_EQ(At(src, 0, 0), 10.0);
    EXPECT_EQ(At(src, 0, 1), 10.0);
    EXPECT_EQ(At(src, 0, 2), 11.0);
    EXPECT_EQ(At(src, 0, 3), 12.0);

    // A count of zero must leave the target as it was.
    Call("array_copy", {dst, R(0), src, R(0), R(0)});
    EXPECT_EQ(At(dst, 0, 0), -1.0);
}

}  // namespace
