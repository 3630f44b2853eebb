// Math, Boolean, Error and Number: their functions, deviations and texts.
#include <cmath>
#include <limits>

#include "StandardObjectsFixture.h"
#include "base/StandardRandom.h"
#include "code/scriptobject/JS_Realm.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Not constexpr, since std::nan is an ordinary library call. NaN compares unequal even to itself,
// so the tests below look for it with std::isnan instead of comparing with this constant.
const double kNaN = std::nan("");

RValue S(const char* text) { return RValue::String(text); }
RValue R(double d) { return RValue::Real(d); }

// One call of a Math function. An empty args list means a call with no arguments, which has an
// answer of its own: max() is -Infinity, min() is Infinity and abs() is NaN.
struct MathRow {
    const char* function;
    std::vector<RValue> args;
    double expected;  // NaN: the result is NaN; the sign of a zero counts
};

// Adds nothing to the fixture. It gives the tests below their suite name, while the helpers and
// m_trap, which records raised errors, come from the base class.
class StandardObjects : public StandardObjectsTest {};

TEST_F(StandardObjects, MathFunctionsAndTheirDeviations) {
    // Several rows pin answers that differ from the language. NaN counts as 0 in abs and max, so
    // max(-5, NaN) is 0 and max(1, NaN) is 1. round takes ties to the even neighbour, so 2.5 gives
    // 2 and 3.5 gives 4, and 3e9, too large for 32 bits, gives -2147483648. floor(Infinity) is 0
    // and pow(2, Infinity) is 1.
    const MathRow rows[] = {
        {"abs", {}, kNaN},           {"abs", {R(-3)}, 3},          {"abs", {S("-3")}, 3},
        {"abs", {R(kNaN)}, 0},       {"floor", {R(kInf)}, 0},      {"max", {}, -kInf},
        {"min", {}, kInf},           {"max", {R(1), R(kNaN)}, 1},  {"max", {R(-5), R(kNaN)}, 0},
        {"min", {R(3), R(-2), R(7)}, -2},
        {"round", {R(2.5)}, 2},      {"round", {R(3.5)}, 4},       {"round", {R(-2.5)}, -2},
        {"round", {R(0.49)}, 0},     {"round", {R(3e9)}, -2147483648.0},
        {"pow", {R(2), R(10)}, 1024}, {"pow", {R(-8), R(1.0 / 3)}, kNaN}, {"pow", {R(-2), R(3)}, -8},
        {"pow", {R(0), R(-1)}, kInf}, {"pow", {R(-0.0), R(-3)}, -kInf}, {"pow", {R(-0.0), R(2)}, 0},
        {"pow", {R(-0.0), R(3)}, -0.0}, {"pow", {R(5), R(0)}, 1},   {"pow", {R(2), R(kInf)}, 1},
        {"pow", {R(2)}, kNaN},       {"atan2", {R(1), R(0)}, M_PI / 2}, {"atan2", {R(1)}, kNaN},
        {"log", {R(0)}, -kInf},      {"sqrt", {R(-1)}, kNaN},     {"acos", {R(2)}, kNaN},
    };
    ZZObjectBase* math = Global("Math");
    for (const MathRow& row : rows) {
        const RValue got = Call(math, math, row.function, row.args);
        // A wrong kind ends the test at once, because the checks below read val as a double.
        ASSERT_EQ(got.Kind(), (uint32_t)VALUE_REAL) << row.function;
        // NaN needs its own branch: EXPECT_EQ on two NaNs fails even when the result is right.
        if (std::isnan(row.expected)) {
            EXPECT_TRUE(std::isnan(got.val)) << row.function << " gave " << got.val;
        } else {
            EXPECT_EQ(got.val, row.expected) << row.function << " with " << row.args.size() << " arguments";
            // -0.0 == 0.0 holds, so the comparison above cannot tell the zeros apart. The sign bit
            // does: pow(-0, 3) must be -0 and pow(-0, 2) must be +0.
            EXPECT_EQ(std::signbit(got.val), std::signbit(row.expected)) << row.function;
        }
    }
    // Missing arguments and arguments outside a function's domain, such as sqrt(-1), give values
    // and raise no error.
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(StandardObjects, MathPropertiesAreFixedAndFunctionsHaveLengthZero) {
    ZZObjectBase* math = Global("Math");
    EXPECT_TRUE(JS_HasClass(math, "Math"));
    EXPECT_EQ(Get(math, "PI").val, 3.141592653589793);
    // The mask leaves the attribute bits, and zero means not writable, not enumerable and not
    // configurable. The two checks that follow show the effect: PI can be neither assigned nor
    // deleted.
    EXPECT_EQ(JS_FindOwnValue(math, "PI")->flags & JS_ATTR_MASK, 0u);
    EXPECT_FALSE(JS_CanPut(math, "PI"));
    RValue deleted;
    // The last argument asks for non-strict behaviour, in which a refused delete answers false and
    // raises nothing.
    JS_Delete(math, deleted, "PI", false);
    EXPECT_EQ(deleted.val, 0.0);
    // The length is 0 even for functions that use two arguments, such as atan2 and pow.
    for (const char* name : {"abs", "atan2", "max", "pow", "random", "round"})
        EXPECT_EQ(Get(Get(math, name).obj, "length").val, 0.0) << name;
}

TEST_F(StandardObjects, TheStandardGeneratorGivesThePublishedSequence) {
    // The generator keeps its state between calls, so the seed has to be set right before the
    // numbers are drawn. An extra draw in between would shift the whole sequence.
    StandardRandom_Seed(1);
    for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(StandardRandom_Next(), expected);
    // The start-up seed, and Math.random as that stream over 32767.
    StandardRandom_Seed(STANDARD_RANDOM_SEED);
    ZZObjectBase* math = Global("Math");
    // The first call must give 15734 / 32767, about 0.48. The division repeats the one Math.random
    // makes, so the doubles can be compared exactly.
    for (int expected : {15734, 17252, 2291, 16046, 9465})
        EXPECT_EQ(Call(math, math, "random").val, expected / 32767.0);
}

TEST_F(StandardObjects, BooleanObjects) {
    ZZObjectBase* boolean = Global("Boolean");
    // Called as a function, Boolean converts its argument to a bare boolean. With construct,
    // further down, the same conversion ends up inside an object.
    EXPECT_EQ(Call(nullptr, m_global, "Boolean", {S("")}).Kind(), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(Call(nullptr, m_global, "Boolean", {S("x")}).val, 1.0);
    EXPECT_EQ(Call(nullptr, m_global, "Boolean").val, 0.0);
    const RValue fromZero = Construct(boolean, {R(0)});
    ASSERT_EQ(fromZero.Kind(), (uint32_t)VALUE_OBJECT);
    EXPECT_EQ(fromZero.obj->prototype, g_JSRealm.booleanPrototype);
    // The method is looked up on the prototype, but the object passed first is its self, and that
    // is where the boolean is read from.
    EXPECT_EQ(Text(Call(fromZero.obj, g_JSRealm.booleanPrototype, "toString")), "false");
    const RValue valueOf = Call(fromZero.obj, g_JSRealm.booleanPrototype, "valueOf");
    EXPECT_EQ(valueOf.Kind(), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(valueOf.val, 0.0);
    EXPECT_EQ(Text(Call(Construct(boolean, {R(2)}).obj, g_JSRealm.booleanPrototype, "toString")), "true");
    // The prototype is itself accepted as a Boolean object, and it holds false.
    EXPECT_EQ(Text(Call(g_JSRealm.booleanPrototype, g_JSRealm.booleanPrototype, "toString")), "false");
    // Slot 0 holds an object whose "constructor" leads back.
    const RValue* holder = JS_PeekSlot(fromZero.obj, 0);
    // Checked with ASSERT because the next line goes through the pointer.
    ASSERT_TRUE(holder && holder->Kind() == VALUE_OBJECT);
    EXPECT_EQ(Get(holder->obj, "constructor").obj, fromZero.obj);
    // Has to come before the call below, which raises an error on purpose.
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    // An ordinary object as self is refused with an error. It is not converted to a boolean.
    Call(NewObject(), g_JSRealm.booleanPrototype, "toString");
    EXPECT_TRUE(m_trap.Says("Boolean.toString : object is not a Boolean")) << m_trap.Text();
}

TEST_F(StandardObjects, ErrorPrototypesAndToString) {
    const char* kinds[] = {"Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError"};
    // Slot 0 of an error constructor holds the prototype its instances get. The loop below relies
    // on this to reach each prototype.
    EXPECT_EQ(JS_PeekSlot(Global("Error"), 0)->obj, g_JSRealm.errorPrototype);
    for (const char* kind : kinds) {
        ZZObjectBase* constructor = Global(kind);
        ASSERT_NE(constructor, nullptr) << kind;
        ZZObjectBase* prototype = JS_PeekSlot(constructor, 0)->obj;
        // Comparing pointers is enough to recognise "Error", because kind is copied from the same
        // array. Error's prototype hangs directly below Object.prototype, and the other six hang
        // below Error's.
        EXPECT_EQ(prototype->prototype, kind == kinds[0] ? g_JSRealm.objectPrototype : g_JSRealm.errorPrototype) << kind;
        EXPECT_EQ(Text(Get(prototype, "name")), kind);
        EXPECT_EQ(Get(prototype, "constructor").obj, constructor);
        const RValue error = Construct(constructor, {S("bad")});
        EXPECT_EQ(Text(Call(error.obj, prototype, "toString")), std::string(kind) + ": bad");
    }
    // When the name or the message is empty, the ": " between them goes too, so "Named" with no
    // message gives "Named" and not "Named: ".
    const struct {
        const char* name;
        const char* message;
        const char* expected;
    } texts[] = {{"", "only the message", "only the message"}, {"Named", "", "Named"}, {"A", "b", "A: b"}};
    for (const auto& t : texts) {
        ZZObjectBase* error = NewObject();
        // Turns an ordinary object into an Error by its class name alone. No constructor is
        // involved, so name and message can be set freely, empty ones included.
        error->class_name = JS_CLASS_ERROR;
        // 7 sets all three attribute bits: writable 4, configurable 2 and enumerable 1.
        error->AddPropertyString("name", t.name, 7);
        error->AddPropertyString("message", t.message, 7);
        EXPECT_EQ(Text(Call(error, g_JSRealm.errorPrototype, "toString")), t.expected);
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    // An object without the Error class raises a TypeError instead of giving a text.
    Call(NewObject(), g_JSRealm.errorPrototype, "toString");
    EXPECT_TRUE(m_trap.Says("TypeError: NoMessage")) << m_trap.Text();
}

TEST_F(StandardObjects, NumberConstructorAndConstants) {
    ZZObjectBase* number = Global("Number");
    EXPECT_EQ(number->prototype, g_JSRealm.objectPrototype);  // Number.call is undefined
    // Unset, as opposed to undefined, is how a read reports a property found nowhere along the
    // chain.
    EXPECT_EQ(Get(number, "call").kind, (uint32_t)VALUE_UNSET);
    // This is the smallest denormal, about 5e-324. numeric_limits::min() would be the smallest
    // normal double, about 2.2e-308.
    EXPECT_EQ(Get(number, "MIN_VALUE").val, std::numeric_limits<double>::denorm_min());
    // Spaces around the digits are skipped, and the call without arguments below gives 0, not NaN.
    EXPECT_EQ(Call(nullptr, m_global, "Number", {S(" 12 ")}).val, 12.0);
    EXPECT_EQ(Call(nullptr, m_global, "Number").val, 0.0);
    const RValue boxed = NumberObject(7.5);
    EXPECT_EQ(Call(boxed.obj, g_JSRealm.numberPrototype, "valueOf").val, 7.5);
    EXPECT_EQ(Text(Call(boxed.obj, g_JSRealm.numberPrototype, "toLocaleString")), "7.5");
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// Number.prototype.toString with a radix.
TEST_F(StandardObjects, RadixTexts) {
    // In radix 16, -255.5 is -ff.8, because half of 16 is 8. In radix 7, 100 is 2*49 + 0*7 + 2 and
    // a half is 0.333..., whose last digit is rounded up to 4. An undefined radix means 10, and so
    // does a call with two arguments: 255 with 16 and 2 stays "255".
    const struct {
        double x;
        std::vector<RValue> args;
        const char* expected;
    } rows[] = {
        {255, {R(16)}, "ff"},        {-255.5, {R(16)}, "-ff.8"},    {0.5, {R(2)}, "0.1"},
        {-0.25, {R(2)}, "-0.01"},    {0, {R(2)}, "0"},             {kNaN, {R(2)}, "NaN"},
        {kInf, {R(16)}, "Infinity"}, {-kInf, {R(16)}, "-Infinity"}, {255, {R(10)}, "255"},
        {255, {R(16), R(2)}, "255"}, {255, {RValue()}, "255"},     {35, {R(36)}, "z"},
        {0.1, {R(2)}, "0.0001100110011001100110011001100110011001100110011001101"},
        // Odd radices end: the digits stop once they pin the double down.
        {0.5, {R(3)}, "0.1111111111111111111111111111111112"},
        {1.0 / 3, {R(3)}, "0.1"},    {2.0 / 3, {R(3)}, "0.2"},      {100.5, {R(7)}, "202.33333333333333334"},
    };
    for (const auto& row : rows) {
        std::vector<RValue> args = row.args;
        EXPECT_EQ(Text(Call(NumberObject(row.x).obj, g_JSRealm.numberPrototype, "toString", args)), row.expected)
            << row.x;
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    // The nearest whole radices outside the range. The bounds themselves, 2 and 36, are used in
    // the rows above.
    for (double radix : {1.0, 37.0}) {
        // Forgets the error of the previous round, which would otherwise satisfy the check even if
        // this call raised nothing.
        m_trap.Reset();
        Call(NumberObject(1).obj, g_JSRealm.numberPrototype, "toString", {R(radix)});
        EXPECT_TRUE(m_trap.Says("Number.prototype.toString radix must be between 2 and 36 inclusive.")) << radix;
    }
}

// toFixed, toExponential and toPrecision: the printf texts the methods
// give, and the range errors.
TEST_F(StandardObjects, FormattedTexts) {
    // The exponent has at least two digits, as in printf, so 123456 gives 1.23456e+05 where the
    // language gives 1.23456e+5. toFixed leaves fixed notation at 1e21 and drops the sign of -0.
    // The double nearest 1.005 lies just below it, hence 1.00. Without a digit count,
    // toExponential and toPrecision show the digits the number needs, while toFixed shows no
    // fraction.
    const struct {
        const char* method;
        double x;
        std::vector<RValue> args;
        const char* expected;
    } rows[] = {
        {"toFixed", 1.005, {R(2)}, "1.00"},      {"toFixed", 1e21, {R(2)}, "1e+21"},
        {"toFixed", -1e21, {R(2)}, "-1e+21"},    {"toFixed", 3.7, {R(0)}, "4"},
        {"toFixed", 3.14159, {}, "3"},           {"toFixed", kNaN, {R(2)}, "NaN"},
        {"toFixed", -0.0, {R(2)}, "0.00"},       {"toExponential", 123456, {}, "1.23456e+05"},
        {"toExponential", 0.00015, {R(1)}, "1.5e-04"},
        {"toPrecision", 100, {R(5)}, "100.00"},  {"toPrecision", 123.456, {R(4)}, "123.5"},
        {"toPrecision", 7, {R(1)}, "7"},         {"toPrecision", 2.5, {}, "2.5"},
        {"toPrecision", kNaN, {R(3)}, "NaN"},
    };
    for (const auto& row : rows) {
        std::vector<RValue> args = row.args;
        EXPECT_EQ(Text(Call(NumberObject(row.x).obj, g_JSRealm.numberPrototype, row.method, args)), row.expected)
            << row.method << " " << row.x;
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    const struct {
        const char* method;
        double digits;
        const char* message;
    } errors[] = {
        {"toFixed", -1, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toFixed", 21, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toExponential", 21, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20"},
        {"toPrecision", 0, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
    };
    // The range is checked before any formatting: the number is a plain 1 in each row, so the
    // digit count alone causes the error.
    for (const auto& e : errors) {
        m_trap.Reset();
        Call(NumberObject(1).obj, g_JSRealm.numberPrototype, e.method, {R(e.digits)});
        EXPECT_TRUE(m_trap.Says(e.message)) << e.method << " " << e.digits << ": " << m_trap.Text();
    }
}

// Where the language and printf agree, the texts are Node's.
TEST_F(StandardObjects, FixedAndPrecisionTextsAgreeWithNode) {
    // Without Node there is nothing to compare with, so the test is skipped and does not fail.
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    // Rows stay away from the known differences: no toExponential, and nothing from 1e21 up. 1e20
    // is still written out in full, and -0.004 to two digits keeps its sign as -0.00.
    const struct {
        const char* method;
        double x;
        int digits;
    } rows[] = {{"toFixed", 1.005, 2},     {"toFixed", 3.14159, 3},  {"toFixed", -2.345, 1},  {"toFixed", 1234.5678, 0},
                {"toFixed", 0.000001, 7},  {"toFixed", 123.456, 10}, {"toFixed", 1e20, 2},     {"toFixed", -0.004, 2},
                {"toPrecision", 100, 5},   {"toPrecision", 123.456, 4}, {"toPrecision", 0.000123, 2},
                {"toPrecision", 3.14159, 3}, {"toPrecision", 99.99, 3}, {"toPrecision", 42, 2}};
    std::string program;
    for (const auto& row : rows) {
        char line[128];
        // 17 significant digits read back as the same double. The parentheses matter: without them
        // 42.toPrecision would not parse, and a minus sign would apply to the method's result,
        // turning the text back into a number. One line is printed per row, so line i answers row
        // i.
        snprintf(line, sizeof line, "console.log((%.17g).%s(%d));\n", row.x, row.method, row.digits);
        program += line;
    }
    const std::vector<std::string> expected = NodeLines(program, "number_texts");
    // Must be fatal. The loop runs over Node's lines, so if Node printed nothing it would check
    // nothing and pass.
    ASSERT_EQ(expected.size(), std::size(rows));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Text(Call(NumberObject(rows[i].x).obj, g_JSRealm.numberPrototype, rows[i].method, {R(rows[i].digits)})),
                  expected[i])
            << rows[i].method << " " << rows[i].x;
}

TEST_F(StandardObjects, RadixTextsAgreeWithNode) {
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    // Many of these fractions never end in their radix, such as 0.5 in radix 3. Agreement
    // therefore also covers where the digits stop and how the last one is rounded.
    const struct {
        double x;
        int radix;
    } rows[] = {{255, 16}, {-255.5, 16}, {0.1, 2}, {0.5, 3}, {100.5, 7}, {0.1, 3}, {123.456, 36}, {1e-7, 5},
                {-3.75, 8}, {65535.99, 32}, {2.0 / 3, 6}};
    std::string program;
    for (const auto& row : rows) {
        char line[128];
        // The double must arrive in Node unchanged to the last bit, since the number of digits
        // printed depends on it. 2.0 / 3 is written as 0.66666666666666663 for that reason.
        snprintf(line, sizeof line, "console.log((%.17g).toString(%d));\n", row.x, row.radix);
        program += line;
    }
    const std::vector<std::string> expected = NodeLines(program, "radix_texts");
    // Guards the indexing below and catches a Node run that ended early.
    ASSERT_EQ(expected.size(), std::size(rows));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Text(Call(NumberObject(rows[i].x).obj, g_JSRealm.numberPrototype, "toString", {R(rows[i].radix)})),
                  expected[i])
            << rows[i].x << " in radix " << rows[i].radix;
}

}  // namespace
