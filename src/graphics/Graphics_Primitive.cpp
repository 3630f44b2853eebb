/*
 * Turns untextured 2D shapes, and primitives that scripts build vertex by vertex, into vertices
 * written to memory reserved from the vertex batch. The public functions settle colours first,
 * taking either the current g_DrawColour or a script colour joined with g_DrawAlpha, and most
 * leave the geometry to shared helpers that work on batch colours. Curved shapes read cosine and
 * sine tables, so GR_SetCirclePrecision has to run before they are drawn. Script-built vertices
 * collect in s_builder between GR_Primitive_Begin and GR_Primitive_End, and reach the batch in one
 * copy at the end.
 */
#include "graphics/Graphics_Primitive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Error.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Matrix.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"

namespace {

// ---- circle tables ----

int32_t s_segments = 24;
// One entry more than the 64 segments allowed: entry s_segments holds the full turn, so a loop
// over segment k can read k + 1 and an outline closes without wrapping the index. Both tables are
// zero until filled, which would collapse an ellipse onto its centre.
float s_cosines[65], s_sines[65];

// ---- the script-built primitive ----

struct PrimitiveBuilder {
    // An unknown kind is noticed only in GR_Primitive_End, which then draws nothing.
    int32_t kind = 0;
    int32_t textureId = -1;
    // Set only when the handle named a page entry; AddVertex then remaps u and v. The pointer is
    // borrowed, so the entry must stay alive until the last vertex is added.
    const TexturePageEntry* entry = nullptr;
    // Used only while entry is set, and kept above zero because AddVertex divides by them.
    float pageWidth = 1, pageHeight = 1;
    // Reset by GR_Primitive_Begin alone: a second GR_Primitive_End without a new begin sends the
    // same vertices again.
    int32_t count = 0;
    BatchVertex vertices[PRIMITIVE_MAX_VERTICES];
};
PrimitiveBuilder s_builder;

float Depth() { return g_Transform2D.depth; }
// The script-built primitive does not add this offset; its vertices stay where the script put
// them.
float OffsetX() { return PrimitiveOffset[0]; }
float OffsetY() { return PrimitiveOffset[1]; }
// Joins a script colour with the current alpha for one call, leaving g_DrawColour as it was.
uint32_t Vertex(uint32_t colour) { return ColorToBatchARGB(colour, g_DrawAlpha); }

// Reserves count vertices of position and colour. The caller has to fill all of them, since the
// reservation is already part of the batch.
BatchVertexColour* Colour16(int kind, int count) {
    return static_cast<BatchVertexColour*>(
        GR_AllocVertices(kind, g_DeviceState.whiteTexture, FVF_COLOUR_VERTEX, count));
}

BatchVertex* Textured24(int kind, int count) {
    return static_cast<BatchVertex*>(GR_AllocVertices(kind, g_DeviceState.whiteTexture, FVF_TEXTURED_VERTEX, count));
}

// Triangles, rectangles and the arrow head leave u and v as they come: the
// white texture makes them irrelevant. Zero keeps the memory defined.
BatchVertex At(float x, float y, uint32_t argb) { return BatchVertex{x, y, Depth(), argb, 0, 0}; }

bool IsWhole(float value) { return std::floor(value) == value; }

}  // namespace

// ---- colour state ----

void GR_SetColor(uint32_t colour) { g_DrawColour = ColorToBatchARGB(colour, g_DrawAlpha); }

// Alpha is held twice, alone in g_DrawAlpha and inside g_DrawColour, and both must change
// together. GR_SetColor reads g_DrawAlpha, so colour and alpha can be set in either order.
void GR_SetAlpha(float alpha) {
    g_DrawAlpha = AlphaToByte(alpha);
    g_DrawColour = ReplaceAlphaByte(g_DrawColour, g_DrawAlpha);
}

// Swaps red and blue back to script order and keeps alpha in the top byte: a stored 0xFFFF8000
// comes back as 0xFF0080FF.
uint32_t GR_GetColor() {
    uint32_t c = g_DrawColour;
    return (c & 0xFF000000u) | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Comes from the stored byte, so the value is a multiple of 1/255 and may differ slightly from the
// one that was set.
float GR_GetAlpha() { return float(g_DrawAlpha) / 255.0f; }

// The flush comes first so that shapes already queued are drawn before the clear; left in the
// batch they would appear on top of it. Depth goes to 1 and stencil to 0 along with the colour.
void GR_Clear(uint32_t colour) {
    GraphicsFlush();
    GR_D3D_Clear(colour, 1.0f, 0, gpu::kClearTarget | gpu::kClearZBuffer | gpu::kClearStencil);
}

// Whatever the colour carries in its top byte is masked off, so alpha alone decides that byte.
void GR_ClearAlpha(uint32_t colour, float alpha) { GR_Clear(AlphaToByte(alpha) << 24 | (colour & 0xFFFFFF)); }

// ---- points and lines ----

void GR_Draw_Point(float x, float y) {
    Colour16(PRIMITIVE_POINTLIST, 1)[0] = {x + OffsetX(), y + OffsetY(), Depth(), g_DrawColour};
}

void GR_Draw_PointColor(float x, float y, uint32_t colour) {
    Colour16(PRIMITIVE_POINTLIST, 1)[0] = {x + OffsetX(), y + OffsetY(), Depth(), Vertex(colour)};
}

namespace {

void Line(float x1, float y1, float x2, float y2, uint32_t argb1, uint32_t argb2) {
    BatchVertexColour* v = Colour16(PRIMITIVE_LINELIST, 2);
    v[0] = {x1 + OffsetX(), y1 + OffsetY(), Depth(), argb1};
    v[1] = {x2 + OffsetX(), y2 + OffsetY(), Depth(), argb2};
}

// Builds the line as a rectangle of two triangles around the segment. For (0, 0) to (10, 0) with
// width 4, h is 2 and (ex, ey) is (2, 0), giving the corners (0, 2), (10, 2), (10, -2) and (0,
// -2).
void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t argb1, uint32_t argb2) {
    float dx = x2 - x1, dy = y2 - y1;
    float length = std::sqrt(float(dx * dx + dy * dy));
    // A segment without length has no direction, and the division below would be by zero.
    if (length == 0.0f) return;
    float h = width * 0.5f;
    float ax = x1 + OffsetX(), ay = y1 + OffsetY(), bx = x2 + OffsetX(), by = y2 + OffsetY();
    // Half the width along the line; swapping the two parts and negating one turns it sideways for
    // the corners.
    float ex = (bx - ax) * h / length, ey = (by - ay) * h / length;
    BatchVertexColour* v = Colour16(PRIMITIVE_TRIANGLEFAN, 4);
    v[0] = {ax - ey, ay + ex, Depth(), argb1};
    v[1] = {bx - ey, by + ex, Depth(), argb2};
    v[2] = {bx + ey, by - ex, Depth(), argb2};
    v[3] = {ax + ey, ay - ex, Depth(), argb1};
}

void Triangle(const float (&p)[3][2], const uint32_t (&argb)[3], bool outline) {
    BatchVertex* v = Textured24(outline ? PRIMITIVE_LINESTRIP : PRIMITIVE_TRIANGLELIST, outline ? 4 : 3);
    for (int i = 0; i < 3; ++i) v[i] = At(p[i][0] + OffsetX(), p[i][1] + OffsetY(), argb[i]);
    // A strip does not close by itself, so the first corner is repeated as the fourth vertex.
    if (outline) v[3] = v[0];
}

}  // namespace

void GR_Draw_Line(float x1, float y1, float x2, float y2) { Line(x1, y1, x2, y2, g_DrawColour, g_DrawColour); }

void GR_Draw_LineColor(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
    Line(x1, y1, x2, y2, Vertex(colour1), Vertex(colour2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    WideLine(x1, y1, x2, y2, width, g_DrawColour, g_DrawColour);
}

void GR_Draw_LineWidthColor(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                            uint32_t colour2) {
    WideLine(x1, y1, x2, y2, width, Vertex(colour1), Vertex(colour2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    Triangle({{x1, y1}, {x2, y2}, {x3, y3}}, {g_DrawColour, g_DrawColour, g_DrawColour}, outline);
}

void GR_Draw_TriangleColor(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                           uint32_t colour2, uint32_t colour3, bool outline) {
    Triangle({{x1, y1}, {x2, y2}, {x3, y3}}, {Vertex(colour1), Vertex(colour2), Vertex(colour3)}, outline);
}

// ---- rectangles ----

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    float left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    uint32_t c = g_DrawColour;
    float r = right + OffsetX(), b = bottom + OffsetY();
    if (!outline) {
        BatchVertex* v = Textured24(PRIMITIVE_TRIANGLELIST, 6);
        v[0] = At(left, top, c);
        v[1] = At(r, top, c);
        v[2] = At(r, b, c);
        v[3] = At(r, b, c);
        v[4] = At(left, b, c);
        v[5] = At(left, top, c);
        return;
    }
    float l = left + OffsetX(), t = top + OffsetY();
    BatchVertex* v = Textured24(PRIMITIVE_LINESTRIP, 5);
    v[0] = At(l, t, c);
    v[1] = At(r, t, c);
    v[2] = At(r, b, c);
    v[3] = At(l, b, c);
    v[4] = At(l, t, c);
    // Line rasterisation can leave out the pixel at the end of a segment, so the corners are also
    // drawn as points.
    BatchVertex* corners = Textured24(PRIMITIVE_POINTLIST, 4);
    corners[0] = At(l, t, c);
    corners[1] = At(r, t, c);
    corners[2] = At(r, b, c);
    corners[3] = At(l, b, c);
}

void GR_Draw_RectangleColor(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                            uint32_t colour3, uint32_t colour4, bool outline) {
    float right = x2 + OffsetX(), bottom = y2 + OffsetY(), left = x1, top = y1;
    if (right < x1) std::swap(left, right);
    if (bottom < y1) std::swap(top, bottom);
    if (IsWhole(right)) right += 0.01f;
    if (IsWhole(bottom)) bottom += 0.01f;
    // Five vertices serve both kinds: the repeated first corner closes the strip, and in the fan
    // it only adds a triangle without area.
    BatchVertex* v = Textured24(outline ? PRIMITIVE_LINESTRIP : PRIMITIVE_TRIANGLEFAN, 5);
    // Colours belong to positions, not to the caller's points: after the swaps colour1 is still
    // the top left one, then clockwise.
    v[0] = At(left, top, Vertex(colour1));
    v[1] = At(right, top, Vertex(colour2));
    v[2] = At(right, bottom, Vertex(colour3));
    v[3] = At(left, bottom, Vertex(colour4));
    v[4] = v[0];
}

// ---- circles and ellipses ----

void GR_SetCirclePrecision(int32_t segments) {
    // Clamping and clearing the two low bits gives 4 to 64 in steps of 4, as the rounded rectangle
    // needs whole quarters: 30 becomes 28, 3 becomes 4 and 100 becomes 64.
    segments = std::clamp(segments, 4, 64) & ~3;
    s_segments = segments;
    const float pi = 3.1415927410125732f;
    for (int k = 0; k <= segments; ++k) {
        float angle = float(double(2 * k) * double(pi) / double(segments));
        s_cosines[k] = float(std::cos(double(angle)));
        s_sines[k] = float(std::sin(double(angle)));
    }
}

int32_t GR_GetCirclePrecision() { return s_segments; }

void GR_InitCirclePrecision() { GR_SetCirclePrecision(24); }

// Expects batch colours, not script colours. The corners may come in either order, because the
// centre is their mean and the radii are absolute.
void GR_Draw_EllipseARGB(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    x1 += OffsetX();
    x2 += OffsetX();
    y1 += OffsetY();
    y2 += OffsetY();
    float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    float rx = std::fabs(x1 - x2) * 0.5f, ry = std::fabs(y1 - y2) * 0.5f;
    const int n = s_segments;
    const float z = Depth();
    if (outline) {
        BatchVertexColour* v = Colour16(PRIMITIVE_LINESTRIP, n + 1);
        for (int k = 0; k <= n; ++k) v[k] = {cx + rx * s_cosines[k], cy + ry * s_sines[k], z, edge};
        return;
    }
    // One separate triangle per segment, with the centre repeated in each, so the colour runs from
    // centre to edge. With 24 segments that makes 72 vertices.
    BatchVertexColour* v = Colour16(PRIMITIVE_TRIANGLELIST, 3 * n);
    for (int k = 0; k < n; ++k, v += 3) {
        v[0] = {cx, cy, z, centre};
        v[1] = {cx + rx * s_cosines[k], cy + ry * s_sines[k], z, edge};
        v[2] = {cx + rx * s_cosines[k + 1], cy + ry * s_sines[k + 1], z, edge};
    }
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    GR_Draw_EllipseARGB(x1, y1, x2, y2, g_DrawColour, g_DrawColour, outline);
}

void GR_Draw_EllipseColor(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2, bool outline) {
    GR_Draw_EllipseARGB(x1, y1, x2, y2, Vertex(colour1), Vertex(colour2), outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline) { GR_Draw_Ellipse(x - r, y - r, x + r, y + r, outline); }

void GR_Draw_CircleColor(float x, float y, float r, uint32_t colour1, uint32_t colour2, bool outline) {
    GR_Draw_EllipseColor(x - r, y - r, x + r, y + r, colour1, colour2, outline);
}

// ---- rounded rectangles ----

void GR_Draw_RoundRectARGB(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                           uint32_t edge, bool outline) {
    x1 += OffsetX();
    x2 += OffsetX();
    y1 += OffsetY();
    y2 += OffsetY();
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    // rx and ry are the full width and height of the corner ellipse, so a corner can at most take
    // up the whole side.
    rx = std::min(rx, w);
    ry = std::min(ry, h);
    // Distance from the middle to the centre of each corner arc. With w 100 and rx 20, dx is 40
    // and the arc adds a radius of 10, ending at the edge, 50.
    float dx = w * 0.5f - rx * 0.5f, dy = h * 0.5f - ry * 0.5f;
    const int n = s_segments, quarter = n / 4;
    const float z = Depth();
    // One centre, four arcs of quarter + 1 points and one closing point make n + 6: with n 24 that
    // is 1 + 28 + 1 = 30.
    BatchVertex* v = Textured24(outline ? PRIMITIVE_LINESTRIP : PRIMITIVE_TRIANGLEFAN, n + 6);
    v[0] = BatchVertex{cx, cy, z, centre, 0, 0};
    int at = 1;
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // Each arc includes both of its end angles, so neighbouring arcs share a table entry but not a
    // position; the step between them draws the straight side.
    for (int arc = 0; arc < 4; ++arc)
        for (int k = arc * quarter; k <= (arc + 1) * quarter; ++k)
            v[at++] = BatchVertex{cx + signs[arc][0] * dx + rx * 0.5f * s_cosines[k],
                                  cy + signs[arc][1] * dy + ry * 0.5f * s_sines[k], z, edge, 0, 0};
    v[at] = v[1];
    // The outline has no use for the centre. Putting the first arc point there turns the strip's
    // first segment into nothing instead of a spoke.
    if (outline) v[0] = v[1];
}

namespace {

// Puts the corners in order first, so that x2 and y2 are surely the far edges when they are
// nudged.
void OrderedRoundRect(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                      bool outline) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // A far edge on a whole number moves out by 0.01, so 10 becomes 10.01 while 10.5 stays.
    if (IsWhole(x2)) x2 += 0.01f;
    if (IsWhole(y2)) y2 += 0.01f;
    GR_Draw_RoundRectARGB(x1, y1, x2, y2, rx, ry, centre, edge, outline);
}

}  // namespace

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline) {
    OrderedRoundRect(x1, y1, x2, y2, rx, ry, g_DrawColour, g_DrawColour, outline);
}

void GR_Draw_RoundRectColor(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t colour1,
                            uint32_t colour2, bool outline) {
    OrderedRoundRect(x1, y1, x2, y2, rx, ry, Vertex(colour1), Vertex(colour2), outline);
}

// ---- arrows, buttons, health bars ----

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    float dx = x2 - x1, dy = y2 - y1;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) return;
    // Keeps the head from reaching back past the start of the line.
    size = std::min(size, length);
    // The head's length along the line; a third of it, turned sideways, is half the head's width.
    // For (0, 0) to (30, 0) with size 12 the head has the corners (18, 4), (30, 0) and (18, -4).
    float ux = size * dx / length, uy = size * dy / length;
    Line(x1, y1, x2, y2, g_DrawColour, g_DrawColour);
    BatchVertex* v = Textured24(PRIMITIVE_TRIANGLELIST, 3);
    float ox = OffsetX(), oy = OffsetY();
    v[0] = At(x2 - ux - uy / 3 + ox, y2 - uy + ux / 3 + oy, g_DrawColour);
    v[1] = At(x2 + ox, y2 + oy, g_DrawColour);
    v[2] = At(x2 - ux + uy / 3 + ox, y2 - uy - ux / 3 + oy, g_DrawColour);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    // Light falls on the top left half when up and on the bottom right half when pressed. Both
    // greys read the same with red and blue swapped.
    uint32_t light = up ? 0xFFFFFF : 0x808080, dark = up ? 0x808080 : 0xFFFFFF;
    GR_Draw_TriangleColor(x1, y1, x2, y1, x1, y2, light, light, light, false);
    GR_Draw_TriangleColor(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    // The face covers all but a 2 unit rim of the two triangles and takes the current draw colour,
    // so it must come last.
    GR_Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minimum,
                       uint32_t middle, uint32_t maximum, int32_t direction, bool showBack, bool showBorder) {
    if (showBack) {
        GR_Draw_RectangleColor(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_RectangleColor(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    // An empty bar shows just the background, without a border of its own.
    if (amount == 0.0f) return;
    float f = amount / 100.0f;
    float left = x1, top = y1, right = x2, bottom = y2;
    // The filled part shrinks towards one side: 1 keeps it at the right, 2 at the top, 3 at the
    // bottom, and other values at the left.
    switch (direction) {
        case 1: left = x2 - (x2 - x1) * f; break;
        case 2: bottom = y1 + (y2 - y1) * f; break;
        case 3: top = y2 - (y2 - y1) * f; break;
        default: right = x1 + (x2 - x1) * f; break;
    }
    // Two ramps meet at 50. An amount of 75 gives middle to maximum with factor 0.5; 50 itself
    // takes the lower ramp with factor 1, so there is no jump.
    uint32_t colour = amount > 50 ? GR_MergeColorCopy(middle, maximum, (amount - 50) / 50)
                                  : GR_MergeColorCopy(minimum, middle, amount / 50);
    GR_Draw_RectangleColor(left, top, right, bottom, colour, colour, colour, colour, false);
    if (showBorder) GR_Draw_RectangleColor(left, top, right, bottom, 0, 0, 0, 0, true);
}

// ---- the script-built primitive ----

void GR_Primitive_Begin(int32_t kind, int64_t handle) {
    PrimitiveBuilder& b = s_builder;
    b.count = 0;
    b.kind = kind;
    b.textureId = int32_t(handle);
    b.entry = nullptr;
    // -1 stands for no texture, and 0 to 16384 are texture ids. Both leave entry null, so u and v
    // pass through unchanged; an id without a texture goes on to the error below.
    if (handle == -1 || (handle >= 0 && handle < 16385 && GR_Texture_Exists(int32_t(handle)))) return;
    // Anything else must be a page entry handed out to scripts; the rest
    // (small numbers, forged addresses) is an illegal texture.
    const TexturePageEntry* entry = handle >= 16385 ? GR_Texture_PageEntryFromHandle(handle) : nullptr;
    // The primitive stays usable after the error: count is already 0 and it carries on without a
    // texture.
    if (!entry) {
        b.textureId = -1;
        ShowRuntimeError("Illegal texture supplied.", true);
        return;
    }
    b.entry = entry;
    b.textureId = entry->textureId;
    const GR_DeviceTexture* page = GR_Texture_Get(entry->textureId);
    b.pageWidth = page && page->width > 0 ? float(page->width) : 1.0f;
    b.pageHeight = page && page->height > 0 ? float(page->height) : 1.0f;
}

namespace {

void AddVertex(float x, float y, uint32_t argb, float u, float v) {
    PrimitiveBuilder& b = s_builder;
    // Vertices past the limit are dropped silently and the earlier ones still get drawn.
    if (b.count >= PRIMITIVE_MAX_VERTICES) return;
    if (b.entry) {
        // Maps 0 to 1 across the picture onto its place in the page. With targetWidth 64, sourceX
        // 128 and a page 512 wide, u 0.5 becomes (32 + 128) / 512 = 0.3125.
        u = (float(b.entry->targetWidth) * u + float(b.entry->sourceX)) / b.pageWidth;
        v = (float(b.entry->targetHeight) * v + float(b.entry->sourceY)) / b.pageHeight;
    }
    // Depth is taken now, so a change of depth between two vertices shows within one primitive.
    b.vertices[b.count++] = BatchVertex{x, y, Depth(), argb, u, v};
}

}  // namespace

void GR_Primitive_Vertex(float x, float y) { AddVertex(x, y, g_DrawColour, 0, 0); }

void GR_Primitive_VertexColor(float x, float y, uint32_t colour, float alpha) {
    AddVertex(x, y, ColorToBatchARGB(colour, AlphaToByte(alpha)), 0, 0);
}

void GR_Primitive_VertexTexture(float x, float y, float u, float v) { AddVertex(x, y, g_DrawColour, u, v); }

void GR_Primitive_VertexTextureColor(float x, float y, float u, float v, uint32_t colour, float alpha) {
    AddVertex(x, y, ColorToBatchARGB(colour, AlphaToByte(alpha)), u, v);
}

void GR_Primitive_End() {
    const PrimitiveBuilder& b = s_builder;
    int32_t primitives = 0;
    // Counts the complete primitives. A strip or fan with too few vertices gives zero or less,
    // which the test below rejects before anything is reserved.
    switch (b.kind) {
        case PRIMITIVE_POINTLIST: primitives = b.count; break;
        case PRIMITIVE_LINELIST: primitives = b.count / 2; break;
        case PRIMITIVE_LINESTRIP: primitives = b.count - 1; break;
        case PRIMITIVE_TRIANGLELIST: primitives = b.count / 3; break;
        case PRIMITIVE_TRIANGLESTRIP:
        case PRIMITIVE_TRIANGLEFAN: primitives = b.count - 2; break;
        default: return;
    }
    if (primitives <= 0) return;
    const GR_DeviceTexture* texture = GR_Texture_Get(b.textureId);
    void* out = GR_AllocVertices(b.kind, texture, FVF_TEXTURED_VERTEX, b.count);
    std::memcpy(out, b.vertices, sizeof(BatchVertex) * size_t(b.count));
}
