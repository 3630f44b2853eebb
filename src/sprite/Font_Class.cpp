/*
 * Builds fonts from game-image entries, TrueType files, glyph records or sprite frames, and draws
 * text runs with them. Each source yields a list of glyph pointers sorted by character, pointing
 * into the game image or into the font's own records, which must not move once the pointers are
 * taken. IndexGlyphs has to run after the list changes, because GetGlyph consults its table before
 * searching. The drawing calls first offer the run to DrawnAsSprite; other fonts fetch their
 * texture and emit quads through DrawRun. TrueType glyphs are rendered into a cache texture when
 * GetGlyph first asks for them, so even measuring text can render.
 */
#include "sprite/Font_Class.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "code/LoadedImage.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Image.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "io/LoadSave.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// The copy comes from MemAlloc and must be released with MemFree. Null stays null, and the length
// includes the terminator.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemAlloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

// Turns 64ths of a pixel into whole pixels, rounding up: 64 gives 1 and 65 gives 2.
int32_t Round26(FT_Pos value) { return int32_t((value + 63) >> 6); }

}  // namespace

CFontKV::CFontKV() = default;

CFontKV::~CFontKV() { Clear(); }

// The old name is freed before the copy is made, so text must not point into the font's current
// name.
void CFontKV::SetName(const char* text) {
    if (name) MemFree(name);
    name = CopyText(text);
}

// Releases what the font holds and restores defaults, so it serves both the destructor and a
// reload in LoadFromChunk.
void CFontKV::Clear() {
    if (name) MemFree(name);
    name = nullptr;
    size = 12;
    bold = italic = 0;
    first = 32;
    last = 128;
    scaleX = scaleY = 1.0f;
    margin = 0;
    sprite = -1;
    // The face goes before fileBytes, because FreeType reads a memory face from that buffer for as
    // long as the face is open.
    if (cache.face) FT_Done_Face(cache.face);
    cache.face = nullptr;
    if (fileBytes) MemFree(fileBytes);
    fileBytes = nullptr;
    fileSize = 0;
    GlyphCache_Clear(&cache);
    glyphs.clear();
    ownedGlyphs.clear();
    cellTable.clear();
    // With the list empty, every indexed character is marked for searching, so no old slot number
    // outlives the list.
    IndexGlyphs();
    pageEntry = nullptr;
    FreeTexture();
    if (coverage) MemFree(coverage);
    coverage = nullptr;
    lineHeight = 0;
}

// The entry must lie inside the loaded image, as its offset is found by subtracting the image's
// start. Page entry and glyphs are used in place, so the image must outlive the font. On false,
// failure holds the reason and the fields read so far remain set.
bool CFontKV::LoadFromChunk(const uint8_t* entry, const char** failure) {
    Clear();
    auto word = [entry](int at) { return LoadU32(entry + at); };
    if (uint32_t tpe = word(28)) {
        pageEntry = reinterpret_cast<const TexturePageEntry*>(GameImage_Record(tpe, sizeof(TexturePageEntry)));
        if (!pageEntry) return *failure = "its texture-page entry lies outside the image", false;
    }
    size = word(8);
    bold = word(12) != 0;
    italic = word(16) != 0;
    // One word packs three fields: the first character in the low 16 bits, then the charset, then
    // antialias plus one. 0x02010020 gives first 32, charset 1, antialias 1. A zero charset or
    // antialias byte leaves that field unchanged.
    uint32_t range = word(20);
    first = range & 0xFFFF;
    if ((range >> 16) & 0xFF) charset = (range >> 16) & 0xFF;
    if (range >> 24) antialias = (range >> 24) - 1;
    last = word(24);
    width = pageEntry ? pageEntry->sourceWidth : 0;
    height = pageEntry ? pageEntry->sourceHeight : 0;
    std::memcpy(&scaleX, entry + 32, 4);
    std::memcpy(&scaleY, entry + 36, 4);
    uint32_t count = word(40);
    // The glyph offsets start 44 bytes into the entry. The size is computed in 64 bits, since a
    // count of 0x40000000 times 4 would wrap to 0 in 32.
    if (!GameImage_Record(uint64_t(entry - g_LoadedImage.data) + 44, uint64_t(count) * 4))
        return *failure = "its glyph list runs past the image", false;
    glyphs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = word(44 + 4 * i);
        auto* glyph = reinterpret_cast<FontGlyph*>(GameImage_Record(at, sizeof(FontGlyph)));
        // Checked in two steps: the fixed part must be inside the image before kerningCount can be
        // read, and then its 4-byte pairs must fit as well.
        if (!glyph || !GameImage_Record(at, sizeof(FontGlyph) + uint64_t(glyph->kerningCount) * 4)) {
            glyphs.clear();
            IndexGlyphs();
            return *failure = "a glyph lies outside the image", false;
        }
        glyphs.push_back(glyph);
        // The line height is that of the tallest glyph.
        lineHeight = std::max<int32_t>(lineHeight, glyph->height);
    }
    // The lookup is a binary search: a list out of order would lose glyphs.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->character < b->character; });
    IndexGlyphs();
    const char* face = nullptr;
    if (!GameImage_ReadString(word(4), &face)) return *failure = "its face name lies outside the image", false;
    SetName(face);
    return true;
}

// The caller owns the font, which is returned even when the file cannot be loaded; it then has no
// glyphs. The character range is stored on the font, but LoadTrueType takes its characters from
// the face's own map.
CFontKV* CFontKV::MakeTrueType(const char* fileName, int32_t pointSize, bool isBold, bool isItalic,
                               int32_t firstChar, int32_t lastChar) {
    auto* font = new CFontKV;
    font->SetName(fileName);
    font->size = uint32_t(pointSize);
    font->bold = isBold;
    font->italic = isItalic;
    font->first = uint32_t(std::max(firstChar, 0));
    font->last = uint32_t(std::min(lastChar, 255));
    font->charset = 0;
    font->antialias = 3;
    font->sprite = -1;
    font->LoadTrueType();
    if (font->texture < 0) font->CreateTexture();
    return font;
}

// Each early return leaves the font without glyphs, so GetGlyph answers null and text has no
// width.
void CFontKV::LoadTrueType() {
    int32_t length = 0;
    uint8_t* bytes = nullptr;
    // A save file of this name takes precedence over the bundled one.
    if (LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(name, &length);
    if (!bytes) {
        g_ReleaseConsole->Output("FreeType :: unable to find font file %s\n", name);
        return;
    }
    // The font keeps the buffer because the face reads from it without copying; Clear frees it.
    fileBytes = bytes;
    fileSize = uint32_t(length);
    FT_Library library = static_cast<FT_Library>(Font_FreeTypeLibrary());
    FT_Face face = nullptr;
    FT_Error error = library ? FT_New_Memory_Face(library, fileBytes, FT_Long(fileSize), 0, &face)
                             : FT_Err_Invalid_Library_Handle;
    if (error) {
        g_ReleaseConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error, name);
        return;
    }
    // Stored as soon as it is open, so Clear closes the face even if a later step fails.
    cache.face = face;
    // The size is in points, in 64ths, at 96 dots per inch: 12 points are passed as 768 and give
    // 16 pixels per em.
    if ((error = FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 96, 96))) {
        g_ReleaseConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        return;
    }
    // The glyph records are keyed by Unicode value, which is what the text runs are looked up by.
    if ((error = FT_Select_Charmap(face, FT_ENCODING_UNICODE))) {
        g_ReleaseConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                               error, error);
        return;
    }
    FT_UInt index = 0;
    size_t count = 0;
    // A first pass counts the characters so the records can be reserved in one go. FreeType
    // signals the end with glyph index 0.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) ++count;
    ownedGlyphs.reserve(count + 1);
    // A blank space is entered first, so the stable sort keeps it ahead of the face's own space.
    // If loading that character fails, its advance stays 0.
    FontGlyph space{32, 0, 0, 0, 0, 0, 0, 0};
    if (!FT_Load_Char(face, 32, FT_LOAD_DEFAULT)) space.shift = int16_t(Round26(face->glyph->advance.x));
    ownedGlyphs.push_back(space);
    const FT_Pos ascender = face->size->metrics.ascender;
    // A glyph is rendered whole before its cell takes what fits: one larger
    // than the glyph texture could never be shown, and would cost seconds
    // and gigabytes each time it is rendered.
    const int32_t largest = Font_TexturePageSize();
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        // Characters past 16 bits have no place in a glyph record.
        if (c > 0xFFFF || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT)) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        // The metrics are in 64ths of a pixel, so the limit is scaled to match: 1024 pixels become
        // 65536.
        if (m.width > FT_Pos(largest) * 64 || m.height > FT_Pos(largest) * 64) {
            g_ReleaseConsole->Output(
                "FreeType :: glyph of character %lu in font file %s is %ld x %ld pixels at size %u, larger than "
                "the glyph texture (%d): font refused\n",
                (unsigned long)c, name, (long)Round26(m.width), (long)Round26(m.height), size, largest);
            // The glyph pointers have not been taken yet, so clearing the records is enough to
            // leave the font empty.
            ownedGlyphs.clear();
            return;
        }
        FontGlyph g{};
        g.character = uint16_t(c);
        // Marks the glyph as not yet rendered; GetGlyph renders it on first use.
        g.x = g.y = GLYPH_NOT_CACHED;
        g.width = uint16_t(std::max(Round26(m.width), 0));
        // The height runs from the ascender line down to the glyph's bottom, so quads can all
        // start at the top of the line. Height 18, bearing 14 and ascender 20 give 24.
        g.height = uint16_t(std::max(Round26(m.height - m.horiBearingY + ascender), 0));
        g.shift = int16_t(Round26(face->glyph->advance.x));
        g.offset = int16_t(Round26(m.horiBearingX));
        ownedGlyphs.push_back(g);
    }
    std::stable_sort(ownedGlyphs.begin(), ownedGlyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.character < b.character; });
    glyphs.clear();
    // Pointers are taken only after sorting, as sorting moves the records they point to.
    for (FontGlyph& g : ownedGlyphs) glyphs.push_back(&g);
    IndexGlyphs();
    lineHeight = Round26(face->size->metrics.height);
    GlyphCache_Init(&cache, Font_TexturePageSize(), Font_TexturePageSize(), face);
    // Runs parallel to glyphs: the same slot number finds a glyph and its cache cell.
    cellTable.assign(glyphs.size(), nullptr);
    // Shares the cache's texture, so the drawing code finds it as it would any other; FreeTexture
    // resets both ids together.
    texture = cache.textureId;
    margin = 0;
}

// The records are copied, so the caller may discard them, and a negative count is taken as 0. The
// font takes over textureId: FreeTexture frees it later.
CFontKV* CFontKV::MakeFromGlyphs(const FontGlyph* records, int32_t count, int32_t textureId) {
    auto* font = new CFontKV;
    font->ownedGlyphs.assign(records, records + std::max(count, 0));
    std::stable_sort(font->ownedGlyphs.begin(), font->ownedGlyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.character < b.character; });
    for (FontGlyph& g : font->ownedGlyphs) {
        g.kerningCount = 0;  // the records are copied without their pairs
        font->glyphs.push_back(&g);
        font->lineHeight = std::max<int32_t>(font->lineHeight, g.height);
    }
    font->IndexGlyphs();
    font->texture = textureId;
    return font;
}

namespace {

// The horizontal extent of a frame's visible pixels: the target rectangle of
// its texture-page entry, or the sprite's bounding box.
void FrameExtent(const CSprite& sprite, int32_t frame, int32_t* left, int32_t* right) {
    // A frame beyond the page entries falls through to the bounding box.
    if (sprite.UsesImagePageEntries() && (size_t)frame < sprite.pageEntries.size()) {
        const TexturePageEntry* entry = sprite.pageEntries[(size_t)frame];
        *left = entry->targetX;
        *right = entry->targetX + entry->targetWidth;
        return;
    }
    *left = sprite.bboxLeft;
    *right = sprite.bboxRight;
}

}  // namespace

// Character i is drawn with frame i. A missing sprite gives a font without glyphs, not null.
CFontKV* CFontKV::MakeFromSprite(int32_t spriteIndex, const std::u16string& characters, bool proportional,
                                 int32_t separation) {
    auto* font = new CFontKV;
    const CSprite* source = Sprite_Data(spriteIndex);
    if (!source) return font;
    font->sprite = spriteIndex;
    // Characters without a frame are dropped: "ABCD" on a sprite of 3 frames becomes "ABC".
    std::u16string chars = characters.substr(0, (size_t)std::max(source->frameCount, 0));
    const bool spaceAdded = chars.find(u' ') == std::u16string::npos;
    // The added space may have a number past the last frame, but DrawSpriteRun does not draw
    // spaces, so it is not used.
    if (spaceAdded) chars.push_back(u' ');
    int32_t widest = -999;
    for (size_t i = 0; i < chars.size(); ++i) {
        const auto frame = (int32_t)i;
        int32_t advance = source->width + separation, offset = 0;
        if (proportional && frame < source->frameCount) {
            int32_t left = 0, right = 0;
            FrameExtent(*source, frame, &left, &right);
            // The advance covers only the visible pixels, and the offset pulls them back to the
            // pen. Left 3, right 10 and separation 2 give advance 9 and offset -3.
            advance = right - left + separation;
            offset = -left;
        }
        if (!(spaceAdded && i + 1 == chars.size())) widest = std::max(widest, advance);
        // A sprite font's glyph keeps its frame index where the width goes.
        font->ownedGlyphs.push_back(FontGlyph{uint16_t(chars[i]), 0, 0, uint16_t(frame), uint16_t(source->height),
                                              int16_t(advance), int16_t(offset), 0});
        font->lineHeight = std::max(font->lineHeight, source->height);
    }
    // Gives the added space the widest advance of the other characters. This must precede the
    // sort, while the space is still the last record.
    if (spaceAdded) font->ownedGlyphs.back().shift = int16_t(widest);
    std::stable_sort(font->ownedGlyphs.begin(), font->ownedGlyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.character < b.character; });
    for (FontGlyph& g : font->ownedGlyphs) font->glyphs.push_back(&g);
    font->IndexGlyphs();
    // There is always a front record, since a space was either among the characters or added.
    font->first = font->ownedGlyphs.front().character;
    font->last = font->first + (uint32_t)font->ownedGlyphs.size();
    return font;
}

CFontKV* CFontKV::MakeDefault(int32_t textureId) {
    // The glyphs' places on the built-in font sheet; each advances by its width.
    const BuiltinGlyph* places = GR_BuiltinFontGlyphs();
    std::vector<FontGlyph> table;
    for (int32_t c = BUILTIN_FONT_FIRST; c <= BUILTIN_FONT_LAST; ++c) {
        const BuiltinGlyph& at = places[c - BUILTIN_FONT_FIRST];
        table.push_back(FontGlyph{uint16_t(c), at.x, at.y, at.width, at.height, int16_t(at.width), 0, 0});
    }
    // The local table can go out of scope because its records are copied. The texture is assigned
    // below.
    CFontKV* font = MakeFromGlyphs(table.data(), int32_t(table.size()), -1);
    font->SetName("debug");
    font->size = 10;
    font->first = 32;
    font->last = 136;
    font->margin = 0.5f;
    font->texture = textureId;
    return font;
}

void CFontKV::CreateTexture() {
    // A TrueType font's texture is its glyph cache, which it keeps for life.
    if (cache.face) return;
    FreeTexture();
    // Only a named font with coverage pixels and no sprite gets a texture here; otherwise the id
    // stays -1 after the free.
    if (sprite < 0 && name && *name && coverage) texture = GR_Texture_CreateFromPixels(width, height, coverage);
}

// The cache's id and texture are cleared too, because a TrueType font shares them. A game-image
// font's page is reached through pageEntry and is not freed here.
void CFontKV::FreeTexture() {
    if (texture >= 0) GR_Texture_Free(texture);
    texture = -1;
    cache.textureId = -1;
    cache.texture = nullptr;
}

int64_t CFontKV::GetTexture() const { return pageEntry ? GR_Texture_HandleOf(pageEntry) : texture; }

// Needs the list sorted by character. Returns glyphs.size() when the character is absent.
size_t CFontKV::SearchSlot(uint32_t character) const {
    // Most fonts hold one unbroken run of characters: the slot the character
    // has in such a run is tried before the search.
    const size_t runSlot = glyphs.empty() ? 0 : size_t(character) - glyphs.front()->character;
    // With a first character of 32, character 65 is tried at slot 33. A character below the first
    // wraps to a huge unsigned number and fails the bounds test.
    if (runSlot < glyphs.size() && glyphs[runSlot]->character == character) return runSlot;
    auto found = std::lower_bound(glyphs.begin(), glyphs.end(), character,
                                  [](const FontGlyph* g, uint32_t c) { return g->character < c; });
    if (found == glyphs.end() || (*found)->character != character) return glyphs.size();
    return size_t(found - glyphs.begin());
}

// Fills the direct lookup for low character codes. Absent characters and slots too large for the
// table are both marked kSearchSlot, which sends GetGlyph to the search.
void CFontKV::IndexGlyphs() {
    for (uint32_t character = 0; character < kIndexedCharacters; ++character) {
        const size_t slot = SearchSlot(character);
        indexedSlots[character] = slot < glyphs.size() && slot < kSearchSlot ? uint16_t(slot) : kSearchSlot;
    }
}

// An absent character gives the substitute glyph, and null only if that is absent too; the test on
// GLYPH_SUBSTITUTE stops the recursion after one step.
FontGlyph* CFontKV::GetGlyph(uint32_t character) {
    size_t slot = character < kIndexedCharacters ? indexedSlots[character] : kSearchSlot;
    if (slot == kSearchSlot) slot = SearchSlot(character);
    if (slot >= glyphs.size()) return character == GLYPH_SUBSTITUTE ? nullptr : GetGlyph(GLYPH_SUBSTITUTE);
    FontGlyph* glyph = glyphs[slot];
    if (cache.face) {
        uint32_t frame = GlyphCache_FrameNumber();
        // A glyph without a place in the cache texture is rendered now, which is why callers must
        // fetch the glyph before reading its x and y.
        if (glyph->x == GLYPH_NOT_CACHED && glyph->y == GLYPH_NOT_CACHED)
            cellTable[slot] = GlyphCache_AddGlyph(&cache, glyph, frame);
        // Stamps the cell with the current frame number to record its latest use. The cell can be
        // null, hence the test.
        if (cellTable[slot]) cellTable[slot]->stamp = frame;
    }
    return glyph;
}

int32_t CFontKV::GetShift(uint32_t character) {
    const FontGlyph* g = GetGlyph(character);
    return g ? g->shift : 0;
}

// Adds unscaled advances and ignores kerning; a null run measures 0.
int32_t CFontKV::TextWidth(const char16_t* run) {
    int32_t total = 0;
    for (; run && *run; ++run) total += GetShift(*run);
    return total;
}

// ---- drawing ----

bool CFontKV::GlyphTexture(const TextureEntry** entry) const {
    *entry = GR_Texture_Entry(pageEntry ? pageEntry->textureId : texture);
    // An entry alone is not enough, as it may have no device texture yet.
    return *entry && (*entry)->texture;
}

namespace {

struct Rotation {
    float c = 1, s = 0;
    bool rotated = false;
};

// Angles under a thousandth of a degree count as none, leaving cosine 1 and sine 0, so the simpler
// unrotated path is taken.
Rotation RotationOf(float degrees) {
    Rotation r;
    if (std::fabs(degrees) >= 0.001f) {
        double a = double(degrees) * M_PI / 180.0;
        r.c = float(std::cos(a));
        r.s = float(std::sin(a));
        r.rotated = true;
    }
    return r;
}

// Swaps the red and blue bytes and puts alpha on top: 0x0000FF at alpha 1 becomes 0xFFFF0000.
// Alpha is clamped after scaling, and 0.5 gives 128.
uint32_t VertexColour(uint32_t colour, float alpha) {
    long a = std::lround(double(alpha) * 255.0);
    a = std::clamp(a, 0L, 255L);
    return (uint32_t(a) << 24) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

}  // namespace

// One quad per glyph, spaces included; the pen moves by the scaled advance
// (rotated with the run). colours: per-run corner colours, or null for one.
namespace {
// The gradient points to an array local to the drawing call, so a style must not be kept beyond
// it.
struct RunStyle {
    float sx, sy;
    Rotation rotation;
    uint32_t colour;
    float alpha;
    const uint32_t* gradient;  // c1..c4 for a gradient run, else null
    bool rawAdvance;           // the pen moves by the unscaled advance
};
}  // namespace

static void DrawRun(CFontKV& font, const TextureEntry* t, const TexturePageEntry* page, float margin, float x,
                    float y, const char16_t* run, const RunStyle& style) {
    const float m = margin;
    const float sx = style.sx, sy = style.sy, c = style.rotation.c, s = style.rotation.s;
    // The unscaled width of the whole run, against which each glyph's place in the gradient is
    // measured.
    float total = style.gradient ? float(font.TextWidth(run)) : 1.0f;
    float before = 0;
    const uint32_t plain = VertexColour(style.colour, style.alpha);
    for (; *run; ++run) {
        FontGlyph* g = font.GetGlyph(*run);
        // With no glyph and no substitute, the character is skipped and the pen stays put.
        if (!g) continue;
        float u0, v0, u1, v1;
        if (page) {
            // Glyph positions are relative to the font's area on its texture page, so the page's
            // source corner is added before converting to texture coordinates.
            u0 = (float(page->sourceX) + g->x - m) * t->texelWidth;
            v0 = (float(page->sourceY) + g->y - m) * t->texelHeight;
            u1 = (float(page->sourceX) + g->x + g->width + m) * t->texelWidth;
            v1 = (float(page->sourceY) + g->y + g->height + m) * t->texelHeight;
        } else {
            u0 = float(g->x) * t->texelWidth;
            v0 = float(g->y) * t->texelHeight;
            u1 = float(g->x + g->width) * t->texelWidth;
            v1 = float(g->y + g->height) * t->texelHeight;
        }
        float corners[4][2];
        const float w = g->width * sx, h = g->height * sy;
        if (style.rotation.rotated) {
            // Rotates a step from the pen with y pointing down: at 90 degrees, (10, 0) becomes (0,
            // -10), so text runs upwards.
            auto R = [&](float u, float v, float* out) {
                out[0] = u * c + v * s;
                out[1] = -u * s + v * c;
            };
            float o[2], d[2];
            R(g->offset * sx, 0, o);
            const float ox = x + o[0], oy = y + o[1];
            R(0, 0, d);
            corners[0][0] = ox - m, corners[0][1] = oy - m;
            R(w, 0, d);
            corners[1][0] = ox + d[0] + m, corners[1][1] = oy + d[1] - m;
            R(w, h, d);
            corners[2][0] = ox + d[0] + m, corners[2][1] = oy + d[1] + m;
            R(0, h, d);
            corners[3][0] = ox + d[0] - m, corners[3][1] = oy + d[1] + m;
        } else {
            const float x0 = x + g->offset * sx;
            // Corners go top left, top right, bottom right, bottom left, the order the colours
            // follow too.
            corners[0][0] = x0 - m, corners[0][1] = y - m;
            corners[1][0] = x0 + w + m, corners[1][1] = y - m;
            corners[2][0] = x0 + w + m, corners[2][1] = y + h + m;
            corners[3][0] = x0 - m, corners[3][1] = y + h + m;
        }
        uint32_t colours[4] = {plain, plain, plain, plain};
        if (style.gradient) {
            const uint32_t* k = style.gradient;
            // The gradient spans the run, not each glyph. With advances 10, 10 and 20, the second
            // glyph covers 0.25 to 0.5. A total of 0 is caught to avoid dividing by it.
            float t0 = total != 0 ? before / total : 0, t1 = total != 0 ? (before + g->shift) / total : 0;
            colours[0] = VertexColour(GR_MergeColor(k[0], k[1], t0), style.alpha);
            colours[1] = VertexColour(GR_MergeColor(k[0], k[1], t1), style.alpha);
            colours[2] = VertexColour(GR_MergeColor(k[3], k[2], t1), style.alpha);
            colours[3] = VertexColour(GR_MergeColor(k[3], k[2], t0), style.alpha);
        }
        before += g->shift;
        GR_EmitQuad(t->texture, corners, u0, v0, u1, v1, colours);
        const float advance = style.rawAdvance ? float(g->shift) : g->shift * sx;
        x += advance * c;
        // Subtracted because screen y grows downwards while angles turn anticlockwise.
        y -= advance * s;
    }
}

// A sprite font's run: a space only moves the pen; any other glyph draws its
// frame at the pen plus its offset (rotated with the run).
static void DrawSpriteRun(CFontKV& font, const CSprite& sprite, float x, float y, const char16_t* run,
                          const RunStyle& style, float angle) {
    const float sx = style.sx, sy = style.sy, c = style.rotation.c, s = style.rotation.s;
    const float total = style.gradient ? float(font.TextWidth(run)) : 1.0f;
    float before = 0;
    for (; *run; ++run) {
        const FontGlyph* g = font.GetGlyph(*run);
        if (!g) continue;
        if (g->character != u' ') {
            const float o = g->offset * sx, gx = x + o * c, gy = y - o * s;
            // In a sprite font the glyph's width field holds the frame number, not a width.
            const int32_t frame = g->width;
            if (style.gradient) {
                const uint32_t* k = style.gradient;
                const float t0 = total != 0 ? before / total : 0, t1 = total != 0 ? (before + g->shift) / total : 0;
                sprite.DrawGeneral(frame, 0, 0, float(sprite.width), float(sprite.height), gx, gy, sx, sy, angle,
                                   GR_MergeColor(k[0], k[1], t0), GR_MergeColor(k[0], k[1], t1),
                                   GR_MergeColor(k[3], k[2], t1), GR_MergeColor(k[3], k[2], t0), style.alpha);
            } else {
                sprite.SpriteDraw(frame, gx, gy, sx, sy, angle, style.colour, style.alpha);
            }
        }
        // Spaces count here as well, matching TextWidth, so the gradient stays aligned across
        // words.
        before += g->shift;
        const float advance = g->shift * sx;
        x += advance * c;
        y -= advance * s;
    }
}

// True means the font is a sprite font, not that something was drawn: with the sprite gone or a
// null run, the caller still must not go on to the glyph texture.
bool CFontKV::DrawnAsSprite(float x, float y, const char16_t* run, float sx, float sy, float angle, uint32_t colour,
                            float alpha, const uint32_t* gradient) {
    if (sprite < 0) return false;
    if (const CSprite* frames = Sprite_Data(sprite); frames && run)
        DrawSpriteRun(*this, *frames, x, y, run, {sx, sy, RotationOf(angle), colour, alpha, gradient, false}, angle);
    return true;
}

// Uses the font's own scale and no rotation. DrawRun reads the run at once, so null has to be
// stopped here.
void CFontKV::Draw(float x, float y, const char16_t* run, uint32_t colour, float alpha) {
    if (DrawnAsSprite(x, y, run, scaleX, scaleY, 0, colour, alpha, nullptr)) return;
    const TextureEntry* t;
    if (!run || !GlyphTexture(&t)) return;
    DrawRun(*this, t, pageEntry, margin, x, y, run, {scaleX, scaleY, {}, colour, alpha, nullptr, false});
}

// The scales given replace the font's scaleX and scaleY; they are not multiplied by them.
void CFontKV::DrawTransformed(float x, float y, const char16_t* run, float xscale, float yscale, float angle,
                              uint32_t colour, float alpha) {
    if (DrawnAsSprite(x, y, run, xscale, yscale, angle, colour, alpha, nullptr)) return;
    const TextureEntry* t;
    if (!run || !GlyphTexture(&t)) return;
    DrawRun(*this, t, pageEntry, margin, x, y, run, {xscale, yscale, RotationOf(angle), colour, alpha, nullptr, false});
}

void CFontKV::DrawColor(float x, float y, const char16_t* run, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha) {
    const uint32_t gradient[4] = {c1, c2, c3, c4};
    if (DrawnAsSprite(x, y, run, scaleX, scaleY, 0, 0, alpha, gradient)) return;
    const TextureEntry* t;
    if (!run || !GlyphTexture(&t)) return;
    // Only fonts with a page entry apply their own scale here. The raw advance set below moves the
    // pen by 10 for a shift of 10, even when scaleX is 2.
    const float sx = pageEntry ? scaleX : 1.0f, sy = pageEntry ? scaleY : 1.0f;
    DrawRun(*this, t, pageEntry, margin, x, y, run, {sx, sy, {}, 0, alpha, gradient, true});
}

// Here the pen follows xscale, unlike DrawColor. The plain colour is passed as 0 because the
// gradient overrides it.
void CFontKV::DrawTransformedColor(float x, float y, const char16_t* run, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    const uint32_t gradient[4] = {c1, c2, c3, c4};
    if (DrawnAsSprite(x, y, run, xscale, yscale, angle, 0, alpha, gradient)) return;
    const TextureEntry* t;
    if (!run || !GlyphTexture(&t)) return;
    DrawRun(*this, t, pageEntry, margin, x, y, run, {xscale, yscale, RotationOf(angle), 0, alpha, gradient, false});
}
