/*
 * Tests the text helpers: UTF-8 and UTF-16 conversion, line and CSV splitting, newline rewriting
 * and trimming. Functions that rewrite or split take writable characters, so the tests give them
 * arrays or copies, while the UTF-16 conversions return new memory to release with MemFree. Null,
 * empty and cut-off input is covered beside the normal cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "base/Text.h"

namespace {

// Sets the global version flag for one block and puts the old value back at its end. The member
// saved is initialised before the constructor body runs, so it holds the earlier value.
struct VersionScope {
    bool saved = g_IsVersion2;
    explicit VersionScope(bool v2) { g_IsVersion2 = v2; }
    ~VersionScope() { g_IsVersion2 = saved; }
};

// HashNewlines changes the text in place and returns a character count, so the literal is first
// copied with its terminator.
std::string Rewritten(const char* text, int* count) {
    std::vector<char> buffer(text, text + strlen(text) + 1);
    *count = HashNewlines(buffer.data());
    return buffer.data();
}

}  // namespace

TEST(Utf8, ExtractCharFollowsLeadByte) {
    const struct { const char* name; const char* bytes; uint32_t character; int advance; } cases[] = {
        {"ascii", "A", 0x41, 1},
        {"two bytes", "\xC3\xA9", 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
        {"four bytes decoded whole", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"four bytes, highest plane", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"end of text", "", 0, 0},
        {"two-byte lead cut short", "\xC3", 0xC0, 1},
        {"three-byte lead cut short", "\xE2\x82", 0x2080, 2},
        {"four-byte lead cut short", "\xF0\x9F\x98", 0x1F600, 3},
        {"stray continuation at end", "\x80", 0, 1},
    };
    // Missing continuation bytes count as zero bits and are not stepped over. C3 alone gives 3 <<
    // 6 = 0xC0; E2 82 gives 0x2000 + 0x80 = 0x2080. The cut four-byte case equals the whole one
    // only because its last six bits are 0 anyway.
    for (const auto& c : cases) {
        const char* p = c.bytes;
        EXPECT_EQ(utf8_peek_char(p), c.character) << c.name;
        EXPECT_EQ(utf8_extract_char(&p), c.character) << c.name;
        EXPECT_EQ(p - c.bytes, c.advance) << c.name;
    }
}

TEST(Utf8, FourByteSequenceDoesNotEatNextCharacter) {
    // The literal is split because a hex escape would take the following A as one more digit.
    const char* p = "\xF0\x9F\x98\x80" "A\xC3\xA9";
    EXPECT_EQ(utf8_extract_char(&p), 0x1F600u);
    EXPECT_EQ(utf8_extract_char(&p), (uint32_t)'A');
    EXPECT_EQ(utf8_extract_char(&p), 0xE9u);
    EXPECT_EQ(*p, '\0');
    EXPECT_EQ(utf8_strlen("x\xF0\x9F\x98\x80y"), 3);
}

TEST(Utf8, AddCharEncodesAndRoundTrips) {
    // The cases sit on both sides of each length change: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
    // and 0x10000.
    const struct { uint32_t character; const char* bytes; } cases[] = {
        {0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"}, {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"}, {0x1F600, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        char buffer[8] = {};
        char* out = buffer;
        utf8_add_char(&out, c.character);
        EXPECT_STREQ(buffer, c.bytes) << std::hex << c.character;
        EXPECT_EQ(out - buffer, utf8_charlen(c.character));
        const char* in = buffer;
        EXPECT_EQ(utf8_extract_char(&in), c.character);
    }
}

TEST(Utf8, LengthCompareAndSearch) {
    EXPECT_EQ(utf8_strlen("a\xC3\xA9\xE2\x82\xAC"), 3);
    EXPECT_EQ(utf8_strlen(""), 0);
    EXPECT_EQ(utf8_strlen("ab\xE2"), 3);  // a cut sequence never reads past the end

    EXPECT_EQ(utf8_strcmp("Abc", "aBC"), 0);
    // Case is folded to find the first difference, but the result subtracts the characters as
    // written: 99 - 68 = 31.
    EXPECT_EQ(utf8_strcmp("abc", "ABD"), 'c' - 'D');
    EXPECT_LT(utf8_strcmp("ab", "abc"), 0);
    EXPECT_GT(utf8_strcmp("\xC3\xA9", "e"), 0);
    EXPECT_EQ(utf8_strncmp("abc", "abd", 2), 0);
    EXPECT_EQ(utf8_strncmp("abc", "abd", 3), -1);
    EXPECT_EQ(utf8_strncmp("abc", "ABC", 3), 'a' - 'A');  // exact: no case folding

    const char* hello = "hello";
    EXPECT_EQ(utf8_strstr(hello, "ll"), hello + 2);
    EXPECT_EQ(utf8_strstr(hello, ""), hello);
    EXPECT_EQ(utf8_strstr(hello, "lo!"), nullptr);
    // An empty needle matches at the start of a text that has characters, but not in an empty one.
    EXPECT_EQ(utf8_strstr("", ""), nullptr);
    const char* wide = "\xE2\x82\xAC\xC3\xA9x";
    EXPECT_EQ(utf8_strstr(wide, "x"), wide + 5);
}

TEST(Utf16, ConvertsBothWays) {
    const char* utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    int units = 0;
    char16_t* wide = UTF8_ToUTF16(utf8, &units);
    ASSERT_NE(wide, nullptr);
    // The first three characters take one unit each and the last needs a surrogate pair, so four
    // characters make 5 units.
    EXPECT_EQ(units, 5);
    EXPECT_EQ(std::u16string(wide), std::u16string(u"A\u00E9\u20AC\U0001F600"));
    EXPECT_EQ(UTF16_Length(wide), 5);
    char* back = UTF16_ToUTF8(wide);
    EXPECT_STREQ(back, utf8);
    MemFree(back);
    MemFree(wide);

    char* narrow = WideToByteString(u"A\u00E9\u20AC");
    // Only the low byte of each unit is kept: 0x20AC becomes 0xAC.
    EXPECT_STREQ(narrow, "A\xE9\xAC");
    MemFree(narrow);
    EXPECT_EQ(WideToByteString(nullptr), nullptr);
    EXPECT_EQ(UTF16_Length(u""), 0);
}

TEST(Text, HashNewlinesRewritesOnlyOlderData) {
    int count = 0;
    {
        VersionScope v1(false);
        // In older data # becomes a carriage return and \# a plain #. The count is of characters
        // after the rewrite, so six become 5, and the next case counts 2 though it holds four
        // bytes.
        EXPECT_EQ(Rewritten("a#b\\#c", &count), "a\rb#c");
        EXPECT_EQ(count, 5);
        EXPECT_EQ(Rewritten("\xE2\x82\xAC#", &count), "\xE2\x82\xAC\r");
        EXPECT_EQ(count, 2);
        // A cut sequence stays as it is and the text never grows.
        EXPECT_EQ(Rewritten("#\xE2", &count), "\r\xE2");
        EXPECT_EQ(HashNewlines(nullptr), 0);
    }
    {
        VersionScope v2(true);
        EXPECT_EQ(Rewritten("a#b\\#c", &count), "a#b\\#c");
        EXPECT_EQ(count, 6);
    }
}

TEST(Text, CountsAndSplitsLines) {
    EXPECT_EQ(CountLineBreaks("a\r\nb\nc\r"), 3);
    EXPECT_EQ(CountLineBreaks(""), 0);
    EXPECT_EQ(CountLineBreaks(nullptr), 0);
    EXPECT_EQ(CountLineBreaks("\n\n"), 2);

    char text[] = "one\r\ntwo\n\nfour\rfive";
    char** lines = SplitLines(text, 5);
    ASSERT_NE(lines, nullptr);
    EXPECT_STREQ(lines[0], "one");
    EXPECT_STREQ(lines[1], "two");
    // An empty line comes back as null, not as an empty string.
    EXPECT_EQ(lines[2], nullptr);
    EXPECT_STREQ(lines[3], "four");
    EXPECT_STREQ(lines[4], "five");
    MemFree(lines);

    // A count below the real number of lines is never written past.
    char more[] = "a\nb\nc";
    lines = SplitLines(more, 2);
    EXPECT_STREQ(lines[0], "a");
    EXPECT_STREQ(lines[1], "b");
    MemFree(lines);

    char empty[] = "";
    EXPECT_EQ(SplitLines(empty, 1), nullptr);
    EXPECT_EQ(SplitLines(more, 0), nullptr);
}

namespace {
std::vector<std::string> Fields(const char* line) {
    std::vector<char> copy(line, line + strlen(line) + 1);
    std::vector<std::string> out;
    // The lambda captures nothing, so the vector travels through the context pointer. Columns must
    // arrive in order from 0, which the size check proves.
    CsvForEachField(copy.data(), [](void* ctx, int column, const char* text) {
        auto* v = static_cast<std::vector<std::string>*>(ctx);
        EXPECT_EQ(column, (int)v->size());
        v->push_back(text);
    }, &out);
    return out;
}
}  // namespace

TEST(Csv, FieldsFollowQuotingRules) {
    using V = std::vector<std::string>;
    const struct { const char* line; V fields; } cases[] = {
        {"a,b", {"a", "b"}},
        {"1,\"x,y\"", {"1", "x,y"}},
        {"\"p\"\"q\",3", {"p\"q", "3"}},
        {"", {""}},
        {",", {"", ""}},
        {"\"\",x", {"", "x"}},
        {"a\"b", {"ab"}},                   // a lone quote is dropped
        {"a\"b,c\"d", {"ab", "c\"d"}},      // the next quote on the line comes out
        {"x\"\"y", {"x\"y"}},               // two quotes give one outside quoting too
        {"\"a,b", {"a,b"}},                 // an unclosed quote runs to the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fields(c.line), c.fields) << c.line;
        // The counter must follow the same quoting rules as the splitter. An empty line is one
        // field for both, and null counts as one too.
        EXPECT_EQ(CsvCountFields(c.line), (int)c.fields.size()) << c.line;
    }
    EXPECT_EQ(CsvCountFields(nullptr), 1);
}

TEST(Text, SetTrimmedStringTrimsControlSpaceAndHighBytes) {
    const struct { const char* in; const char* out; } cases[] = {
        {"  name\t\r\n", "name"},
        {"a b", "a b"},
        {" \xC3\xA9x\xC3\xA9 ", "x"},  // multi-byte characters at the ends go whole
        {" \t ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        char* holder = nullptr;
        SetTrimmedString(&holder, c.in);
        // Input of nothing but spaces still leaves a non-null, empty string; a null input is what
        // clears the holder.
        ASSERT_NE(holder, nullptr);
        EXPECT_STREQ(holder, c.out);
        SetTrimmedString(&holder, nullptr);  // releases the old text
        EXPECT_EQ(holder, nullptr);
    }
}
