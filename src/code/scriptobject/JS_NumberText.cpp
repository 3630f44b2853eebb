/*
 * Turns a double into script number text in two stages. JS_NumberToText settles NaN, the
 * infinities and the zeros from the bit pattern, takes the digits of other values from
 * std::to_chars and hands them to JS_FormatDigits, which picks fixed or exponent layout. There
 * Writer checks the remaining room before each write and remembers a failure, so the result is
 * tested once at the end.
 */
#include "code/scriptobject/JS_NumberText.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Writes into [cursor, limit), failing once the text would reach limit.
struct Writer {
    char* cursor;
    char* limit;
    bool ok = true;
    void Put(char c) {
        if (cursor < limit) *cursor++ = c;
        else ok = false;
    }
    void Put(const char* from, const char* to) {
        const ptrdiff_t n = to - from;
        if (n <= 0) return;
        if (n > limit - cursor) {
            ok = false;
            return;
        }
        memcpy(cursor, from, (size_t)n);
        cursor += n;
    }
    void Zeros(int count) {
        if (count <= 0) return;
        if (count > limit - cursor) {
            ok = false;
            return;
        }
        memset(cursor, '0', (size_t)count);
        cursor += count;
    }
    void Number(int value) {
        char text[16];
        auto [end, ec] = std::to_chars(text, text + sizeof text, value);
        Put(text, end);
    }
};

char* Literal(char* buffer, const char* text, size_t size) {
    const size_t n = strlen(text);
    if (n + 1 > size) return nullptr;
    memcpy(buffer, text, n + 1);
    return buffer + n;
}

}  // namespace

char* JS_NumberToText(char* buffer, const double* value, int precision, size_t size) {
    const int p = precision > 0 ? precision : 0;
    if (size < (size_t)p + 10) return nullptr;
    uint64_t bits = 0;
    memcpy(&bits, value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    constexpr uint64_t exponentBits = 0x7ffull << 52;
    if ((bits & exponentBits) == exponentBits) {
        if (bits & ((1ull << 52) - 1)) return Literal(buffer, "NaN", size);
        return Literal(buffer, negative ? "-Infinity" : "Infinity", size);
    }
    // The shift drops the sign bit, so both zeros match here and never reach the digit code.
    if ((bits << 1) == 0) return Literal(buffer, negative ? "-0" : "0", size);
    // Scientific form d.ddde+x: the shortest round-trip digits (ties go to
    // the digits nearest the exact value), or p correctly rounded ones.
    char scientific[64];
    const double magnitude = negative ? -*value : *value;
    auto [end, ec] = p == 0 ? std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                            std::chars_format::scientific)
                            : std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                            std::chars_format::scientific, p - 1);
    // Fails when p digits with point and exponent exceed the 64 characters; the caller then gets
    // null however large its buffer is.
    if (ec != std::errc()) return nullptr;
    // d.ddd: the first digit, then the rest moved over the point.
    char* digits = scientific;
    const char* c = (const char*)memchr(scientific, 'e', (size_t)(end - scientific));
    if (!c) c = end;
    char* d = digits + 1;
    if (c > scientific + 1) {
        // 1.25e+00 becomes the digits 125: c is at offset 4, so two characters move and d ends at
        // offset 3.
        memmove(digits + 1, digits + 2, (size_t)(c - scientific - 2));
        d = digits + (c - scientific - 1);
    }
    // to_chars writes no NUL: read the exponent within [c + 1, end).
    int exponent = 0;
    // from_chars accepts a minus but no plus, hence the skip.
    if (c < end) std::from_chars(c + 1 + (c[1] == '+'), end, exponent);
    while (d > digits + 1 && d[-1] == '0') --d;
    // 1.25e+00 gives n = 1, since 0.125 x 10^1 is the same value.
    return JS_FormatDigits(buffer, digits, d, exponent + 1, negative, size);
}

char* JS_FormatDigits(char* buffer, const char* digits, const char* end, int n, bool negative, size_t size) {
    const int k = (int)(end - digits);
    if (size < (size_t)k + 6) return nullptr;
    // One byte is held back for the NUL.
    Writer out{buffer, buffer + size - 1};
    if (negative) out.Put('-');
    // The digit 1 with n = 21 is still fixed, a 1 and 20 zeros; n = 22 gives 1e+21. At the low end
    // n = -5 gives 0.000001 and n = -6 gives 1e-7.
    if (n < -5 || n > k + 20) {
        out.Put(digits[0]);
        if (k > 1) {
            out.Put('.');
            out.Put(digits + 1, end);
        }
        out.Put('e');
        out.Put(n - 1 >= 0 ? '+' : '-');
        out.Number(n - 1 >= 0 ? n - 1 : 1 - n);
    } else if (n < 1) {
        out.Put('0');
        out.Put('.');
        out.Zeros(-n);
        out.Put(digits, end);
    } else {
        out.Put(digits, digits + (n < k ? n : k));
        if (n < k) {
            out.Put('.');
            out.Put(digits + n, end);
        }
        out.Zeros(n - k);
    }
    // On failure the buffer can hold part of the text without a NUL.
    if (!out.ok) return nullptr;
    *out.cursor = '\0';
    return out.cursor;
}
