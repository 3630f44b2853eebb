// The glyph cache of TrueType fonts: glyphs rendered by FreeType into cells
// of one texture when first looked up; cells are reused in the order they
// were filled.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/VertexBatch.h"
#include "sprite/Font_Class.h"

namespace {

constexpr uint32_t kEmptyPixel = 0x00FFFFFF;  // white, alpha 0

// Each conditional picks the neighbour's link, or the list's own end when there is no neighbour,
// so the first, last and sole cell need no special case.
void Unlink(GlyphCache* cache, GlyphCacheCell* cell) {
    (cell->previous ? cell->previous->next : cache->head) = cell->next;
    (cell->next ? cell->next->previous : cache->tail) = cell->previous;
    cell->next = cell->previous = nullptr;
}

// The cell must be unlinked already. In an empty list it becomes the tail as well, which a cache
// of one cell relies on.
void PushHead(GlyphCache* cache, GlyphCacheCell* cell) {
    cell->previous = nullptr;
    cell->next = cache->head;
    (cache->head ? cache->head->previous : cache->tail) = cell;
    cache->head = cell;
}

// Packed formats keep the leftmost pixel in the highest bits: in MONO, column 10 is byte 1, mask
// 0x20.
uint8_t Coverage(const FT_Bitmap& bitmap, const uint8_t* row, unsigned column) {
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return uint8_t(((row[column >> 2] >> (6 - 2 * (column & 3))) & 3) * 63);
    case FT_PIXEL_MODE_GRAY4: return uint8_t(((row[column >> 1] >> ((column & 1) ? 0 : 4)) & 15) * 7);
    default: return row[column];
    }
}

// Without a texture the pixels are still kept up to date in memory.
void Upload(GlyphCache* cache, const GlyphCacheCell* cell) {
    if (!cache->texture) return;
    DeviceTexture_UploadRect(cache->texture, cell->x, cell->y, cache->cellWidth, cache->cellHeight,
                             cache->pixels.data(), cache->textureWidth * 4);
}

}  // namespace

uint32_t GlyphCache_FrameNumber() { return uint32_t(g_BatchState.frameNumber); }

// The face must already have its size set, as the cell size comes from its metrics. If no cell
// fits, the list stays empty and GlyphCache_AddGlyph returns null.
void GlyphCache_Init(GlyphCache* cache, int32_t width, int32_t height, FT_FaceRec_* face) {
    cache->face = face;
    cache->textureWidth = width;
    cache->textureHeight = height;
    cache->gapX = cache->gapY = 2;
    cache->pixels.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), kEmptyPixel);
    cache->textureId = GR_Texture_CreateRenderTarget(width, height, false, false, 0);
    cache->texture = GR_Texture_Get(cache->textureId);
    if (cache->texture)
        DeviceTexture_UploadRect(cache->texture, 0, 0, width, height, cache->pixels.data(), width * 4);
    // FreeType metrics are in 64ths of a pixel, rounded up here: 641 gives 11.
    cache->cellWidth = int32_t((face->size->metrics.max_advance + 63) >> 6);
    cache->cellHeight = int32_t((face->size->metrics.height + 63) >> 6);
    cache->cells.clear();
    cache->head = cache->tail = nullptr;
    cache->cellCount = 0;
    if (cache->cellWidth <= 0 || cache->cellHeight <= 0) return;
    int32_t count = ((width - 4) / (cache->cellWidth + 2)) * ((height - 4) / (cache->cellHeight + 2));
    if (count < 1) return;
    cache->cellCount = count;
    // Sized once: the links point into this vector, so growing it later would break them.
    cache->cells.resize(size_t(count));
    int32_t x = 2, y = 2;
    GlyphCacheCell* previous = nullptr;
    for (GlyphCacheCell& cell : cache->cells) {
        cell = {nullptr, previous, nullptr, x, y, 0};
        (previous ? previous->next : cache->head) = &cell;
        previous = &cell;
        x += cache->cellWidth + 2;
        // With width 256 and cells 20 wide, x runs from 2 to 222; the next, 244, exceeds 236 and
        // starts a new row.
        if (x > width - cache->cellWidth) {
            y += cache->cellHeight + 2;
            x = 2;
        }
    }
    cache->tail = previous;
}

// Takes the tail cell, moves it to the head and renders the glyph into it. The cell's stamp is
// read but not set here, so that is left to the lookup.
GlyphCacheCell* GlyphCache_AddGlyph(GlyphCache* cache, FontGlyph* glyph, uint32_t frame) {
    GlyphCacheCell* cell = cache->tail;
    if (!cell) return nullptr;
    Unlink(cache, cell);
    PushHead(cache, cell);
    if (cell->glyph) {
        // Quads drawn from this cell this frame may still wait in the batch.
        if (cell->stamp == frame) GraphicsFlush();
        // The evicted glyph must lose its position, or it would be drawn with the new glyph's
        // pixels.
        cell->glyph->x = cell->glyph->y = GLYPH_NOT_CACHED;
    }
    cell->glyph = glyph;
    glyph->x = uint16_t(cell->x);
    glyph->y = uint16_t(cell->y);
    const int32_t pitch = cache->textureWidth;
    // The whole cell is blanked, as the new glyph may cover less than the old one.
    for (int32_t row = 0; row < cache->cellHeight; ++row)
        std::fill_n(cache->pixels.begin() + (cell->y + row) * pitch + cell->x, cache->cellWidth, kEmptyPixel);

    FT_Face face = cache->face;
    FT_UInt index = FT_Get_Char_Index(face, glyph->character);
    // Both calls return 0 on success. After a failure the cell stays blank but still belongs to
    // the glyph.
    if (!FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) && !FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Rows from the line's top to the glyph's top: ascender 1024 and bearing 640 give 6.
        const int32_t top = int32_t((face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6);
        for (unsigned r = 0; r < bitmap.rows; ++r) {
            const int32_t cy = top + int32_t(r);
            if (cy < 0 || cy >= cache->cellHeight) continue;
            // The pitch is signed, so the product must not be computed as unsigned.
            const uint8_t* source = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
            uint32_t* out = cache->pixels.data() + size_t(cell->y + cy) * pitch + cell->x;
            // Clipped to the cell so that a wide glyph cannot spill into its neighbour.
            unsigned columns = std::min<unsigned>(bitmap.width, unsigned(cache->cellWidth));
            for (unsigned c = 0; c < columns; ++c) out[c] = kEmptyPixel | (uint32_t(Coverage(bitmap, source, c)) << 24);
        }
    }
    Upload(cache, cell);
    return cell;
}

// Writes through the cells' glyph pointers, so it must run while the glyph records still exist.
// The texture is merely forgotten here, not released.
void GlyphCache_Clear(GlyphCache* cache) {
    for (GlyphCacheCell& cell : cache->cells)
        if (cell.glyph) cell.glyph->x = cell.glyph->y = GLYPH_NOT_CACHED;
    cache->cells.clear();
    cache->pixels.clear();
    cache->head = cache->tail = nullptr;
    cache->cellCount = 0;
    cache->texture = nullptr;
    cache->textureId = -1;
}
