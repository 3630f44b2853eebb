// Numbers to decimal digits and back: the correctly rounded binary-to-decimal
// conversion behind the script object runtime's number text, and the C-locale
// readers of decimal number text that the value conversions share.
#pragma once
#include <cstddef>
#include <cstdint>

// Description of a binary floating-point format handed to dtoa.
struct FPI {
    int nbits;
    int emin;
    int emax;
    int rounding;
    int sudden_underflow;
};
// The IEEE 754 double: 53 bits, exponents -1074 to 971, round to nearest.
extern const FPI kDoubleFormat;

// Kinds of the value handed to dtoa.
enum {
    STRTOG_Zero = 0,
    STRTOG_Normal = 1,
    STRTOG_Denormal = 2,
    STRTOG_Infinite = 3,
    STRTOG_NaN = 4,
};
// Decimal-point position that marks "Infinity" or "NaN" digits.
constexpr int DTOA_SPECIAL_POINT = -32768;

// Digits of mantissa * 2^be (mantissa in 32-bit words, low word first; sign
// kept apart by the caller). Mode 0: the shortest digits that read back as the
// same double; mode 2: at most `ndigits` significant digits, correctly rounded.
// No sign, point or exponent; trailing zeros removed; zero gives "0" at point
// 1. The text lives in storage of the conversion until its next call (main
// thread only). `rve`, when given, receives the end of the digits.
char* dtoa(const FPI* fpi, int be, const uint32_t* bits, int* kindp, int mode, int ndigits, int* decpt,
           char** rve);

// dtoa of a double: splits it into sign, exponent and mantissa words.
char* DoubleDigits(double value, int mode, int ndigits, int* decpt, bool* negative);

// Copies a NUL-terminated text with its NUL; gives the address of the copy's
// NUL so that texts can be chained.
char* StrCopyEnd(char* dst, const char* src);

// Length of the decimal number at the start of `s`: [sign] digits [. digits]
// [e [sign] digits], or . digits in place of the integer part; 0 for none.
size_t DecimalNumberLength(const char* s, bool allowSign);
// Reads exactly the first `length` bytes of `s` as a number in the C locale
// (decimal, or hexadecimal with a "0x" prefix); overflow gives an infinity.
double ReadNumberText(const char* s, size_t length);

// The number that a string's text denotes under the script language's
// ToNumber rules: its white space and line terminators trimmed, decimal
// literals, "Infinity" with a sign, and "0x" hexadecimal wrapping to a
// signed 32-bit integer; anything else NaN (0 for null or empty text).
double JS_StringToNumber(const char* text);
