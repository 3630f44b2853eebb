// Date (calendar arithmetic, UTC, parse, toISOString) and JSON (parse and
// stringify texts, refused cycles).
#include <cmath>

#include "StandardObjectsFixture.h"
#include "base/Function_DS_Routines.h"
#include "code/scriptobject/JS_ObjectObject.h"
#include "code/scriptobject/JS_Realm.h"

namespace {

// A getter that works with a ds_map while JSON holds the containers' lock.
void F_GetterUsingMaps(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The map gets one entry before it is measured, so the getter returns 1, the number that the
    // stringify test below looks for. The map is destroyed again, and nothing is left behind.
    RValue map;
    F_DsMapCreate(map, nullptr, nullptr, 0, nullptr);
    // The map comes first in the list, so the same array serves the size and destroy calls with a
    // count of 1.
    RValue args[3] = {map, RValue::String("k"), RValue::Real(5)};
    RValue ignored;
    F_DsMapAdd(ignored, nullptr, nullptr, 3, args);
    F_DsMapSize(result, nullptr, nullptr, 1, args);
    F_DsMapDestroy(ignored, nullptr, nullptr, 1, args);
}

RValue S(const char* text) { return RValue::String(text); }
RValue R(double d) { return RValue::Real(d); }

// The helpers look up Date and JSON as global objects and call their functions by name, so the
// tests also cover how those functions are installed.
class DateAndJson : public StandardObjectsTest {
protected:
    double Utc(std::vector<RValue> args) { return Call(nullptr, Global("Date"), "UTC", args).val; }
    double Parse(const char* text) { return Call(nullptr, Global("Date"), "parse", {S(text)}).val; }
    RValue NewDate(std::vector<RValue> args) { return Construct(Global("Date"), args); }
    std::string Iso(double t) { return Text(Call(NewDate({R(t)}).obj, g_JSRealm.datePrototype, "toISOString")); }
    // Reads the stored time straight from the object, because getTime raises an error, as a test
    // below shows. The value must be a Date object: the property pointer is used without a check.
    static double TimeOf(const RValue& date) { return JS_FindOwnValue(date.obj, JS_PROP_PRIMITIVE_VALUE)->val; }
    std::string Stringify(const RValue& v) { return Text(Call(nullptr, Global("JSON"), "stringify", {v})); }
    RValue ParseJson(const char* text) { return Call(nullptr, Global("JSON"), "parse", {S(text)}); }
};

// Months count from 0, so 2000, 2, 1 is the first of March, and month -1 is December of the year
// before. Year 99 means 1999. With no arguments the result is the start of 1900. A fraction is
// rounded down: -0.5 milliseconds gives the last millisecond of 1999. The 29th of February 2100
// doesn't exist and becomes the first of March.
TEST_F(DateAndJson, UtcValues) {
    const struct {
        std::vector<RValue> args;
        double expected;
    } rows[] = {
        {{R(2000), R(0)}, 946684800000},          {{R(2000), R(2), R(1)}, 951868800000},
        {{R(2001), R(10), R(1)}, 1004572800000},  {{R(99), R(0)}, 915148800000},
        {{R(2000), R(-1), R(1)}, 944006400000},   {{R(1969), R(11), R(31)}, -86400000},
        {{}, -2208988800000},                     {{R(2000), R(0), R(1), R(1), R(2), R(3), R(4)}, 946688523004},
        {{R(2000), R(0), R(1), R(0), R(0), R(0), R(-0.5)}, 946684799999},
        {{R(1600), R(1), R(29)}, -11670998400000}, {{R(2100), R(1), R(29)}, 4107542400000},
    };
    for (const auto& row : rows) EXPECT_EQ(Utc(row.args), row.expected) << row.args.size() << " arguments";
    // A year far out of range gives NaN without raising an error.
    EXPECT_TRUE(std::isnan(Utc({R(8.64e15), R(0)})));
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(DateAndJson, UtcValuesAgreeWithNode) {
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    // The row with month 14 overflows every field after the year: month 14 is March 2001, day 40
    // is the 9th of April, and the rest carries on to the 10th of April, 02:02:02.001.
    const int fields[][7] = {{2000, 0, 1, 0, 0, 0, 0},    {1999, 11, 31, 23, 59, 59, 999}, {1970, 0, 1, 0, 0, 0, 0},
                             {1969, 0, 1, 12, 0, 0, 0},   {2024, 1, 29, 6, 30, 0, 0},      {1900, 1, 28, 0, 0, 0, 0},
                             {2000, 14, 40, 25, 61, 61, 1001}, {-50, 5, 15, 0, 0, 0, 0},   {275000, 0, 1, 0, 0, 0, 0},
                             {1582, 9, 15, 0, 0, 0, 0}};
    std::string program;
    for (const auto& f : fields) {
        char line[160];
        // Seven ints of at most 11 characters and the fixed text stay well below the 160 bytes, so
        // no line is cut off.
        snprintf(line, sizeof line, "console.log(Date.UTC(%d,%d,%d,%d,%d,%d,%d));\n", f[0], f[1], f[2], f[3], f[4],
                 f[5], f[6]);
        program += line;
    }
    const std::vector<std::string> expected = NodeLines(program, "date_utc");
    // Stops the test if node printed a different number of lines, because the loop below uses the
    // line number as an index into the fields.
    ASSERT_EQ(expected.size(), std::size(fields));
    for (size_t i = 0; i < expected.size(); ++i) {
        std::vector<RValue> args;
        for (int v : fields[i]) args.push_back(R(v));
        char got[64];
        // Printed without decimals or exponent, so the text can be compared directly with what
        // node wrote.
        snprintf(got, sizeof got, "%.0f", Utc(args));
        EXPECT_EQ(got, expected[i]) << "row " << i;
    }
}

TEST_F(DateAndJson, ParseAndIsoText) {
    // An offset is subtracted to get UTC: 12:00+02:00 is 10 hours into the day, and 12:00-01:30 is
    // 13.5 hours. A time without an offset counts as UTC. Text that doesn't start with a year
    // gives 0, not NaN.
    const struct {
        const char* text;
        double expected;
    } parses[] = {
        {"2015", 1420070400000},
        {"2000-02-29T00:00:00.000Z", 951782400000},
        {"2000-02-29T12:00:00+02:00", 951782400000 + 10 * 3600000.0},
        {"2000-02-29T12:00:00-01:30", 951782400000 + 13.5 * 3600000.0},
        {"2000-02-29T12:00", 951782400000 + 12 * 3600000.0},
        {"2000-0x", 946684800000},  // a broken field ends the text
        {"hello", 0},
        {"", 0},
    };
    for (const auto& p : parses) EXPECT_EQ(Parse(p.text), p.expected) << p.text;
    // The added 3723004 is 1 hour, 2 minutes, 3 seconds and 4 milliseconds. A time of -1 must fall
    // into the day before 1970, which needs rounding down and not towards zero.
    const struct {
        double time;
        const char* iso;
    } isos[] = {{0, "1970-01-01T00:00:00.000Z"},
                {-1, "1969-12-31T23:59:59.999Z"},
                {951782400000, "2000-02-29T00:00:00.000Z"},
                {1004572800000 + 3723004, "2001-11-01T01:02:03.004Z"},
                {-62135596800000, "0001-01-01T00:00:00.000Z"}};
    for (const auto& i : isos) {
        EXPECT_EQ(Iso(i.time), i.iso) << i.time;
        // Parsing the text again must give the same time, so both directions are checked against
        // each other.
        EXPECT_EQ(Parse(i.iso), i.time) << i.iso;
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(DateAndJson, DateObjects) {
    // With several arguments the constructor follows the same rules as UTC: the fraction is
    // rounded down, and a year out of range gives NaN.
    EXPECT_EQ(TimeOf(NewDate({R(2000), R(0), R(1), R(0), R(0), R(0), R(-0.5)})), 946684799999);
    EXPECT_TRUE(std::isnan(TimeOf(NewDate({R(8.64e15), R(0)}))));
    // A single number is stored as it is, even when it is too large for a calendar date, but NaN
    // becomes 0.
    EXPECT_EQ(TimeOf(NewDate({R(1e20)})), 1e20);
    EXPECT_EQ(TimeOf(NewDate({R(std::nan(""))})), 0);
    EXPECT_EQ(TimeOf(NewDate({S("2015")})), 1420070400000);
    const double now = TimeOf(NewDate({}));
    // The clock is read in whole seconds, so the time divides by 1000. The same goes for now.
    EXPECT_EQ(std::fmod(now, 1000), 0);
    EXPECT_EQ(std::fmod(Call(nullptr, Global("Date"), "now").val, 1000), 0);
    EXPECT_EQ(Get(Global("Date"), "length").val, 7);
    EXPECT_EQ(NewDate({}).obj->prototype, g_JSRealm.datePrototype);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();

    Call(NewDate({R(0)}).obj, g_JSRealm.datePrototype, "getTime");
    EXPECT_TRUE(m_trap.Says("ReferenceError: unimplemented function")) << m_trap.Text();
    // No calendar date stands for NaN: a RangeError, never a made-up text.
    // Any finite time, even past ECMAScript's range, is formatted: the year
    // takes as many digits as it needs.
    for (double time : {std::nan(""), 1e20, -8.64e15 - 1}) {
        m_trap.Reset();
        RValue date = NewDate({R(0)});
        // The time is written into the object directly, since the constructor would turn NaN into
        // 0 and the error could not be reached.
        JS_FindOwnValue(date.obj, JS_PROP_PRIMITIVE_VALUE)->val = time;
        Call(date.obj, g_JSRealm.datePrototype, "toISOString");
        EXPECT_EQ(m_trap.Says("RangeError: Invalid time value"), std::isnan(time)) << time << ": " << m_trap.Text();
    }
    m_trap.Reset();
    // A receiver that is no Date gets a RangeError of its own, with a different message from the
    // one for NaN.
    Call(NewObject(), g_JSRealm.datePrototype, "toISOString");
    EXPECT_TRUE(m_trap.Says("RangeError: NoMessage")) << m_trap.Text();
}

TEST_F(DateAndJson, JsonParseValues) {
    // JSON true arrives as the real 1, not as a bool, and null arrives as undefined.
    EXPECT_EQ(ParseJson("true").Kind(), (uint32_t)VALUE_REAL);
    EXPECT_EQ(ParseJson("true").val, 1.0);
    EXPECT_EQ(ParseJson("null").Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(ParseJson("12").val, 12.0);
    EXPECT_EQ(ParseJson(" 12 ").val, 12.0);
    EXPECT_EQ(ParseJson("-0.5e1").val, -5.0);
    // The escape becomes the two UTF-8 bytes of the character.
    EXPECT_EQ(Text(ParseJson("\"a\\u00e9\"")), "a\xc3\xa9");
    // Integers beyond 32 bits keep their value.
    EXPECT_EQ(ParseJson("9007199254740992").val, 9007199254740992.0);
    EXPECT_EQ(ParseJson("-3000000000").val, -3000000000.0);

    const RValue array = ParseJson("[1, \"two\", [3]]");
    ASSERT_EQ(array.Kind(), (uint32_t)VALUE_OBJECT);
    EXPECT_TRUE(JS_HasClass(array.obj, JS_CLASS_ARRAY));
    ZZObjectBase* store = JS_ElementStore(array.obj);
    ASSERT_EQ(store->slot_count, 3);
    EXPECT_EQ(store->slots[0].val, 1.0);
    // Array elements carry the hidden flag, while the properties of a parsed object, checked
    // below, carry the assigned one.
    EXPECT_EQ(store->slots[0].flags, JS_ATTR_HIDDEN);
    EXPECT_EQ(Text(store->slots[1]), "two");
    EXPECT_EQ(Get(array.obj, "length").val, 3.0);

    // The name a occurs twice, and the later value wins.
    const RValue object = ParseJson("{\"a\": 1, \"b\": {\"c\": true}, \"a\": 2}");
    ASSERT_EQ(object.Kind(), (uint32_t)VALUE_OBJECT);
    EXPECT_EQ(Get(object.obj, "a").val, 2.0);
    EXPECT_EQ(JS_FindOwnValue(object.obj, "a")->flags, JS_ATTR_ASSIGNED);
    EXPECT_EQ(Get(Get(object.obj, "b").obj, "c").val, 1.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// The objects of one parse share their property names: each still owns its
// values, and a change to one leaves its siblings as they were.
TEST_F(DateAndJson, JsonParsedObjectsWithTheSameNamesStayApart) {
    // The name id occurs in both elements and in the nested object, with the values 1, 2 and 10,
    // so a value that was shared along with its name would show up below.
    const RValue list = ParseJson("[{\"id\": 1, \"\": \"e1\", \"tag\": {\"id\": 10}}, {\"id\": 2, \"\": \"e2\"}]");
    ASSERT_EQ(list.Kind(), (uint32_t)VALUE_OBJECT);
    ZZObjectBase* store = JS_ElementStore(list.obj);
    ASSERT_EQ(store->slot_count, 2);
    ZZObjectBase* first = store->slots[0].obj;
    ZZObjectBase* second = store->slots[1].obj;
    // After this put the second element must still read 2 and the nested object 10.
    JS_Put(first, R(5), "id", false);
    EXPECT_EQ(Get(first, "id").val, 5.0);
    EXPECT_EQ(Get(second, "id").val, 2.0);
    EXPECT_EQ(Get(Get(first, "tag").obj, "id").val, 10.0);
    EXPECT_EQ(Text(Get(first, "")), "e1");
    EXPECT_EQ(Text(Get(second, "")), "e2");
    EXPECT_EQ(JS_FindOwnValue(second, "id")->flags, JS_ATTR_ASSIGNED);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(DateAndJson, JsonParseErrors) {
    // Positions count from 0: in 12x the offending character is at 2. Input that ends too early
    // has no such character and gets the general message without a position.
    const struct {
        const char* text;
        const char* message;
    } rows[] = {
        {"12x", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 2 of input"},
        {"[1,,2]", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 3 of input"},
        {"{\"a\":1} x", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 8 of input"},
        {"[1,", "SyntaxError: JSON.parse - error parsing input data"},
        {"", "SyntaxError: JSON.parse - error parsing input data"},
    };
    for (const auto& row : rows) {
        m_trap.Reset();
        ParseJson(row.text);
        EXPECT_TRUE(m_trap.Says(row.message)) << row.text << ": " << m_trap.Text();
    }
}

// Reals are written with six decimals and int32 values without any. Properties come out with the
// latest stored first, so s stands before inner. Quotes, slashes and line breaks are escaped.
TEST_F(DateAndJson, JsonStringifyTexts) {
    ZZObjectBase* one = NewObject();
    JS_StoreProperty(one, "a", R(1), JS_ATTR_ASSIGNED);
    // The hidden property must not appear in the text, which is why the expected row for this
    // object shows a alone.
    JS_StoreProperty(one, "hidden", R(2), JS_ATTR_HIDDEN);
    ZZObjectBase* nested = NewObject();
    JS_StoreProperty(nested, "inner", RValue::Object(one), JS_ATTR_ASSIGNED);
    JS_StoreProperty(nested, "s", S("q\"/\n"), JS_ATTR_ASSIGNED);
    const struct {
        RValue value;
        const char* text;
    } rows[] = {
        {R(1), "1.000000"},
        {RValue(), "null"},
        {RValue::Int32(7), "7"},
        {RValue::Bool(true), "true"},
        {S("x"), "\"x\""},
        {RValue::Object(NewObject()), "{ }"},
        {RValue::Object(one), "{ \"a\": 1.000000 }"},
        {RValue::Object(nested), "{ \"s\": \"q\\\"\\/\\n\", \"inner\": { \"a\": 1.000000 } }"},
        {ParseJson("[1, 2]"), "{ }"},  // the elements live in the store, not in named properties
    };
    for (const auto& row : rows) EXPECT_EQ(Stringify(row.value), row.text);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(DateAndJson, JsonStringifyRefusesACycle) {
    ZZObjectBase* a = NewObject();
    ZZObjectBase* b = NewObject();
    JS_StoreProperty(a, "b", RValue::Object(b), JS_ATTR_ASSIGNED);
    JS_StoreProperty(b, "a", RValue::Object(a), JS_ATTR_ASSIGNED);
    // The two objects refer to each other, so following the properties would not end. The returned
    // value is ignored, as the raised error is what counts.
    Stringify(RValue::Object(a));
    EXPECT_TRUE(m_trap.Says("TypeError: JSON.stringify - the value contains itself or nests too deeply"))
        << m_trap.Text();
    // The same object twice side by side is no cycle.
    m_trap.Reset();
    ZZObjectBase* twice = NewObject();
    JS_StoreProperty(twice, "x", RValue::Object(b), JS_ATTR_ASSIGNED);
    JS_StoreProperty(twice, "y", RValue::Object(b), JS_ATTR_ASSIGNED);
    // Replaces the reference back to the first object with 0. Without this the shared object would
    // still be part of the cycle, and the check below would fail for that reason.
    JS_StoreProperty(b, "a", R(0), JS_ATTR_ASSIGNED);
    EXPECT_EQ(Stringify(RValue::Object(twice)), "{ \"y\": { \"a\": 0.000000 }, \"x\": { \"a\": 0.000000 } }");
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    // A getter runs during the conversion, and may use ds_* functions.
    ZZObjectBase* withGetter = NewObject();
    // The pair has a getter and no setter. Stringify must run the getter and write its result,
    // 1.000000, and not the pair itself.
    ZZObjectBase* pair = JS_NewAccessorPair(JS_NewNativeFunction(F_GetterUsingMaps, 0), nullptr);
    JS_StoreProperty(withGetter, "size", RValue::Object(pair), JS_ATTR_ASSIGNED);
    EXPECT_EQ(Stringify(RValue::Object(withGetter)), "{ \"size\": 1.000000 }");
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    // A chain deeper than the bound is refused the same way.
    ZZObjectBase* top = NewObject();
    ZZObjectBase* at = top;
    // The chain has no cycle, so depth alone can cause the refusal. Five objects beyond the bound
    // make sure that it is crossed.
    for (int i = 0; i < JS_JSON_MAX_DEPTH + 5; ++i) {
        ZZObjectBase* next = NewObject();
        JS_StoreProperty(at, "n", RValue::Object(next), JS_ATTR_ASSIGNED);
        at = next;
    }
    Stringify(RValue::Object(top));
    // No reset is needed before this check: the trap was shown to be empty just above, so the
    // message comes from this call.
    EXPECT_TRUE(m_trap.Says("nests too deeply")) << m_trap.Text();
}

}  // namespace
