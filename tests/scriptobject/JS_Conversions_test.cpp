// ToString, the ToNumber grammar, ToInt32 and ToUint32, [[DefaultValue]]
// through toString and valueOf, FromPropertyDescriptor and the ==, === and
// < comparisons.
#include <cmath>

#include "ScriptObjectFixture.h"
#include "code/scriptobject/JS_Compare.h"
#include "code/scriptobject/JS_Convert.h"

namespace {

void F_GiveSeven(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(7); }
void F_GiveThree(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(3); }
void F_GiveText(RValue& result, CInstance*, CInstance*, int, RValue*) { ZZCreateString(result, "text"); }
// Returns its own receiver, which is an object and not a primitive, so a conversion that calls it
// has to go on to the other method or fail.
void F_GiveObject(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    result = RValue::Object(reinterpret_cast<ZZObjectBase*>(self));
}

// Builds objects with chosen conversion methods, so a test can tell from the result which of the
// two was used. A null routine leaves its property out altogether.
class Conversions : public ScriptObjectTest {
protected:
    // An object whose toString and valueOf run the given routines (null: none).
    ZZObjectBase* WithMethods(TRoutine toString, TRoutine valueOf) {
        ZZObjectBase* o = NewObject();
        if (toString) JS_StoreProperty(o, "toString", RValue::Object(JS_NewNativeFunction(toString, 0)), 6);
        if (valueOf) JS_StoreProperty(o, "valueOf", RValue::Object(JS_NewNativeFunction(valueOf, 0)), 6);
        return o;
    }
    // Turns the result into plain text for comparison. A result left unset or without text becomes
    // a marker, so a failed conversion shows up as a readable mismatch and not as a null pointer.
    static std::string String(const RValue& v, int32_t* status = nullptr) {
        RValue out;
        const int32_t s = F_JS_ToString(out, v);
        if (status) *status = s;
        const char* text = ValueStringText(out);
        return out.kind == VALUE_UNSET ? "<unset>" : text ? text : "<null>";
    }
};

// Negative zero loses its sign, and 1e21 is written with an exponent. A pointer has no text form
// of its own and gets the fixed placeholder.
TEST_F(Conversions, ToString) {
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {RValue::Real(-0.0), "0"},        {RValue::Int32(-5), "-5"},      {RValue::Int64(1ll << 40), "1099511627776"},
        {RValue::Real(NAN), "NaN"},       {RValue::Real(-INFINITY), "-Infinity"}, {RValue::Real(1e21), "1e+21"},
        {RValue(), "undefined"},          {RValue::Null(), "null"},       {RValue::Bool(false), "false"},
        {RValue::Bool(true), "true"},     {RValue::String("s"), "s"},     {RValue::Ptr(nullptr), "[[unknown]]"},
    };
    for (const Case& c : cases) EXPECT_EQ(String(c.value), c.text) << KindName(c.value);
    RValue array;
    // This is a bare array value, not a script Array object, so no toString lookup applies and the
    // placeholder comes back.
    array.kind = VALUE_ARRAY;
    array.arr = RefDynamicArray_New(&array);
    EXPECT_EQ(String(array), "[[unknown]]");
}

TEST_F(Conversions, ObjectsThroughToStringAndValueOf) {
    // Starts at -1, so the 0 checked below must have been written by the conversion.
    int32_t status = -1;
    // A string conversion asks toString first. That gives an object here, so valueOf is asked next
    // and its 7 becomes the text.
    EXPECT_EQ(String(RValue::Object(WithMethods(F_GiveObject, F_GiveSeven)), &status), "7");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(String(RValue::Object(WithMethods(F_GiveText, F_GiveSeven))), "text");
    // When both methods give objects, no primitive can be had: the status is 1 and the result is
    // unset.
    EXPECT_EQ(String(RValue::Object(WithMethods(F_GiveObject, F_GiveObject)), &status), "<unset>");
    EXPECT_EQ(status, 1);
    RValue n = RValue::Real(0);
    EXPECT_EQ(F_JS_ToNumber(n, RValue::Object(WithMethods(F_GiveText, F_GiveThree))), 0);
    EXPECT_EQ(n.val, 3.0);  // valueOf first for a number
    ZZObjectBase* date = WithMethods(F_GiveText, F_GiveThree);
    // The class name alone makes this object a Date for the conversion. Its methods are the same
    // as those of the plain object below, which gives 3 where the Date gives its text.
    date->class_name = JS_CLASS_DATE;
    RValue p;
    EXPECT_EQ(F_JS_ToPrimitive(p, RValue::Object(date), JS_HINT_NONE), 0);
    EXPECT_STREQ(ValueStringText(p), "text");  // no hint: a Date gives its string
    EXPECT_EQ(F_JS_ToPrimitive(p, RValue::Object(WithMethods(F_GiveText, F_GiveThree)), JS_HINT_NONE), 0);
    EXPECT_EQ(p.val, 3.0);
}

// Hexadecimal digits are gathered in a signed 32-bit value: 0xFFFFFFFF gives -1, and 0x100000000
// wraps to 0. They take no sign in front. Infinity must be spelled exactly so, and trailing
// characters other than white space make the whole text NaN.
TEST_F(Conversions, ToNumberGrammar) {
    struct Case {
        const char* text;
        double number;  // NAN: NaN
    } cases[] = {
        {"", 0},          {"   ", 0},        {" 12 ", 12},       {"12px", NAN},       {"0x1F", 31},
        {"0X1F", 31},     {"0x", NAN},       {"0xg", NAN},       {"0xFFFFFFFF", -1},  {"0x100000000", 0},
        {"-0x10", NAN},   {"Infinity", INFINITY}, {"+Infinity", INFINITY}, {"-Infinity", -INFINITY},
        {"infinity", NAN}, {"Inf", NAN},    {".5", 0.5},        {"5.", 5},           {"1e3", 1000},
        {"1e", NAN},      {"+", NAN},        {".", NAN},         {"\xC2\xA0" "7\xC2\xA0", 7},
        {"1e400", INFINITY}, {"-1e-400", -0.0}, {"0.1", 0.1},   {"-12.5e-1", -1.25}, {"\xE2\x80\x8B" "3", 3},  // a zero-width space is the language's white space
        {"0x1F ", 31},    {"0x1Fz", NAN},    {"\xC2\x85" "1", NAN}, {"1 2", NAN},
    };
    for (const Case& c : cases) {
        // The 99 shows up in the comparison if the conversion returns 0 without writing a number.
        RValue out = RValue::Real(99);
        EXPECT_EQ(F_JS_ToNumber(out, RValue::String(c.text)), 0);
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(out.val)) << c.text;
            // The NaN must also have a clear sign bit, which isnan alone does not check.
            EXPECT_FALSE(std::signbit(out.val)) << c.text;
        } else {
            // Equality treats 0.0 and -0.0 as the same, so the row for -1e-400 does not check the
            // sign of its zero.
            EXPECT_EQ(out.val, c.number) << c.text;
        }
    }
    // Kinds other than strings: undefined becomes NaN while null becomes 0, and an int64 of 2 to
    // the 40th keeps its exact value.
    struct Value {
        RValue v;
        double number;
    } values[] = {{RValue(), NAN}, {RValue::Null(), 0}, {RValue::Bool(true), 1}, {RValue::Int64(1ll << 40), 1099511627776.0}};
    for (const Value& c : values) {
        RValue out;
        F_JS_ToNumber(out, c.v);
        if (std::isnan(c.number)) EXPECT_TRUE(std::isnan(out.val));
        else EXPECT_EQ(out.val, c.number) << KindName(c.v);
    }
}

// The fraction is dropped first, then the 32-bit conversions wrap modulo 4294967296. So 4294967301
// becomes 5, and -1.5 becomes -1, which is 4294967295 unsigned. NaN and the infinities have no
// remainder and give 0, whereas ToInteger keeps the infinities and does not wrap.
TEST_F(Conversions, IntegersAtTheEdges) {
    struct Case {
        double in;
        double int32, uint32, integer;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0, 2147483648.0},
        {4294967295.0, -1, 4294967295.0, 4294967295.0},
        {-1.5, -1, 4294967295.0, -1},
        {-1, -1, 4294967295.0, -1},
        {-2.7, -2, 4294967294.0, -2},
        {NAN, 0, 0, 0},
        {INFINITY, 0, 0, INFINITY},
        {-INFINITY, 0, 0, -INFINITY},
        {18446744073709551616.0, 0, 0, 18446744073709551616.0},
        {4294967296.0 + 5, 5, 5, 4294967301.0},
    };
    for (const Case& c : cases) {
        RValue i32, u32;
        EXPECT_EQ(F_JS_ToInt32(i32, RValue::Real(c.in)), 0);
        EXPECT_EQ(F_JS_ToUint32(u32, RValue::Real(c.in)), 0);
        EXPECT_EQ(i32.val, c.int32) << c.in;
        EXPECT_EQ(u32.val, c.uint32) << c.in;
        EXPECT_EQ(F_JS_ToInteger(RValue::Real(c.in)), c.integer) << c.in;
    }
    // ToInteger takes values that are not numbers too: the text is read as -2.7 first and then cut
    // to -2.
    EXPECT_EQ(F_JS_ToInteger(RValue::String("-2.7")), -2.0);
}

TEST_F(Conversions, ToObjectAndDescriptors) {
    ZZObjectBase* o = NewObject();
    RValue result;
    EXPECT_EQ(F_JS_ToObject(result, RValue::Object(o)), 0);
    // An object is handed back as itself, not as a copy.
    EXPECT_EQ(result.obj, o);
    // Undefined and null are reported by the status alone. No script error is raised here, so a
    // caller has to check the returned 1.
    EXPECT_EQ(F_JS_ToObject(result, RValue()), 1);
    EXPECT_EQ(F_JS_ToObject(result, RValue::Null()), 1);
    EXPECT_FALSE(m_trap.Raised());

    RValue described;
    // Unset stands for a property that wasn't found, and its descriptor is undefined rather than
    // an object.
    JS_FromPropertyDescriptor(described, RValue::Unset());
    EXPECT_EQ(described.Kind(), (uint32_t)VALUE_UNDEFINED);
    // Flags of 5 describe a value that is writable and enumerable but not configurable. The
    // accessor pair below has flags of 2, which make it configurable.
    JS_FromPropertyDescriptor(described, With(RValue::Real(4), 5));
    ZZObjectBase* d = described.obj;
    EXPECT_EQ(Get(d, "value").val, 4.0);
    EXPECT_EQ(Get(d, "writable").val, 1.0);
    EXPECT_EQ(Get(d, "enumerable").val, 1.0);
    EXPECT_EQ(Get(d, "configurable").val, 0.0);
    EXPECT_EQ(Get(d, "configurable").Kind(), (uint32_t)VALUE_BOOL);
    ZZObjectBase* getter = JS_NewNativeFunction(F_GiveSeven, 0);
    JS_FromPropertyDescriptor(described, With(RValue::Object(JS_NewAccessorPair(getter, nullptr)), 2));
    EXPECT_EQ(Get(described.obj, "get").obj, getter);
    // The pair has no setter, yet the descriptor still has a set entry, which is undefined. A
    // value entry, in contrast, is missing altogether for accessors.
    EXPECT_EQ(Get(described.obj, "set").Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Get(described.obj, "configurable").val, 1.0);
    EXPECT_EQ(Get(described.obj, "value").kind, (uint32_t)VALUE_UNSET);
}

TEST_F(Conversions, ToStringReleasesWhatTheResultHeld) {
    RValue kept = RValue::String("held before");
    RValue result = kept;
    // The string is held by both variables. The conversion must drop the result's reference when
    // it overwrites it, or the string would leak.
    ASSERT_EQ(kept.str->refcount, 2);
    EXPECT_EQ(F_JS_ToString(result, RValue::Real(4)), 0);
    EXPECT_EQ(kept.str->refcount, 1);
    EXPECT_STREQ(ValueStringText(result), "4");
    // The value may be the result itself.
    EXPECT_EQ(F_JS_ToString(result, result), 0);
    // Had the old result been released before the value was read, the text would be gone here.
    EXPECT_STREQ(ValueStringText(result), "4");
}

// ---- Comparisons ----

TEST_F(Conversions, StrictEquality) {
    // Objects are equal by identity and strings by their text. Real, int32 and int64 compare as
    // numbers with each other, but a bool is no number here. Unset equals nothing, not even
    // another unset.
    ZZObjectBase* a = NewObject();
    struct Case {
        RValue x, y;
        bool equal;
    } cases[] = {
        {RValue::Real(1), RValue::Real(1.0), true},  {RValue::Real(NAN), RValue::Real(NAN), false},
        {RValue::Object(a), RValue::Object(NewObject()), false}, {RValue::String("a"), RValue::String("a"), true},
        {RValue::Real(1), RValue::Bool(true), false}, {RValue::Real(1), RValue::Int32(1), true},
        {RValue::Int64(5), RValue::Int64(5), true},   {RValue::Real(0.0), RValue::Real(-0.0), true},
        {RValue(), RValue(), true},                   {RValue::Unset(), RValue::Unset(), false},
        {RValue::Int64(5), RValue::Real(5), true},    {RValue::Int32(2), RValue::Int64(3), false},
        {RValue::Int32(0), RValue::Bool(false), false},
    };
    for (const Case& c : cases) EXPECT_EQ(JS_StrictEqualityComparison(c.x, c.y), c.equal) << KindName(c.x);
}

TEST_F(Conversions, AbstractEquality) {
    // This object has a valueOf and no toString of its own, so its comparisons with 3 pass through
    // valueOf on either side of the operator.
    ZZObjectBase* three = WithMethods(nullptr, F_GiveThree);
    struct Case {
        RValue x, y;
        bool equal;
    } cases[] = {
        {RValue::Null(), RValue(), true},          {RValue(), RValue::Null(), true},
        {RValue::Null(), RValue::Real(0), false},  {RValue::String(""), RValue::Real(0), true},
        {RValue::String("1"), RValue::Bool(true), true}, {RValue::Object(three), RValue::Real(3), true},
        {RValue::Real(3), RValue::Object(three), true},  {RValue::Object(three), RValue::Null(), false},
        {RValue::Real(NAN), RValue::Real(NAN), false},   {RValue::Int32(1), RValue::Real(1), false},
        {RValue::Bool(false), RValue::String("0"), true}, {RValue::Real(2), RValue::String(" 2 "), true},
    };
    for (const Case& c : cases) {
        // Starting from -1 makes sure that a false answer, 0, was really written.
        RValue result = RValue::Real(-1);
        EXPECT_EQ(JS_AbstractEqualityComparison(result, c.x, c.y), 0) << KindName(c.x) << " " << KindName(c.y);
        EXPECT_EQ(result.val, c.equal ? 1.0 : 0.0) << KindName(c.x) << " " << KindName(c.y);
    }
    EXPECT_FALSE(m_trap.Raised());
    RValue result;
    // A plain object has no method that gives a primitive. The comparison then returns 1 and
    // raises an error naming the side that failed, here the right one.
    EXPECT_EQ(JS_AbstractEqualityComparison(result, RValue::Real(1), RValue::Object(NewObject())), 1);
    EXPECT_TRUE(m_trap.Says("Failed to convert right-hand-side of == to a primitive.")) << m_trap.Text();
}

// Two strings compare as text, so "10" is less than "9", while one number among the operands makes
// both numbers: 10 is not less than 9. A prefix is less than the longer text. NaN on either side
// gives undefined, which is neither true nor false.
TEST_F(Conversions, Relational) {
    struct Case {
        RValue x, y;
        double less;  // NAN: undefined
    } cases[] = {
        {RValue::String("10"), RValue::String("9"), 1},   {RValue::Real(10), RValue::Real(9), 0},
        {RValue::String("10"), RValue::Real(9), 0},       {RValue::String("a"), RValue::String("ab"), 1},
        {RValue::String("ab"), RValue::String("a"), 0},   {RValue::String("a"), RValue::String("a"), 0},
        {RValue::Real(NAN), RValue::Real(1), NAN},        {RValue::Real(-0.0), RValue::Real(0.0), 0},
        {RValue::Real(-INFINITY), RValue::Real(-1e308), 1}, {RValue::Real(1), RValue::Real(INFINITY), 1},
        {RValue::String("\xC3\xA9"), RValue::String("\xF0\x9F\x98\x80"), 1},  // by code point
        {RValue::Int32(-3), RValue::Bool(true), 1},
    };
    for (const Case& c : cases) {
        RValue result;
        EXPECT_EQ(JS_AbstractRelationalComparison(result, c.x, c.y, true), 0);
        if (std::isnan(c.less)) EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED);
        else EXPECT_EQ(result.val, c.less) << KindName(c.x) << " " << String(c.x) << " < " << String(c.y);
    }
    RValue result;
    // The failing object is now the first operand, so the message must name the left argument.
    EXPECT_EQ(JS_AbstractRelationalComparison(result, RValue::Object(NewObject()), RValue::Real(1), false), 1);
    EXPECT_TRUE(m_trap.Says("Comparison failed to convert left argument to primitive value.")) << m_trap.Text();
}

}  // namespace
