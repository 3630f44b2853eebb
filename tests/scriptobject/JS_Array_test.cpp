// Arrays and Arguments objects: elements, the length through its native
// getter and setter, searching, unshift, the quicksort's stop statuses.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "ScriptObjectFixture.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Arguments.h"

namespace {

using Arrays = ScriptObjectTest;

// Every element made here is a real, so a test that needs strings or int32 elements writes its
// list out by hand.
std::vector<RValue> Numbers(std::initializer_list<double> values) {
    std::vector<RValue> out;
    for (double v : values) out.push_back(RValue::Real(v));
    return out;
}

// Runs a native routine directly, with no script call around it. The argument list is taken by
// value, so a routine that writes to its arguments changes this copy and not the caller's list.
// With no arguments the count is 0 and the data pointer may be null, so a routine has to look at
// the count first.
RValue Call(TRoutine routine, ZZObjectBase* self, std::vector<RValue> args) {
    RValue result;
    routine(result, reinterpret_cast<CInstance*>(self), nullptr, (int)args.size(), args.data());
    return result;
}

// Real keys are cut towards zero before the range check: 2.9 reads element 2, which is 12, and
// -0.5 becomes 0 and reads 10. The keys -1 and 3 lie outside the three elements and give
// undefined, still with a true return.
TEST_F(Arrays, GetElementTruncatesRealKeys) {
    ZZObjectBase* array = NewArray(Numbers({10, 11, 12}));
    struct Case {
        RValue key;
        double expected;  // NAN: undefined
    } cases[] = {{RValue::Real(2.9), 12}, {RValue::Real(-1), NAN}, {RValue::Int32(0), 10},
                 {RValue::Real(3), NAN},   {RValue::Real(-0.5), 10}, {RValue::Int64(1), 11}};
    for (const Case& c : cases) {
        // The result starts as a string, so an undefined answer has to be written by the call and
        // can't be left over from the start.
        RValue result = RValue::String("old");
        ASSERT_TRUE(JS_Array_GetElement(RValue::Object(array), c.key, result));
        if (std::isnan(c.expected)) EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED) << KindName(c.key);
        else EXPECT_EQ(result.val, c.expected) << KindName(c.key);
    }
    RValue result;
    // False means that the value is not an array at all, which keeps it apart from a missing
    // index, where the call returns true with undefined.
    EXPECT_FALSE(JS_Array_GetElement(RValue::Real(1), RValue::Real(0), result));
    EXPECT_FALSE(JS_Array_GetElement(RValue::Object(NewObject()), RValue::Real(0), result));
    // Index names are all digits, the empty one meaning 0; holes read
    // undefined.
    EXPECT_EQ(Get(array, "0").val, 10.0);
    EXPECT_EQ(Get(array, "").val, 10.0);
    // Leading zeros don't change the index, so 01 and 1 name the same element.
    EXPECT_EQ(Get(array, "01").val, 11.0);
    EXPECT_EQ(Get(array, "1").val, 11.0);
    Store(array)->slots[1] = RValue::Unset();
    RValue hole = RValue::String("old");
    ASSERT_TRUE(JS_Array_GetElement(RValue::Object(array), RValue::Real(1), hole));
    EXPECT_EQ(hole.Kind(), (uint32_t)VALUE_UNDEFINED);
    // As a property a hole is missing, so the lookup finds nothing.
    EXPECT_EQ(Get(array, "1").kind, (uint32_t)VALUE_UNSET);
}

TEST_F(Arrays, LengthShrinksAndGrowsThroughItsAccessor) {
    RValue text = RValue::String("kept");
    ZZObjectBase* array = NewArray({RValue::Real(0), RValue::Real(1), text, text, text});
    // Three elements and the local variable hold the one string, which makes four references.
    EXPECT_EQ(text.str->refcount, 4);
    // The pointer to the length cell is used for the three setter calls below, so the test also
    // relies on that cell staying in place while the elements are resized.
    RValue* length = JS_FindOwnValue(array, "length");
    ASSERT_TRUE(JS_IsAccessorPair(*length));
    EXPECT_EQ(Get(array, "length").val, 5.0);

    JS_CallSetter(array, RValue::Real(2), *length);
    EXPECT_EQ(Get(array, "length").val, 2.0);
    EXPECT_EQ(text.str->refcount, 1);  // elements 2 to 4 released
    // Growing from 2 to 4 must not bring the released strings back. The new cells exist and hold
    // undefined, unlike the hole in the test above, which the lookup by name reports as unset.
    JS_CallSetter(array, RValue::Real(4), *length);
    EXPECT_EQ(Get(array, "length").val, 4.0);
    EXPECT_EQ(Get(array, "1").val, 1.0);
    EXPECT_EQ(Get(array, "2").Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Get(array, "3").Kind(), (uint32_t)VALUE_UNDEFINED);
    JS_CallSetter(array, RValue::Real(0), *length);
    EXPECT_EQ(Get(array, "length").val, 0.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(Arrays, AHugeLengthIsARangeErrorAndChangesNothing) {
    ZZObjectBase* array = NewArray(Numbers({1, 2}));
    // The first length is the largest uint32 and the second is one more than the element limit.
    // Both must be refused before the array is touched, so the length still reads 2 afterwards.
    for (double n : {4294967295.0, (double)JS_MAX_ELEMENTS + 1}) {
        // Without this reset the error of the first length would let the second one pass.
        m_trap.Reset();
        Call(JS_Array_SetLength, array, {RValue::Real(n)});
        EXPECT_TRUE(m_trap.Says("RangeError")) << n;
        EXPECT_EQ(Get(array, "length").val, 2.0);
    }
    m_trap.Reset();
    // The refused lengths must leave the array usable, so an ordinary unshift still goes through
    // without an error.
    Call(JS_Array_Unshift, array, {RValue::Real(1)});
    EXPECT_FALSE(m_trap.Raised());
}

// On a plain object the getter answers 0 and the setter does nothing: it must not give the object
// an element store.
TEST_F(Arrays, LengthOfWhatIsNoArrayIsZero) {
    EXPECT_EQ(Call(JS_Array_GetLength, NewObject(), {}).val, 0.0);
    ZZObjectBase* o = NewObject();
    Call(JS_Array_SetLength, o, {RValue::Real(3)});
    EXPECT_EQ(JS_ElementStore(o), nullptr);
}

TEST_F(Arrays, IndexOfAndLastIndexOf) {
    // The int32 at index 3 equals the real 1, so lastIndexOf for 1 gives 3. Started from index 1
    // it passes over the string and ends at 0.
    ZZObjectBase* array = NewArray({RValue::Real(1), RValue::String("a"), RValue::Real(1), RValue::Int32(1)});
    struct Case {
        TRoutine routine;
        std::vector<RValue> args;
        double expected;
    } cases[] = {
        {JS_Array_IndexOf, {RValue::Real(1)}, 0},
        {JS_Array_IndexOf, {RValue::Real(1), RValue::Real(1)}, 2},
        {JS_Array_IndexOf, {RValue::Real(1), RValue::Real(-1)}, -1},  // a negative start finds nothing
        {JS_Array_IndexOf, {RValue::String("a"), RValue::Real(-2)}, -1},
        {JS_Array_IndexOf, {RValue::String("a"), RValue::Real(-9)}, -1},
        {JS_Array_IndexOf, {RValue::Real(1), RValue::Real(4)}, -1},
        {JS_Array_IndexOf, {RValue::Int32(1), RValue::Real(1)}, 2},  // an int32 is a number
        {JS_Array_IndexOf, {RValue::String("a")}, 1},
        {JS_Array_IndexOf, {}, -1},
        {JS_Array_LastIndexOf, {RValue::Real(1)}, 3},
        {JS_Array_LastIndexOf, {RValue::Real(1), RValue::Real(100)}, 3},
        {JS_Array_LastIndexOf, {RValue::Real(1), RValue::Real(1)}, 0},
        {JS_Array_LastIndexOf, {RValue::Real(1), RValue::Real(-2)}, -1},
        {JS_Array_LastIndexOf, {RValue::String("a"), RValue::Real(-4)}, -1},
        {JS_Array_LastIndexOf, {RValue::Real(1), RValue::Real(-9)}, -1},
    };
    for (const Case& c : cases) {
        RValue result = Call(c.routine, array, c.args);
        EXPECT_EQ(result.Kind(), (uint32_t)VALUE_REAL);
        EXPECT_EQ(result.val, c.expected) << (c.routine == JS_Array_IndexOf ? "indexOf " : "lastIndexOf ")
                                          << c.args.size();
    }
    // A receiver that is no array, and an array with no elements, give -1 like a failed search.
    EXPECT_EQ(Call(JS_Array_IndexOf, NewObject(), {RValue::Real(1)}).val, -1.0);
    EXPECT_EQ(Call(JS_Array_LastIndexOf, NewArray({}), {RValue::Real(1)}).val, -1.0);
}

// The old elements are moved and not copied: the string keeps two references, one from the local
// variable and one from the array, before and after the call. The new elements go in front in
// argument order, so the array becomes x, 9, a, 2.
TEST_F(Arrays, UnshiftMovesElementsAndKeepsTheirReferences) {
    RValue a = RValue::String("a");
    ZZObjectBase* array = NewArray({a, RValue::Real(2)});
    EXPECT_EQ(a.str->refcount, 2);
    RValue result = Call(JS_Array_Unshift, array, {RValue::String("x"), RValue::Real(9)});
    // Unshift returns the new length, 2 + 2 = 4. Called without arguments, as at the end of this
    // test, it returns the length unchanged.
    EXPECT_EQ(result.val, 4.0);
    EXPECT_EQ(a.str->refcount, 2);
    EXPECT_STREQ(ValueStringText(Get(array, "0")), "x");
    EXPECT_EQ(Get(array, "1").val, 9.0);
    EXPECT_EQ(Get(array, "2").str, a.str);
    EXPECT_EQ(Get(array, "3").val, 2.0);
    EXPECT_EQ(Call(JS_Array_Unshift, array, {}).val, 4.0);
}

// The answer depends on the first argument, which is why the receiver can be null. No argument
// gives false, and the result is of the bool kind, not a real.
TEST_F(Arrays, IsArray) {
    EXPECT_EQ(Call(JS_Array_IsArray, nullptr, {RValue::Object(NewArray({}))}).Kind(), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(Call(JS_Array_IsArray, nullptr, {RValue::Object(NewArray({}))}).val, 1.0);
    EXPECT_EQ(Call(JS_Array_IsArray, nullptr, {RValue::Object(NewObject())}).val, 0.0);
    EXPECT_EQ(Call(JS_Array_IsArray, nullptr, {}).val, 0.0);
}

// Ignores the context pointer. NaN would compare as equal to everything, because both tests are
// false for it.
int32_t Ascending(void*, RValue* a, RValue* b) { return a->val < b->val ? -1 : a->val > b->val ? 1 : 0; }
// By the whole part only: cells of one whole part are equal.
int32_t ByWholePart(void*, RValue* a, RValue* b) {
    const double x = std::floor(a->val), y = std::floor(b->val);
    return x < y ? -1 : x > y ? 1 : 0;
}
// Fails on the call it is told, part way through the sort.
struct Failing {
    int calls = 0;
    // Counted from 1, because the counter goes up before the test. With 0 the comparison doesn't
    // fail.
    int failAt = 0;
};
// Counting comes first, so a sort that went on after the stop would push the counter past failAt,
// and the test would see it.
int32_t FailOnCall(void* context, RValue* a, RValue* b) {
    Failing* failing = static_cast<Failing*>(context);
    if (++failing->calls == failing->failAt) return JS_SORT_CONVERSION_FAILED;
    return Ascending(nullptr, a, b);
}

std::vector<double> ValuesOf(const std::vector<RValue>& cells) {
    std::vector<double> values;
    for (const RValue& v : cells) values.push_back(v.val);
    return values;
}

TEST_F(Arrays, SortIsStableWhateverTheKeys) {
    // The fixed seed gives the same keys on each run. The stopped sorts further down draw from the
    // same generator, so a change to the shapes or sizes changes their input too.
    std::mt19937 random(7);
    // Few keys, many keys, in order, falling: each cell is its key plus its
    // place over a million, so a stable sort by the key alone sorts the
    // whole values.
    const std::function<int(int, int)> shapes[] = {
        [&](int, int) { return (int)(random() % 4); },
        [&](int, int) { return (int)(random() % 5000); },
        [](int i, int) { return i; },
        [](int i, int n) { return n - i; },
        [](int i, int) { return i % 2 ? 1 : 0; },
    };
    for (const auto& key : shapes) {
        for (int n : {0, 1, 2, 3, 10, 65, 1000, 20000}) {
            std::vector<RValue> cells;
            // Key 3 at place 7 becomes 3.000007. With at most 20000 cells the added part stays
            // below 0.02, so the whole part is still the key.
            for (int i = 0; i < n; ++i) cells.push_back(RValue::Real(key(i, n) + i / 1e6));
            std::vector<double> expected = ValuesOf(cells);
            // std::sort is not stable, but no two whole values are equal here, so there is just
            // one sorted order to compare with.
            std::sort(expected.begin(), expected.end());
            // Both bounds are inclusive. For n = 0 the range is 0 to -1, which must return 0
            // without touching a cell.
            ASSERT_EQ(JS_ArrayQuickSort(cells.data(), 0, n - 1, nullptr, ByWholePart), 0);
            EXPECT_EQ(ValuesOf(cells), expected) << n;
        }
    }
    // Stopped part way (in a run, an insertion or a merge), each cell is
    // still held once, and no call follows the stop.
    for (int failAt : {1, 8, 500, 3000, 7000}) {
        std::vector<RValue> cells;
        for (int i = 0; i < 1000; ++i) cells.push_back(RValue::Real(random() % 300));
        std::vector<double> expected = ValuesOf(cells);
        std::sort(expected.begin(), expected.end());
        // The stop has to fall inside the sort. The last case needs at least 7000 comparisons for
        // 1000 cells; a sort that made fewer would finish and return 0.
        Failing failing{0, failAt};
        EXPECT_EQ(JS_ArrayQuickSort(cells.data(), 0, 999, &failing, FailOnCall), JS_SORT_CONVERSION_FAILED);
        EXPECT_EQ(failing.calls, failAt);
        // The order after a stop is left open. Sorting both lists shows a lost or doubled cell
        // without depending on that order.
        std::vector<double> held = ValuesOf(cells);
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, expected) << failAt;
    }
    EXPECT_EQ(JS_SortStatusFromConversion(1), JS_SORT_CONVERSION_FAILED);
    EXPECT_EQ(JS_SortStatusFromConversion(2), JS_SORT_EXCEPTION);
    EXPECT_EQ(JS_SortStatusFromConversion(0), 0);
}

// ---- Arguments objects ----

using ArgumentsObjects = ScriptObjectTest;

TEST_F(ArgumentsObjects, SizedByTheCalleesParameters) {
    ZZObjectBase* callee = NewObject();
    JS_StoreProperty(callee, "length", RValue::Real(3), 0);
    struct Case {
        int argc;
        bool strict;
        double formal;
        int32_t cells;
    } cases[] = {{1, false, 3, 3}, {1, true, 3, 3}, {4, false, 3, 4}, {0, false, 2.7, 2},
                 {2, false, 1e12, 2}, {2, false, NAN, 2}};
    for (const Case& c : cases) {
        JS_StoreProperty(callee, "length", RValue::Real(c.formal), 0);
        std::vector<RValue> args;
        for (int i = 0; i < c.argc; ++i) args.push_back(RValue::Real(10 + i));
        RValue result;
        JS_CreateArgumentsObject(result, callee, c.argc, args.data(), c.strict);
        ZZObjectBase* arguments = result.obj;
        EXPECT_STREQ(arguments->class_name, "Arguments");
        EXPECT_EQ(Get(arguments, "length").val, (double)c.argc);
        EXPECT_EQ(JS_FindOwnValue(arguments, "length")->flags, JS_ATTR_HIDDEN);
        ZZObjectBase* store = JS_ElementStore(arguments);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->slot_count, c.cells) << c.argc << " " << c.formal;
        for (int i = 0; i < c.cells; ++i) {
            if (i < c.argc) {
                EXPECT_EQ(Get(arguments, std::to_string(i).c_str()).val, 10.0 + i);
                EXPECT_EQ(store->slots[i].flags, JS_ATTR_ASSIGNED);
            } else {
                // Cells between the argument count and the store size are present and read
                // undefined.
                EXPECT_EQ(Get(arguments, std::to_string(i).c_str()).Kind(), (uint32_t)VALUE_UNDEFINED);
            }
        }
        const RValue* own = JS_FindOwnValue(arguments, "callee");
        if (c.strict) {
            EXPECT_EQ(own, nullptr);
        } else {
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->obj, callee);
            EXPECT_EQ(own->flags, JS_ATTR_HIDDEN);
        }
    }
}

TEST_F(ArgumentsObjects, ElementsAreCopiesAndPutsBeyondTheStoreBecomeProperties) {
    RValue args[2] = {RValue::String("a"), RValue::Real(2)};
    RValue result;
    // A null callee is accepted, and the store then gets its size from the two arguments.
    JS_CreateArgumentsObject(result, nullptr, 2, args, false);
    ZZObjectBase* arguments = result.obj;
    EXPECT_EQ(args[0].str->refcount, 2);
    JS_Arguments_Put(arguments, RValue::Real(7), "0");
    // The put replaced the object's own copy and released its reference. The caller's argument
    // array still holds the string.
    EXPECT_EQ(args[0].str->refcount, 1);
    EXPECT_EQ(Get(arguments, "0").val, 7.0);
    // Index 5 is outside the two cells, so the value is kept as a named property. Neither the
    // store nor the length grows for it.
    JS_Arguments_Put(arguments, RValue::Real(8), "5");
    EXPECT_EQ(Get(arguments, "5").val, 8.0);
    EXPECT_EQ(JS_ElementStore(arguments)->slot_count, 2);
    EXPECT_EQ(Get(arguments, "length").val, 2.0);
    EXPECT_EQ(Get(arguments, "missing").kind, (uint32_t)VALUE_UNSET);
}

}  // namespace
