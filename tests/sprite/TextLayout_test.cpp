// Text layout and measuring over a font of known advances: line breaks,
// "#" breaks of older images, width wrapping, empty lines, missing glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RunFlags.h"
#include "base/Text.h"
#include "base/MemoryManager.h"
#include "sprite/Font_Draw.h"
#include "sprite/Font_Class.h"
#include "sprite/Font_Main.h"

namespace {

constexpr int kAdvance = 10, kLineHeight = 12;

// Printable ASCII, each 10 wide and 12 high; with or without U+25AF.
std::vector<FontGlyph> AsciiGlyphs(bool withSubstitute) {
    std::vector<FontGlyph> glyphs;
    for (uint16_t c = 32; c < 127; ++c) glyphs.push_back({c, 0, 0, 8, kLineHeight, kAdvance, 0, 0});
    glyphs.push_back({'\n', 0, 0, 0, kLineHeight, kAdvance, 0, 0});
    if (withSubstitute) glyphs.push_back({GLYPH_SUBSTITUTE, 0, 0, 8, kLineHeight, 7, 0, 0});
    return glyphs;
}

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        Font_Init();
        auto glyphs = AsciiGlyphs(false);
        font_ = Font_Append(CFontKV::MakeFromGlyphs(glyphs.data(), int32_t(glyphs.size()), -1), "plain");
        GR_Text_SetFont(font_);
        saved_ = g_IsVersion2;
        g_IsVersion2 = true;
    }
    void TearDown() override {
        g_IsVersion2 = saved_;
        Font_Init();
        GR_Text_Shutdown();
    }
    static std::vector<std::string> Lines(const char* text, int width) {
        TStringList list;
        GR_Text_Layout(text, width, &list);
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) {
            char* utf8 = UTF16_ToUTF8(list.Line(i));
            out.emplace_back(utf8);
            MemFree(utf8);
        }
        return out;
    }
    int32_t font_ = -1;
    bool saved_ = true;
};

struct LayoutCase {
    const char* text;
    int width;
    bool version2;
    std::vector<std::string> lines;
};

TEST_F(TextLayout, TheEdgeTableOfBreaksAndWrapping) {
    const LayoutCase cases[] = {
        {"ab\r\ncd", -1, true, {"ab", "cd"}},
        {"ab\n\rcd", -1, true, {"ab", "cd"}},
        {"ab\ncd", -1, true, {"ab", "cd"}},
        {"ab\r\n\r\ncd", -1, true, {"ab", "", "cd"}},
        {"ab\n", -1, true, {"ab"}},
        {"ab\n\n", -1, true, {"ab", ""}},
        {"ab\ncd", TEXT_NO_LIMIT, true, {"ab", "cd"}},
        // With a limit a line feed is an ordinary character; a carriage return breaks.
        {"ab\ncd", 100, true, {"ab\ncd"}},
        {"ab\rcd", 100, true, {"ab", "cd"}},
        // Older images break at "#"; "\#" is a plain "#".
        {"ab#cd", -1, false, {"ab", "cd"}},
        {"a\\#b", -1, false, {"a#b"}},
        {"ab#cd", -1, true, {"ab#cd"}},
        // A limit below the first advance: nothing at all.
        {"abc", 5, true, {}},
        // A limit of 0: one empty line per leading carriage return.
        {"\r\rab", 0, true, {"", ""}},
        {"ab", 0, true, {}},
        {"    ", 100, true, {}},
        // A word longer than the limit stands alone, unbroken.
        {"aaaaaaaa bb", 30, true, {"aaaaaaaa", "bb"}},
        // Wrapping at spaces; a total exactly at the limit fits.
        {"ab cd ef", 50, true, {"ab cd", "ef"}},
        {"ab cd ef", 49, true, {"ab", "cd", "ef"}},
        {"ab cd ef", 60, true, {"ab cd", "ef"}},
        {"  ab cd", 70, true, {"  ab cd"}},
        {"", -1, true, {}},
    };
    for (const LayoutCase& c : cases) {
        g_IsVersion2 = c.version2;
        EXPECT_EQ(Lines(c.text, c.width), c.lines) << "text \"" << c.text << "\" width " << c.width;
    }
}

TEST_F(TextLayout, NullTextHasNoLines) { EXPECT_TRUE(Lines(nullptr, -1).empty()); }

TEST_F(TextLayout, WidthIsTheWidestLineAndHeightCountsSeparations) {
    EXPECT_EQ(GR_Text_Width("ab\nabcd\nabc", -1, -1), 4 * kAdvance);
    EXPECT_EQ(GR_Text_Width("", -1, -1), 0);
    EXPECT_EQ(GR_Text_Height("one line", 40, -1), kLineHeight);
    EXPECT_EQ(GR_Text_Height("", 40, -1), 0);
    EXPECT_EQ(GR_Text_Height("a\nb\nc", 20, -1), kLineHeight + 2 * 20);
    EXPECT_EQ(GR_Text_Height("a\nb\nc", -1, -1), 3 * kLineHeight);
}

TEST_F(TextLayout, AMissingCharacterTakesTheSubstituteOrNothing) {
    // U+00E9 is not in either font.
    EXPECT_EQ(GR_Text_Width("a\xC3\xA9" "b", -1, -1), 2 * kAdvance);
    auto glyphs = AsciiGlyphs(true);
    GR_Text_SetFont(Font_Append(CFontKV::MakeFromGlyphs(glyphs.data(), int32_t(glyphs.size()), -1), "boxed"));
    EXPECT_EQ(GR_Text_Width("a\xC3\xA9" "b", -1, -1), 2 * kAdvance + 7);
    CFontKV* font = GR_Text_DrawingFont();
    EXPECT_EQ(font->GetGlyph(0xE9)->character, GLYPH_SUBSTITUTE);
    EXPECT_EQ(font->GetGlyph(0xFFFF)->character, GLYPH_SUBSTITUTE);
}

TEST_F(TextLayout, ADeletedFontFallsBackToTheDefaultFont) {
    ASSERT_TRUE(Font_Delete(font_));
    EXPECT_EQ(Font_Find("plain"), -1);
    EXPECT_STREQ(Font_Name(font_), "<undefined>");
    EXPECT_STREQ(GR_Text_DrawingFont()->GetName(), "debug");
    EXPECT_EQ(GR_Text_Height("x", -1, -1), 15);
    // A new font takes a new slot: indices of others do not move.
    int32_t next = Font_Append(CFontKV::MakeFromGlyphs(nullptr, 0, -1), "next");
    EXPECT_EQ(next, font_ + 1);
    EXPECT_EQ(Font_Find("next"), next);
}

TEST_F(TextLayout, AlignmentsOutsideTheirRangeStoreZero) {
    GR_Text_SetHalign(2);
    EXPECT_EQ(GR_Text_GetHalign(), 2);
    GR_Text_SetHalign(3);
    EXPECT_EQ(GR_Text_GetHalign(), 0);
    GR_Text_SetValign(-1);
    EXPECT_EQ(GR_Text_GetValign(), 0);
}

}  // namespace
