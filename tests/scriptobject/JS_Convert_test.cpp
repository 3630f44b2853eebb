/*
 * Checks how script values become numbers, first for C strings through JS_StringToNumber and then
 * for values of different kinds through F_JS_ToNumber. Both tests walk a table of inputs and
 * expected results, and test NaN apart because it equals nothing. They need no script fixture,
 * since no case calls a script method.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Convert.h"

TEST(ScriptToNumber, StringsByTheLanguageRules) {
    struct Case {
        const char* text;
        double number;  // NAN: expect NaN
    } cases[] = {
        {"", 0.0},
        {" \t\n", 0.0},
        {"\xC2\xA0 12 \xE2\x80\xA8", 12.0},  // no-break space, line separator
        {"\xEF\xBB\xBF" "7", 7.0},          // byte-order mark
        {"5.", 5.0},
        {".5e1", 5.0},
        {"-0.25", -0.25},
        {"+3", 3.0},
        {"0x1F", 31.0},
        {"0XfF", 255.0},
        {"Infinity", INFINITY},
        {"-Infinity", -INFINITY},
        {"+Infinity", INFINITY},
        {"1e400", INFINITY},
        {"+0x10", NAN},
        {"0x", NAN},
        {"1e", NAN},
        {".", NAN},
        {"12abc", NAN},
        {"1 2", NAN},
        {"inf", NAN},
        {"nan", NAN},
    };
    for (auto& c : cases) {
        double got = JS_StringToNumber(c.text);
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(got)) << c.text;
        else
            EXPECT_EQ(got, c.number) << c.text;
    }
    // A null text is accepted and counts as 0.
    EXPECT_EQ(JS_StringToNumber(nullptr), 0.0);
}

TEST(ScriptToNumber, ValuesByKind) {
    // A bare object without methods is enough, because the conversion has to fail on it.
    ZZObjectBase object;
    struct Case {
        RValue value;
        int status;
        double number;
    } cases[] = {
        {RValue::Real(2.5), 0, 2.5},   {RValue::Bool(true), 0, 1.0},       {RValue::Int32(-3), 0, -3.0},
        {RValue::Int64(1ll << 40), 0, (double)(1ll << 40)},               {RValue::Null(), 0, 0.0},
        {RValue(), 0, NAN},            {RValue::String(" 8 "), 0, 8.0},
        // An object with neither valueOf nor toString fails and leaves the
        // result; kinds without a number leave it too.
        {RValue::Object(&object), 1, 99.0},
        {RValue::Ptr(&object), 0, 99.0}, {RValue::Unset(), 0, 99.0},
    };
    for (auto& c : cases) {
        // The 99 marks a result that was left alone. Only the status then tells the object's
        // failure, 1, from a kind that merely has no number, 0.
        RValue out = RValue::Real(99.0);
        EXPECT_EQ(F_JS_ToNumber(out, c.value), c.status) << KindName(c.value);
        // Holds for the failing rows too, as their result is still the real 99.
        EXPECT_EQ(out.Kind(), (uint32_t)VALUE_REAL);
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(out.val)) << KindName(c.value);
        else
            EXPECT_EQ(out.val, c.number) << KindName(c.value);
    }
}
