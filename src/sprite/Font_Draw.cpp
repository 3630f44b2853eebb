/*
 * Splits UTF-8 text into lines and measures or draws them in the current font and alignment.
 * Measuring and drawing both go through Prepare, which picks the font, has GR_Text_Layout decode
 * and split the text, and settles the line distance; drawing then places the lines and hands the
 * non-empty ones to the font. The font index, the alignments and the built-in font, made on first
 * need, live in s_text, so a setter affects just the calls after it.
 */
#include "sprite/Font_Draw.h"

#include <cmath>
#include <cstring>

#include "base/MemoryManager.h"
#include "base/Text.h"
#include "graphics/DrawColour.h"
#include "graphics/Graphics_Image.h"
#include "graphics/Graphics_Texture.h"
#include "sprite/Font_Class.h"
#include "sprite/Font_Main.h"

namespace {

// The font and alignment the game draws text with, and the built-in font
// made for it.
struct TextRun {
    // An index, not a pointer: GR_Text_DrawingFont looks it up again for each use, so it may
    // outlive its font. -1 stands for the built-in font.
    int32_t font = -1;
    int32_t halign = 0, valign = 0;
    CFontKV* defaultFont = nullptr;
};
TextRun s_text;

constexpr char16_t CR = 13, LF = 10, SPACE = 32;

// UTF-8 to 16-bit characters, with "#" breaks rewritten for older images.
std::u16string Decode(const char* text) {
    size_t bytes = std::strlen(text);
    // HashNewlines edits in place, so it works on a copy and the caller's text stays as it was.
    std::string copy(text, bytes);
    HashNewlines(copy.data());
    int units = 0;
    char16_t* wide = UTF8_ToUTF16(copy.c_str(), &units);
    std::u16string out(wide ? wide : u"", wide ? size_t(units) : 0);
    if (wide) MemFree(wide);
    return out;
}

// Ends a line by writing 0 over the break or space at end, or over the final 0 when end is the
// text's length. The start is kept as an offset because a pointer could dangle once the buffer
// moves with its list.
void Append(TStringList* list, size_t start, size_t end) {
    list->buffer[end] = 0;
    list->starts.push_back(start);
}

// Takes two different break characters in a row as one break: a CR LF b gives two lines, a LF LF b
// gives three, the middle one empty. A break at the very end adds no further line.
void LayoutUnlimited(TStringList* list, size_t n) {
    std::u16string& t = list->buffer;
    char16_t ended = 0;  // the break that ended the previous line
    for (size_t s = 0; s < n;) {
        size_t i = s;
        while (i < n && t[i] != CR && t[i] != LF) ++i;
        const char16_t here = i < n ? t[i] : 0;
        if (i == s && ended && here && here != ended) {
            ended = 0;  // the second half of a CR LF or LF CR pair
            s = i + 1;
            continue;
        }
        ended = here;
        Append(list, s, i);
        s = i + 1;
    }
}

// Fills a line up to the limit, then backs up to a space. With characters 10 wide and a limit of
// 35, "ab cd" is measured up to 'c' (40), steps back before it, then back to the space, and gives
// "ab" and "cd".
void LayoutLimited(TStringList* list, size_t n, int32_t limit, CFontKV* font) {
    std::u16string& t = list->buffer;
    for (size_t s = 0; s < n;) {
        size_t i = s;
        while (i < n && t[i] == SPACE) ++i;
        int32_t w = 0;
        while (i < n && w < limit && t[i] != CR) w += font->GetShift(t[i++]);
        // The last character passed the limit and is given back; one that lands exactly on it
        // stays.
        if (w > limit) --i;
        if (t[i] == CR) {
            Append(list, s, i);
            s = i + 1;
            continue;
        }
        // Not even the first character fits, as with limit 0: layout ends with the lines found so
        // far.
        if (i == s) return;
        if (i < n && t[i] != SPACE) {
            while (i > s && t[i] != SPACE) --i;
            if (i == s) {
                // A word longer than the limit stands alone, unbroken.
                while (i < n && t[i] != SPACE) ++i;
                // If s holds a leading space, i has not moved: no line is added, and the word is
                // tried again without that space.
                if (i != s) Append(list, s, i);
                s = i + 1;
                continue;
            }
        }
        while (i > s && t[i - 1] == SPACE) --i;
        // Spaces alone are trimmed down to s and give no line.
        if (i != s) Append(list, s, i);
        s = i + 1;
    }
}

// Swaps the first and third colour bytes and drops the top one, since alpha travels separately:
// 0xFF112233 becomes 0x00332211.
uint32_t ScriptColour(uint32_t argb) { return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16); }

struct LaidOut {
    CFontKV* font;
    TStringList lines;
    int32_t separation;
};

// A negative separation means the font's own line height.
LaidOut Prepare(const char* text, int32_t separation, int32_t width) {
    LaidOut out{GR_Text_DrawingFont(), {}, separation};
    GR_Text_Layout(text, width, &out.lines);
    if (out.separation < 0) out.separation = out.font->LineHeight();
    return out;
}

// The shift from x to the line's left edge: 0 left, 1 centred, 2 right. Halving truncates, so
// width 5 centred gives -2.
int32_t Offset(int32_t width) { return s_text.halign == 1 ? -(width / 2) : s_text.halign == 2 ? -width : 0; }

}  // namespace

void GR_Text_SetFont(int32_t index) {
    if (Font_Exists(index)) {
        s_text.font = index;
        return;
    }
    GR_Text_CreateDefaultFont();
    s_text.font = -1;
}
void GR_Text_SetHalign(int32_t value) { s_text.halign = value >= 0 && value <= 2 ? value : 0; }
void GR_Text_SetValign(int32_t value) { s_text.valign = value >= 0 && value <= 2 ? value : 0; }
int32_t GR_Text_GetHalign() { return s_text.halign; }
int32_t GR_Text_GetValign() { return s_text.valign; }

// The built-in font is carried over, since overwriting its pointer would leak it.
void GR_Text_Reset() {
    CFontKV* const kept = s_text.defaultFont;
    s_text = TextRun{};
    s_text.defaultFont = kept;
    g_DrawColour = 0xFF000000u;
    g_DrawAlpha = 255;
}

void GR_Text_Shutdown() {
    delete s_text.defaultFont;  // frees the built-in font texture with it
    // Must be null before GR_Text_Reset, which would otherwise carry the dead pointer over.
    s_text.defaultFont = nullptr;
    GR_Text_Reset();
}

void GR_Text_CreateDefaultFont() {
    if (s_text.defaultFont) return;
    // Stays -1 when the image cannot be made; the font is created all the same.
    int32_t texture = -1;
    if (GR_DeviceTexture* image = GR_D3D_CreateBuiltinTexture(BUILTIN_IMAGE_FONT))
        texture = GR_Texture_Register(image, 256, 128);
    s_text.defaultFont = CFontKV::MakeDefault(texture);
}

CFontKV* GR_Text_DrawingFont() {
    if (Font_Exists(s_text.font)) return Font_Data(s_text.font);
    GR_Text_CreateDefaultFont();
    return s_text.defaultFont;
}

void GR_Text_Layout(const char* text, int32_t width, TStringList* list) {
    list->Clear();
    if (!text) return;
    list->buffer = Decode(text);
    const size_t n = list->buffer.size();
    // The extra 0 lets the layout read one place past the text and gives the last line its
    // terminator.
    list->buffer.push_back(0);
    // Width 0 is a real limit and goes to LayoutLimited.
    if (width < 0 || width == TEXT_NO_LIMIT)
        LayoutUnlimited(list, n);
    else
        LayoutLimited(list, n, width, GR_Text_DrawingFont());
}

int32_t GR_Text_Width(const char* text, int32_t, int32_t width) {
    LaidOut laid = Prepare(text, -1, width);
    if (laid.lines.Count() == 0) return 0;
    // A sprite font of negative separation makes a line narrower than
    // nothing: the widest line is the answer, below 0 or not.
    int32_t widest = laid.font->TextWidth(laid.lines.Line(0));
    for (int32_t i = 1; i < laid.lines.Count(); ++i)
        widest = std::max(widest, laid.font->TextWidth(laid.lines.Line(i)));
    return widest;
}

// One line height plus a separation per further line: 3 lines of height 20 at separation 25
// measure 70.
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width) {
    LaidOut laid = Prepare(text, separation, width);
    if (laid.lines.Count() == 0) return 0;
    return laid.font->LineHeight() + (laid.lines.Count() - 1) * laid.separation;
}

template <typename DrawLine>
static void DrawLines(float x, float y, const char* text, int32_t separation, int32_t width, DrawLine draw) {
    LaidOut laid = Prepare(text, separation, width);
    const int32_t count = laid.lines.Count();
    // The block counts as count * separation, halved in whole pixels: 3 lines at 15 move up by 22.
    if (s_text.valign == 1) y -= float((count * laid.separation) / 2);
    if (s_text.valign == 2) y -= float(count * laid.separation);
    for (int32_t i = 0; i < count; ++i, y += float(laid.separation)) {
        const char16_t* line = laid.lines.Line(i);
        // An empty line draws nothing but still moves y on.
        if (*line) draw(*laid.font, x + float(Offset(laid.font->TextWidth(line))), y, line);
    }
}

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width) {
    const uint32_t colour = ScriptColour(g_DrawColour);
    const float alpha = float(g_DrawAlpha) / 255.0f;
    DrawLines(x, y, text, separation, width, [&](CFontKV& font, float lx, float ly, const char16_t* line) {
        font.Draw(lx, ly, line, colour, alpha);
    });
}

// The four colours go to the font as given, without ScriptColour, and alpha replaces g_DrawAlpha.
void GR_Text_DrawColor(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1,
                       uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    DrawLines(x, y, text, separation, width, [&](CFontKV& font, float lx, float ly, const char16_t* line) {
        font.DrawColor(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

template <typename DrawLine>
static void DrawLinesTransformed(float x, float y, const char* text, int32_t separation, int32_t width,
                                 float xscale, float yscale, float angle, DrawLine draw) {
    LaidOut laid = Prepare(text, separation, width);
    const double a = double(angle) * M_PI / 180.0;
    const float s = float(std::sin(a)), c = float(std::cos(a));
    // The step to the next line is the downward direction turned by the angle. At 90 degrees s is
    // 1 and c is 0, so the lines advance to the right.
    const float dx = s * yscale * float(laid.separation), dy = c * yscale * float(laid.separation);
    const int32_t count = laid.lines.Count();
    if (s_text.valign == 1) x -= float(count) * dx * 0.5f, y -= float(count) * dy * 0.5f;
    if (s_text.valign == 2) x -= float(count) * dx, y -= float(count) * dy;
    for (int32_t i = 0; i < count; ++i, x += dx, y += dy) {
        const char16_t* line = laid.lines.Line(i);
        if (!*line) continue;
        const float w = float(laid.font->TextWidth(line));
        // TextWidth is unscaled, hence xscale here; unlike Offset, the half is not truncated.
        const float offset = s_text.halign == 1 ? -w * xscale * 0.5f : s_text.halign == 2 ? -w * xscale : 0.0f;
        // The offset runs along the turned baseline, whose direction is (c, -s) because y grows
        // downwards.
        draw(*laid.font, x + offset * c, y - offset * s, line);
    }
}

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                             float yscale, float angle) {
    const uint32_t colour = ScriptColour(g_DrawColour);
    const float alpha = float(g_DrawAlpha) / 255.0f;
    DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                         [&](CFontKV& font, float lx, float ly, const char16_t* line) {
                             font.DrawTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
                         });
}

void GR_Text_DrawTransformedColor(float x, float y, const char* text, int32_t separation, int32_t width,
                                  float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                  uint32_t c4, float alpha) {
    DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                         [&](CFontKV& font, float lx, float ly, const char16_t* line) {
                             font.DrawTransformedColor(lx, ly, line, xscale, yscale, angle, c1, c2, c3, c4, alpha);
                         });
}
