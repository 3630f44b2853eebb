#include "code/Function_String.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/Text.h"
#include "code/BuiltinTables.h"
#include "host/Locale.h"

namespace {

// An absent text (an object argument, a missing one) reads as empty.
const char* TextArg(int argc, RValue* args, int i) {
    const char* text = ArgString(argc, args, i);
    return text ? text : "";
}

// The result becomes a new string of these bytes. A text longer than a
// counted string can hold becomes the empty string.
void SetText(RValue& result, const char* bytes, size_t length) {
    if (length > (size_t)INT32_MAX - 1) length = 0;
    RefString* text = new RefString((int)length);
    memcpy(text->text, bytes, length);
    text->text[length] = 0;
    ZZCreateStringFromRef(result, text);
    text->Release();
}
void SetText(RValue& result, const std::string& text) { SetText(result, text.data(), text.size()); }

// The position `count` characters on, held at the end of the text.
const char* SkipChars(const char* text, int64_t count) {
    for (; count > 0 && *text; --count) utf8_extract_char(&text);
    return text;
}

int CountChars(const char* from, const char* to) {
    int count = 0;
    while (from < to && *from) {
        utf8_extract_char(&from);
        ++count;
    }
    return count;
}

// Appends the characters of [from, to) decoded and encoded again.
void AppendReencoded(std::string& out, const char* from, const char* to) {
    char buffer[4];
    while (from < to && *from) {
        char* end = buffer;
        utf8_add_char(&end, utf8_extract_char(&from));
        out.append(buffer, (size_t)(end - buffer));
    }
}

void AppendChar(std::string& out, uint32_t c) {
    char buffer[4];
    char* end = buffer;
    utf8_add_char(&end, c);
    out.append(buffer, (size_t)(end - buffer));
}

// The first occurrence of sub in text, matching whole characters; null when
// either is empty or there is none.
const char* FindText(const char* sub, const char* text) {
    if (!*sub || !*text) return nullptr;
    return utf8_strstr(text, sub);
}

// string_char_at and string_ord_at: index 0 and below read the first
// character; null past the end.
const char* CharAtIndex(const char* text, int32_t index) {
    const int64_t i = std::max<int64_t>((int64_t)index - 1, 0);
    const char* at = SkipChars(text, i);
    return *at ? at : nullptr;
}

// The first or every occurrence of sub replaced by replacement; text put in
// by a replacement is never searched again.
// Whether a result of this many bytes fits a counted string. A longer one is
// reported (not fatal) before any of it is built, and the caller gives the
// empty string: a script's small inputs must not build gigabytes first.
bool ResultFits(const char* builtin, uint64_t bytes) {
    if (bytes <= (uint64_t)INT32_MAX - 1) return true;
    char message[128];
    snprintf(message, sizeof message, "%s : the result would be %llu bytes, more than a string can hold", builtin,
             (unsigned long long)bytes);
    ShowRuntimeError(message, false);
    return false;
}

// Walks the text as the replacement does, handing `piece` each run kept as
// it is and each replacement in order.
template <typename Piece>
void WalkReplacement(const char* rest, const char* sub, const char* replacement, bool every, Piece piece) {
    const int subChars = utf8_strlen(sub);
    while (*rest) {
        const char* hit = FindText(sub, rest);
        if (!hit) break;
        piece(rest, (size_t)(hit - rest));
        piece(replacement, strlen(replacement));
        rest = SkipChars(hit, subChars);
        if (!every) break;
    }
    piece(rest, strlen(rest));
}

void Replace(RValue& result, int argc, RValue* args, bool every) {
    const char* text = TextArg(argc, args, 0);
    const char* sub = TextArg(argc, args, 1);
    const char* replacement = TextArg(argc, args, 2);
    uint64_t length = 0;
    WalkReplacement(text, sub, replacement, every, [&](const char*, size_t n) { length += n; });
    if (!ResultFits(every ? "string_replace_all" : "string_replace", length)) return SetText(result, "", 0);
    std::string out;
    out.reserve((size_t)length);
    WalkReplacement(text, sub, replacement, every, [&](const char* from, size_t n) { out.append(from, n); });
    SetText(result, out);
}

using CharFilter = bool (*)(uint32_t c);
bool IsLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(uint32_t c) { return IsLetter(c) || IsDigit(c); }

void Filter(RValue& result, int argc, RValue* args, CharFilter keep) {
    std::string out;
    for (const char* p = TextArg(argc, args, 0); *p;) {
        const uint32_t c = utf8_extract_char(&p);
        if (keep(c)) out.push_back((char)c);
    }
    SetText(result, out);
}

// ASCII letters map the same in every locale; the user's locale decides the
// case of every other character.
uint32_t ToUpper(uint32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    return Host_LocaleToUpper(c);
}
uint32_t ToLower(uint32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return Host_LocaleToLower(c);
}

void MapCase(RValue& result, int argc, RValue* args, uint32_t (*map)(uint32_t)) {
    std::string out;
    for (const char* p = TextArg(argc, args, 0); *p;) AppendChar(out, map(utf8_extract_char(&p)));
    SetText(result, out);
}

// The text form of any value, in a growable allocator buffer.
char* TextFormBuffer(const RValue& v, int capacity) {
    char* start = (char*)MemAlloc((size_t)capacity, __FILE__, __LINE__, true);
    char* pos = start;
    RValueToString(pos, start, capacity, v);
    return start;
}

}  // namespace

char* ValueToNewString(const RValue& value) {
    char* buffer = TextFormBuffer(value, 256);
    char* text = DuplicateString(buffer);
    MemFree(buffer);
    return text;
}

const char* FindLastOfUtf8(const char* text, char c1, char c2) {
    if (!text) return nullptr;
    const int32_t first = (signed char)c1;
    const int32_t second = (signed char)c2;
    for (const char* p = text + strlen(text);; ) {
        const int32_t c = (int32_t)utf8_peek_char(p);
        if (c == first || c == second) return p;
        if (p == text) return nullptr;
        // Back to the lead byte of the previous character.
        do --p;
        while (p > text && ((unsigned char)*p & 0xC0) == 0x80);
    }
}

// ---- Conversions ----

void F_Real(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return SetReal(result, 0.0);
    if (args[0].Kind() == VALUE_REAL) result = args[0];
    else SetReal(result, RValueToReal(args[0]));
}

void F_String(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return SetText(result, "undefined", 9);
    char* text = TextFormBuffer(args[0], 256);
    ZZCreateString(result, text);
    MemFree(text);
}

void F_Int64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int64_t v = argc > 0 ? RValueToInt64(args[0]) : 0;
    FreeRValue(result);
    result = RValue::Int64(v);
}

void F_Ptr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    void* p = argc > 0 ? (void*)RValueToPtr(args[0]) : nullptr;
    FreeRValue(result);
    result = RValue::Ptr(p);
}

// The field width handed to the formatter is total + decimals. The text is
// held to 255 bytes; a negative width left-aligns and a negative count of
// decimals takes the formatter's default, as printf defines for '*'.
void F_StringFormat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc > 0 && args[0].Kind() == VALUE_STRING) {
        result = args[0];
        return;
    }
    const double value = ArgReal(argc, args, 0);
    const int64_t total = ArgInt32(argc, args, 1);
    const int64_t decimals = ArgInt32(argc, args, 2);
    const int width = (int)std::clamp<int64_t>(total + decimals, -255, 255);
    const int precision = (int)std::clamp<int64_t>(decimals, -1, 255);
    char text[256];
    snprintf(text, sizeof text, "%*.*f", width, precision, value);
    ZZCreateString(result, text);
}

// Below 128 (every negative code too) one byte of the low 7 bits; up to
// U+10FFFF the character whole, in two to four bytes, as every string
// built-in reads it (so ord (chr (c)) is c); above that three bytes of the
// low 16 bits. A zero byte gives the empty string.
void F_Chr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t c = ArgInt32(argc, args, 0);
    // Characters have 16 bits: a negative code keeps its low 7 bits, a code
    // past 0xFFFF its low 16, and what is left is written in its own form.
    const uint32_t code = c <= 127 ? (uint32_t)c & 127 : (uint32_t)c & 0xFFFF;
    char bytes[4];
    char* end = bytes;
    if (code != 0) utf8_add_char(&end, code);
    SetText(result, bytes, (size_t)(end - bytes));
}

void F_AnsiChar(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char byte = (char)(ArgInt32(argc, args, 0) & 255);
    SetText(result, &byte, byte ? 1 : 0);
}

void F_Ord(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, utf8_peek_char(TextArg(argc, args, 0)));
}

// ---- Characters and positions ----

void F_StringLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, utf8_strlen(TextArg(argc, args, 0)));
}
void F_StringByteLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, (double)strlen(TextArg(argc, args, 0)));
}

void F_StringPos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* sub = TextArg(argc, args, 0);
    const char* text = TextArg(argc, args, 1);
    const char* hit = FindText(sub, text);
    SetReal(result, hit ? CountChars(text, hit) + 1 : 0);
}

void F_StringCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* text = TextArg(argc, args, 0);
    const int64_t index = std::max<int64_t>(ArgInt32(argc, args, 1), 1);
    const int64_t count = std::max<int64_t>(ArgInt32(argc, args, 2), 0);
    const char* start = SkipChars(text, index - 1);
    const char* end = SkipChars(start, count);
    SetText(result, start, (size_t)(end - start));
}

void F_StringCharAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* at = CharAtIndex(TextArg(argc, args, 0), ArgInt32(argc, args, 1));
    std::string out;
    if (at) AppendChar(out, utf8_peek_char(at));
    SetText(result, out);
}

void F_StringOrdAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* at = CharAtIndex(TextArg(argc, args, 0), ArgInt32(argc, args, 1));
    SetReal(result, at ? (double)utf8_peek_char(at) : -1.0);
}

// The byte read as a signed 8-bit number; the index is held to the text.
void F_StringByteAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* text = TextArg(argc, args, 0);
    const int64_t length = (int64_t)strlen(text);
    if (length == 0) return SetReal(result, 0.0);
    const int64_t i = std::clamp<int64_t>((int64_t)ArgInt32(argc, args, 1) - 1, 0, length - 1);
    SetReal(result, (signed char)text[i]);
}

void F_StringSetByteAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    std::string text = TextArg(argc, args, 0);
    const int64_t i = (int64_t)ArgInt32(argc, args, 1) - 1;
    const int32_t value = ArgInt32(argc, args, 2);
    if (i >= 0 && i < (int64_t)text.size()) {
        text[(size_t)i] = (char)(value & 0xFF);
    } else {
        ShowRuntimeError("string_set_byte_at : index beyond end of string", false);
    }
    // A zero byte ends the text there.
    SetText(result, text.c_str(), strlen(text.c_str()));
}

// A start outside the text leaves it unchanged; a negative count removes nothing.
void F_StringDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* text = TextArg(argc, args, 0);
    const int64_t start = (int64_t)ArgInt32(argc, args, 1) - 1;
    const int64_t count = std::max<int64_t>(ArgInt32(argc, args, 2), 0);
    const char* cut = SkipChars(text, start);
    if (start < 0 || !*cut) return SetText(result, text, strlen(text));
    std::string out(text, (size_t)(cut - text));
    const char* rest = SkipChars(cut, count);
    AppendReencoded(out, rest, rest + strlen(rest));
    SetText(result, out);
}

void F_StringInsert(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* sub = TextArg(argc, args, 0);
    const char* text = TextArg(argc, args, 1);
    const int64_t index = (int64_t)ArgInt32(argc, args, 2) - 1;
    const char* at = SkipChars(text, std::max<int64_t>(index, 0));
    std::string out(text, (size_t)(at - text));
    out.append(sub);
    out.append(at);
    SetText(result, out);
}

void F_StringLower(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MapCase(result, argc, args, ToLower);
}
void F_StringUpper(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MapCase(result, argc, args, ToUpper);
}

void F_StringRepeat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* text = TextArg(argc, args, 0);
    const int32_t count = ArgInt32(argc, args, 1);
    const size_t length = strlen(text);
    if (count <= 0 || length == 0 || !ResultFits("string_repeat", (uint64_t)length * (uint64_t)count))
        return SetText(result, "", 0);
    std::string out;
    out.reserve(length * (size_t)count);
    for (int32_t i = 0; i < count; ++i) out.append(text, length);
    SetText(result, out);
}

void F_StringLetters(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Filter(result, argc, args, IsLetter);
}
void F_StringDigits(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Filter(result, argc, args, IsDigit);
}
void F_StringLettersDigits(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Filter(result, argc, args, IsLetterOrDigit);
}

void F_StringReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Replace(result, argc, args, false);
}
void F_StringReplaceAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Replace(result, argc, args, true);
}

// Occurrences may share characters: the search goes on from the character
// after each hit's first one, so an empty sub counts once per character.
// (Going on from the next byte would land inside a multi-byte character and
// read its continuation bytes as a lead byte.)
void F_StringCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* sub = TextArg(argc, args, 0);
    const char* text = TextArg(argc, args, 1);
    int count = 0;
    for (const char* p = text; *p;) {
        const char* hit = utf8_strstr(p, sub);
        if (!hit) break;
        ++count;
        // One character on, so overlapping hits count; an empty sub moves
        // one byte on, counting once per byte.
        p = *sub ? SkipChars(hit, 1) : hit + 1;
    }
    SetReal(result, count);
}

// # becomes CR LF unless a backslash stands right before it.
void F_StringHashToNewline(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    char* owned = nullptr;
    const char* text = "";
    if (argc > 0 && args[0].Kind() == VALUE_STRING) text = TextArg(argc, args, 0);
    else if (argc > 0) text = owned = TextFormBuffer(args[0], 1024);
    std::string out;
    uint32_t previous = 0;
    for (const char* p = text; *p;) {
        const char* start = p;
        const uint32_t c = utf8_extract_char(&p);
        if (c == '#' && previous != '\\') out.append("\r\n");
        else out.append(start, (size_t)(p - start));
        previous = c;
    }
    MemFree(owned);
    SetText(result, out);
}

std::span<const BuiltinRow> StringBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"real", F_Real, 1, 0},
        {"string", F_String, 1, 0},
        {"int64", F_Int64, 1, 0},
        {"ptr", F_Ptr, 1, 0},
        {"string_format", F_StringFormat, 3, 0},
        {"chr", F_Chr, 1, 0},
        {"ansi_char", F_AnsiChar, 1, 0},
        {"ord", F_Ord, 1, 0},
        {"string_length", F_StringLength, 1, 0},
        {"string_pos", F_StringPos, 2, 0},
        {"string_copy", F_StringCopy, 3, 0},
        {"string_char_at", F_StringCharAt, 2, 0},
        {"string_ord_at", F_StringOrdAt, 2, 0},
        {"string_byte_length", F_StringByteLength, 1, 0},
        {"string_byte_at", F_StringByteAt, 2, 0},
        {"string_set_byte_at", F_StringSetByteAt, 3, 0},
        {"string_delete", F_StringDelete, 3, 0},
        {"string_insert", F_StringInsert, 3, 0},
        {"string_lower", F_StringLower, 1, 0},
        {"string_upper", F_StringUpper, 1, 0},
        {"string_repeat", F_StringRepeat, 2, 0},
        {"string_letters", F_StringLetters, 1, 0},
        {"string_digits", F_StringDigits, 1, 0},
        {"string_lettersdigits", F_StringLettersDigits, 1, 0},
        {"string_replace", F_StringReplace, 3, 0},
        {"string_replace_all", F_StringReplaceAll, 3, 0},
        {"string_count", F_StringCount, 2, 0},
        {"string_hash_to_newline", F_StringHashToNewline, 1, 0},
    };
    return rows;
}
