// Decimal digits of doubles through the standard library's shortest and
// fixed-precision conversions, which give the correctly rounded digits.
#include "base/NumberText.h"

#include "base/Unicode.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

const FPI kDoubleFormat = {53, -1074, 971, 1, 0};

namespace {

// Enough for the longest exact expansion of a double (767 significant digits).
constexpr int kMaxDigits = 800;
char g_digits[kMaxDigits + 16];

char* SetDigits(const char* text, int* decpt, int point, char** rve) {
    char* end = StrCopyEnd(g_digits, text);
    *decpt = point;
    if (rve) *rve = end;
    return g_digits;
}

// Turns "d.ddde+XX" from to_chars into bare digits and a point position.
char* FromScientific(const char* first, const char* last, int* decpt, char** rve) {
    char* out = g_digits;
    const char* p = first;
    for (; p < last && *p != 'e'; ++p)
        if (*p != '.') *out++ = *p;
    int exponent = 0;
    if (p < last) {
        const char* e = p + 1;
        if (e < last && *e == '+') ++e;
        std::from_chars(e, last, exponent);
    }
    while (out > g_digits + 1 && out[-1] == '0') --out;
    *out = 0;
    *decpt = exponent + 1;
    if (rve) *rve = out;
    return g_digits;
}

}  // namespace

char* dtoa(const FPI* fpi, int be, const uint32_t* bits, int* kindp, int mode, int ndigits, int* decpt,
           char** rve) {
    (void)fpi;  // always the double format here
    int kind = kindp ? *kindp : STRTOG_Normal;
    if (kind == STRTOG_Infinite) return SetDigits("Infinity", decpt, DTOA_SPECIAL_POINT, rve);
    if (kind == STRTOG_NaN) return SetDigits("NaN", decpt, DTOA_SPECIAL_POINT, rve);
    uint64_t mantissa = bits[0] | (uint64_t)bits[1] << 32;
    if (kind == STRTOG_Zero || mantissa == 0) return SetDigits("0", decpt, 1, rve);
    double value = std::ldexp((double)mantissa, be);

    char text[kMaxDigits + 32];
    std::to_chars_result r;
    if (mode == 0) {
        r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    } else {
        int n = ndigits < 1 ? 1 : ndigits > kMaxDigits ? kMaxDigits : ndigits;
        r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, n - 1);
    }
    return FromScientific(text, r.ptr, decpt, rve);
}

char* DoubleDigits(double value, int mode, int ndigits, int* decpt, bool* negative) {
    uint64_t raw;
    memcpy(&raw, &value, sizeof raw);
    if (negative) *negative = (raw >> 63) != 0;
    int biased = (int)((raw >> 52) & 0x7ff);
    uint64_t fraction = raw & ((1ull << 52) - 1);
    int kind;
    int be;
    uint64_t mantissa;
    if (biased == 0x7ff) {
        kind = fraction ? STRTOG_NaN : STRTOG_Infinite;
        be = 0;
        mantissa = 0;
    } else if (biased == 0) {
        kind = fraction ? STRTOG_Denormal : STRTOG_Zero;
        be = 1 - 1075;  // a denormal counts as exponent 1
        mantissa = fraction;
    } else {
        kind = STRTOG_Normal;
        be = biased - 1075;
        mantissa = fraction | (1ull << 52);
    }
    uint32_t words[2] = {(uint32_t)mantissa, (uint32_t)(mantissa >> 32)};
    return dtoa(&kDoubleFormat, be, words, &kind, mode, ndigits, decpt, nullptr);
}

char* StrCopyEnd(char* dst, const char* src) {
    size_t n = strlen(src);
    memcpy(dst, src, n + 1);
    return dst + n;
}

size_t DecimalNumberLength(const char* s, bool allowSign) {
    const char* p = s;
    if (allowSign && (*p == '+' || *p == '-')) ++p;
    size_t intDigits = 0, fracDigits = 0;
    while (*p >= '0' && *p <= '9') ++p, ++intDigits;
    if (*p == '.') {
        const char* q = p + 1;
        while (*q >= '0' && *q <= '9') ++q, ++fracDigits;
        if (intDigits || fracDigits) p = q;
    }
    if (!intDigits && !fracDigits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    return (size_t)(p - s);
}

namespace {

// [first, last) read whole as a decimal number of the form
// DecimalNumberLength accepts: from_chars reads that form (and no other
// starting with a digit or a point) and rounds correctly, as strtod does,
// without a copy. It takes no '+'; false for a value out of range and for
// any other text, which then goes the slower way.
bool ReadPlainDecimal(const char* first, const char* last, double& value) {
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-')) negative = *first++ == '-';
    if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) return false;
    const std::from_chars_result read = std::from_chars(first, last, value);
    if (read.ec != std::errc() || read.ptr != last) return false;
    if (negative) value = -value;
    return true;
}

}  // namespace

double ReadNumberText(const char* s, size_t length) {
    double value = 0;
    if (ReadPlainDecimal(s, s + length, value)) return value;
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    // strtod reads past a validated slice (hexadecimal floats, "inf"), so
    // give it exactly the slice.
    std::string slice(s, length);
    return strtod_l(slice.c_str(), nullptr, cLocale);
}

// ---- The script language's ToNumber of a string ----

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The trimmed text [first, last) as a number.
double ParseTrimmed(const char* first, const char* last) {
    size_t length = (size_t)(last - first);
    if (length == 0) return 0.0;
    if (length > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        // The digits accumulate in 32 bits that wrap, read as signed.
        uint32_t value = 0;
        for (const char* p = first + 2; p < last; ++p) {
            if (!IsHexDigit(*p)) return NAN;
            const char c = *p;
            value = value * 16 + (uint32_t)(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return (double)(int32_t)value;
    }
    const char* body = first;
    bool negative = false;
    if (*body == '+' || *body == '-') negative = *body++ == '-';
    if ((size_t)(last - body) == 8 && memcmp(body, "Infinity", 8) == 0) return negative ? -INFINITY : INFINITY;
    double value = 0;
    if (ReadPlainDecimal(first, last, value)) return value;
    if (DecimalNumberLength(first, true) != length) return NAN;
    return ReadNumberText(first, length);
}

// The character at p (one to three UTF-8 bytes, as the text routines read
// them) and its length; 0 when it does not fit before end.
size_t CharacterAt(const unsigned char* p, const unsigned char* end, uint32_t* c) {
    if (p >= end) return 0;
    if (p[0] < 0x80) return *c = p[0], 1;
    if ((p[0] & 0xE0) == 0xC0 && end - p >= 2) return *c = (uint32_t)(p[0] & 0x1F) << 6 | (p[1] & 0x3F), 2;
    if ((p[0] & 0xF0) == 0xE0 && end - p >= 3)
        return *c = (uint32_t)(p[0] & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (p[2] & 0x3F), 3;
    return 0;
}

// The text's number once the language's white space is trimmed from both ends.
double Trimmed(const unsigned char* first, const unsigned char* last) {
    uint32_t c = 0;
    while (size_t n = CharacterAt(first, last, &c)) {
        if (!JS_IsWhiteSpace(c)) break;
        first += n;
    }
    while (last > first) {
        const unsigned char* lead = last - 1;
        while (lead > first && last - lead < 3 && (*lead & 0xC0) == 0x80) --lead;
        const size_t n = CharacterAt(lead, last, &c);
        if (n != (size_t)(last - lead) || !JS_IsWhiteSpace(c)) break;
        last = lead;
    }
    return ParseTrimmed((const char*)first, (const char*)last);
}

}  // namespace

double JS_StringToNumber(const char* text) {
    if (!text) return 0.0;
    auto* first = (const unsigned char*)text;
    return Trimmed(first, first + strlen(text));
}
