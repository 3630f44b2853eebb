// The Unicode tables base owns: categories and case mappings as of Unicode
// 8.0, and the script language's white space built on them.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/Unicode.h"

namespace {

TEST(UnicodeTables, CategoriesAndCaseMappingsOfUnicode8) {
    const struct {
        uint32_t c;
        int32_t category;
        uint32_t upper, lower;
    } cases[] = {
        {'a', UC_Ll, 'A', 'a'},       {'Z', UC_Lu, 'Z', 'z'},          {0xE9, UC_Ll, 0xC9, 0xE9},
        {0x3A3, UC_Lu, 0x3A3, 0x3C3}, {0x10428, UC_Ll, 0x10400, 0x10428}, {'5', UC_Nd, '5', '5'},
        {0x2029, UC_Zp, 0x2029, 0x2029}, {0xFEFF, UC_Cf, 0xFEFF, 0xFEFF}, {0xD800, UC_Cs, 0xD800, 0xD800},
        {0x4E00, UC_Lo, 0x4E00, 0x4E00}, {0x110000, UC_Cn, 0x110000, 0x110000},
        {0x1F923, UC_Cn, 0x1F923, 0x1F923},  // added after 8.0: unassigned here
        {0x1F600, UC_So, 0x1F600, 0x1F600},
    };
    // Georgian small letters got capitals after 8.0: no uppercase mapping here.
    EXPECT_EQ(Unicode_ToUpper(0x10D0), 0x10D0u);
    for (const auto& c : cases) {
        EXPECT_EQ(Unicode_GetCharRecord(c.c)->Category(), c.category) << std::hex << c.c;
        EXPECT_EQ(Unicode_ToUpper(c.c), c.upper) << std::hex << c.c;
        EXPECT_EQ(Unicode_ToLower(c.c), c.lower) << std::hex << c.c;
    }
}

TEST(Characters, WhiteSpace) {
    for (uint32_t c : {0x20u, 0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0xA0u, 0x2028u, 0x2029u, 0xFEFFu, 0x3000u, 0x200Bu,
                       0x1680u, 0x2000u, 0x202Fu})
        EXPECT_TRUE(JS_IsWhiteSpace(c)) << std::hex << c;
    for (uint32_t c : {0x85u, (uint32_t)'a', 0x1Fu, 0x0u, 0x4E00u}) EXPECT_FALSE(JS_IsWhiteSpace(c)) << std::hex << c;
}

}  // namespace
