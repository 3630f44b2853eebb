/*
 * Fixes how a value of each kind becomes a number, a pointer, a boolean or text. One table row
 * feeds all five numeric converters, which puts their differences side by side. Kinds that have no
 * such form must report an error and give 0. The text tests cover numbers, pointers and nested
 * arrays, including arrays that contain themselves, and end with the growth of the buffer that
 * text is appended to.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/ObjectBase.h"
#include "base/ReportMatch.h"
#include "support/ErrorTrap.h"

namespace {

// Starts from a null buffer, so the converter has to allocate one even for an empty text.
// Afterwards pos must stand on the terminator, where a further append would continue. The buffer
// is released here with MemFree.
std::string TextForm(const RValue& v) {
    char* start = nullptr;
    char* pos = nullptr;
    int capacity = 0;
    RValueToString(pos, start, capacity, v);
    std::string text = start;
    EXPECT_EQ(pos, start + text.size());
    MemFree(start);
    return text;
}

// Fills row 0 from column 0 upwards. An empty list assigns nothing and returns an undefined value,
// not an empty array.
RValue ArrayOf(std::initializer_list<double> items) {
    RValue a;
    int i = 0;
    for (double d : items) AssignArrayValue(a, RValue::Real(d), i++);
    return a;
}

}  // namespace

TEST(ValueConversions, NumbersFromEveryKind) {
    ErrorTrap trap;
    struct Case {
        const char* label;
        RValue value;
        // Strings are read as a decimal number up to the first character that does not fit:
        // "12abc" gives 12, and "0x10" gives 0.
        double real;
        // The integer readers stop at the decimal point, so "  -7.5e1x" is -7 here but -75 as a
        // real. A real of 1e20 is out of range and becomes the smallest integer.
        int64_t int64;
        // An int64 keeps its low 32 bits, so 0x100000003 becomes 3, while the string "99999999999"
        // stops at INT32_MAX.
        int32_t int32;
        // Strings are read as hexadecimal here, with or without 0x: "12abc" gives 0x12abc and
        // "0x10" gives 16.
        intptr_t ptr;
        // True in exactly those rows whose int64 is above 0. So 0.7 is false, and so is 1e20,
        // which turns into INT64_MIN.
        bool asBool;
    } cases[] = {
        {"0.7", RValue::Real(0.7), 0.7, 0, 0, 0, false},
        {"1.2", RValue::Real(1.2), 1.2, 1, 1, 1, true},
        {"-2.5", RValue::Real(-2.5), -2.5, -2, -2, -2, false},
        {"1e20", RValue::Real(1e20), 1e20, INT64_MIN, INT32_MIN, (intptr_t)INT64_MIN, false},
        {"bool", RValue::Bool(true), 1.0, 1, 1, 1, true},
        {"int32", RValue::Int32(-9), -9.0, -9, -9, -9, false},
        {"int64", RValue::Int64(0x100000003ll), (double)0x100000003ll, 0x100000003ll, 3, 0x100000003ll, true},
        {"undefined", RValue(), 0, 0, 0, 0, false},
        {"\"12abc\"", RValue::String("12abc"), 12, 12, 12, 0x12abc, true},
        {"\"abc\"", RValue::String("abc"), 0, 0, 0, 0xabc, false},
        {"\"  -7.5e1x\"", RValue::String("  -7.5e1x"), -75, -7, -7, -7, false},
        {"\"0x10\"", RValue::String("0x10"), 0, 0, 0, 16, false},
        {"\"99999999999\"", RValue::String("99999999999"), 99999999999.0, 99999999999ll, INT32_MAX,
         0x99999999999ll, true},
        {"\"-99999999999999999999\"", RValue::String("-99999999999999999999"), -1e20, INT64_MIN, INT32_MIN,
         INT64_MIN, false},
        {"\"ff\"", RValue::String("ff"), 0, 0, 0, 255, false},
        {"\".5\"", RValue::String(".5"), 0.5, 0, 0, 0, false},
        {"\"inf\"", RValue::String("inf"), 0, 0, 0, 0, false},
        {"array [[3]]", ArrayOf({3}), 3, 3, 3, 3, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(RValueToReal(c.value), c.real) << c.label;
        EXPECT_EQ(RValueToInt64(c.value), c.int64) << c.label;
        EXPECT_EQ(RValueToInt32(c.value), c.int32) << c.label;
        EXPECT_EQ(RValueToPtr(c.value), c.ptr) << c.label;
        EXPECT_EQ(RValueToBool(c.value), c.asBool) << c.label;
    }
    EXPECT_FALSE(trap.Raised());
}

TEST(ValueConversions, EmptyArrayGainsItsFirstElement) {
    RValue a;
    AssignArrayValue(a, RValue::Real(1), ARRAY_ROW_STRIDE);  // row 1 only; row 0 stays empty
    EXPECT_EQ(a.arr->rows[0].length, 0);
    // Converting changes the array: with row 0 empty, the read adds a real 0 at [0, 0] and returns
    // it.
    EXPECT_EQ(RValueToReal(a), 0.0);
    ASSERT_EQ(a.arr->rows[0].length, 1);
    EXPECT_EQ(a.arr->rows[0].items[0].Kind(), (uint32_t)VALUE_REAL);

    // An array inside an array converts through its own [0, 0].
    RValue outer;
    AssignArrayValue(outer, ArrayOf({5}), 0);
    EXPECT_EQ(RValueToInt32(outer), 5);
}

TEST(ValueConversions, KindsWithoutANumberReport) {
    ErrorTrap trap;
    ZZObjectBase object;
    RValue vec;
    // Only the kind is set. The converters have to refuse the value by its kind, and the report
    // names that kind's number.
    vec.kind = VALUE_VEC3;
    struct Case {
        RValue value;
        const char* real;
        const char* int64;
        const char* int32;
        const char* ptr;  // null: no report
    } cases[] = {
        {RValue::Unset(), "REAL argument is unset", "I64 argument is unset", "I32 argument is unset",
         "PTR argument is unset"},
        {vec, "REAL argument incorrect type 4", "I64 argument incorrect type 4", "I32 argument incorrect type 4",
         "PTR argument incorrect type 4"},
        {RValue::Object(&object), "REAL argument incorrect type 6", "I64 argument incorrect type 6",
         "I32 argument incorrect type 6", nullptr},
        {RValue::Null(), "REAL argument incorrect type 12", "I64 argument incorrect type 12",
         "I32 argument incorrect type 12", "PTR argument incorrect type 12"},
        {RValue::Ptr(&object), "REAL argument incorrect type 3", nullptr, nullptr, nullptr},
    };
    // All cases share one trap, so it is cleared before each conversion. A null expectation means
    // the conversion must stay silent, and its result is then not looked at. Otherwise the message
    // must match and the result must be 0.
    auto check = [&](const char* expected, auto convert, RValue& v) {
        trap.Reset();
        auto result = convert(v);
        if (!expected) {
            EXPECT_FALSE(trap.Raised());
            return;
        }
        EXPECT_TRUE(ReportIs(trap.Text(), expected));
        EXPECT_EQ(result, 0);
    };
    for (auto& c : cases) {
        check(c.real, [](RValue& v) { return RValueToReal(v); }, c.value);
        check(c.int64, [](RValue& v) { return RValueToInt64(v); }, c.value);
        check(c.int32, [](RValue& v) { return RValueToInt32(v); }, c.value);
        check(c.ptr, [](RValue& v) { return RValueToPtr(v); }, c.value);
    }
}

TEST(ValueText, FormByKind) {
    ZZObjectBase object;
    RValue missing;
    // A string value made from no string record; its text form is empty.
    ZZCreateStringFromRef(missing, nullptr);
    RValue nested = ArrayOf({1, 2, 3});
    RValue twoRows;
    AssignArrayValue(twoRows, RValue::Real(1), 0);
    AssignArrayValue(twoRows, RValue::Real(2), ARRAY_ROW_STRIDE);
    RValue emptyArray;
    emptyArray.kind = VALUE_ARRAY;
    RValue vec;
    vec.kind = VALUE_VEC4;
    char pointerText[32];
    // The form of %p differs between C libraries, so the expected text is made with the same
    // format instead of being written out.
    snprintf(pointerText, sizeof pointerText, "%p", (void*)&object);
    struct Case {
        RValue value;
        // Whole reals print without decimals and others with two: 3 and 0.50. 1e20 is whole but
        // too large for an int64, so it takes the form with .00, while -2 to the power 63 still
        // fits. In arrays a comma and a space follow every row, the last one included, which gives
        // the double space before the closing brace.
        std::string text;
    } cases[] = {
        {RValue::Real(3.0), "3"},
        {RValue::Real(0.5), "0.50"},
        {RValue::Real(-2.25), "-2.25"},
        {RValue::Real(-0.0), "0"},
        {RValue::Real(1e20), "100000000000000000000.00"},
        {RValue::Real(-9223372036854775808.0), "-9223372036854775808"},
        {RValue::Real(NAN), "NaN"},
        {RValue::Bool(true), "1"},
        {RValue::Bool(false), "0"},
        {RValue::Int32(-4), "-4"},
        {RValue::Int64(1ll << 40), "1099511627776"},
        {RValue::String("text"), "text"},
        {missing, ""},
        {RValue(), "undefined"},
        {RValue::Object(nullptr), "null"},
        {RValue::Object(&object), ""},
        {RValue::Ptr(&object), pointerText},
        {RValue::Null(), ""},
        {vec, ""},
        {nested, "{ { 1,2,3 },  }"},
        {twoRows, "{ { 1 }, { 2 },  }"},
        {emptyArray, "{  }"},
    };
    for (auto& c : cases) EXPECT_EQ(TextForm(c.value), c.text);
}

TEST(ValueText, SelfContainingArraysEndTheirText) {
    RValue a;
    AssignArrayValue(a, RValue::Real(0), 0);
    RValue* e = ArrayElementForWrite(a, 0);
    *e = a;  // the array now holds itself
    // The array is still being written when it is met again inside itself, so the inner one prints
    // as empty and the recursion ends.
    EXPECT_EQ(TextForm(a), "{ { {  } },  }");

    // Two elements: a sibling after "," must not reopen an enclosing array.
    RValue b;
    AssignArrayValue(b, RValue::Real(7), 0);
    RValue* second = ArrayElementForWrite(b, 1);
    *second = b;
    EXPECT_EQ(TextForm(b), "{ { 7,{  } },  }");

    // The same array twice as siblings prints in full both times.
    RValue shared = ArrayOf({4});
    RValue pair;
    AssignArrayValue(pair, shared, 0);
    AssignArrayValue(pair, shared, 1);
    EXPECT_EQ(TextForm(pair), "{ { { { 4 },  },{ { 4 },  } },  }");

    // Break the cycles so the arrays can be released.
    FreeAndClearRValue(*ArrayElementForWrite(a, 0));
    FreeAndClearRValue(*ArrayElementForWrite(b, 1));
}

TEST(ValueText, UnsetReportsAndAppendsNothing) {
    ErrorTrap trap;
    EXPECT_EQ(TextForm(RValue::Unset()), "");
    EXPECT_TRUE(ReportIs(trap.Text(), "STRING argument is unset"));
}

TEST(ValueText, AppendGrowsByDoublingOrToTheNeed) {
    char* start = nullptr;
    char* pos = nullptr;
    int capacity = 0;
    struct Step {
        const char* text;
        // The need is the whole text plus its terminator. For "abc" that is 4, plus 1 makes 5.
        // After "0123456789" there are 14 characters, so the need is 15; twice 5 is too small, and
        // the capacity becomes 16. "yz" brings the need to 18, which twice 16 covers.
        int capacity;
    } steps[] = {
        {"abc", 5},         // nothing yet: what is needed, plus 1
        {"d", 5},           // fits exactly
        {"0123456789", 16}, // twice 5 is too little: the need plus 1
        {"x", 16},
        {"yz", 32},         // doubled
    };
    std::string expected;
    for (auto& s : steps) {
        AppendTextGrow(pos, start, capacity, s.text);
        expected += s.text;
        EXPECT_EQ(capacity, s.capacity) << s.text;
        // Compares the whole text, as earlier pieces must survive each move to a larger buffer.
        EXPECT_EQ(std::string(start), expected);
        EXPECT_EQ(pos - start, (long)expected.size());
    }
    MemFree(start);
}
