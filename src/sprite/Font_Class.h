// One font: a table of glyphs sorted by character, each a rectangle of a
// texture (a texture-page entry, the font's own texture, or a cell of the
// glyph cache of a TrueType font) with its advance.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TexturePageEntry;
struct FT_FaceRec_;

// The record of the FONT chunk (used in place there) and of fonts made at
// run time: 16 bytes, then kerning pairs {u16 other; i16 amount}.
#pragma pack(push, 1)
struct FontGlyph {
    uint16_t character;
    uint16_t x, y;  // both 0xFFFF: a TrueType glyph not in the cache now
    uint16_t width;
    uint16_t height;  // from the top of the line to the glyph's bottom
    int16_t shift;    // the pen's advance
    int16_t offset;   // horizontal offset of the quad from the pen
    uint16_t kerningCount;
};
#pragma pack(pop)
static_assert(sizeof(FontGlyph) == 16);

constexpr uint16_t GLYPH_NOT_CACHED = 0xFFFF;
// Drawn in place of a character the font lacks, when the font has it.
constexpr uint16_t GLYPH_SUBSTITUTE = 0x25AF;

struct GlyphCacheCell {
    GlyphCacheCell* next;
    GlyphCacheCell* previous;
    FontGlyph* glyph;  // null while empty
    int32_t x, y;
    uint32_t stamp;  // frame of the last lookup of its glyph
};

// A square texture cut into equal cells into which glyphs are rendered on
// first use; when full, the cell filled longest ago is reused.
struct GlyphCache {
    GlyphCacheCell* head = nullptr;  // filled most recently
    GlyphCacheCell* tail = nullptr;  // empty cells, then the oldest
    struct GR_DeviceTexture* texture = nullptr;
    int32_t textureId = -1;
    int32_t cellCount = 0;
    FT_FaceRec_* face = nullptr;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t gapX = 2, gapY = 2;
    std::vector<uint32_t> pixels;  // the texture's pixels, white with coverage alpha
    std::vector<GlyphCacheCell> cells;
};

void GlyphCache_Init(GlyphCache* cache, int32_t width, int32_t height, FT_FaceRec_* face);
GlyphCacheCell* GlyphCache_AddGlyph(GlyphCache* cache, FontGlyph* glyph, uint32_t frame);
void GlyphCache_Clear(GlyphCache* cache);
// The frame number glyph lookups stamp their cells with.
uint32_t GlyphCache_FrameNumber();

class CFontKV {
public:
    CFontKV();  // an empty font (as after Clear)
    virtual ~CFontKV();
    CFontKV(const CFontKV&) = delete;
    CFontKV& operator=(const CFontKV&) = delete;

    // TrueType font from a file of the save area or the game's files.
    static CFontKV* MakeTrueType(const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                                 int32_t last);
    // The built-in default font over the given texture id (-1: none).
    static CFontKV* MakeDefault(int32_t textureId);
    // A font whose glyphs are given (tests, tools); the texture is a texture id.
    static CFontKV* MakeFromGlyphs(const FontGlyph* glyphs, int32_t count, int32_t textureId);
    // A font whose glyphs are the frames of a sprite: character i takes frame
    // i (characters beyond the frame count are dropped); proportional fonts
    // advance by each frame's visible width, others by the sprite's width,
    // plus the separation. A missing sprite gives a font without glyphs.
    static CFontKV* MakeFromSprite(int32_t spriteIndex, const std::u16string& characters, bool proportional,
                                   int32_t separation);

    // Fills the font from a FONT chunk entry of `length` bytes at `entry`;
    // false (with the reason) when a record lies outside the image.
    bool LoadFromChunk(const uint8_t* entry, const char** failure);
    void LoadTrueType();
    void Clear();
    void CreateTexture();
    void FreeTexture();

    FontGlyph* GetGlyph(uint32_t character);
    int32_t GetShift(uint32_t character);
    int32_t TextWidth(const char16_t* run);
    int32_t TextHeight(const char16_t*) const { return lineHeight; }

    void Draw(float x, float y, const char16_t* run, uint32_t colour, float alpha);
    void DrawTransformed(float x, float y, const char16_t* run, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
    void DrawColor(float x, float y, const char16_t* run, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                   float alpha);
    void DrawTransformedColor(float x, float y, const char16_t* run, float xscale, float yscale, float angle,
                              uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    // Draws a sprite font's run (frames of its sprite); false for other fonts.
    bool DrawnAsSprite(float x, float y, const char16_t* run, float sx, float sy, float angle, uint32_t colour,
                       float alpha, const uint32_t* gradient);

    const char* GetName() const { return name; }
    int32_t GetSize() const { return int32_t(size); }
    bool IsBold() const { return bold; }
    bool IsItalic() const { return italic; }
    int32_t GetFirst() const { return int32_t(first); }
    int32_t GetLast() const { return int32_t(last); }
    int64_t GetTexture() const;
    // The sprite whose frames are the glyphs, -1 for other fonts.
    int32_t GetSprite() const { return sprite; }
    int32_t GlyphCount() const { return int32_t(glyphs.size()); }
    int32_t LineHeight() const { return lineHeight; }
    const GlyphCache& Cache() const { return cache; }

private:
    void SetName(const char* text);
    bool GlyphTexture(const struct TextureEntry** entry) const;
    // The slot of character in glyphs, glyphs.size() when the font lacks it.
    size_t SearchSlot(uint32_t character) const;
    // Notes the slots of the common characters; called whenever glyphs changes.
    void IndexGlyphs();

    char* name = nullptr;
    uint32_t size = 12;
    uint8_t bold = 0, italic = 0;
    uint32_t charset = 0, antialias = 3;
    uint32_t first = 32, last = 128;
    int32_t sprite = -1;
    int32_t width = 0, height = 0;
    int32_t lineHeight = 0;
    uint8_t* coverage = nullptr;
    int32_t texture = -1;
    const TexturePageEntry* pageEntry = nullptr;
    std::vector<FontGlyph*> glyphs;       // ascending character
    std::vector<FontGlyph> ownedGlyphs;   // the records of fonts not in the image
    float scaleX = 1.0f, scaleY = 1.0f;
    float margin = 0.0f;
    uint8_t* fileBytes = nullptr;
    uint32_t fileSize = 0;
    GlyphCache cache;
    std::vector<GlyphCacheCell*> cellTable;  // TrueType fonts: one per glyph
    // The slot SearchSlot finds for each character below kIndexedCharacters,
    // so text of common characters skips the search (a TrueType font holds
    // thousands of glyphs, the space twice); kSearchSlot for a character the
    // font lacks, which is searched for as before.
    static constexpr uint32_t kIndexedCharacters = 256;
    static constexpr uint16_t kSearchSlot = 0xFFFF;
    std::array<uint16_t, kIndexedCharacters> indexedSlots = MakeUnindexed();
    static constexpr std::array<uint16_t, kIndexedCharacters> MakeUnindexed() {
        std::array<uint16_t, kIndexedCharacters> slots{};
        slots.fill(kSearchSlot);
        return slots;
    }
};
