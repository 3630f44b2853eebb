#include "base/Unicode.h"

const UnicodeCharRecord* Unicode_GetCharRecord(uint32_t c) {
    if (c > 0x10FFFF) return &kUnicodeRecords[0];
    return &kUnicodeRecords[kUnicodeLevel2[kUnicodeLevel1[c >> 8] + (c & 255)]];
}

uint32_t Unicode_ToUpper(uint32_t c) {
    const int32_t mapped = Unicode_GetCharRecord(c)->upper;
    return mapped < 0 ? c : (uint32_t)mapped;
}

uint32_t Unicode_ToLower(uint32_t c) {
    const int32_t mapped = Unicode_GetCharRecord(c)->lower;
    return mapped < 0 ? c : (uint32_t)mapped;
}

// The language's own set: a few fixed characters, then above U+00A0 the
// spacing marks and the categories from the separators to private use (so
// U+2029, U+FEFF and U+200B count).
bool JS_IsWhiteSpace(uint32_t c) {
    switch (c) {
    case 0x20: case 0x09: case 0x0A: case 0x0D: case 0x0B: case 0xA0: case 0x0C: case 0x2028: return true;
    default: break;
    }
    if (c <= 0xA0) return false;
    const int32_t category = Unicode_GetCharRecord(c)->Category();
    return category == UC_Mc || (category >= UC_Zs && category <= UC_Co);
}

