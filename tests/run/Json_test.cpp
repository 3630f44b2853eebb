/*
 * Checks json_decode and json_encode, which turn JSON text into data-structure maps and lists and
 * back. Small helpers call the routines as a script would and read the results through the ds_
 * built-ins or straight from the global tables in g_Ds. Handles are slots in those tables, so
 * tests count live containers to catch leaks and reset the tables between texts where handles are
 * compared. The later tests run the JSONTestSuite files and hold the direct reader against the
 * json-c one, by dumping both results to text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/DsTestSupport.h"
#include "base/Json.h"
#include "support/ErrorTrap.h"

namespace {

// Copies the argument because the routine takes a mutable array. The answer is a number either
// way: a map handle, or -1 for a refused text.
int Decode(const RValue& arg) {
    RValue a = arg;
    RValue result;
    F_JsonDecode(result, nullptr, nullptr, 1, &a);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    return (int)result.val;
}
// Passes a C string on, so the text ends at its first NUL.
int Decode(const std::string& text) { return Decode(Str(text.c_str())); }

std::string Encode(int map) {
    RValue a = Num(map);
    RValue result;
    F_JsonEncode(result, nullptr, nullptr, 1, &a);
    return Text(result);
}

// A nested container comes back as its handle, which the tests cast to int and pass on to further
// calls.
RValue Member(int map, const char* key) { return Call("ds_map_find_value", {Num(map), Str(key)}); }

// The kind word as stored, marks included.
uint32_t StoredKind(int map, const char* key) {
    // Reads the element itself, because the built-in call wouldn't show the nested marks. A
    // missing key gives all ones, which matches no kind tested here.
    DsMapElement* e = g_Ds.maps.Get(map)->Find(Str(key));
    return e ? e->value.kind : 0xffffffffu;
}

int LiveCount() {
    // A destroyed container leaves a null slot within count, so slots have to be tested one by
    // one.
    int n = 0;
    for (int i = 0; i < g_Ds.maps.count; ++i) n += g_Ds.maps.items[i] != nullptr;
    for (int i = 0; i < g_Ds.lists.count; ++i) n += g_Ds.lists.items[i] != nullptr;
    return n;
}

using Json = ListMapTest;

}  // namespace

TEST_F(Json, ObjectsBecomeMapsAndArraysListsWithNestedHandlesFirst) {
    int m = Decode(R"({"a": 1, "b": [1, 2.5, "x"], "c": {"d": true}})");
    ASSERT_GE(m, 0);
    EXPECT_EQ(Member(m, "a").val, 1);
    EXPECT_EQ(StoredKind(m, "b"), KIND_NESTED_LIST);
    EXPECT_EQ(StoredKind(m, "c"), KIND_NESTED_MAP);
    int b = (int)Member(m, "b").val, c = (int)Member(m, "c").val;
    EXPECT_LT(b, m + 1);
    // The inner map is made before its parent and takes the lower handle, here 0 against 1. Lists
    // are numbered in a table of their own, so b is compared more loosely.
    EXPECT_LT(c, m);
    EXPECT_EQ(Call("ds_list_find_value", {Num(b), Num(1)}).val, 2.5);
    EXPECT_EQ(Text(Call("ds_list_find_value", {Num(b), Num(2)})), "x");
    // JSON true reads back as the number 1.
    EXPECT_EQ(Member(c, "d").val, 1);
    // The nested marks let the destruction reach b and c as well, which is why nothing is left
    // alive.
    Call("ds_map_destroy", {Num(m)});
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(Json, TextsThatAreNotObjectsGoUnderDefault) {
    int m = Decode("42");
    EXPECT_EQ(Text(Member(m, "default")), "42");
    // A number as argument is turned into text first, with two decimals, so 3.14159 is stored as
    // "3.14".
    m = Decode(Num(3.14159));
    EXPECT_EQ(Text(Member(m, "default")), "3.14");
    m = Decode("[1, 2]");
    EXPECT_EQ(StoredKind(m, "default"), KIND_NESTED_LIST);
    EXPECT_EQ(Call("ds_list_size", {Num(Member(m, "default").val)}).val, 2);
    m = Decode("hello");
    EXPECT_EQ(Text(Member(m, "default")), "hello");
    // The spaces stay: the trimming that decides the text's shape doesn't touch the stored string.
    m = Decode(" spaced ");
    EXPECT_EQ(Text(Member(m, "default")), " spaced ");
}

TEST_F(Json, APlainTextIsKeptExactlyAndOneWithAQuoteIsRefused) {
    // Spliced in as it is, the quote would close the string and add members.
    for (const char* text : {R"(abc", "admin": "1)", R"(abc")", R"("a", "admin": "1")", R"([1], "admin": [2])"})
        EXPECT_EQ(Decode(text), -1) << text;
    // So is a text that is one JSON string: wrapped as text, then once
    // more, it never parses.
    EXPECT_EQ(Decode(R"( "a\"b" )"), -1);
    for (const char* text : {R"(back\slash)", "tab\tand\nnewline", R"(\u0022)"}) {
        int m = Decode(text);
        ASSERT_GE(m, 0) << text;
        EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, 1) << text;
        EXPECT_EQ(Text(Member(m, "default")), text);
    }
    // One map for each of the three accepted texts, and none for the refused ones.
    EXPECT_EQ(LiveCount(), 3);
}

TEST_F(Json, NullsAreSkippedInObjectsAndZeroInArrays) {
    int m = Decode(R"({"a": null})");
    EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, 0);
    // In an array a null can't be dropped, since the 3 after it would move from index 1 to index
    // 0. It becomes 0 instead.
    m = Decode(R"({"l": [null, 3]})");
    RValue first = Call("ds_list_find_value", {Num(Member(m, "l").val), Num(0)});
    EXPECT_EQ(first.kind, VALUE_REAL);
    EXPECT_EQ(first.val, 0);
}

TEST_F(Json, MalformedTextGivesMinusOneAndLeavesNothingBehind) {
    // Ten thousand nested arrays have to be refused cleanly, both alone and as a member's value.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::string cases[] = {
        R"({"a": [1, 2)",           // cut short
        "{\"a\": \"\xff\xfe\"}",     // not UTF-8
        "{\"a\": 1,}",               // trailing comma
        "{\"a\": 1} x",              // trailing text
        deep,
        "{\"a\": " + deep + "}",
        "{\"a\": [1e99999]}",        // beyond a double
        "{\"a\": 01}",
        "{\"a\": \"tab\there\"}",
        "{\"a\": NaN}",
    };
    for (const std::string& text : cases) EXPECT_EQ(Decode(text), -1) << text.substr(0, 40);
    // Some texts fail late: the first one has already given two list elements when it ends.
    // Whatever was built by then must be freed.
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(Json, EncodeWritesTheFixedTextForm) {
    int m = Handle(Call("ds_map_create", {}));
    EXPECT_EQ(Encode(m), "{ }");
    Call("ds_map_add", {Num(m), Str("a"), Num(1)});
    // Reals are written with six decimals, whole numbers included.
    EXPECT_EQ(Encode(m), R"({ "a": 1.000000 })");

    int n = Handle(Call("ds_map_create", {}));
    // The key is the number 5, which is written as a quoted string because JSON keys are strings.
    Call("ds_map_add", {Num(n), Num(5), RValue::Bool(true)});
    EXPECT_EQ(Encode(n), R"({ "5": true })");

    int l = Handle(Call("ds_list_create", {}));
    int e = Handle(Call("ds_map_create", {}));
    // Added this way the value is marked as a nested list; a plain handle would be written as a
    // number.
    Call("ds_map_add_list", {Num(e), Str("l"), Num(l)});
    EXPECT_EQ(Encode(e), R"({ "l": [ ] })");

    RValue array;
    SetCell(array, Num(1), 0);
    SetCell(array, Num(2), 1);
    // The first cell of the second row. The encoder writes the rows one after the other into a
    // single flat array.
    SetCell(array, Num(3), ARRAY_ROW_STRIDE);
    int r = Handle(Call("ds_map_create", {Num(1)}));  // one bucket: insertion order
    Call("ds_map_add", {Num(r), Str("rows"), array});
    // A 64-bit integer is written in full and without decimals.
    Call("ds_map_add", {Num(r), Str("big"), RValue::Int64(1LL << 40)});
    Call("ds_map_add", {Num(r), Str("s"), Str("q\"/\\\n\x01")});
    Call("ds_map_add", {Num(r), Str("u"), RValue()});
    EXPECT_EQ(Encode(r), R"({ "rows": [ 1.000000, 2.000000, 3.000000 ], "big": 1099511627776, )"
                         R"("s": "q\"\/\\\n\u0001", "u": null })");
    EXPECT_EQ(Encode(99), "");
}

TEST_F(Json, AMapThatHoldsItselfEncodesTheRepeatAsNull) {
    int m = Handle(Call("ds_map_create", {}));
    // The map is still being written when it is met again. Following the handle would never end,
    // so null takes its place.
    Call("ds_map_add_map", {Num(m), Str("self"), Num(m)});
    EXPECT_EQ(Encode(m), R"({ "self": null })");
}

// ---- JSONTestSuite ----

namespace {

std::string ReadFile(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as they are, line ends included.
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Script texts end at their first NUL.
    return bytes.substr(0, bytes.find('\0'));
}

// The test for zero is needed because strchr also finds the terminating NUL.
bool IsSpace(char c) { return c && strchr(" \t\n\v\f\r", c); }

// The shape json_decode sees: first and last bytes that are not white space.
char Shape(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && IsSpace(text[a])) ++a;
    while (b > a && IsSpace(text[b - 1])) --b;
    // Nothing but white space, or no text at all; returning here keeps text[b - 1] from being read
    // with b at 0.
    if (a == b) return ' ';
    if (text[a] == '{' && text[b - 1] == '}') return '{';
    if (text[a] == '[' && text[b - 1] == ']') return '[';
    return ' ';
}

// Goes by bit patterns: the lead byte tells how many continuation bytes follow, and each of those
// must begin with the bits 10.
bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Refuses a character cut off by the end: for the two bytes e4 b8, n is 2 and 0 + 2 >= 2.
        // The added one keeps a final single-byte character from being refused.
        if (n < 0 || i + n >= s.size() + (n == 0)) return false;
        for (int k = 1; k <= n; ++k)
            if (((unsigned char)s[i + k] >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

std::filesystem::path SuiteDir() { return std::filesystem::path(KORVANE_TEST_DATA) / "base/data/jsontestsuite"; }

}  // namespace

// y_ files decode, objects as they are and everything else under "default";
// their encoding decodes back to the same text; those that are not an
// object or an array and hold a double quote (a bare JSON string) give -1. n_ files give -1, except the
// texts that json_decode takes as plain text by design (not array-shaped,
// without a double quote, valid UTF-8): those become the string under
// "default".
TEST_F(Json, TestSuiteFilesDecodeOrAreRefused) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SuiteDir())) {
        const std::string name = entry.path().filename().string();
        // Skips files without a one-letter prefix. Files marked i_ are decoded and counted, but no
        // result is demanded of them here.
        if (name.size() < 2 || name[1] != '_') continue;
        ++files;
        const std::string text = ReadFile(entry.path());
        const int m = Decode(text);
        // Text that is neither object nor array goes under "default", and a double quote in it
        // leads to refusal even where the file is valid JSON.
        const bool quotedText = Shape(text) == ' ' && text.find('"') != std::string::npos;
        if (name[0] == 'y' && quotedText) {
            // A JSON string alone, or a plain value beside one: refused.
            EXPECT_EQ(m, -1) << name;
        } else if (name[0] == 'y') {
            ASSERT_GE(m, 0) << name;
            if (Shape(text) != '{') {
                EXPECT_EQ(Call("ds_map_exists", {Num(m), Str("default")}).val, 1) << name;
            }
            // The encoder has its own spacing and number format, so the file's text can't be
            // compared directly. Instead the first encoding must decode and encode to itself
            // again.
            const std::string encoded = Encode(m);
            const int back = Decode(encoded);
            ASSERT_GE(back, 0) << name << " " << encoded;
            EXPECT_EQ(Encode(back), encoded) << name;
        } else if (name[0] == 'n') {
            const char shape = Shape(text);
            const bool plainText = shape != '[' && text.find('"') == std::string::npos && ValidUtf8(text);
            if (plainText) {
                ASSERT_GE(m, 0) << name;
                EXPECT_EQ(Text(Member(m, "default")), text) << name;
            } else {
                EXPECT_EQ(m, -1) << name;
            }
        }
        // Empties the tables, so containers don't pile up from file to file.
        Reset();
    }
    // Guards against an empty or partial directory, with which the loop would pass without testing
    // much.
    EXPECT_GT(files, 300);
}

// ---- The direct reading against json-c's ----

namespace {

// Declared ahead because Dump and DumpValue call each other.
void DumpValue(const RValue& v, std::string& out);

// Every container, handle and number bit by bit, in the maps' walk order.
std::string Dump(int32_t handle, bool map) {
    std::string out = (map ? "map " : "list ") + std::to_string(handle) + " {";
    if (map) {
        const CDS_Map* m = g_Ds.maps.Get(handle);
        if (!m) return out + "dead}";
        // The walk order goes into the dump, so two maps with equal members in a different order
        // count as different.
        m->ForEach([&](DsMapElement& e) {
            DumpValue(e.key, out);
            out += ": ";
            DumpValue(e.value, out);
            out += ", ";
        });
    } else {
        CDS_List* l = g_Ds.lists.Get(handle);
        if (!l) return out + "dead}";
        for (int32_t i = 0; i < l->Size(); ++i) {
            DumpValue(*l->GetValue(i), out);
            out += ", ";
        }
    }
    return out + "}";
}

// Follows nested handles and writes everything else as kind and value. The recursion ends because
// containers decoded from text form a tree.
void DumpValue(const RValue& v, std::string& out) {
    int32_t handle;
    if (DsNestedHandle(v, KIND_NESTED_MAP, &handle)) { out += Dump(handle, true); return; }
    if (DsNestedHandle(v, KIND_NESTED_LIST, &handle)) { out += Dump(handle, false); return; }
    char bits[64];
    // The %a form shows a double exactly, so -0 differs from 0 and a last-bit rounding difference
    // is seen. Strings print 0.0 here, as their value is text and is added below.
    snprintf(bits, sizeof bits, "%u:%a", v.kind, v.Kind() == VALUE_STRING ? 0.0 : v.val);
    out += bits;
    if (v.Kind() == VALUE_STRING) out.append("\"").append(Text(v)).append("\"");
}

// The result of one decoding: handle, containers and which slots are live.
std::string Decoded(int32_t handle) {
    // A refused text has no map to dump, but its live slots are still listed, so a leak on failure
    // shows.
    std::string out = std::to_string(handle) + " " + (handle >= 0 ? Dump(handle, true) : "") + " live:";
    for (int i = 0; i < g_Ds.maps.count; ++i) out += g_Ds.maps.items[i] ? 'm' : '.';
    for (int i = 0; i < g_Ds.lists.count; ++i) out += g_Ds.lists.items[i] ? 'l' : '.';
    return out;
}

// Decodes the text both ways from the same start, with holes in both tables.
template <typename Reset>
void ExpectSameAsJsonC(const std::string& text, const std::string& label, Reset reset) {
    std::string results[2];
    for (int way = 0; way < 2; ++way) {
        reset();
        // Both ways must start from identical tables, since handles are part of what is compared.
        for (int i = 0; i < 3; ++i) CreateDsMap(), CreateDsList();
        // Leaves map slots 0 and 2 and list slots 1 and 2 in use, so the choice of slots for new
        // containers is compared as well.
        DestroyDsMap(1);
        DestroyDsList(0);
        // The first pass uses the direct reader, the second the json-c one.
        results[way] = Decoded(way == 0 ? JsonDecodeText(text.c_str()) : JsonDecodeTextWithJsonC(text.c_str()));
    }
    EXPECT_EQ(results[0], results[1]) << label;
}

}  // namespace

TEST_F(Json, TheDirectReadingGivesWhatJsonCGives) {
    // Texts with 29 and 33 arrays around a number, on either side of json-c's default depth of 32.
    // Both readers must agree on each, alone and inside an object.
    const std::string nested30 = std::string(29, '[') + "1" + std::string(29, ']');
    const std::string nested34 = std::string(33, '[') + "1" + std::string(33, ']');
    const std::string cases[] = {
        R"({"a": {"x": 1}, "b": [1, {"c": "d"}], "a": [2, {"y": null}]})",  // a name given twice
        R"({"a": 1, "a": null})", R"({"a": null, "a": 2})", R"({"a": null, "b": [1], "a": null})",
        R"({"s": "\u00e9\u4e2d\ud83d\ude00 \/\b\f\n\r\t\"\\", "z": "a\u0000b", "lone": "\ud800x"})",
        R"({"s": "é中😀", "bad": "\xc0\xaf", "cut": "\xe4\xb8"})",
        R"({"n": [-0, -0.0, 1e-400, 1E2, 0.1, 123456789012345678, 1234567890123456789, -9223372036854775807]})",
        R"({"n": [1.7976931348623157e308, 4.9e-324, 2.2250738585072011e-308, 1e308, 9007199254740993]})",
        R"({"t": true, "f": false, "e": {}, "l": [], "m": [null, {}, [[]]]})",
        "{\"a\": " + nested30 + "}", "{\"a\": " + nested34 + "}", nested30, nested34,
        "[1, \"x\", null]", " \"text\" ", "[null]", "null", "\t{\"a\" :\r\n1 }\n", "\v{\"a\": 1}",
        "{\"a\": 1} ", "{\"a\": [1, 2}", "{\"a\": 01}", "{\"a\" 1}", "[1,]", "{\"a\": tru}", "plain text",
        R"({"items": [{"id": 1, "name": "item", "price": 0.25, "tags": ["red"], "pos": {"x": 1.5, "z": 1e3}}]})",
    };
    const auto reset = [] { Reset(); };
    for (const std::string& text : cases) ExpectSameAsJsonC(text, text.substr(0, 60), reset);
    // Integers beyond 64 bits, which json-c refuses, are read as numbers.
    const std::set<std::string> beyond64Bits = {"i_number_too_big_pos_int.json", "i_number_too_big_neg_int.json",
                                                "i_number_very_big_negative_int.json"};
    for (const auto& entry : std::filesystem::directory_iterator(SuiteDir())) {
        const std::string name = entry.path().filename().string();
        // The three excluded files are the known difference between the readers; the next test
        // covers that behaviour by itself.
        if (!beyond64Bits.count(name)) ExpectSameAsJsonC(ReadFile(entry.path()), name, reset);
    }
}

TEST_F(Json, IntegersBeyond64BitsKeepTheirValueAsNumbers) {
    // The last number is 2^64 - 1, which fits 64 bits without a sign but is beyond the signed
    // range.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"{\"a\": 123456789012345678901234567890}", 123456789012345678901234567890.0},
        {"{\"a\": -100000000000000000000}", -100000000000000000000.0},
        {"{\"a\": 18446744073709551615}", 18446744073709551615.0},
    };
    for (const auto& c : cases) {
        const int m = Decode(c.text);
        ASSERT_GE(m, 0) << c.text;
        // Compared exactly: the reader must round to the same double as the compiler does for the
        // literal.
        EXPECT_EQ(Member(m, "a").val, c.value) << c.text;
    }
}
