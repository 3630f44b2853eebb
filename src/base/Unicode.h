// Unicode 8.0 character properties in three levels: level 1 gives each block
// of 256 code points the start of its row in level 2, whose entries are
// record numbers. The tables are generated at build time. Base owns them so
// that its text-to-number conversion trims the script language's own white
// space.
#pragma once
#include <cstdint>

struct UnicodeCharRecord {
    int32_t categoryAndClass;  // general category (low 16 bits), combining class (high 16)
    int32_t upper;  // simple case mappings; -1 for none
    int32_t lower;
    int32_t title;
    int32_t Category() const { return categoryAndClass & 0xffff; }
};

// General categories by number.
enum UnicodeCategory : int32_t {
    UC_Cn, UC_Lu, UC_Ll, UC_Lt, UC_Lm, UC_Lo, UC_Mn, UC_Mc, UC_Me, UC_Nd, UC_Nl, UC_No, UC_Pc, UC_Pd, UC_Ps,
    UC_Pe, UC_Pi, UC_Pf, UC_Po, UC_Sm, UC_Sc, UC_Sk, UC_So, UC_Zs, UC_Zl, UC_Zp, UC_Cc, UC_Cf, UC_Cs, UC_Co,
};

extern const uint16_t kUnicodeLevel1[4352];
extern const uint16_t kUnicodeLevel2[];
extern const UnicodeCharRecord kUnicodeRecords[];
extern const int32_t kUnicodeRecordCount;

// The record of a code point; record 0 (unassigned) above U+10FFFF.
const UnicodeCharRecord* Unicode_GetCharRecord(uint32_t c);
// Simple case mappings; the code point itself when it has none.
uint32_t Unicode_ToUpper(uint32_t c);
uint32_t Unicode_ToLower(uint32_t c);

// The script language's white space (tab, vertical tab, form feed, space,
// no-break space, byte-order mark and the space separators Zs) and line
// terminators.
bool JS_IsWhiteSpace(uint32_t c);
