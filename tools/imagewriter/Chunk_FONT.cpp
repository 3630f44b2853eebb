/*
 * Renders a range of characters through FreeType into a glyph sheet of pixels and glyph records,
 * and writes fonts with such glyph records into the font chunk. The sheet can also be turned into
 * a raw pixel block with a small header. Glyph positions in the records refer to the sheet, so
 * pixels and records must stay paired.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "ImageWriter.h"

void WriteChunk_FONT(ImageWriter& w, const std::vector<FontRecord>& fonts) {
    w.BeginChunk("FONT");
    w.U32((uint32_t)fonts.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < fonts.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontRecord& f = fonts[i];
        if (f.empty) continue;
        w.PatchU32(slots[i], w.Position());
        w.StringRef(f.name);
        w.StringRef(f.face);
        w.U32(f.size);
        w.U32(f.bold);
        w.U32(f.italic);
        // First character 32, charset 1 and antialias 2 pack to 0x02010020.
        w.U32(uint32_t(f.first) | uint32_t(f.charset) << 16 | uint32_t(f.antialias) << 24);
        w.U32(f.last);
        w.U32(f.pageEntryOffset);
        w.F32(f.scaleX);
        w.F32(f.scaleY);
        w.U32((uint32_t)f.glyphs.size());
        std::vector<uint32_t> glyphSlots;
        for (size_t g = 0; g < f.glyphs.size(); ++g) glyphSlots.push_back(w.ReserveU32());
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphRecord& glyph = f.glyphs[g];
            w.PatchU32(glyphSlots[g], w.Position());
            for (uint16_t field : {glyph.character, glyph.x, glyph.y, glyph.width, glyph.height}) w.U16(field);
            // Signed values keep their bit pattern, so -1 is written as 0xFFFF.
            w.U16(uint16_t(glyph.shift));
            w.U16(uint16_t(glyph.offset));
            w.U16(uint16_t(glyph.kerning.size()));
            for (const auto& [other, amount] : glyph.kerning) {
                w.U16(other);
                w.U16(uint16_t(amount));
            }
        }
    }
    // One table follows all the fonts: codes below 128 map to themselves, the rest to a question
    // mark.
    for (uint32_t c = 0; c < 256; ++c) w.U16(uint16_t(c < 128 ? c : '?'));
    w.EndChunk();
}

std::vector<uint8_t> GlyphSheet::RawBlock() const {
    std::vector<uint8_t> block(16 + pixels.size() * 4);
    const uint32_t head[4] = {0, width, height, 0};
    std::memcpy(block.data(), head, 16);
    // The tag replaces the zero first word, so it must be copied after the header.
    std::memcpy(block.data(), "RAW ", 4);
    std::memcpy(block.data() + 16, pixels.data(), pixels.size() * 4);
    return block;
}

// Returns false, with the sheet untouched, if FreeType cannot start or the face cannot be opened
// or sized. A character that fails to load is left out without failing the whole call.
bool RenderGlyphSheet(const char* fontPath, uint32_t pointSize, uint16_t first, uint16_t last, GlyphSheet* sheet) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return false;
    FT_Face face = nullptr;
    // FreeType takes sizes in 1/64 point: 12 points become 768, which at 96 dpi is 16 pixels per
    // em.
    bool ok = !FT_New_Face(library, fontPath, 0, &face) && !FT_Set_Char_Size(face, 0, FT_F26Dot6(pointSize) * 64, 96, 96);
    if (ok) {
        // Metrics are in 1/64 pixel and round up: 833 gives 14.
        const int32_t ascender = int32_t((face->size->metrics.ascender + 63) >> 6);
        const int32_t lineHeight = int32_t((face->size->metrics.height + 63) >> 6);
        constexpr uint32_t kSheetWidth = 256, kGap = 1;
        uint32_t x = kGap, y = kGap;
        struct Rendered {
            FontGlyphRecord record;
            int32_t top;
            std::vector<uint8_t> coverage;
            uint32_t pitch;
        };
        std::vector<Rendered> rendered;
        // The 32-bit counter lets the loop end even when last is 0xFFFF.
        for (uint32_t c = first; c <= last; ++c) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& b = slot->bitmap;
            Rendered r;
            // Rows from the line's top down to the bitmap: ascender 14 and bitmap top 10 give 4.
            // It is negative for a glyph that rises above the ascender.
            r.top = ascender - slot->bitmap_top;
            r.record.character = uint16_t(c);
            r.record.width = uint16_t(b.width);
            r.record.height = uint16_t(std::max<int32_t>(lineHeight, r.top + int32_t(b.rows)));
            r.record.shift = int16_t((slot->advance.x + 63) >> 6);
            r.record.offset = int16_t(slot->bitmap_left);
            r.pitch = b.width;
            r.coverage.resize(size_t(b.width) * b.rows);
            // Source rows may be padded to FreeType's pitch, so they are copied one by one into
            // tightly packed rows.
            for (uint32_t row = 0; row < b.rows; ++row)
                std::memcpy(r.coverage.data() + row * b.width, b.buffer + ptrdiff_t(row) * b.pitch, b.width);
            // A glyph 10 wide still fits at x 245, but at 246 it needs 257 columns and starts a
            // new row.
            if (x + r.record.width + kGap > kSheetWidth) x = kGap, y += uint32_t(lineHeight) * 2 + kGap;
            r.record.x = uint16_t(x);
            r.record.y = uint16_t(y);
            x += r.record.width + kGap;
            rendered.push_back(std::move(r));
        }
        sheet->width = kSheetWidth;
        sheet->height = y + uint32_t(lineHeight) * 2 + kGap;
        sheet->pixels.assign(size_t(sheet->width) * sheet->height, 0x00FFFFFFu);
        sheet->glyphs.clear();
        for (const Rendered& r : rendered) {
            // The record spans the line's top to the glyph's bottom.
            for (uint32_t row = 0; row * r.pitch < r.coverage.size(); ++row) {
                int32_t py = int32_t(r.record.y) + r.top + int32_t(row);
                // Rows above the glyph's own cell are dropped, as they could run into the row
                // before.
                if (py < int32_t(r.record.y) || uint32_t(py) >= sheet->height) continue;
                // Coverage becomes the alpha byte over constant white: 0x80 gives 0x80FFFFFF.
                for (uint32_t col = 0; col < r.pitch; ++col)
                    sheet->pixels[size_t(py) * sheet->width + r.record.x + col] =
                        0x00FFFFFFu | uint32_t(r.coverage[row * r.pitch + col]) << 24;
            }
            sheet->glyphs.push_back(r.record);
        }
    }
    // The face goes first, since releasing the library would invalidate it.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
