/*
 * Keeps the table of named constants and turns names into values. Prepare feeds the game's
 * declared pairs through Define, which trims and checks the name, converts the text and appends
 * the result with Add. Lookups run from the newest entry back, so a later constant hides an
 * earlier one of the same name. Find ignores ASCII case and sees only this table, while Resolve
 * matches case exactly and asks for a resource first.
 */
#include "code/Code_Constant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/MemoryManager.h"
#include "code/Option.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "base/MessageBox.h"
#include "code/CodeHooks.h"

namespace {

// The built-in constants and those the game declares, parallel; the
// defaults are the empty table.
struct ConstantTable {
    char** names = nullptr;
    RValue* values = nullptr;  // raw allocator block; zero bytes read as number 0
    int32_t count = 0;
};
ConstantTable s_table;

char* CopyRange(const char* begin, size_t length) {
    char* copy = (char*)MEM_ALLOC(length + 1);
    memcpy(copy, begin, length);
    copy[length] = '\0';
    return copy;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    // Equal only when both texts ended together: "pi" against "PI2" leaves the loop at the
    // terminator and '2', which differ.
    return *a == *b;
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The text with the bytes of value 32 and below removed from both ends.
char* CopyTrimmed(const char* text) {
    if (!text) text = "";
    const char* begin = text;
    while (*begin && (unsigned char)*begin <= 32) ++begin;
    // For blank text begin already stands on the terminator, so end equals begin and the copy is
    // empty.
    const char* end = begin + strlen(begin);
    while (end > begin && (unsigned char)end[-1] <= 32) --end;
    return CopyRange(begin, (size_t)(end - begin));
}

// A declared value: a number when the whole text reads as a decimal or
// hexadecimal number, else the text itself.
RValue DeclaredValue(const char* valueText) {
    if (!valueText) return RValue::Real(0);
    char* trimmed = CopyTrimmed(valueText);
    const char* p = trimmed;
    if (*p == '+' || *p == '-') ++p;
    // Requiring a digit, or a point and a digit, after the sign keeps words that strtod accepts,
    // such as "inf" and "nan", as text.
    bool looksNumeric = IsAsciiDigit((unsigned char)*p) || (*p == '.' && IsAsciiDigit((unsigned char)p[1]));
    RValue result;
    char* end = nullptr;
    double number = looksNumeric ? strtod(trimmed, &end) : 0.0;
    // The number must reach the end of the trimmed text: " 12 " gives 12 and "0x1F" gives 31, but
    // "12px" stays text.
    if (looksNumeric && end && *end == '\0') {
        result = RValue::Real(number);
    } else {
        // Text keeps its outer blanks, since the untrimmed original is stored.
        result = RValue::String(valueText);
    }
    MEM_FREE(trimmed);
    return result;
}

}  // namespace

// Appends without looking for duplicates. The blocks may move as they grow, so a pointer from
// Code_Constant_Find or Code_Constant_GetValue must not be held across a call.
void Code_Constant_Add(const char* name, const RValue& value) {
    size_t n = (size_t)s_table.count + 1;
    s_table.names = (char**)MEM_REALLOC(s_table.names, n * sizeof(char*));
    s_table.values = (RValue*)MEM_REALLOC(s_table.values, n * sizeof(RValue));
    s_table.names[s_table.count] = CopyRange(name ? name : "", name ? strlen(name) : 0);
    s_table.values[s_table.count] = value;  // the new slot is zero bytes: a number, nothing to release
    s_table.count = (int32_t)n;
}

void Code_Constant_AddReal(const char* name, double value) { Code_Constant_Add(name, RValue::Real(value)); }

RValue* Code_Constant_Find(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = s_table.count - 1; i >= 0; --i) {
        if (EqualsIgnoringAsciiCase(s_table.names[i], name)) return &s_table.values[i];
    }
    return nullptr;
}

bool Code_Constant_IsValidName(const char* name) {
    if (!name || !*name) return false;
    const unsigned char* p = (const unsigned char*)name;
    if (!IsAsciiLetter(*p) && *p != '_') return false;
    for (++p; *p; ++p) {
        if (!IsAsciiLetter(*p) && !IsAsciiDigit(*p) && *p != '_') return false;
    }
    return true;
}

// Only the name can make this fail; any value text is accepted, and null becomes 0.
// Code_Constant_Add copies the name, so the trimmed one is freed on both paths.
bool Code_Constant_Define(const char* nameText, const char* valueText) {
    char* name = CopyTrimmed(nameText);
    if (!Code_Constant_IsValidName(name)) {
        char message[1024];
        snprintf(message, sizeof message, "Constant name %s  is not valid.", name);
        ShowMessageBox(message);
        MEM_FREE(name);
        return false;
    }
    Code_Constant_Add(name, DeclaredValue(valueText));
    MEM_FREE(name);
    return true;
}

bool Code_Constant_Prepare() {
    for (int32_t i = 0; i < g_Options.constantCount; ++i) {
        // Stops at the first bad name; constants added before it stay in the table.
        if (!Code_Constant_Define(g_Options.constantNames[i], g_Options.constantValues[i])) return false;
    }
    return true;
}

bool Code_Constant_Resolve(const char* name, RValue& out) {
    // A failed lookup leaves -1 in out, so the return value is what tells it from a constant that
    // really is -1.
    out = RValue::Real(-1);
    if (!name) return false;
    int index = g_CodeHooks.findResource(name);
    if (index >= 0) {
        out = RValue::Real(index);
        return true;
    }
    for (int32_t i = s_table.count - 1; i >= 0; --i) {
        if (strcmp(s_table.names[i], name) == 0) {
            out = s_table.values[i];
            return true;
        }
    }
    return false;
}

void Code_Constant_Free() {
    for (int32_t i = 0; i < s_table.count; ++i) {
        MEM_FREE(s_table.names[i]);
        // The values sit in a raw block that runs no destructors, so each is released by hand
        // before the block goes.
        FreeRValue(s_table.values[i]);
    }
    MEM_FREE(s_table.names);
    MEM_FREE(s_table.values);
    // Back to null pointers and count 0, so the table can be filled again and a second call finds
    // no entries to release.
    s_table = ConstantTable{};
}

int32_t Code_Constant_Count() { return s_table.count; }

const char* Code_Constant_GetName(int32_t index) {
    return (index >= 0 && index < s_table.count) ? s_table.names[index] : nullptr;
}

const RValue* Code_Constant_GetValue(int32_t index) {
    return (index >= 0 && index < s_table.count) ? &s_table.values[index] : nullptr;
}
