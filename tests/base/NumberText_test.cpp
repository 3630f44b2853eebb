/*
 * Checks number text in both directions: DoubleDigits and dtoa turn doubles into decimal digits,
 * ReadNumberText and JS_StringToNumber turn text back into doubles. Fixed tables cover ties,
 * carries and the ends of the range. Large random sets are then compared with Python for writing
 * and with the C library for reading. The random texts are made from fixed seeds or by a helper
 * script, and reading must match to the last bit.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/NumberText.h"

namespace {

// The value is 0.text times ten to the power of point: "25" with point 1 is 2.5, and "5" with
// point -323 is 5e-324.
struct Digits {
    std::string text;
    int point;
};

// Mode 0 gives the shortest digits that identify the double; mode 2 rounds to at most ndigits. The
// sign is not asked for, hence the null pointer.
Digits Convert(double d, int mode, int ndigits) {
    int point = 0;
    const char* text = DoubleDigits(d, mode, ndigits, &point, nullptr);
    return {text, point};
}

}  // namespace

TEST(NumberText, DigitsAndPointPositions) {
    struct Case {
        double value;
        int mode;
        int ndigits;
        const char* digits;
        int point;
    } cases[] = {
        {0.1, 0, 0, "1", 0},
        {1e23, 0, 0, "1", 24},
        {std::ldexp(1.0, -1074), 0, 0, "5", -323},
        {1.0 / 3.0, 2, 5, "33333", 0},
        {0.0, 0, 0, "0", 1},
        {-0.0, 2, 3, "0", 1},
        {123.0, 0, 0, "123", 3},
        {2.5, 2, 1, "2", 1},    // an exact tie rounds to even
        {0.125, 2, 2, "12", 0}, // likewise
        {1.0, 2, 5, "1", 1},    // trailing zeros removed
        {99.96, 2, 3, "1", 3},  // rounding carries into a new digit
        {1.7976931348623157e308, 0, 0, "17976931348623157", 309},
        {5e-324, 2, 0, "5", -323},  // a digit count below 1 gives one digit
    };
    for (auto& c : cases) {
        Digits d = Convert(c.value, c.mode, c.ndigits);
        EXPECT_EQ(d.text, c.digits) << c.value << " mode " << c.mode;
        EXPECT_EQ(d.point, c.point) << c.value << " mode " << c.mode;
    }
}

TEST(NumberText, SignAndSpecialValues) {
    int point = 0;
    bool negative = false;
    EXPECT_STREQ(DoubleDigits(-INFINITY, 0, 0, &point, &negative), "Infinity");
    EXPECT_EQ(point, DTOA_SPECIAL_POINT);
    EXPECT_TRUE(negative);
    EXPECT_STREQ(DoubleDigits(NAN, 2, 4, &point, &negative), "NaN");
    EXPECT_EQ(point, DTOA_SPECIAL_POINT);
    // The digits never carry a minus sign; it is reported through the flag alone.
    EXPECT_STREQ(DoubleDigits(-2.5, 0, 0, &point, &negative), "25");
    EXPECT_TRUE(negative);
    EXPECT_EQ(point, 1);

    // The raw entry: mantissa words and an exponent unbiased by 1075.
    uint32_t words[2] = {0, 1u << 20};  // 2^52
    int kind = STRTOG_Normal;
    char* end = nullptr;
    char* digits = dtoa(&kDoubleFormat, -52, words, &kind, 0, 0, &point, &end);
    EXPECT_STREQ(digits, "1");
    EXPECT_EQ(point, 1);
    // end points just past the last digit.
    EXPECT_EQ(end, digits + 1);
}

TEST(NumberText, StrCopyEndChains) {
    char buffer[32];
    // The returned pointer stands on the terminator, so the next call overwrites it and joins the
    // texts without measuring them again.
    char* end = StrCopyEnd(buffer, "12");
    end = StrCopyEnd(end, ".");
    end = StrCopyEnd(end, "5");
    EXPECT_STREQ(buffer, "12.5");
    EXPECT_EQ(end, buffer + 4);
}

// Shortest and n-digit forms against Python's repr and "%.*e".
TEST(NumberText, MatchesPythonForRandomDoubles) {
    std::string command = "python3 " + std::string(KORVANE_TEST_DATA) + "/base/data/number_digits.py 100000";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) GTEST_SKIP() << "python3 is not available";
    char line[256];
    int checked = 0, mismatches = 0;
    while (fgets(line, sizeof line, pipe)) {
        unsigned long long bits;
        char shortest[64], rounded[64];
        int point, n, roundedPoint;
        // Six fields per line: the bits of the double, its shortest digits and point, a digit
        // count, and the rounded digits and point for that count. The width 63 leaves room for the
        // terminator.
        if (sscanf(line, "%llx %63s %d %d %63s %d", &bits, shortest, &point, &n, rounded, &roundedPoint) != 6)
            continue;
        double value;
        memcpy(&value, &bits, sizeof value);
        Digits s = Convert(value, 0, 0);
        Digits r = Convert(value, 2, n);
        bool same = s.text == shortest && s.point == point && r.text == rounded && r.point == roundedPoint;
        // Counts each mismatch but prints the first five only.
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << line << " gave " << s.text << " " << s.point << " / " << r.text << " " << r.point;
        ++checked;
    }
    int status = pclose(pipe);
    // popen succeeds even when python3 is missing, because the shell itself starts. No usable line
    // together with a failing exit status is what reveals it.
    if (checked == 0 && status != 0) GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(checked, 100000);
    EXPECT_EQ(mismatches, 0);
}

// The reading of number text agrees to the bit with the C library's strtod
// (the C locale) for every decimal form: shortest and fixed-precision texts
// of random doubles, random digit strings with points, signs and
// exponents, and the edges of the range (denormals, overflow, underflow).
TEST(NumberText, ReadsDecimalTextAsStrtodDoes) {
    // Fixes the decimal point of strtod_l to "." whatever locale the process runs in.
    locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    ASSERT_NE(c, (locale_t)0);
    // Several entries sit beside a rounding boundary: the two 2.47...e-324 texts lie just below
    // and just above half the smallest denormal, and 9007199254740993 is 2^53 + 1, halfway between
    // two doubles.
    std::vector<std::string> texts = {"0", "-0", "+0", ".5", "5.", "-.5", "+.5", "1.e5", "00012", "1e+5", "1E-5",
                                      "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
                                      "1.7976931348623157e308", "1.7976931348623158e308",
                                      "1.7976931348623159e308", "1e400", "-1e400", "1e-400", "9007199254740993",
                                      "123456789012345678901234567890.123456789e-10",
                                      std::string(400, '9') + "e-300", "0." + std::string(330, '0') + "1"};
    std::mt19937_64 random(7);
    for (int i = 0; i < 30000; ++i) {
        const uint64_t bits = random();
        double d;
        memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        char buffer[64];
        // to_chars writes no terminator, so the string is built from the returned end pointer.
        texts.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, d).ptr);
        snprintf(buffer, sizeof buffer, "%.*e", (int)(random() % 25), d);
        texts.emplace_back(buffer);
        std::string digits;
        for (int k = 1 + (int)(random() % 30); k > 0; --k) digits += (char)('0' + random() % 10);
        // The point goes before one of the digits, possibly the first but never after the last.
        // The sign is added after this step so that it stays in front.
        if (random() % 2) digits.insert(digits.begin() + (long)(random() % digits.size()), '.');
        if (random() % 2) digits.append(1, 'e').append(std::to_string((int)(random() % 700) - 350));
        if (random() % 3 == 0) digits.insert(digits.begin(), random() % 2 ? '-' : '+');
        texts.push_back(digits);
    }
    int mismatches = 0;
    for (const std::string& text : texts) {
        // The whole text must be recognised as a number, or the comparison below would cover just
        // part of it.
        ASSERT_EQ(DecimalNumberLength(text.c_str(), true), text.size()) << text;
        const double expected = strtod_l(text.c_str(), nullptr, c);
        const double read = ReadNumberText(text.c_str(), text.size());
        const double script = JS_StringToNumber(text.c_str());
        // Comparing bytes tells -0 from 0, which == would treat as equal.
        if ((memcmp(&expected, &read, sizeof read) != 0 || memcmp(&expected, &script, sizeof script) != 0) &&
            ++mismatches <= 5)
            ADD_FAILURE() << text << ": strtod " << expected << ", read " << read << ", script " << script;
    }
    EXPECT_EQ(mismatches, 0);
    freelocale(c);
}
