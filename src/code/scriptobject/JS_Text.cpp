/*
 * Converts between UTF-8, in which texts are stored, and UTF-16 units, in which scripts count
 * positions, and adds small helpers for digits, separators and building text. Decoding goes
 * through UTF8Reader_Next, and ForEachUnit splits its code points into units for the UTF-16 class
 * and for single-unit lookups. Pure ASCII skips the decoder where a whole text is widened or
 * counted. Decoding is lenient: malformed bytes give some code point and raise no error.
 */
#include "code/scriptobject/JS_Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/MemoryManager.h"

// ---- UTF-8 ----

void UTF8Reader_Init(UTF8Reader* reader, const char* text) {
    // The text is not copied, so it must outlive the reader. Null reads as an empty text.
    reader->start = reader->cursor = text ? text : "";
    reader->length = (int32_t)strlen(reader->start);
}

// Gives 0 at the end, which callers use to stop their loops. The bytes E2 82 AC decode as 2 << 12,
// 2 << 6 and 0x2C, together 0x20AC.
uint32_t UTF8Reader_Next(UTF8Reader* reader) {
    const char* end = reader->start + reader->length;
    if (reader->cursor >= end) return 0;
    const auto b = (uint8_t)*reader->cursor++;
    if (b < 0x80) return b;
    // The low six bits of each following byte; a byte past the end counts 0.
    auto next = [&]() -> uint32_t { return reader->cursor < end ? (uint8_t)*reader->cursor++ & 63u : 0u; };
    // The lead byte's high bits give the length: 110 two bytes, 1110
    // three, 11110 four (a two-byte lead such as 0xD0 has bit 4 set too).
    if ((b & 0xF0) == 0xF0) {
        // Each byte is fetched into its own variable because the order of several next() calls
        // inside one expression would be unspecified.
        const uint32_t b1 = next(), b2 = next(), b3 = next();
        return ((b & 7u) << 18) | (b1 << 12) | (b2 << 6) | b3;
    }
    if ((b & 0xE0) != 0xE0) return ((b & 31u) << 6) | next();
    const uint32_t b1 = next(), b2 = next();
    return ((b & 15u) << 12) | (b1 << 6) | b2;
}

namespace {

// 0xE9 becomes C3 A9. Surrogates get no special case: one passed in alone is written as three
// bytes, and the reader decodes it back to the same value.
void AppendUTF8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 63));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 63));
        out += (char)(0x80 | (c & 63));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 63));
        out += (char)(0x80 | ((c >> 6) & 63));
        out += (char)(0x80 | (c & 63));
    }
}

bool IsHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Calls unit(u) for each UTF-16 unit of the text, in order; stops when it
// answers false.
template <typename Visit>
void ForEachUnit(const char* text, Visit unit) {
    UTF8Reader reader;
    UTF8Reader_Init(&reader, text);
    while (uint32_t c = UTF8Reader_Next(&reader)) {
        if (c < 0x10000) {
            if (!unit((uint16_t)c)) return;
        } else {
            // For 0x1F600 the remainder is 0xF600; its upper bits give 0xD83D and its low ten bits
            // 0xDE00. If the visitor stops at the first half, it does not see the second.
            c -= 0x10000;
            if (!unit((uint16_t)(0xD800 + (c >> 10))) || !unit((uint16_t)(0xDC00 + (c & 0x3FF)))) return;
        }
    }
}

}  // namespace

void JS_AppendUTF8(std::string& out, uint32_t c) { AppendUTF8(out, c); }

// ---- UTF-16 strings ----

C_UTF16String::C_UTF16String(const char* text) {
    // ASCII text, the common case, is one unit per byte: widened in one
    // pass without decoding (every String object made keeps this form).
    size_t ascii = 0;
    while (text && text[ascii] != '\0' && (unsigned char)text[ascii] < 0x80) ++ascii;
    // An empty text is left to the general path, which allocates at least one unit, so a
    // zero-sized request is not made.
    if (text && text[ascii] == '\0' && ascii > 0 && ascii <= (size_t)INT32_MAX) {
        length = (int32_t)ascii;
        units = static_cast<uint16_t*>(MEM_ALLOC(sizeof(uint16_t) * ascii));
        for (size_t i = 0; i < ascii; ++i) units[i] = (uint16_t)(unsigned char)text[i];
        return;
    }
    // Decodes twice, first to count and then to fill, so the buffer is made once at its final
    // size.
    ForEachUnit(text, [&](uint16_t) { return ++length > 0; });
    units = static_cast<uint16_t*>(MEM_ALLOC_CLEAR(sizeof(uint16_t) * (size_t)(length > 0 ? length : 1)));
    int32_t at = 0;
    ForEachUnit(text, [&](uint16_t u) {
        units[at++] = u;
        return true;
    });
}

// Gives the length that the constructor would find, without allocating. Null counts as 0.
int32_t C_UTF16String::UnitCount(const char* text) {
    size_t ascii = 0;
    while (text && text[ascii] != '\0' && (unsigned char)text[ascii] < 0x80) ++ascii;
    if (!text || text[ascii] == '\0') return (int32_t)std::min(ascii, (size_t)INT32_MAX);
    int32_t length = 0;
    ForEachUnit(text, [&](uint16_t) { return ++length > 0; });
    return length;
}

// The class frees whatever units points to, so code that swaps in its own buffer must take it from
// MEM_ALLOC.
C_UTF16String::~C_UTF16String() { MEM_FREE(units); }

void C_UTF16String::ToUTF8(RValue& result, int32_t start, int32_t count) const {
    if (start < 0) start = 0;
    // Comparing count with length - start avoids the overflow that start + count could cause for a
    // large count.
    const int32_t end = count > length - start ? length : start + (count > 0 ? count : 0);
    std::string out;
    for (int32_t i = start; i < end; ++i) {
        const uint16_t u = units[i];
        if (IsHigh(u) && i + 1 < end) {
            if (IsLow(units[i + 1])) {
                // 0xD7C0 is 0xD800 less 0x40, which adds back the 0x10000 taken off in splitting:
                // 0xD83D gives 0x7D << 10 = 0x1F400, and 0xDE00 adds 0x200, making 0x1F600.
                AppendUTF8(out, ((uint32_t)(u - 0xD7C0) << 10) | (uint32_t)(units[++i] - 0xDC00));
            }
            continue;  // a high surrogate before another unit is dropped
        }
        AppendUTF8(out, u);
    }
    FreeRValue(result);
    ZZCreateString(result, out.c_str());
}

int32_t C_UTF16String::IndexOf(const C_UTF16String& other, int32_t start) const {
    if (start < 0) start = 0;
    // An empty search text is found at the start position itself, held to the length.
    if (other.length == 0) return start > length ? length : start;
    for (int32_t p = start; p + other.length <= length; ++p)
        if (memcmp(units + p, other.units, sizeof(uint16_t) * (size_t)other.length) == 0) return p;
    return -1;
}

// Walks from the beginning on each call, so the cost grows with the index, but no buffer is made.
// An index outside the text gives 0.
uint16_t JS_StringUnitAt(const RValue& string, int32_t index) {
    const char* text = ValueStringText(string);
    if (!text || index < 0) return 0;
    uint16_t found = 0;
    int32_t count = 0;
    ForEachUnit(text, [&](uint16_t u) {
        if (count++ < index) return true;
        found = u;
        return false;
    });
    return found;
}

// ---- Characters ----

int32_t JS_RadixDigitValue(uint32_t ch, int32_t radix) {
    static const char lower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static const char upper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Both cases match: "f" and "F" are 15 in radix 16, while "g" gives -1 there. Radixes above 36
    // act like 36.
    for (int32_t i = 0; i < radix && i < 36; ++i)
        if ((uint32_t)(uint8_t)lower[i] == ch || (uint32_t)(uint8_t)upper[i] == ch) return i;
    return -1;
}

bool JS_IsRadixDigit(uint32_t ch, int32_t radix) { return JS_RadixDigitValue(ch, radix) != -1; }

// The length test comes first so that the comparison stays inside the text. An empty separator
// matches with end equal to pos, and without a match end is not written.
bool JS_SplitMatchAt(const char* text, size_t pos, const char* separator, size_t* end) {
    const size_t n = strlen(separator);
    if (pos + n > strlen(text)) return false;
    if (memcmp(text + pos, separator, n) != 0) return false;
    *end = pos + n;
    return true;
}

// ---- Text builder ----

void TextBuilder_Init(TextBuilder* builder) { builder->text.clear(); }
// Null adds nothing.
void TextBuilder_Append(TextBuilder* builder, const char* text) { builder->text += text ? text : ""; }
void TextBuilder_AppendChar(TextBuilder* builder, char c) { builder->text += c; }
