/*
 * Runs the string builtins by script name over tables of arguments and expected results, and tests
 * the helpers FindLastOfUtf8 and ValueToNewString directly. Text is UTF-8, and positions count
 * characters from 1, except in the byte functions, which count bytes. Results are checked for kind
 * as well as content, and texts for their stored length too. Case mapping of non-ASCII characters
 * depends on the locale, so one test starts this same program again as a child process with a
 * UTF-8 locale.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "base/BuiltinTables.h"
#include "base/MemoryManager.h"
#include "code/BuiltinTables.h"
#include "code/Function_Math.h"
#include "code/Function_String.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

class StringLibrary : public BuiltinTable {
protected:
    StringLibrary() : BuiltinTable([] { RegisterTables({MathBuiltinRows, StringBuiltinRows, ArrayBuiltinRows}); }) {}
};

// Two and three bytes long, so a position counted in bytes differs from one counted in characters.
const char* const E_ACUTE = "\xC3\xA9";     // é
const char* const EURO = "\xE2\x82\xAC";    // €

// Joins the parts at run time. In a single literal the b after \xA9 would be read as one more hex
// digit of the escape, so such texts have to be split.
std::string Cat(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
}

struct TextCase {
    const char* name;
    std::vector<RValue> args;
    std::string expected;
};

struct NumberCase {
    const char* name;
    std::vector<RValue> args;
    double expected;
};

// Lists the arguments for failure messages. Even an empty string adds its two quotes, so s is
// empty only before the first argument, which therefore gets no separator.
std::string Describe(const std::vector<RValue>& args) {
    std::string s;
    for (const RValue& v : args) {
        s += s.empty() ? "" : ", ";
        if (v.Kind() == VALUE_STRING) s.append("'").append(v.str->text).append("'");
        else s += std::to_string(v.val);
    }
    return s;
}

TEST_F(StringLibrary, TextResults) {
    const std::string aeb = Cat({"a", E_ACUTE, "b"});
    // Start positions below 1 mean 1 for char_at, copy and insert, but string_delete then returns
    // the text unchanged. Counts that are too long stop at the end of the text. Replacements are
    // not searched again, so replacing a by aa in "aaa" ends at six letters. string_format pads to
    // the second argument plus the decimals: 3 and 2 make " 3.14" five wide. The width stops at
    // 255, and a negative one pads on the right. An escaped \# keeps its backslash.
    const TextCase cases[] = {
        {"string_char_at", {S("abc"), R(0)}, "a"},
        {"string_char_at", {S("abc"), R(1)}, "a"},
        {"string_char_at", {S("abc"), R(-7)}, "a"},
        {"string_char_at", {S("abc"), R(4)}, ""},
        {"string_char_at", {S(aeb.c_str()), R(2)}, E_ACUTE},
        {"string_char_at", {S(""), R(1)}, ""},
        {"string_copy", {S("hello"), R(0), R(2)}, "he"},
        {"string_copy", {S("hello"), R(4), R(99)}, "lo"},
        {"string_copy", {S("hello"), R(9), R(2)}, ""},
        {"string_copy", {S("hello"), R(2), R(-1)}, ""},
        {"string_copy", {S(Cat({E_ACUTE, E_ACUTE, "x"}).c_str()), R(2), R(2)}, Cat({E_ACUTE, "x"})},
        {"string_delete", {S("hello"), R(2), R(3)}, "ho"},
        {"string_delete", {S("hello"), R(6), R(1)}, "hello"},
        {"string_delete", {S("hello"), R(4), R(99)}, "hel"},
        {"string_delete", {S("hello"), R(0), R(2)}, "hello"},
        {"string_delete", {S("hello"), R(2), R(0)}, "hello"},
        {"string_delete", {S("hello"), R(2), R(-3)}, "hello"},
        {"string_delete", {S(Cat({E_ACUTE, EURO, "z"}).c_str()), R(2), R(1)}, Cat({E_ACUTE, "z"})},
        {"string_insert", {S("X"), S("abc"), R(1)}, "Xabc"},
        {"string_insert", {S("X"), S("abc"), R(99)}, "abcX"},
        {"string_insert", {S("X"), S("abc"), R(-5)}, "Xabc"},
        {"string_insert", {S("X"), S(aeb.c_str()), R(3)}, Cat({"a", E_ACUTE, "Xb"})},
        {"string_replace_all", {S("aaa"), S("a"), S("aa")}, "aaaaaa"},
        {"string_replace_all", {S("ab"), S("ab"), S("")}, ""},
        {"string_replace_all", {S("x.y.z"), S("."), S("--")}, "x--y--z"},
        {"string_replace_all", {S("abc"), S(""), S("!")}, "abc"},
        {"string_replace_all", {S(""), S("a"), S("b")}, ""},
        {"string_replace_all", {S(aeb.c_str()), S(E_ACUTE), S(EURO)}, Cat({"a", EURO, "b"})},
        {"string_replace", {S("abab"), S("ab"), S("")}, "ab"},
        {"string_replace", {S("abab"), S("b"), S("X")}, "aXab"},
        {"chr", {R(0)}, ""},
        {"chr", {R(-1)}, "\x7F"},
        {"chr", {R(-128)}, ""},
        {"chr", {R(65)}, "A"},
        {"chr", {R(233)}, E_ACUTE},
        {"chr", {R(8364)}, EURO},
        // Codes past U+FFFF keep their low 16 bits, written in their own form.
        {"chr", {R(65 + 65536)}, "A"},
        {"chr", {R(0x10FFFF)}, "\xEF\xBF\xBF"},
        {"chr", {R(0x110041)}, "A"},
        {"ansi_char", {R(0x1C3)}, "\xC3"},
        {"ansi_char", {R(256)}, ""},
        {"string_format", {R(3.14159), R(3), R(2)}, " 3.14"},
        {"string_format", {R(3.14159), R(1), R(0)}, "3"},
        {"string_format", {R(2.5), R(3), R(1)}, " 2.5"},
        {"string_format", {R(-2.5), R(6), R(2)}, "   -2.50"},
        {"string_format", {S("x"), R(3), R(1)}, "x"},
        {"string_format", {R(1), R(1000), R(0)}, std::string(254, ' ') + "1"},
        {"string_format", {R(1), R(-4), R(0)}, "1   "},
        {"string_hash_to_newline", {S("a#b")}, "a\r\nb"},
        {"string_hash_to_newline", {S("a\\#b")}, "a\\#b"},
        {"string_hash_to_newline", {S("##")}, "\r\n\r\n"},
        {"string_hash_to_newline", {R(12)}, "12"},
        {"string_repeat", {S("ab"), R(0)}, ""},
        {"string_repeat", {S("ab"), R(3)}, "ababab"},
        {"string_repeat", {S("ab"), R(-2)}, ""},
        {"string_repeat", {S("ab"), R(INT32_MAX)}, ""},
        {"string_letters", {S(Cat({"a1-", E_ACUTE}).c_str())}, "a"},
        {"string_digits", {S(Cat({"a1-", E_ACUTE, "2"}).c_str())}, "12"},
        {"string_lettersdigits", {S(Cat({"Z_9", EURO, "q"}).c_str())}, "Z9q"},
        {"string_upper", {S("abcXYZ09")}, "ABCXYZ09"},
        {"string_lower", {S("abcXYZ09")}, "abcxyz09"},
        {"string_set_byte_at", {S("abc"), R(2), R(0x41)}, "aAc"},
        {"string_set_byte_at", {S("abc"), R(2), R(0)}, "a"},
        {"string_set_byte_at", {S("abc"), R(1), R(0x1E9)}, "\xE9" "bc"},
        {"string", {RValue()}, "undefined"},
        {"string", {R(12)}, "12"},
        {"string", {S("t")}, "t"},
    };
    for (const TextCase& c : cases) {
        RValue r = CallBuiltin(c.name, c.args);
        // Has to stop the test on another kind, since the next lines read the string record.
        ASSERT_EQ(r.Kind(), (uint32_t)VALUE_STRING) << c.name << "(" << Describe(c.args) << ")";
        EXPECT_EQ(std::string(r.str->text), c.expected) << c.name << "(" << Describe(c.args) << ")";
        // The stored length counts bytes, not characters. It must also follow a text that became
        // shorter: writing byte 0 at position 2 of "abc" leaves "a" with length 1.
        EXPECT_EQ(r.str->length, (int32_t)c.expected.size()) << c.name;
    }
}

TEST_F(StringLibrary, NumberResults) {
    const std::string aeb = Cat({"a", E_ACUTE, "b"});
    // Bytes come back signed: 0xC3 is 195, and 195 - 256 = -61. string_byte_at moves an index
    // outside the text to the nearest end, whereas string_ord_at gives -1 past it. string_pos
    // gives a character position, so b in "aéb" is at 3 although it is the fourth byte, and 0
    // means not found. string_count includes overlaps: "aa" fits in "aaaa" at 1, 2 and 3.
    const NumberCase cases[] = {
        {"string_length", {S(E_ACUTE)}, 1},
        {"string_length", {S(Cat({"a", E_ACUTE, EURO}).c_str())}, 3},
        {"string_length", {S("")}, 0},
        {"string_byte_length", {S(E_ACUTE)}, 2},
        {"string_byte_at", {S(E_ACUTE), R(1)}, -61},
        {"string_byte_at", {S("abz"), R(99)}, 122},
        {"string_byte_at", {S("abz"), R(-5)}, 97},
        {"string_byte_at", {S(""), R(1)}, 0},
        {"string_ord_at", {S("abc"), R(9)}, -1},
        {"string_ord_at", {S(aeb.c_str()), R(2)}, 0xE9},
        {"string_ord_at", {S(EURO), R(0)}, 8364},
        {"string_pos", {S(""), S("abc")}, 0},
        {"string_pos", {S("c"), S("abc")}, 3},
        {"string_pos", {S(E_ACUTE), S(aeb.c_str())}, 2},
        {"string_pos", {S("b"), S(aeb.c_str())}, 3},
        {"string_pos", {S("x"), S("abc")}, 0},
        {"string_pos", {S("abcd"), S("abc")}, 0},
        {"string_count", {S("aa"), S("aaaa")}, 3},
        {"string_count", {S(""), S("abc")}, 3},
        {"string_count", {S(E_ACUTE), S(Cat({E_ACUTE, "x", E_ACUTE}).c_str())}, 2},
        {"string_count", {S("z"), S("abc")}, 0},
        {"string_count", {S(""), S(Cat({E_ACUTE, EURO}).c_str())}, 5},  // once per byte
        {"ord", {S("")}, 0},
        {"ord", {S(EURO)}, 8364},
        {"real", {S("3.5x")}, 3.5},
        {"real", {S("12abc")}, 12},
        {"real", {S("abc")}, 0},
        {"real", {RValue()}, 0},
        {"real", {R(-7.25)}, -7.25},
    };
    for (const NumberCase& c : cases) {
        RValue r = CallBuiltin(c.name, c.args);
        ASSERT_EQ(r.Kind(), (uint32_t)VALUE_REAL) << c.name << "(" << Describe(c.args) << ")";
        EXPECT_EQ(r.val, c.expected) << c.name << "(" << Describe(c.args) << ")";
    }
}

TEST_F(StringLibrary, SetByteOutsideTheTextReportsAndReturnsItUnchanged) {
    // Tries one below the first byte, one past the last of three, and a negative index. Unlike
    // string_byte_at, the setter does not move them into range.
    for (double index : {0.0, 4.0, -3.0}) {
        ErrorTrap trap;
        EXPECT_EQ(Text("string_set_byte_at", {S("abc"), R(index), R(65)}), "abc");
        EXPECT_TRUE(trap.Says("string_set_byte_at : index beyond end of string")) << index;
    }
}

TEST_F(StringLibrary, ConversionsMakeTheirKinds) {
    RValue i = Call("int64", {R(5.9)});
    EXPECT_EQ(i.Kind(), (uint32_t)VALUE_INT64);
    // The fraction is cut off, not rounded.
    EXPECT_EQ(i.v64, 5);
    EXPECT_EQ(Call("ptr", {R(16)}).Kind(), (uint32_t)VALUE_PTR);
}

TEST_F(StringLibrary, MalformedTextNeverReadsPastItsEnd) {
    // Lead bytes whose sequences the text cuts short.
    const char* truncated[] = {"\xE2", "a\xE2\x82", "\xC3", "\xF0\x9F"};
    // No result is compared: reading too far would show as a crash or in a memory checker. "\xE2"
    // announces three bytes but is followed directly by the terminator, so a decoder that trusts
    // the lead byte would step over it.
    for (const char* text : truncated) {
        Call("string_length", {S(text)});
        Call("string_char_at", {S(text), R(2)});
        Call("string_copy", {S(text), R(1), R(5)});
        Call("string_delete", {S(text), R(1), R(1)});
        Call("string_upper", {S(text)});
        Call("string_count", {S("\x82"), S(text)});
        Call("string_replace_all", {S(text), S("\x82"), S("zz")});
        // The first two bytes of this needle match the end of "a\xE2\x82", so the comparison has
        // to stop at the terminator.
        Call("string_pos", {S("\xE2\x82\xAC"), S(text)});
        Call("string_hash_to_newline", {S(text)});
    }
}

// Runs as a child of the test below, in a UTF-8 locale.
TEST(StringCaseChild, Run) {
    // The variable is set only in the command line built by the parent test, so a normal run of
    // the whole program skips this one.
    if (!getenv("KORVANE_CASE_CHILD")) GTEST_SKIP() << "runs only as a child of the test below";
    // A plain TEST has no fixture, so it empties and fills the function table itself, and empties
    // it again at the end.
    Function_Free();
    RegisterTables({MathBuiltinRows, StringBuiltinRows});
    const std::string upper = Cat({"\xC3\x89", "I", EURO});  // É I €
    const std::string lower = Cat({E_ACUTE, "i", EURO});
    EXPECT_EQ(CallBuiltin("string_upper", {S(lower.c_str())}).str->text, upper);
    EXPECT_EQ(CallBuiltin("string_lower", {S(upper.c_str())}).str->text, lower);
    Function_Free();
}

TEST_F(StringLibrary, CaseOfOtherCharactersFollowsTheUserLocale) {
    const char* locale = getenv("LC_ALL");
    // LC_ALL takes precedence over LANG, and an empty value counts as unset. The check that é
    // stays unchanged runs only when the name found is exactly "C".
    if (!locale || !*locale) locale = getenv("LANG");
    if (locale && std::string(locale) == "C") { EXPECT_EQ(Text("string_upper", {S(E_ACUTE)}), E_ACUTE); }

    char self[4096] = {};
    // readlink writes no terminator. The zeroed buffer and the size reduced by one guarantee that
    // a zero byte follows the path.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The two assignments apply to the child alone, leaving this process's environment as it was.
    // The quotes keep a path with spaces in one piece, and the filter stops the child from running
    // this test again.
    const std::string command = std::string("LC_ALL=C.UTF-8 KORVANE_CASE_CHILD=1 '") + self +
                                "' --gtest_filter=StringCaseChild.Run >/dev/null 2>&1";
    EXPECT_EQ(system(command.c_str()), 0);
}

TEST_F(StringLibrary, FindLastOfWalksBackByCharacters) {
    const std::string path = Cat({"dir/", E_ACUTE, "\\file.txt"});
    // Both separators occur; the later one wins. "dir/" takes 4 bytes and é takes 2, which puts
    // the backslash at offset 6.
    EXPECT_EQ(FindLastOfUtf8(path.c_str(), '/', '\\'), path.c_str() + 6);
    EXPECT_EQ(FindLastOfUtf8("abc", 'x', 'y'), nullptr);
    const char* text = "abc";
    // The terminator takes part in the search, so looking for 0 finds the end of the text before
    // the walk back reaches a.
    EXPECT_EQ(FindLastOfUtf8(text, 0, 'a'), text + 3);
    // Both bytes of é are searched for, yet neither matches, because a byte inside a longer
    // character is no character of its own.
    EXPECT_EQ(FindLastOfUtf8(E_ACUTE, (char)0xC3, (char)0xA9), nullptr);
}

TEST_F(StringLibrary, ValueToNewStringGivesAnOwnedText) {
    char* text = ValueToNewString(R(25));
    EXPECT_STREQ(text, "25");
    // The returned buffer belongs to the caller and goes back through MemFree.
    MemFree(text);
}

}  // namespace
