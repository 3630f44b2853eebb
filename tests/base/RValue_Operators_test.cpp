/*
 * Pins the results of the RValue operators: the kind, the number and, for strings, the record
 * behind the text. Where two values meet, the left one decides the kind of the result. Faulty
 * operations do not end the test; they report an error, which ErrorTrap holds and ReportIs
 * compares with the expected message.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "base/RValue.h"
#include "base/ReportMatch.h"
#include "support/ErrorTrap.h"

namespace {

struct Expect {
    uint32_t kind;
    double number;  // compared as the kind's payload read as a double
};

// Reads the payload through the member its kind uses. The default reads val, so it suits only
// kinds that hold a double, such as number and bool.
double PayloadAsNumber(const RValue& v) {
    switch (v.Kind()) {
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return (double)v.v64;
    default: return v.val;
    }
}

void ExpectValue(const RValue& v, Expect e, const std::string& label) {
    EXPECT_EQ(v.Kind(), e.kind) << label;
    // The comparison is exact, so expected numbers must be ones a double holds exactly, such as
    // 3.75 or 2^40 + 1.
    EXPECT_EQ(PayloadAsNumber(v), e.number) << label;
}

}  // namespace

TEST(ValueOperators, ArithmeticByKind) {
    RValue nestedList = RValue::Real(4);
    nestedList.kind |= KIND_NESTED_LIST;
    struct Case {
        const char* label;
        RValue result;
        Expect expect;
    } cases[] = {
        {"int32 + int32", RValue::Int32(2) + RValue::Int32(3), {VALUE_INT32, 5}},
        {"int32 + int32 wraps", RValue::Int32(INT32_MAX) + RValue::Int32(1), {VALUE_INT32, INT32_MIN}},
        {"int32 + 2.9 adds truncated", RValue::Int32(1) + RValue::Real(2.9), {VALUE_INT32, 3}},
        {"int64 + number", RValue::Int64(1ll << 40) + RValue::Real(1), {VALUE_INT64, (double)((1ll << 40) + 1)}},
        {"number + string reads its text", RValue::Real(1.5) + RValue::String("2.25"), {VALUE_REAL, 3.75}},
        {"bool + 1 stays bool", RValue::Bool(true) + 1, {VALUE_BOOL, 2.0}},
        {"nested-list mark stays a number", nestedList + RValue::Real(1), {VALUE_REAL, 5}},
        {"int32 - number", RValue::Int32(5) - RValue::Real(1.5), {VALUE_INT32, 4}},
        {"int64 - int", RValue::Int64(5) - 7, {VALUE_INT64, -2}},
        {"number - int", RValue::Real(0.5) - 1, {VALUE_REAL, -0.5}},
        {"int32 * 2 (int)", RValue::Int32(3) * 2, {VALUE_INT32, 6}},
        {"int * value is a number", 3 * RValue::Int32(4), {VALUE_REAL, 12}},
        {"int32 / 4.0", RValue::Int32(10) / 4.0, {VALUE_INT32, 2}},
        {"int32 / -4.9 truncates divisor", RValue::Int32(-10) / -4.9, {VALUE_INT32, 2}},
        {"int64 / 3", RValue::Int64(10000000000ll) / 3.0, {VALUE_INT64, 3333333333.0}},
        {"number / 0 is IEEE", RValue::Real(7) / 0.0, {VALUE_REAL, INFINITY}},
        {"int32 + float truncates", RValue::Int32(1) + 2.75f, {VALUE_INT32, 3}},
        {"number + float widens", RValue::Real(1) + 0.5f, {VALUE_REAL, 1.5}},
    };
    // The order of truncation shows in 5 - 1.5: the right side becomes 1 first and the result is
    // 4, where cutting 3.5 would give 3. Likewise -10 / -4.9 divides by -4 and cuts 2.5 to 2.
    for (auto& c : cases) ExpectValue(c.result, c.expect, c.label);

    // Multiplication cuts afterwards: 3 * 2.5 = 7.5 becomes 7, while cutting 2.5 first would give
    // 6.
    RValue product = RValue::Int32(3);
    product *= RValue::Real(2.5);
    ExpectValue(product, {VALUE_INT32, 7}, "int32 *= 2.5");
    RValue wrap = RValue::Int32(0x10000);
    wrap *= RValue::Int32(0x10000);
    ExpectValue(wrap, {VALUE_INT32, 0}, "int32 *= int32 wraps");
}

TEST(ValueOperators, PostfixStepsReturnTheOldValue) {
    RValue i = RValue::Int32(INT32_MAX);
    RValue old = i++;
    ExpectValue(old, {VALUE_INT32, INT32_MAX}, "old");
    ExpectValue(i, {VALUE_INT32, INT32_MIN}, "wrapped");
    RValue d = RValue::Real(0.5);
    old = d--;
    ExpectValue(old, {VALUE_REAL, 0.5}, "old real");
    ExpectValue(d, {VALUE_REAL, -0.5}, "real");
}

TEST(ValueOperators, StringJoinGivesAFreshRecord) {
    RValue a = RValue::String("ab");
    RValue b = RValue::String("cd");
    RValue joined = a + b;
    EXPECT_STREQ(ValueStringText(joined), "abcd");
    EXPECT_EQ(joined.str->refcount, 1);
    EXPECT_NE(joined.str, a.str);
    EXPECT_EQ(a.str->refcount, 1);
    EXPECT_STREQ(ValueStringText(a), "ab");

    // Both sides are the same object here, so the joined text must be complete before the left
    // side lets go of its old record.
    RValue self = RValue::String("xy");
    self += self;
    EXPECT_STREQ(ValueStringText(self), "xyxy");

    // A string value may hold no text at all. Joined with real text it adds nothing, and two of
    // them give a string that still has null text, not an empty one.
    RValue missing;
    ZZCreateStringFromRef(missing, nullptr);
    RValue withMissing = missing + b;
    EXPECT_STREQ(ValueStringText(withMissing), "cd");
    RValue bothMissing = missing + missing;
    EXPECT_EQ(bothMissing.Kind(), (uint32_t)VALUE_STRING);
    EXPECT_EQ(ValueStringText(bothMissing), nullptr);

    // With the string on the left the number turns into text; with the number on the left, as in
    // 1.5 + "2.25", the text turns into a number.
    RValue withNumber = RValue::String("n=") + RValue::Real(3);
    EXPECT_STREQ(ValueStringText(withNumber), "n=3");
}

// The divisor is truncated to an integer before the zero check, so 0.5 and -0.9 both count as 0.
// The lowest integer divided by -1 is one more than its type can hold. In both faults the quotient
// is the unchanged dividend.
TEST(ValueOperators, IntegerDivisionFaultsReportAndKeepTheDividend) {
    ErrorTrap trap;
    struct Case {
        RValue dividend;
        double divisor;
        const char* report;
    } cases[] = {
        {RValue::Int32(7), 0.0, "DoDiv :: Divide by zero"},
        {RValue::Int32(7), 0.5, "DoDiv :: Divide by zero"},
        {RValue::Int64(7), -0.9, "DoDiv :: Divide by zero"},
        {RValue::Int32(INT32_MIN), -1.0, "DoDiv :: Integer overflow"},
        {RValue::Int64(INT64_MIN), -1.0, "DoDiv :: Integer overflow"},
    };
    for (auto& c : cases) {
        trap.Reset();
        RValue q = c.dividend / c.divisor;
        EXPECT_TRUE(ReportIs(trap.Text(), c.report));
        EXPECT_EQ(q.Kind(), c.dividend.Kind());
        EXPECT_EQ(q.v64, c.dividend.v64);
    }
}

TEST(ValueOperators, WrongKindsReportTheOperandTypeError) {
    ErrorTrap trap;
    RValue text = RValue::String("abc");
    RValue undef;
    struct Case {
        const char* report;
        // Each operation is wrapped in a function so that it runs after the trap is reset, not
        // while the table is built.
        RValue (*run)(RValue& text, RValue& undef);
    } cases[] = {
        {"invalid type for -= lhs=abc (type=1), rhs=2 (type=0)",
         [](RValue& t, RValue&) { return t - RValue::Real(2); }},
        {"invalid type for *= lhs=abc (type=1), rhs=2 (type=0)", [](RValue& t, RValue&) { return t * 2; }},
        {"invalid type for /= lhs=abc (type=1), rhs=2 (type=0)", [](RValue& t, RValue&) { return t / 2.0; }},
        {"invalid type for += lhs=undefined (type=5), rhs=1 (type=0)",
         [](RValue&, RValue& u) { return u + RValue::Real(1); }},
        {"invalid type for ++ lhs=abc (type=1), rhs=abc (type=1)", [](RValue& t, RValue&) { return t++; }},
        {"invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)",
         [](RValue&, RValue& u) { return u--; }},
        {"unable to add a number to string", [](RValue& t, RValue&) { return t + 1; }},
        {"unable to add a number to string", [](RValue& t, RValue&) { return t + 1.5f; }},
    };
    for (auto& c : cases) {
        trap.Reset();
        // The plain 2 and 2.0 are reported as type 0, and the step operators name their one
        // operand on both sides. A Real value added to a string joins it, but a plain int or float
        // reports an error.
        RValue r = c.run(text, undef);
        EXPECT_TRUE(ReportIs(trap.Text(), c.report));
    }
    EXPECT_STREQ(ValueStringText(text), "abc");
    EXPECT_EQ(undef.Kind(), (uint32_t)VALUE_UNDEFINED);
}

TEST(ValueOperators, OperandTextGrowsPastTheFirstBuffer) {
    ErrorTrap trap;
    // The 600 letters must arrive uncut, with the right operand still following them.
    std::string longText(600, 'q');
    RValue lhs = RValue::String(longText.c_str());
    ReportOperandTypeError("op", lhs, RValue::Int64(-5));
    EXPECT_TRUE(ReportIs(trap.Text(), "invalid type for op lhs=" + longText + " (type=1), rhs=-5 (type=10)"));
}
