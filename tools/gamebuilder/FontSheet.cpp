/*
 * Renders a string of characters into one square sheet and records where each glyph landed. A
 * temporary FaceHandle opens the font, the face's metrics fix one line height for all glyphs, and
 * a cursor then moves left to right and drops a line when a row is full. A false result can leave
 * the sheet partly filled, so callers should use it only on success.
 */
#include "FontSheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

// Blank pixels around each cell.
constexpr uint32_t kGap = 1;

// Owns a library and face for one call; copying is deleted because two owners would free them
// twice.
class FaceHandle {
public:
    explicit FaceHandle(const std::string& path) {
        if (FT_Init_FreeType(&m_library) == 0 && FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~FaceHandle() {
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    FaceHandle(const FaceHandle&) = delete;
    FaceHandle& operator=(const FaceHandle&) = delete;
    FT_Face Face() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

}  // namespace

bool RenderFontSheet(const std::string& fontPath, uint32_t pixelSize, const std::u16string& characters,
                     uint32_t sheetSize, GlyphSheet* sheet) {
    FaceHandle handle(fontPath);
    FT_Face face = handle.Face();
    if (!face || FT_Set_Pixel_Sizes(face, 0, pixelSize)) return false;
    // Both metrics round away from the baseline. An ascender of 1188/64 becomes 19 and a descender
    // of -302/64 becomes -5, for a line of 24.
    const int32_t ascender = int32_t((face->size->metrics.ascender + 63) >> 6);
    const int32_t descender = int32_t(face->size->metrics.descender >> 6);  // negative
    const uint32_t lineHeight = uint32_t(ascender - descender);
    sheet->width = sheet->height = sheetSize;
    sheet->pixels.assign(size_t(sheetSize) * sheetSize, 0x00FFFFFFu);
    sheet->glyphs.clear();
    uint32_t x = kGap, y = kGap;
    for (char16_t c : characters) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) return false;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        FontGlyphRecord record;
        record.character = uint16_t(c);
        // A space has no bitmap, but its cell still gets a width of 1.
        record.width = uint16_t(std::max<uint32_t>(bitmap.width, 1));
        record.height = uint16_t(lineHeight);
        record.shift = int16_t((slot->advance.x + 63) >> 6);
        record.offset = int16_t(slot->bitmap_left);
        // The wrap comes before the height test, so the test sees the row the glyph will really
        // use.
        if (x + record.width + kGap > sheetSize) x = kGap, y += lineHeight + kGap;
        if (y + lineHeight + kGap > sheetSize) return false;
        record.x = uint16_t(x);
        record.y = uint16_t(y);
        const int32_t top = ascender - slot->bitmap_top;
        for (uint32_t row = 0; row < bitmap.rows; ++row) {
            const int32_t lineRow = top + int32_t(row);
            // Ink beyond the line is cropped, as it would spill into neighbouring rows.
            if (lineRow < 0 || lineRow >= int32_t(lineHeight)) continue;
            for (uint32_t col = 0; col < bitmap.width; ++col) {
                const uint8_t coverage = bitmap.buffer[ptrdiff_t(row) * bitmap.pitch + col];
                sheet->pixels[size_t(y + uint32_t(lineRow)) * sheetSize + x + col] = 0x00FFFFFFu | uint32_t(coverage) << 24;
            }
        }
        x += record.width + kGap;
        sheet->glyphs.push_back(record);
    }
    return true;
}
