// UTF-16 strings, the UTF-8 reader, number text (checked against Python's
// repr where it is installed) and the small helpers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "code/scriptobject/JS_NumberText.h"
#include "code/scriptobject/JS_Text.h"

namespace {

// Takes the characters between the buffer's start and the end pointer that JS_NumberToText
// returns, so the length comes from that pointer. A null return becomes "<null>", which matches no
// expected text and makes a refused conversion show up in the failure message.
std::string Text(double d, int precision = 0) {
    char buffer[400];
    const char* end = JS_NumberToText(buffer, &d, precision, sizeof buffer);
    return end ? std::string((const char*)buffer, end) : "<null>";
}

TEST(NumberText, EdgeCases) {
    struct Case {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {123.456, 0, "123.456"},
        {1e21, 0, "1e+21"},
        {1.5e21, 0, "1500000000000000000000"},
        {1e-6, 0, "0.000001"},
        {1e-7, 0, "1e-7"},
        {0.5, 0, "0.5"},
        {-0.0, 0, "-0"},
        {0.0, 0, "0"},
        {-INFINITY, 0, "-Infinity"},
        {INFINITY, 0, "Infinity"},
        {NAN, 0, "NaN"},
        {-12, 0, "-12"},
        {100, 0, "100"},
        {0.1 + 0.2, 0, "0.30000000000000004"},
        {5e-324, 0, "5e-324"},
        {1.7976931348623157e308, 0, "1.7976931348623157e+308"},
        {123456789012345680000.0, 0, "123456789012345680000"},
        {1.2345e-5, 0, "0.000012345"},
        {123.456, 2, "120"},
        {123.456, 4, "123.5"},
        {0.000123, 1, "0.0001"},
    };
    // Precision 0 asks for the shortest digits that read back as the same double, hence
    // 0.30000000000000004. A positive precision rounds to that many significant digits and pads
    // with zeros up to the point: 123.456 at 2 gives "120". The layout also depends on the digit
    // count: 1e21 has one digit and takes an exponent, while 1.5e21 has two and is written out.
    for (const Case& c : cases) EXPECT_EQ(Text(c.value, c.precision), c.text) << c.value;
}

TEST(NumberText, SmallBuffersGiveNull) {
    // The capacity under test is the last argument, not this array's size, so the refusals below
    // come from the number passed in.
    char buffer[64];
    double d = 1.0 / 3;
    EXPECT_EQ(JS_NumberToText(buffer, &d, 0, 9), nullptr);
    // 0.3333333333333333: 16 digits need k + 6 bytes before the layout.
    EXPECT_EQ(JS_NumberToText(buffer, &d, 0, 21), nullptr);
    EXPECT_NE(JS_NumberToText(buffer, &d, 0, 22), nullptr);
    EXPECT_EQ(JS_NumberToText(buffer, &d, 30, 39), nullptr);
    const char digits[] = "15";
    // The digits "15" with the point after place 22 fill 22 characters, which leaves no room in 22
    // bytes for the closing NUL.
    EXPECT_EQ(JS_FormatDigits(buffer, digits, digits + 2, 22, false, 22), nullptr);
    // The comma expression formats first and then yields the buffer; the extra parentheses keep
    // the macro from seeing its commas as argument separators.
    EXPECT_STREQ((JS_FormatDigits(buffer, digits, digits + 2, 22, true, 64), buffer), "-1500000000000000000000");
}

// (negative, significant digits, decimal exponent) of a number's text, so
// that both layouts compare.
std::string Normalised(const std::string& text) {
    std::string s = text;
    std::string sign;
    if (!s.empty() && s[0] == '-') sign = "-", s.erase(0, 1);
    int exponent = 0;
    const size_t e = s.find('e');
    // The exponent has to be cut off before the point is looked for, because a text without a
    // point takes its place from the remaining length.
    if (e != std::string::npos) exponent = atoi(s.c_str() + e + 1), s.resize(e);
    size_t point = s.find('.');
    if (point == std::string::npos) point = s.size();
    else s.erase(point, 1);
    const size_t first = s.find_first_not_of('0');
    if (first == std::string::npos) return sign + "0";
    // The point's place counted from the first non-zero digit. "0.000012345" gives 1 - 5 + 0 = -4
    // and "1.2345e-05" gives 1 - 0 - 5 = -4, so both become "12345e-4".
    const int n = (int)point - (int)first + exponent;
    std::string digits = s.substr(first);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return sign + digits + "e" + std::to_string(n);
}

TEST(NumberText, ShortestDigitsAgreeWithPythonRepr) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    // The fixed seed gives the same values on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(2026);
    std::vector<double> values;
    while (values.size() < 100000) {
        uint64_t bits = random();
        // Raw bit patterns mostly give very large or very small numbers. Every second value
        // therefore keeps its sign and fraction but gets an exponent from 2^-63 to 2^64, where the
        // plain layout is common.
        if (values.size() % 2) bits = (bits & 0x800fffffffffffffull) | ((uint64_t)(0x3c0 + random() % 0x80) << 52);
        double d;
        memcpy(&d, &bits, sizeof d);
        // Infinities and NaNs are dropped; the alternation goes by the count of kept values, so a
        // drop does not disturb it.
        if (std::isfinite(d)) values.push_back(d);
    }
    // One file per process: copies of this program may run side by side.
    const std::string path = ::testing::TempDir() + "shortest_digits." + std::to_string(getpid()) + ".txt";
    {
        // The inner scope closes the stream, which flushes the file before Python opens it.
        std::ofstream out(path);
        char hex[64];
        for (double d : values) {
            // Hexadecimal floats are exact, so Python gets the same double with no decimal
            // rounding in between.
            snprintf(hex, sizeof hex, "%a\n", d);
            out << hex;
        }
    }
    const std::string command =
        "python3 -c \"import sys\nfor line in open(sys.argv[1]): print(repr(float.fromhex(line)))\" " + path;
    FILE* python = popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    char line[128];
    int mismatches = 0;
    for (double d : values) {
        // Python answers one line per value in file order, so the two sides stay in step; a
        // missing line ends the test.
        ASSERT_NE(fgets(line, sizeof line, python), nullptr);
        std::string repr(line);
        repr.pop_back();
        // Only the first five mismatches are printed, but the counter goes on and is checked at
        // the end.
        if (Normalised(Text(d)) != Normalised(repr) && ++mismatches <= 5)
            ADD_FAILURE() << Text(d) << " against Python's " << repr;
    }
    EXPECT_EQ(pclose(python), 0);
    std::remove(path.c_str());
    EXPECT_EQ(mismatches, 0);
}

// ---- UTF-16 ----

const char kClefText[] = "a\xF0\x9D\x84\x9E" "b";  // a, U+1D11E, b

TEST(UTF16Strings, SurrogatePairs) {
    C_UTF16String s(kClefText);
    ASSERT_EQ(s.length, 4);
    // 0x1D11E - 0x10000 = 0xD11E; its upper ten bits, 0x34, are added to 0xD800 and its lower ten,
    // 0x11E, to 0xDC00.
    EXPECT_EQ(s.units[1], 0xD834);
    EXPECT_EQ(s.units[2], 0xDD1E);
    RValue out;
    s.ToUTF8(out, 1, 2);
    EXPECT_STREQ(ValueStringText(out), "\xF0\x9D\x84\x9E");
    // A high surrogate that ends the range is still encoded, unlike one followed by an ordinary
    // unit, as tested further down.
    s.ToUTF8(out, 1, 1);
    EXPECT_STREQ(ValueStringText(out), "\xED\xA0\xB4");  // the lone high surrogate, three bytes
    // The range starts on the low half of the pair and reaches past the four units; the output
    // stops at the string's end.
    s.ToUTF8(out, 2, 5);
    EXPECT_STREQ(ValueStringText(out), "\xED\xB4\x9E" "b");
    s.ToUTF8(out, 0, 4);
    EXPECT_STREQ(ValueStringText(out), kClefText);
    C_UTF16String broken("\xF0\x9D\x84\x9E");
    broken.units[1] = 'x';  // a high surrogate before another unit is dropped
    broken.ToUTF8(out, 0, 2);
    EXPECT_STREQ(ValueStringText(out), "x");

    const RValue value = RValue::String(kClefText);
    const struct {
        int32_t index;
        uint16_t unit;
    } units[] = {{0, 'a'}, {1, 0xD834}, {2, 0xDD1E}, {3, 'b'}, {4, 0}, {-1, 0}};
    // Indexes count UTF-16 units although the value was made from UTF-8, and one outside the
    // string, on either side, reads as 0.
    for (const auto& u : units) EXPECT_EQ(JS_StringUnitAt(value, u.index), u.unit) << u.index;
}

TEST(UTF16Strings, UnitsBackToUTF8AtTheByteBoundaries) {
    // The pairs 0x7F/0x80 and 0x7FF/0x800 straddle the points where the encoding grows by a byte;
    // 0xE000 is the first unit after the surrogates and must be encoded as an ordinary one.
    const struct {
        uint16_t unit;
        size_t bytes;
    } cases[] = {{0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0xE000, 3}};
    for (const auto& c : cases) {
        C_UTF16String s("x");
        s.units[0] = c.unit;
        RValue out;
        s.ToUTF8(out, 0, 1);
        EXPECT_EQ(strlen(ValueStringText(out)), c.bytes) << c.unit;
        C_UTF16String back(ValueStringText(out));
        EXPECT_EQ(back.units[0], c.unit);
    }
}

TEST(UTF16Strings, IndexOf) {
    C_UTF16String text("abcabc");
    // A start past the end is clamped for an empty needle, so 9 finds it at 6, the text's length.
    const struct {
        const char* needle;
        int32_t start;
        int32_t found;
    } cases[] = {{"bc", 0, 1}, {"bc", 2, 4}, {"bc", 5, -1}, {"", 3, 3}, {"", 9, 6}, {"abcabcd", 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(text.IndexOf(C_UTF16String(c.needle), c.start), c.found) << c.needle;
}

TEST(UTF8Reading, TruncatedSequencesStopAtTheEnd) {
    // The text's NUL and what lies after it are never read.
    const char text[] = {'A', (char)0xE2, (char)0x82, 0, (char)0xAC, 0};
    UTF8Reader reader;
    UTF8Reader_Init(&reader, text);
    EXPECT_EQ(UTF8Reader_Next(&reader), 'A');
    // The lead and the one continuation byte give 0x2080, with the missing last six bits left
    // zero. Reading on past the NUL to 0xAC would have changed the value or the cursor checked
    // next.
    EXPECT_EQ(UTF8Reader_Next(&reader), (2u << 12) | (2u << 6));
    EXPECT_EQ(reader.cursor, text + 3);
    EXPECT_EQ(UTF8Reader_Next(&reader), 0u);
    C_UTF16String cut("\xF0\x9D");
    // Lead 0xF0 and 0x9D alone give 0x1D000, which is above 0xFFFF and so takes a surrogate pair.
    EXPECT_EQ(cut.length, 2);
    // Two-byte leads 0xD0 to 0xDF (Cyrillic, Hebrew, Arabic) are two bytes.
    C_UTF16String cyrillic("\xD0\x96\xDF\xBF");
    ASSERT_EQ(cyrillic.length, 2);
    // 0xD0 carries 0x10 and 0x96 carries 0x16: (0x10 << 6) | 0x16 = 0x416.
    EXPECT_EQ(cyrillic.units[0], 0x416);
    EXPECT_EQ(cyrillic.units[1], 0x7FF);
}

// ---- Characters ----

TEST(Characters, RadixDigitsAndSeparators) {
    EXPECT_EQ(JS_RadixDigitValue('z', 36), 35);
    EXPECT_EQ(JS_RadixDigitValue('Z', 36), 35);
    // A digit's value must be below the radix: 'a' is 10, too large for radix 10, and radix 0
    // accepts not even '0'.
    EXPECT_EQ(JS_RadixDigitValue('a', 10), -1);
    EXPECT_EQ(JS_RadixDigitValue('F', 16), 15);
    EXPECT_EQ(JS_RadixDigitValue('0', 0), -1);
    EXPECT_FALSE(JS_IsRadixDigit('g', 16));
    size_t end = 0;
    EXPECT_TRUE(JS_SplitMatchAt("a, b", 1, ", ", &end));
    // The end is the index just after the separator: 1 + 2 = 3.
    EXPECT_EQ(end, 3u);
    EXPECT_FALSE(JS_SplitMatchAt("a, b", 3, ", ", &end));
    // The text ends halfway through the separator, which must not count as a match.
    EXPECT_FALSE(JS_SplitMatchAt("a,", 1, ", ", &end));
}

TEST(Characters, TheTextBuilderGrowsPastItsOldLimit) {
    TextBuilder builder;
    TextBuilder_Init(&builder);
    const std::string chunk(1000, 'x');
    // Forty chunks of 1000 characters and the final '!' make the 40001 expected below; checking
    // the last character shows that the tail was kept too.
    for (int i = 0; i < 40; ++i) TextBuilder_Append(&builder, chunk.c_str());
    TextBuilder_AppendChar(&builder, '!');
    EXPECT_EQ(builder.text.size(), 40001u);
    EXPECT_EQ(builder.text.back(), '!');
}

}  // namespace
