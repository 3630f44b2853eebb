#include "scriptobject/JS_Convert.h"

#include <cmath>
#include <cstring>

#include "base/NumberText.h"

namespace {

// Bytes of the white space or line terminator at `p` (UTF-8), 0 for none.
size_t WhiteSpaceLength(const unsigned char* p) {
    switch (p[0]) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
        return 1;
    case 0xC2:  // U+00A0
        return p[1] == 0xA0 ? 2 : 0;
    case 0xE1:  // U+1680
        return p[1] == 0x9A && p[2] == 0x80 ? 3 : 0;
    case 0xE2:
        if (p[1] == 0x80 && ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF))
            return 3;  // U+2000-200A, U+2028, U+2029, U+202F
        return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:  // U+3000
        return p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;
    case 0xEF:  // U+FEFF
        return p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
    default:
        return 0;
    }
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The trimmed text [first, last) as a number.
double ParseTrimmed(const char* first, const char* last) {
    size_t length = (size_t)(last - first);
    if (length == 0) return 0.0;
    if (length > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        for (const char* p = first + 2; p < last; ++p)
            if (!IsHexDigit(*p)) return NAN;
        return ReadNumberText(first, length);
    }
    const char* body = first;
    bool negative = false;
    if (*body == '+' || *body == '-') negative = *body++ == '-';
    if ((size_t)(last - body) == 8 && memcmp(body, "Infinity", 8) == 0) return negative ? -INFINITY : INFINITY;
    if (DecimalNumberLength(first, true) != length) return NAN;
    return ReadNumberText(first, length);
}

}  // namespace

double JS_StringToNumber(const char* text) {
    if (!text) return 0.0;
    auto* first = (const unsigned char*)text;
    auto* last = first + strlen(text);
    while (size_t n = WhiteSpaceLength(first)) first += n;
    // Trailing white space: step back over whole characters.
    for (;;) {
        if (last > first && WhiteSpaceLength(last - 1) == 1) { --last; continue; }
        if (last - first >= 2 && WhiteSpaceLength(last - 2) == 2) { last -= 2; continue; }
        if (last - first >= 3 && WhiteSpaceLength(last - 3) == 3) { last -= 3; continue; }
        break;
    }
    return ParseTrimmed((const char*)first, (const char*)last);
}

int F_JS_ToNumber(RValue& out, const RValue& value) {
    double d;
    switch (value.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: d = value.val; break;
    case VALUE_INT32: d = value.v32; break;
    case VALUE_INT64: d = (double)value.v64; break;
    case VALUE_NULL: d = 0.0; break;
    case VALUE_UNDEFINED: d = NAN; break;
    case VALUE_STRING: d = JS_StringToNumber(value.str ? value.str->text : nullptr); break;
    case VALUE_OBJECT: d = NAN; break;
    default: return 1;
    }
    out = RValue::Real(d);
    return 0;
}
