/*
 * Draws textures and texture-page entries as textured quads, whole, in part, scaled, rotated,
 * tiled or with free corners. A draw call looks up its texture, places the corners around a pivot
 * with Rotation and Box, turns script colours into batch colours, and writes the vertices through
 * Quad or directly into the batch. Page entries may have had their empty border trimmed, so their
 * target rectangle places the picture while their source rectangle picks the texels. Large entries
 * can first be split by the opacity of their cells, so that parts which change nothing are skipped
 * and opaque parts go without blending; where that gains nothing, the whole quad is drawn. The
 * boolean results tell whether the request could be handled, not whether anything became visible.
 */
#include "graphics/Graphics_Quad.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "graphics/DrawColour.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/RenderState.h"
#include "graphics/Shader_Main.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "graphics/Camera.h"
#include "base/RunFlags.h"

// While set, many of the quads carry their corner numbers in the colour's low bits. It also turns
// off drawing by cells, which would cut a picture into more than four corners.
bool g_CornerIdFlag = false;

namespace {

// Angles in radians; smaller ones count as no rotation. An angle of 0.0005 is ignored under the
// first threshold but applied under the second.
constexpr float kExtThreshold = 0.001f, kGeneralThreshold = 0.0001f;

// Truncates or rounds depending on the caller: 0.5 is 127.5, which becomes 127 or 128. The negated
// test also sends a NaN to 0.
uint32_t AlphaByte(float alpha, bool rounded) {
    float a = alpha * 255.0f;
    if (!(a > 0.0f)) return 0;
    if (a > 255.0f) a = 255.0f;
    return uint32_t(rounded ? std::nearbyint(a) : a);
}

// Swaps red and blue from script to batch order and ignores the colour's top byte. alpha must lie
// in 0..255: script red 0x0000FF with alpha 255 gives 0xFFFF0000.
uint32_t Argb(uint32_t colour, uint32_t alpha) {
    return alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// Corner k's number in the low bits of red (its 2s) and blue (its 1s).
uint32_t WithCornerId(uint32_t argb, int corner) {
    // Both bits are cleared before being set, so the colour's own low bits cannot pass for a
    // corner: white at corner 1 becomes 0xFFFEFFFF.
    return (argb & ~0x00010001u) | uint32_t(corner >> 1 & 1) << 16 | uint32_t(corner & 1);
}

// Works out sine and cosine once, so that all corners of a quad turn by the same values.
// Rotation(0, 1) is the fixed form for drawing without rotation, as 0 never reaches the threshold.
struct Rotation {
    float s = 0, c = 1;
    bool on = false;
    Rotation(float angle, float threshold) {
        if (std::fabs(angle) >= threshold) {
            on = true;
            s = std::sin(angle);
            c = std::cos(angle);
        }
    }
    // Turns the offset (dx, dy) and adds it to the pivot. At a quarter turn the offset (10, 0)
    // becomes (0, -10), which is upwards where y grows downwards.
    void Place(float px, float py, float dx, float dy, float out[2]) const {
        if (!on) {
            out[0] = px + dx;
            out[1] = py + dy;
            return;
        }
        out[0] = px + dx * c + dy * s;
        out[1] = py - dx * s + dy * c;
    }
};

const TextureEntry* LiveTexture(int32_t id) { return GR_Texture_Entry(id); }

// A missing entry and a missing texture both end as null, so callers need a single test.
const TextureEntry* PageTexture(const TexturePageEntry* entry) {
    return entry ? GR_Texture_Entry(int32_t(entry->textureId)) : nullptr;
}

void Quad(const GR_DeviceTexture* texture, const float (&corners)[4][2], float u0, float v0, float u1, float v1,
          const uint32_t (&colours)[4], bool cornerIds) {
    // Four corners, drawn as the triangles top left, top right, bottom right
    // and bottom right, bottom left, top left.
    auto* v = static_cast<BatchVertex*>(GR_AllocVertices(PRIMITIVE_QUADLIST, texture, FVF_TEXTURED_VERTEX, 4));
    // The order top left, top right, bottom right, bottom left has to match the one Box writes, or
    // the picture comes out mirrored or twisted.
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    const float z = g_Transform2D.depth;
    for (int k = 0; k < 4; ++k) {
        uint32_t colour = cornerIds ? WithCornerId(colours[k], k) : colours[k];
        v[k] = BatchVertex{corners[k][0], corners[k][1], z, colour, us[k], vs[k]};
    }
}

// Corners of the rectangle (x0, y0)-(x1, y1) relative to a pivot, placed.
void Box(const Rotation& r, float px, float py, float x0, float y0, float x1, float y1, float (&out)[4][2]) {
    r.Place(px, py, x0, y0, out[0]);
    r.Place(px, py, x1, y0, out[1]);
    r.Place(px, py, x1, y1, out[2]);
    r.Place(px, py, x0, y1, out[3]);
}

void Same(uint32_t argb, uint32_t (&out)[4]) { out[0] = out[1] = out[2] = out[3] = argb; }

// Steps 1 to 3 of drawing part of a trimmed frame: moves the point past the
// trimmed border and gives where the part starts inside the image.
struct PartStart {
    // x and y are where the part goes on screen, width and height what is left of its size before
    // scaling, and startX and startY count from the corner of the trimmed image.
    float x, y, width, height, startX, startY;
};
PartStart StartPart(const TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                    float xs, float ys, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    PartStart p{x, y, width, height, 0, 0};
    // The part begins inside the trimmed border. With targetX 5, left 0, width 20, scale 1 and no
    // rotation, x moves 5 to the right and width falls to 15.
    if (e->targetX > left) {
        float d = e->targetX - left;
        p.x += std::trunc(d * c * xs);
        p.y -= std::trunc(d * s * ys);
        p.width -= d;
    } else {
        // The part begins inside the image, so nothing moves: targetX 5 and left 8 give startX 3.
        p.startX = left - e->targetX;
    }
    if (e->targetY > top) {
        float d = e->targetY - top;
        p.x += std::trunc(d * s * xs);
        p.y += std::trunc(d * c * ys);
        p.height -= d;
    } else {
        p.startY = top - e->targetY;
    }
    return p;
}

}  // namespace

// Cuts alpha down instead of rounding it, so 0.5 gives 127.
uint32_t GR_ColorToARGB(uint32_t colour, float alpha) { return Argb(colour, AlphaByte(alpha, false)); }

// Lets callers bring their own corners and colours, still honouring the corner flag. Colours must
// already be in batch order.
void GR_EmitQuad(const GR_DeviceTexture* texture, const float (&corners)[4][2], float u0, float v0, float u1,
                 float v1, const uint32_t (&colours)[4]) {
    Quad(texture, corners, u0, v0, u1, v1, colours, g_CornerIdFlag);
}

// ---- whole textures ----

bool GR_Texture_Draw(int32_t id, float x, float y) {
    const TextureEntry* t = LiveTexture(id);
    if (!t) return false;
    float corners[4][2];
    Box(Rotation(0, 1), x, y, 0, 0, t->width, t->height, corners);
    uint32_t colours[4];
    // White leaves the texels' colours alone, so only the current draw alpha has an effect.
    Same(Argb(0xFFFFFF, g_DrawAlpha), colours);
    Quad(t->texture, corners, 0, 0, t->width * t->texelWidth, t->height * t->texelHeight, colours, g_CornerIdFlag);
    return true;
}

bool GR_Texture_DrawExt(int32_t id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                        uint32_t colour, float alpha) {
    const TextureEntry* t = LiveTexture(id);
    if (!t) return false;
    // An entry without a size is made 8 by 8 with texels of 1/8, so u and v run to 1. The change
    // is written into the shared entry and stays there for later draws.
    if (t->width == 0 || t->height == 0) {
        auto* fix = const_cast<TextureEntry*>(t);
        fix->width = fix->height = 8;
        fix->texelWidth = fix->texelHeight = 0.125f;
    }
    float corners[4][2];
    // Corners are measured from the origin, so the origin lands on (x, y) and the picture turns
    // around it. With width 32, xo 16 and xs 2, the quad reaches from -32 to 32.
    Box(Rotation(angle, kExtThreshold), x, y, -xs * xo, -ys * yo, xs * (t->width - xo), ys * (t->height - yo), corners);
    uint32_t colours[4];
    Same(GR_ColorToARGB(colour, alpha), colours);
    Quad(t->texture, corners, 0, 0, t->width * t->texelWidth, t->height * t->texelHeight, colours, false);
    return true;
}

namespace {

// Here (x, y) is both the part's top left corner and the pivot. The part is not clipped to the
// texture, so a rectangle reaching outside gives u and v outside the texture as well.
bool TexturePart(int32_t id, float left, float top, float width, float height, float x, float y, float xs, float ys,
                 float angle, float threshold, const uint32_t (&colours)[4]) {
    const TextureEntry* t = LiveTexture(id);
    if (!t) return false;
    float corners[4][2];
    Box(Rotation(angle, threshold), x, y, 0, 0, xs * width, ys * height, corners);
    Quad(t->texture, corners, left * t->texelWidth, top * t->texelHeight, (left + width) * t->texelWidth,
         (top + height) * t->texelHeight, colours, false);
    return true;
}

}  // namespace

bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xs,
                         float ys, float angle, uint32_t colour, float alpha) {
    uint32_t colours[4];
    Same(GR_ColorToARGB(colour, alpha), colours);
    return TexturePart(id, left, top, width, height, x, y, xs, ys, angle, kExtThreshold, colours);
}

bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha) {
    // One alpha is shared by the four corners; only the colours differ.
    uint32_t a = AlphaByte(alpha, false);
    const uint32_t colours[4] = {Argb(c1, a), Argb(c2, a), Argb(c3, a), Argb(c4, a)};
    return TexturePart(id, left, top, width, height, x, y, xs, ys, angle, kGeneralThreshold, colours);
}

bool GR_Texture_DrawTiled(int32_t id, float xo, float yo, float x, float y, float xs, float ys, bool tileX,
                          bool tileY, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha) {
    const TextureEntry* t = LiveTexture(id);
    if (!t) return false;
    // Steps are whole pixels, cut down from the scaled size. Tiles keep their unrounded size, so
    // 10.6 wide tiles set 10 apart overlap instead of leaving gaps.
    int32_t tw = int32_t(t->width * xs), th = int32_t(t->height * ys);
    // Steps below one pixel are refused: a step of zero could not advance the loops or serve as a
    // divisor.
    if (tw < 1 || th < 1) return false;
    auto start = [](float position, int32_t step, bool tile, float areaStart) {
        int32_t at = int32_t(std::lround(position));
        if (!tile) return at;
        // Brings the position to the same phase at or just below zero, then steps forward until a
        // tile's end reaches the area. With position 70, step 32 and area start 100, it goes 6,
        // -26, 6, 38, 70, and stops as 70 + 32 passes 100.
        at %= step;
        if (at > 0) at -= step;
        while (at + step < areaStart) at += step;
        return at;
    };
    int32_t x0 = start(x, tw, tileX, areaLeft);
    // Starting right of the area is no failure: there is simply nothing to draw.
    if (x0 >= areaLeft + areaWidth) return true;
    uint32_t argb = Argb(colour, AlphaByte(alpha, true));
    const float u1 = t->width * t->texelWidth, v1 = t->height * t->texelHeight, z = g_Transform2D.depth;
    do {
        // Worked out again for each column, because the inner loop moves y0 down.
        int32_t y0 = start(y, th, tileY, areaTop);
        while (y0 < areaTop + areaHeight) {
            float left = x0 - xs * xo, top = y0 - ys * yo;
            float right = left + xs * t->width, bottom = top + ys * t->height;
            auto* v = static_cast<BatchVertex*>(GR_AllocVertices(PRIMITIVE_TRIANGLEFAN, t->texture, FVF_TEXTURED_VERTEX, 4));
            v[0] = BatchVertex{left, top, z, argb, 0, 0};
            v[1] = BatchVertex{right, top, z, argb, u1, 0};
            v[2] = BatchVertex{right, bottom, z, argb, u1, v1};
            v[3] = BatchVertex{left, bottom, z, argb, 0, v1};
            // Without vertical tiling one copy per column is enough; tileX ends the outer loop in
            // the same way.
            if (!tileY) break;
            y0 += th;
        }
        if (!tileX) break;
        x0 += tw;
    } while (x0 < areaLeft + areaWidth);
    return true;
}

// ---- texture-page entries ----

bool GR_TPE_Draw(TexturePageEntry* entry, float x, float y) {
    const TextureEntry* t = PageTexture(entry);
    if (!t) return false;
    // An empty target size becomes 1 in the entry itself, so later draws and other users of the
    // entry see it too.
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
    float corners[4][2];
    // The target offset puts back the trimmed border, so x and y mean the corner of the untrimmed
    // picture.
    Box(Rotation(0, 1), x, y, entry->targetX, entry->targetY, entry->targetX + entry->targetWidth,
        entry->targetY + entry->targetHeight, corners);
    uint32_t colours[4];
    Same(Argb(0xFFFFFF, g_DrawAlpha), colours);
    Quad(t->texture, corners, entry->sourceX * t->texelWidth, entry->sourceY * t->texelHeight,
         (entry->sourceX + entry->sourceWidth) * t->texelWidth, (entry->sourceY + entry->sourceHeight) * t->texelHeight,
         colours, g_CornerIdFlag);
    return true;
}

namespace {

// ---- Drawing only what shows ----
// A texel that is zero (no colour, alpha 0) leaves the picture as it was
// under any blend whose destination factor is one, 1 - source colour or
// 1 - source alpha; under the normal blend so does any texel of alpha 0, and
// an opaque one drawn at full alpha replaces the picture. So a large
// picture goes as quads over the parts that change the picture: none over
// its cells that change nothing, and under the normal blend its opaque cells
// with blending off, which lets the rasteriser treat them as covering.

constexpr int32_t kCellDrawingMinTexels = 128;  // smaller pictures go whole

// Read by SplitByOpacity alone; when off, pictures are drawn whole.
bool g_DrawOnlyWhatShows = true;

// A rectangle of the page, in texels.
struct TexelRect {
    // right and bottom are exclusive, so neighbouring rectangles share the same number at their
    // common edge.
    int32_t left, top, right, bottom;
};

// What a blend leaves out: nothing (draw all), zero texels, or every texel
// of alpha 0 (the normal blend, whose opaque texels need no blending).
enum class Unchanged { Nothing, Zero, Clear };

// Sorts the current render state into what may be skipped, so it must be asked just before
// drawing, while that state is the one the draw will use.
Unchanged UnchangedByBlend() {
    // With blending off even an empty texel overwrites the picture, and a shader or fog may turn
    // it into something visible, so these cases leave nothing out.
    if (RenderStateManager::GetRenderState(RS_ALPHABLENDENABLE) == 0 || Shader_Requested() || Shader_Applied() ||
        g_CornerIdFlag || RenderStateManager::GetRenderState(RS_FOGENABLE) != 0)
        return Unchanged::Nothing;
    const auto keeps = [](uint32_t destination) {
        return destination == uint32_t(gpu::Blend::One) || destination == uint32_t(gpu::Blend::InvSrcColor) ||
               destination == uint32_t(gpu::Blend::InvSrcAlpha);
    };
    const uint32_t source = RenderStateManager::GetRenderState(RS_SRCBLEND);
    const uint32_t destination = RenderStateManager::GetRenderState(RS_DESTBLEND);
    // With separate alpha blending the destination's alpha has to survive too, so both factors are
    // tested. Only zero texels are skipped here, and nothing counts as opaque.
    if (RenderStateManager::GetRenderState(RS_SEPARATEALPHABLENDENABLE) != 0)
        return keeps(destination) && keeps(RenderStateManager::GetRenderState(RS_DESTBLENDALPHA)) ? Unchanged::Zero
                                                                                                    : Unchanged::Nothing;
    // Source colour is multiplied by an alpha of 0, so a clear texel adds nothing whatever colour
    // it holds.
    if (source == uint32_t(gpu::Blend::SrcAlpha) && destination == uint32_t(gpu::Blend::InvSrcAlpha))
        return Unchanged::Clear;
    return keeps(destination) ? Unchanged::Zero : Unchanged::Nothing;
}

// The entry's source split into runs of cells along each row of cells:
// the runs to draw unblended (solid) and the others to draw; false when that
// would draw all of it, blended, anyway.
bool SplitByOpacity(const TexturePageEntry* e, const TextureEntry* t, Unchanged unchanged,
                    std::vector<TexelRect>& solid, std::vector<TexelRect>& rest) {
    if (!g_DrawOnlyWhatShows || unchanged == Unchanged::Nothing || e->sourceWidth < kCellDrawingMinTexels ||
        e->sourceHeight < kCellDrawingMinTexels || !t->texture)
        return false;
    const int32_t left = e->sourceX, top = e->sourceY, right = left + e->sourceWidth, bottom = top + e->sourceHeight;
    // The cell table covers just the texture, so a source reaching outside it would index past the
    // table.
    if (left < 0 || top < 0 || right > t->texture->width || bottom > t->texture->height) return false;
    const uint8_t* cells = DeviceTexture_OpacityCells(t->texture);
    if (!cells) return false;
    // Cells in one row of the table, counting a partly filled last one: with cells of 16 texels, a
    // texture 100 wide would have (100 + 15) / 16 = 7.
    const int32_t across = (t->texture->width + OPACITY_CELL - 1) / OPACITY_CELL;
    // Reduces the cell kinds to three answers for the current blend: leave out, draw unblended,
    // draw blended. A clear cell that may not be skipped, or a solid one outside the normal blend,
    // counts as mixed.
    const auto kindAt = [&](int32_t cx, int32_t cy) {
        const uint8_t kind = cells[size_t(cy) * across + cx];
        if (kind == gpu::kOpacityEmpty || (kind == gpu::kOpacityClear && unchanged == Unchanged::Clear))
            return gpu::kOpacityEmpty;  // left out
        if (kind == gpu::kOpacitySolid && unchanged == Unchanged::Clear) return gpu::kOpacitySolid;
        return gpu::kOpacityMixed;
    };
    // The caller reuses these lists, so runs of the previous picture must go first.
    solid.clear();
    rest.clear();
    bool anyLeftOut = false;
    // Starts at the cell that holds the source's first row; cells reaching over the source's edge
    // are clipped to it. Their kind still holds, as what is true of a whole cell is true of its
    // part.
    for (int32_t cy = top / OPACITY_CELL; cy * OPACITY_CELL < bottom; ++cy) {
        const int32_t y0 = std::max(top, cy * OPACITY_CELL), y1 = std::min(bottom, (cy + 1) * OPACITY_CELL);
        // No step in the loop head: the inner loop moves cx past at least the current cell, since
        // that cell matches its own kind.
        for (int32_t cx = left / OPACITY_CELL; cx * OPACITY_CELL < right;) {
            const uint8_t kind = kindAt(cx, cy);
            const int32_t x0 = std::max(left, cx * OPACITY_CELL);
            while (cx * OPACITY_CELL < right && kindAt(cx, cy) == kind) ++cx;
            const int32_t x1 = std::min(right, cx * OPACITY_CELL);
            if (kind == gpu::kOpacityEmpty) anyLeftOut = true;
            else (kind == gpu::kOpacitySolid ? solid : rest).push_back({x0, y0, x1, y1});
        }
    }
    // If the result is nothing but blended runs, the plain quad does the same with fewer vertices.
    return anyLeftOut || !solid.empty();
}

// Where one copy of the picture goes: texel (sourceX + a, sourceY + b) of
// the entry at the pivot moved by Place(offsetX + a * scaleX, offsetY + b *
// scaleY), as the whole picture's corners are placed.
struct Placement {
    Rotation rotation;
    // The scales are screen units per source texel, with any difference between target and source
    // size already included.
    float pivotX, pivotY, offsetX, offsetY, scaleX, scaleY;
};

// Writes two triangles for each run at each place. The colour is the same at all corners, so
// cutting the picture up does not alter its shading.
void EmitRuns(const std::vector<TexelRect>& runs, const TexturePageEntry* e, const TextureEntry* t,
              std::span<const Placement> places, uint32_t argb) {
    const GR_Transform2DState& view = g_Transform2D;
    const float z = view.depth;
    constexpr int kCorners[6] = {0, 1, 2, 2, 3, 0};
    for (const Placement& p : places)
        for (const TexelRect& r : runs) {
            // Counts from the source's left edge. Neighbouring runs in a row compute their common
            // edge from the same texel number, so it comes out identical and no seam opens.
            const float dx0 = p.offsetX + float(r.left - e->sourceX) * p.scaleX;
            const float dx1 = p.offsetX + float(r.right - e->sourceX) * p.scaleX;
            const float dy0 = p.offsetY + float(r.top - e->sourceY) * p.scaleY;
            const float dy1 = p.offsetY + float(r.bottom - e->sourceY) * p.scaleY;
            float at[4][2];  // bottom left, top left, top right, bottom right
            p.rotation.Place(p.pivotX, p.pivotY, dx0, dy1, at[0]);
            p.rotation.Place(p.pivotX, p.pivotY, dx0, dy0, at[1]);
            p.rotation.Place(p.pivotX, p.pivotY, dx1, dy0, at[2]);
            p.rotation.Place(p.pivotX, p.pivotY, dx1, dy1, at[3]);
            // The bounds of the placed corners decide what is visible, so rotated and mirrored
            // runs are covered too. Merely touching the view's edge counts as outside.
            float minX = at[0][0], maxX = minX, minY = at[0][1], maxY = minY;
            for (const auto& c : at) {
                minX = std::min(minX, c[0]), maxX = std::max(maxX, c[0]);
                minY = std::min(minY, c[1]), maxY = std::max(maxY, c[1]);
            }
            if (maxX <= float(view.visibleLeft) || minX >= float(view.visibleRight) || maxY <= float(view.visibleTop) ||
                minY >= float(view.visibleBottom))
                continue;
            const float u0 = float(r.left) * t->texelWidth, u1 = float(r.right) * t->texelWidth;
            const float v0 = float(r.top) * t->texelHeight, v1 = float(r.bottom) * t->texelHeight;
            const BatchVertex corners[4] = {{at[0][0], at[0][1], z, argb, u0, v1},
                                            {at[1][0], at[1][1], z, argb, u0, v0},
                                            {at[2][0], at[2][1], z, argb, u1, v0},
                                            {at[3][0], at[3][1], z, argb, u1, v1}};
            auto* out = static_cast<BatchVertex*>(
                GR_AllocVertices(PRIMITIVE_TRIANGLELIST, t->texture, FVF_TEXTURED_VERTEX, 6));
            // No room in the batch ends the whole call; the runs already written remain.
            if (!out) return;
            for (int i = 0; i < 6; ++i) out[i] = corners[kCorners[i]];
        }
}

// Draws the picture at each place by the parts that change the picture;
// false (nothing drawn) when it is better drawn whole.
bool DrawWhatShows(const TexturePageEntry* e, const TextureEntry* t, std::span<const Placement> places,
                   uint32_t argb) {
    // Kept between calls to reuse their storage, so two calls must not run at the same time.
    static std::vector<TexelRect> solid, rest;
    if (!SplitByOpacity(e, t, UnchangedByBlend(), solid, rest)) return false;
    // An opaque texel replaces the picture only when the vertex alpha is full as well; at a lower
    // alpha it still has to blend.
    if (argb >> 24 == 0xFF && !solid.empty()) {
        RenderStateManager::SetRenderState(RS_ALPHABLENDENABLE, 0);
        EmitRuns(solid, e, t, places, argb);
        // Setting 1 restores the earlier state: solid runs exist only if UnchangedByBlend found
        // blending on.
        RenderStateManager::SetRenderState(RS_ALPHABLENDENABLE, 1);
    } else {
        // Solid runs join the blended ones here, so that nothing of the picture is lost.
        rest.insert(rest.end(), solid.begin(), solid.end());
    }
    EmitRuns(rest, e, t, places, argb);
    return true;
}

}  // namespace

bool GR_TPE_DrawExt(TexturePageEntry* entry, float xo, float yo, float x, float y, float xs, float ys, float angle,
                    uint32_t colour, float alpha) {
    const TextureEntry* t = PageTexture(entry);
    if (!t) return false;
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
    // Distance from the origin to the trimmed image's corner, scaled. With targetX 5, xo 16 and xs
    // 2 it is -22.
    float x0 = xs * (entry->targetX - xo), y0 = ys * (entry->targetY - yo);
    uint32_t colours[4];
    Same(GR_ColorToARGB(colour, alpha), colours);
    // One place, on the stack: a sprite drawn many times a frame makes no
    // heap list for it.
    const Rotation rotation(angle, kExtThreshold);
    // Guards the divisions below; without a source size the plain quad is used.
    if (entry->sourceWidth > 0 && entry->sourceHeight > 0) {
        // Pixels per texel: a target 100 wide from a source of 50 gives 2 at scale 1, so the runs
        // together cover the same area as the whole quad.
        const Placement place{rotation, x, y, x0, y0, xs * entry->targetWidth / float(entry->sourceWidth),
                              ys * entry->targetHeight / float(entry->sourceHeight)};
        // The four colours are equal, so one of them stands for all.
        if (DrawWhatShows(entry, t, {&place, 1}, colours[0])) return true;
    }
    float corners[4][2];
    Box(rotation, x, y, x0, y0, x0 + xs * entry->targetWidth, y0 + ys * entry->targetHeight,
        corners);
    Quad(t->texture, corners, entry->sourceX * t->texelWidth, entry->sourceY * t->texelHeight,
         (entry->sourceX + entry->sourceWidth) * t->texelWidth, (entry->sourceY + entry->sourceHeight) * t->texelHeight,
         colours, g_CornerIdFlag);
    return true;
}

bool GR_TPE_DrawPart(const TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                     float xs, float ys, float angle, uint32_t colour, float alpha) {
    const TextureEntry* t = PageTexture(e);
    if (!t) return false;
    PartStart p = StartPart(e, left, top, width, height, x, y, xs, ys, angle);
    // Cuts off what reaches past the far side of the trimmed image, so no neighbouring picture on
    // the page shows.
    if (p.startX + p.width > e->targetWidth) p.width = e->targetWidth - p.startX;
    if (p.startY + p.height > e->targetHeight) p.height = e->targetHeight - p.startY;
    // The part lies wholly in the trimmed border: that counts as drawn, with nothing to show.
    if (p.width <= 0 || p.height <= 0) return true;
    // Source texels per target unit. With source 50 and target 100 the ratio is 0.5, so a startX
    // of 20 begins 10 texels into the source.
    float rx = e->targetWidth ? float(e->sourceWidth) / e->targetWidth : 1.0f;
    float ry = e->targetHeight ? float(e->sourceHeight) / e->targetHeight : 1.0f;
    float u0 = (e->sourceX + rx * p.startX) * t->texelWidth, u1 = u0 + rx * p.width * t->texelWidth;
    float v0 = (e->sourceY + ry * p.startY) * t->texelHeight, v1 = v0 + ry * p.height * t->texelHeight;
    float corners[4][2];
    Box(Rotation(angle, kExtThreshold), p.x, p.y, 0, 0, xs * p.width, ys * p.height, corners);
    uint32_t colours[4];
    Same(GR_ColorToARGB(colour, alpha), colours);
    Quad(t->texture, corners, u0, v0, u1, v1, colours, g_CornerIdFlag);
    return true;
}

bool GR_TPE_DrawGeneral(const TexturePageEntry* e, float left, float top, float width, float height, float x,
                        float y, float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha) {
    const TextureEntry* t = PageTexture(e);
    if (!t) return false;
    PartStart p = StartPart(e, left, top, width, height, x, y, xs, ys, angle);
    p.width = std::fmin(p.width, float(e->targetWidth));
    p.height = std::fmin(p.height, float(e->targetHeight));
    if (p.width <= 0 || p.height <= 0) return true;
    float corners[4][2];
    Box(Rotation(angle, kGeneralThreshold), p.x, p.y, 0, 0, xs * p.width, ys * p.height, corners);
    // Rounded, unlike in GR_Texture_DrawGeneral: 0.5 gives 128 here and 127 there.
    uint32_t a = AlphaByte(alpha, true);
    const uint32_t colours[4] = {Argb(c1, a), Argb(c2, a), Argb(c3, a), Argb(c4, a)};
    GR_EmitQuad(t->texture, corners, (e->sourceX + p.startX) * t->texelWidth, (e->sourceY + p.startY) * t->texelHeight,
                (e->sourceX + p.startX + p.width) * t->texelWidth, (e->sourceY + p.startY + p.height) * t->texelHeight,
                colours);
    return true;
}

namespace {

// Scales below this are refused, which covers zero and negative ones too.
constexpr float kMinTiledScale = 0.0001f;
// More tiles than this (tiles far below a pixel) would stall the frame for
// nothing visible; such a request draws nothing.
constexpr int64_t kMaxTiles = int64_t(1) << 24;

// Where the tiles of one axis start and how many there are: one step before
// the visible span when tiling, else the single tile at the position.
struct TileAxis {
    float start;
    int64_t count;
};
// For position 10, step 32 and a view from 0 to 320, the start is 10 - 32 = -22 and the count is
// trunc(415 / 32) = 12, reaching 362. The two added steps make up for the early start and a
// negative remainder of fmod.
TileAxis TilesAlong(float position, float step, bool tile, float visibleStart, float visibleEnd) {
    if (!tile) return {position, 1};
    double span = (double((visibleEnd - visibleStart) + (step - 1)) / step + 2) * step;
    double count = std::trunc(span / step);
    // A view without extent can give a count below one; it becomes 0 and the caller then draws
    // nothing.
    return {std::fmod(position - visibleStart, step) + visibleStart - step, count > 0 ? int64_t(count) : 0};
}

}  // namespace

// True only when g_IsVersion2 is set and the active camera is not 2D; without an active camera it
// is false.
bool GR_CameraSeesBeyondTheView() {
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    return g_IsVersion2 && camera && !camera->Is2D();
}

// Affects page entries drawn by GR_TPE_DrawExt and GR_TPE_DrawTiled.
void GR_SetDrawOnlyWhatShows(bool on) { g_DrawOnlyWhatShows = on; }

// The four unnamed area values are ignored: tiles fill the visible area of the current transform.
bool GR_TPE_DrawTiled(TexturePageEntry* e, float xo, float yo, float x, float y, float xs, float ys, bool tileX,
                      bool tileY, float, float, float, float, uint32_t colour, float alpha) {
    const TextureEntry* t = PageTexture(e);
    if (!t || xs < kMinTiledScale || ys < kMinTiledScale) return false;
    // Beyond the visible area the frame is drawn once instead.
    if (GR_CameraSeesBeyondTheView() || (!tileX && !tileY)) {
        GR_TPE_DrawExt(e, xo, yo, x, y, xs, ys, 0, colour, alpha);
        return true;
    }
    // Steps use the untrimmed size, so the gaps left by trimming stay between tiles. With
    // boundingWidth 64, targetWidth 50 and xs 2, tiles 100 wide stand 128 apart.
    const float stepX = float(e->boundingWidth) * xs, stepY = float(e->boundingHeight) * ys;
    if (!(stepX > 0) || !(stepY > 0)) return false;  // no bounding size: no step to tile with
    const GR_Transform2DState& view = g_Transform2D;
    const TileAxis columns = TilesAlong(x, stepX, tileX, float(view.visibleLeft), float(view.visibleRight));
    const TileAxis rows = TilesAlong(y, stepY, tileY, float(view.visibleTop), float(view.visibleBottom));
    // Also keeps the division in the next test from dividing by zero.
    if (columns.count == 0 || rows.count == 0) return true;
    // Divides instead of multiplying, as the product of two very large counts could overflow.
    if (columns.count > kMaxTiles / rows.count) return true;

    const float u0 = e->sourceX * t->texelWidth, u1 = (e->sourceX + e->sourceWidth) * t->texelWidth;
    const float v0 = e->sourceY * t->texelHeight, v1 = (e->sourceY + e->sourceHeight) * t->texelHeight;
    const float offsetX = e->targetX * xs, offsetY = e->targetY * ys;
    const float width = e->targetWidth * xs, height = e->targetHeight * ys, z = g_Transform2D.depth;
    uint32_t colours[4];
    Same(GR_ColorToARGB(colour, alpha), colours);
    // Drawing by cells costs a list of places and several quads per tile, so it is limited to 64
    // tiles; more go through the plain loop below.
    if (e->sourceWidth > 0 && e->sourceHeight > 0 && columns.count * rows.count <= 64) {
        std::vector<Placement> places;
        for (int64_t row = 0; row < rows.count; ++row)
            for (int64_t column = 0; column < columns.count; ++column)
                places.push_back({Rotation(0, 1), columns.start + float(column) * stepX + offsetX,
                                  rows.start + float(row) * stepY + offsetY, 0, 0, width / float(e->sourceWidth),
                                  height / float(e->sourceHeight)});
        if (DrawWhatShows(e, t, places, colours[0])) return true;
    }
    // Set by hand because these vertices do not pass through Quad, which numbers its corners from
    // the top left.
    if (g_CornerIdFlag)
        for (int k = 0; k < 4; ++k) colours[k] = WithCornerId(colours[k], k);
    // Bottom left, top left, top right, top right, bottom right, bottom left;
    // corners numbered from the bottom left.
    constexpr int kTileCorners[6] = {0, 1, 2, 2, 3, 0};

    // Vertices still to be reserved; the tile limit keeps this near 100 million at most.
    int64_t remaining = columns.count * rows.count * 6;
    BatchVertex* out = nullptr;
    int64_t room = 0;
    for (int64_t row = 0; row < rows.count; ++row) {
        const float top = rows.start + float(row) * stepY + offsetY, bottom = top + height;
        for (int64_t column = 0; column < columns.count; ++column) {
            // The batch gives out limited pieces, so a new one is asked for whenever the last is
            // full.
            if (room == 0) {
                int64_t ask = std::min<int64_t>(remaining, GR_MaxBatchVertices());
                // Whole tiles only, so that no tile is split between two pieces: a limit of 10000
                // becomes 9996, or 1666 tiles. This relies on the batch taking at least 6
                // vertices.
                if (ask > 6) ask -= ask % 6;
                out = static_cast<BatchVertex*>(
                    GR_AllocVertices(PRIMITIVE_TRIANGLELIST, t->texture, FVF_TEXTURED_VERTEX, int(ask)));
                room = ask / 6;
                remaining -= ask;
            }
            // Worked out from the column number instead of adding up steps, so rounding errors do
            // not grow along the row.
            const float left = columns.start + float(column) * stepX + offsetX, right = left + width;
            const BatchVertex corners[4] = {{left, bottom, z, colours[0], u0, v1},
                                            {left, top, z, colours[1], u0, v0},
                                            {right, top, z, colours[2], u1, v0},
                                            {right, bottom, z, colours[3], u1, v1}};
            for (int i = 0; i < 6; ++i) *out++ = corners[kTileCorners[i]];
            --room;
        }
    }
    return true;
}

bool GR_TPE_DrawQuad(const TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                     float y4, uint32_t colour, float alpha) {
    const TextureEntry* t = PageTexture(e);
    if (!t) return false;
    // Points go round from the picture's top left to top right, bottom right and bottom left. They
    // are taken as they are, without the entry's target offset or size.
    const float corners[4][2] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    uint32_t colours[4];
    Same(GR_ColorToARGB(colour, alpha), colours);
    Quad(t->texture, corners, e->sourceX * t->texelWidth, e->sourceY * t->texelHeight,
         (e->sourceX + e->sourceWidth) * t->texelWidth, (e->sourceY + e->sourceHeight) * t->texelHeight, colours,
         g_CornerIdFlag);
    return true;
}
