// The global functions, the built-in scope object and the placeholders.
#include <cmath>

#include "ScriptObjectFixture.h"
#include "code/Code_Function.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Global.h"
#include "code/scriptobject/JS_ObjectObject.h"
#include "code/scriptobject/JS_Realm.h"

namespace {

using GlobalFunctions = ScriptObjectTest;

// Calls a global function directly and returns its number. A result of another type becomes
// -12345, a value no case expects, while NaN counts as a number and passes through.
double Parse(TRoutine routine, std::vector<RValue> args) {
    RValue result;
    routine(result, nullptr, nullptr, (int)args.size(), args.data());
    return result.Kind() == VALUE_REAL ? result.val : -12345;
}

TEST_F(GlobalFunctions, ParseIntWrapsItsAccumulatorAndKnowsItsRadixes) {
    // The accumulator is 32 bits wide: 4294967297 is 2^32 + 1 and wraps to 1, and 2147483648 wraps
    // to -2147483648. For "-2147483649" the digits wrap to -2147483647, and the sign then makes
    // that 2147483647. With radix 8 the "0x" prefix is not recognised, so "0x10" stops after its
    // first zero. A vertical tab is not skipped as white space, unlike the tab and the line
    // breaks.
    struct Case {
        const char* text;
        double radix;  // NAN: none
        double expected;  // NAN: NaN
    } cases[] = {
        {"  -0x1A", NAN, -26},          {"0x", NAN, NAN},        {"12abc", NAN, 12},
        {"z", 36, 35},                  {"7", 1, NAN},           {"7", 37, NAN},
        {"08", NAN, 8},                 {"\v5", NAN, NAN},       {"\t\n\f\r 5", NAN, 5},
        {"4294967297", NAN, 1},         {"2147483648", NAN, -2147483648.0},
        {"-2147483649", NAN, 2147483647}, {"ff", 16, 255},       {"0x10", 8, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {RValue::String(c.text)};
        // A NaN radix means that the argument is left out altogether, so the function sees one
        // argument and not a NaN.
        if (!std::isnan(c.radix)) args.push_back(RValue::Real(c.radix));
        const double got = Parse(JS_ParseInt, args);
        // NaN is unequal to itself, so an equality check could never pass for these cases.
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(got)) << c.text << " gave " << got;
        else EXPECT_EQ(got, c.expected) << c.text;
    }
    EXPECT_TRUE(std::isnan(Parse(JS_ParseInt, {})));
}

TEST_F(GlobalFunctions, ParseFloatReadsTheDecimalPrefix) {
    // Reading stops at the first character that does not fit: "1e" gives 1 because the exponent
    // has no digits, and "0x1A" gives 0. A number too large for a double, such as 1e400, is
    // expected as NaN here and not as infinity.
    const std::pair<const char*, double> cases[] = {
        {"3.5e2x", 350}, {".5", 0.5}, {"1e400", NAN}, {"abc", NAN}, {"  -2.5e-1", -0.25}, {"1e", 1}, {"0x1A", 0},
    };
    for (const auto& [text, expected] : cases) {
        const double got = Parse(JS_ParseFloat, {RValue::String(text)});
        if (std::isnan(expected)) EXPECT_TRUE(std::isnan(got)) << text;
        else EXPECT_EQ(got, expected) << text;
    }
    EXPECT_TRUE(std::isnan(Parse(JS_ParseFloat, {})));
}

TEST_F(GlobalFunctions, IsNaNAndIsFiniteConvertTheirArgument) {
    // The string "abc" converts to NaN, so it counts as one, while 1e308 still lies within the
    // range of a double and is finite.
    RValue result, text = RValue::String("abc"), big = RValue::Real(1e308), infinite = RValue::Real(INFINITY);
    JS_IsNaN(result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(result.Kind(), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(result.val, 1.0);
    JS_IsFinite(result, nullptr, nullptr, 1, &big);
    EXPECT_EQ(result.val, 1.0);
    JS_IsFinite(result, nullptr, nullptr, 1, &infinite);
    EXPECT_EQ(result.val, 0.0);
}

TEST_F(GlobalFunctions, BuiltinAccessorsHaveTheHalvesTheVariableHas) {
    TGetVarRoutine getter = [](CInstance*, int32_t, RValue& out) { out = RValue::Real(7); return true; };
    Variable_BuiltIn_Add("test_seven", getter, nullptr);  // only the registry's routines are run
    ZZObjectBase* readOnly = JS_CreateBuiltinAccessor(getter, nullptr);
    // A missing setter may show as no slot or as an unset one; both are accepted.
    EXPECT_EQ(JS_PeekSlot(readOnly, 1) ? JS_PeekSlot(readOnly, 1)->kind : (uint32_t)VALUE_UNSET, (uint32_t)VALUE_UNSET);
    ZZObjectBase* holder = NewObject();
    JS_StoreProperty(holder, "v", RValue::Object(readOnly), RVFLAG_ENUMERABLE);
    // Reading the property runs the registered getter through the pair and yields its 7, not the
    // pair object.
    EXPECT_EQ(Get(holder, "v").val, 7.0);
    const RValue* getterFunction = JS_PeekSlot(readOnly, 0);
    ASSERT_TRUE(getterFunction);
    EXPECT_EQ(Get(getterFunction->obj, "length").val, 0.0);
    // Empties the variable registry, which is shared by the whole program, so the row added here
    // does not reach other tests.
    Variable_Free();
}

TEST_F(GlobalFunctions, BuiltinVariableFunctionsTakeTheirArgumentsAndConstructPlainObjects) {
    TGetVarRoutine getter = [](CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, 1); };
    TSetVarRoutine setter = [](CInstance*, int32_t, RValue&) { return true; };
    ZZObjectBase* pair = JS_CreateBuiltinAccessor(getter, setter);
    // Indexed by half: the getter takes no argument, the setter takes the new value.
    const double lengths[] = {0, 1};
    for (int32_t half = 0; half < 2; ++half) {
        ZZObjectBase* function = JS_PeekSlot(pair, half)->obj;
        ASSERT_TRUE(JS_FindOwnValue(function, "length"));
        EXPECT_EQ(JS_FindOwnValue(function, "length")->val, lengths[half]);
        EXPECT_EQ(function->prototype, g_JSRealm.functionPrototype);
        const RValue* construct = JS_FindOwnValue(function, JS_PROP_CONSTRUCT);
        ASSERT_TRUE(construct && construct->Kind() == VALUE_PTR);
        RValue made;
        // The construct entry is a raw routine pointer, so it is cast back and called directly.
        // Even a function that stands for a variable makes an ordinary object when constructed.
        reinterpret_cast<TRoutine>(construct->ptr)(made, nullptr, nullptr, 0, nullptr);
        ASSERT_EQ(made.Kind(), (uint32_t)VALUE_OBJECT);
        EXPECT_STREQ(made.obj->class_name, JS_CLASS_OBJECT);
    }
}

// Moved onto an object that is no instance (a script can do so through the
// prototype chain), an instance row's routine does not run.
TEST_F(GlobalFunctions, InstanceRowsRunOnlyForInstances) {
    // Static, so that the lambdas can count without capturing anything; a lambda with captures
    // does not convert to a plain routine pointer. The reset on the next line matters when the
    // test is repeated in one process.
    static int runs = 0;
    runs = 0;
    TGetVarRoutine getter = [](CInstance*, int32_t, RValue& out) { ++runs; return Variable_NumberOut(out, 5); };
    TSetVarRoutine setter = [](CInstance*, int32_t, RValue&) { ++runs; return true; };
    Variable_BuiltIn_Add("test_instance_row", getter, setter);
    // Makes the instance rows span all registered rows, so the row just added counts as one of
    // them.
    g_BuiltinInstanceVariableCount = g_BuiltinVariableCount;
    ZZObjectBase* plain = NewObject();
    JS_StoreProperty(plain, "v", RValue::Object(JS_CreateBuiltinAccessor(getter, setter)), RVFLAG_ENUMERABLE);
    EXPECT_EQ(Get(plain, "v").Kind(), (uint32_t)VALUE_UNDEFINED);
    // The write must be dropped without running the setter, just as the read above gave undefined
    // without running the getter.
    JS_Put(plain, RValue::Real(3), "v", false);
    EXPECT_EQ(runs, 0);
    // Only the kind changes, while the property and its pair stay the same, so the kind alone
    // decides whether the routine runs.
    plain->object_kind = OBJECT_KIND_INSTANCE;  // as an instance's record
    EXPECT_EQ(Get(plain, "v").val, 5.0);
    plain->object_kind = OBJECT_KIND_PLAIN;
    // The single run is the read made while the object counted as an instance.
    EXPECT_EQ(runs, 1);
    Variable_Free();
}

TEST_F(GlobalFunctions, NativeAccessorsFillBothHalves) {
    ZZObjectBase* pair = JS_CreateNativeAccessor(JS_Array_GetLength, JS_Array_SetLength);
    for (int32_t half = 0; half < 2; ++half) {
        const RValue* cell = JS_PeekSlot(pair, half);
        ASSERT_TRUE(cell && cell->Kind() == VALUE_ACCESSOR);
        ASSERT_TRUE(JS_FindOwnValue(cell->obj, "length"));
        // Both halves report length 0, the setter too, unlike the functions made for built-in
        // variables, whose setter reports 1. They also have no construct entry.
        EXPECT_EQ(JS_FindOwnValue(cell->obj, "length")->val, 0.0);
        EXPECT_EQ(JS_FindOwnValue(cell->obj, JS_PROP_CONSTRUCT), nullptr);
    }
}

}  // namespace
