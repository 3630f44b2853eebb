/*
 * Checks how the argument getters turn a script value of each kind into a C++ value, and what they
 * report when the kind does not fit. EveryKind supplies the values, and CheckGetter runs one
 * getter over them and compares either the result or the error text. Further tests cover numeric
 * limits, number strings and a call through the function table. The getters take the built-in's
 * name from g_Functions.current, so the fixture points it at a dummy entry, while the last test
 * lets the real call path set it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "code/ObjectBase.h"
#include "base/ReportMatch.h"
#include "support/ErrorTrap.h"

namespace {

// Runs the getters inside a registered built-in so reports name it.
class Getters : public ::testing::Test {
protected:
    void SetUp() override {
        entry = {};
        strcpy(entry.name, "dummy_builtin");
        g_Functions.current = &entry;
    }
    // The entry is a member of the fixture, so the global pointer has to be cleared before the
    // fixture is destroyed.
    void TearDown() override { g_Functions.current = nullptr; }
    FunctionEntry entry;
    ErrorTrap trap;
};

// Has static storage, so its address is the same in every list EveryKind builds and can be the
// expected result for the ptr kind.
ZZObjectBase g_object;

// One argument of every kind, in kind order, with the kind's name.
struct Arg {
    const char* name;
    RValue value;
};
std::vector<Arg> EveryKind() {
    std::vector<Arg> args;
    // Sets only the kind. The kinds added this way appear in no accepted list, so the tests expect
    // a report for them and no particular payload.
    auto add = [&](const char* name, uint32_t kind) {
        RValue v;
        v.kind = kind;
        args.push_back({name, v});
    };
    args.push_back({"number", RValue::Real(2.9)});
    args.push_back({"string", RValue::String(" 0x10 ")});
    RValue array;
    AssignArrayValue(array, RValue::Real(1), 0);
    args.push_back({"array", array});
    args.push_back({"ptr", RValue::Ptr(&g_object)});
    add("vec3", VALUE_VEC3);
    args.push_back({"undefined", RValue()});
    args.push_back({"object", RValue::Object(&g_object)});
    args.push_back({"int32", RValue::Int32(-7)});
    add("vec4", VALUE_VEC4);
    add("vec44", VALUE_VEC44);
    // This is 2^32 + 5. The 32-bit getters are expected to keep the low half, 5, while the 64-bit,
    // real and float ones see the whole number.
    args.push_back({"int64", RValue::Int64(0x100000005ll)});
    add("accessor", VALUE_ACCESSOR);
    args.push_back({"null", RValue::Null()});
    args.push_back({"bool", RValue::Bool(true)});
    add("iterator", VALUE_ITERATOR);
    args.push_back({"unknown", RValue::Unset()});
    return args;
}

// CheckGetter passes index 1, and reports count arguments from one, hence "argument 2".
std::string Message(const char* kind, const char* expecting) {
    return std::string("dummy_builtin argument 2 incorrect type (") + kind + ") expecting a " + expecting;
}

// For each getter: the result per accepted kind (by name), else the report.
template <typename T>
void CheckGetter(ErrorTrap& trap, T (*getter)(RValue*, int), const char* expecting, T onError,
                 std::vector<std::pair<std::string, T>> accepted, const char* checkedElsewhere = "") {
    // A kind in the accepted list must give its value without a report. A kind left out must give
    // onError together with the exact report, so an omission in a list is itself an expectation.
    for (Arg& a : EveryKind()) {
        if (std::string(a.name) == checkedElsewhere) continue;
        // Drops the report of the previous kind, which would otherwise fail the next accepted one.
        trap.Reset();
        // The value under test sits second, behind an undefined one, so a getter that ignored its
        // index would read the wrong argument.
        RValue args[2] = {RValue(), a.value};
        T got = getter(args, 1);
        bool found = false;
        for (auto& [kind, want] : accepted) {
            if (kind != a.name) continue;
            found = true;
            EXPECT_EQ(got, want) << expecting << " of " << a.name;
            EXPECT_FALSE(trap.Raised()) << expecting << " of " << a.name;
        }
        if (found) continue;
        EXPECT_EQ(got, onError) << expecting << " of " << a.name;
        EXPECT_TRUE(ReportIs(trap.Text(), Message(a.name, expecting)));
    }
}

TEST_F(Getters, EveryGetterAcrossEveryKind) {
    // Strings are refused here although the integer getters parse them. The int32 value -7 reads
    // as false, because only numbers above one half count as true.
    CheckGetter<bool>(trap, ZZGetBool, "Number (ZZGB)", false,
                      {{"number", true}, {"int32", false}, {"int64", true}, {"bool", true}});
    // An object is accepted and reads as 0 without a report, unlike the kinds left out, which also
    // give 0 but do report.
    CheckGetter<int32_t>(trap, ZZGetInt32, "Number (ZZGI32)", 0,
                         {{"number", 2}, {"string", 16}, {"object", 0}, {"int32", -7}, {"int64", 5}, {"bool", 1}});
    CheckGetter<uint32_t>(trap, ZZGetUint32, "Number (ZZGU32)", 0,
                          {{"number", 2u}, {"string", 16u}, {"object", 0u}, {"int32", 0xfffffff9u}, {"int64", 5u},
                           {"bool", 1u}});
    CheckGetter<int64_t>(trap, ZZGetInt64, "Number", 0,
                         {{"number", 2}, {"string", 16}, {"object", 0}, {"int32", -7}, {"int64", 0x100000005ll},
                          {"bool", 1}});
    CheckGetter<double>(trap, ZZGetReal, "Number (ZZGR)", 0.0,
                        {{"number", 2.9}, {"string", 16.0}, {"object", 0.0}, {"int32", -7.0},
                         {"int64", (double)0x100000005ll}, {"bool", 1.0}});
    CheckGetter<float>(trap, ZZGetFloat, "Number (ZZGF)", 0.0f,
                       {{"number", 2.9f}, {"int32", -7.0f}, {"int64", (float)0x100000005ll}, {"bool", 1.0f}});
    // The string kind is skipped because EXPECT_EQ would compare char pointers, not text;
    // StringArgumentGivesItsText covers it. An object gives null just as a refused kind does, and
    // only the missing report tells them apart.
    CheckGetter<const char*>(trap, ZZGetString, "String (ZZGS)", nullptr, {{"object", nullptr}}, "string");
    // The failure value is -1 here, not 0, and strings and objects are refused.
    CheckGetter<intptr_t>(trap, ZZGetPtrOrInt, "Number or Pointer", -1,
                          {{"number", 2}, {"int32", -7}, {"int64", 0x100000005ll}, {"ptr", (intptr_t)&g_object}});
}

TEST_F(Getters, StringArgumentGivesItsText) {
    RValue args[] = {RValue::String("hello")};
    EXPECT_STREQ(ZZGetString(args, 0), "hello");
    RValue missing;
    // A string value made from a null reference is still a string to the getter, which returns
    // null without reporting.
    ZZCreateStringFromRef(missing, nullptr);
    EXPECT_EQ(ZZGetString(&missing, 0), nullptr);
    EXPECT_FALSE(trap.Raised());
}

TEST_F(Getters, NumberRules) {
    // Conversion to bool needs more than 0.5, so 0.5 is false and 0.51 is true. Integers drop the
    // fraction toward zero: -2.9 becomes -2, which is 0xfffffffe unsigned. 3e9 is past the int32
    // range and gives INT32_MIN, yet still fits uint32. Infinity is true as a bool but 0 through
    // the numeric getters.
    struct Case {
        double in;
        bool asBool;
        int32_t asInt32;
        uint32_t asUint32;
        int64_t asInt64;
        double asReal;
    } cases[] = {
        {0.5, false, 0, 0, 0, 0.5},
        {0.51, true, 0, 0, 0, 0.51},
        {2.9, true, 2, 2, 2, 2.9},
        {-2.9, false, -2, 0xfffffffeu, -2, -2.9},
        {-1.0, false, -1, 4294967295u, -1, -1.0},
        {3e9, true, INT32_MIN, 3000000000u, 3000000000ll, 3e9},
        {NAN, false, 0, 0, 0, 0.0},
        {INFINITY, true, 0, 0, 0, 0.0},
        {-INFINITY, false, 0, 0, 0, 0.0},
    };
    for (auto& c : cases) {
        RValue args[] = {RValue::Real(c.in)};
        EXPECT_EQ(ZZGetBool(args, 0), c.asBool) << c.in;
        EXPECT_EQ(ZZGetInt32(args, 0), c.asInt32) << c.in;
        EXPECT_EQ(ZZGetUint32(args, 0), c.asUint32) << c.in;
        EXPECT_EQ(ZZGetInt64(args, 0), c.asInt64) << c.in;
        EXPECT_EQ(ZZGetReal(args, 0), c.asReal) << c.in;
    }
    // A bool holding NaN is true; one holding 2.0 (bool + 1) too.
    RValue nanBool = RValue::Bool(true);
    // A real NaN is false in the table above, so the bool kind must follow its own rule, not the
    // 0.5 threshold.
    nanBool.val = NAN;
    EXPECT_TRUE(ZZGetBool(&nanBool, 0));
    RValue two = RValue::Bool(true) + 1;
    EXPECT_TRUE(ZZGetBool(&two, 0));
    EXPECT_FALSE(trap.Raised());
}

TEST_F(Getters, StringsConvertByTheScriptNumberRules) {
    // White space around the number is skipped, and hexadecimal and exponents are understood.
    // 1e400 is beyond the range of a double, so it too ends as 0.
    struct Case {
        const char* text;
        double real;
        int32_t int32;
    } cases[] = {
        {"", 0.0, 0},
        {"  12.5\n", 12.5, 12},
        {"-3e2", -300.0, -300},
        {"0xff", 255.0, 255},
        {"Infinity", 0.0, 0},  // the getters read infinities as 0
        {"12abc", 0.0, 0},     // not a number as a whole: NaN, read as 0
        {"1e400", 0.0, 0},
    };
    for (auto& c : cases) {
        RValue args[] = {RValue::String(c.text)};
        EXPECT_EQ(ZZGetReal(args, 0), c.real) << c.text;
        EXPECT_EQ(ZZGetInt32(args, 0), c.int32) << c.text;
    }
    EXPECT_FALSE(trap.Raised());
}

std::string g_seenReport;
// Copies the error text while the built-in is still running, so the test sees the report as the
// getter left it.
void ReadsAStringAsANumber(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue::Real(ZZGetFloat(args, 0));
    g_seenReport = LastErrorText();
}

// Uses no fixture: nothing here sets g_Functions.current by hand, so the name in the report has to
// come from the call by index.
TEST(GettersThroughTheRegistry, ReportNamesTheCalledBuiltIn) {
    ErrorTrap trap;
    Function_Add("needs_a_float", ReadsAStringAsANumber, 1, 0);
    int id;
    ASSERT_TRUE(Function_Find("needs_a_float", &id));
    RValue text = RValue::String("1.5");
    // The caller passes an array of pointers, while the routine receives its arguments as one
    // contiguous array.
    RValue* args[] = {&text};
    RValue result;
    Function_CallByIndex(nullptr, nullptr, result, 1, id, args);
    EXPECT_EQ(result.val, 0.0);
    EXPECT_TRUE(ReportIs(g_seenReport, "needs_a_float argument 1 incorrect type (string) expecting a Number (ZZGF)"));
    // The call must not keep a reference to the argument's text, even when the getter refuses it.
    EXPECT_EQ(text.str->refcount, 1);
    Function_Free();
}

}  // namespace
