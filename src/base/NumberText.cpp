// Decimal digits of doubles through the standard library's shortest and
// fixed-precision conversions, which give the correctly rounded digits.
#include "base/NumberText.h"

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

double ReadNumberText(const char* s, size_t length) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    // strtod reads past a validated slice (hexadecimal floats, "inf"), so
    // give it exactly the slice.
    std::string slice(s, length);
    return strtod_l(slice.c_str(), nullptr, cLocale);
}
