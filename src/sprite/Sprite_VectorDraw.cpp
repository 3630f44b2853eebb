// Drawing vector sprites: the points of every mesh are transformed and its
// stored triangles copied into the batch (fills, strokes, and with
// anti-aliasing a fringe fading out along each outline edge); clip masks
// are counted in the stencil buffer. Also draw_shape with its mask bracket
// and the shape point test of collision_shape.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/Console.h"
#include "base/Geometry.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "sprite/Sprite_Class.h"
#include "sprite/VectorSprite.h"

namespace {

// Device values the states take.
constexpr uint32_t kCompareEqual = 3, kCompareAlways = 8;
constexpr uint32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;
constexpr uint32_t kAddressWrap = 0, kAddressClamp = 1;
constexpr uint32_t kAllColours = 15;
constexpr int kMaskStackSize = 256;

// Colour vectors: blue, green, red, alpha.
struct Channels {
    int32_t c[4] = {};
};

// Index 0 is the lowest byte, so 0x80FF4020 becomes {32, 64, 255, 128}; Pack puts the bytes back
// in the same places.
Channels Split(uint32_t argb) {
    return {{int32_t(argb & 0xFF), int32_t(argb >> 8 & 0xFF), int32_t(argb >> 16 & 0xFF), int32_t(argb >> 24)}};
}

// Payload multipliers and adds are any 32-bit value: sums are made wide.
uint32_t Pack(const int64_t* c) {
    // Each sum is clamped before it is shifted into place, so a channel of 300 becomes 255 and one
    // of -20 becomes 0 instead of spilling into its neighbours.
    auto byte = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); };
    return byte(c[3]) << 24 | byte(c[2]) << 16 | byte(c[1]) << 8 | byte(c[0]);
}

// The colours of a shape's inner and outer (fringe) vertices.
struct VertexColours {
    uint32_t inner, outer;
};

// A solid fill or stroke of colour col.
VertexColours SolidColours(uint32_t colour, const Channels& draw, const Channels& fringe, const int32_t* multiply,
                           const int32_t* add, const int32_t* fringeAdd) {
    const Channels col = Split(colour);
    int64_t inner[4], outer[4];
    for (int c = 0; c < 4; ++c) {
        // Both products are divided by 256, not 255, so full values lose a little: 255 * 255 >> 8
        // is 254, and 254 times a multiplier of 255 gives 253. A multiplier of 256 leaves the
        // first product unchanged.
        inner[c] = ((int64_t(multiply[c]) * ((col.c[c] * draw.c[c]) >> 8)) >> 8) + add[c];
        // DrawColours sets the fringe alpha to 0, so the alpha product vanishes here and the outer
        // alpha is fringeAdd[3] alone.
        outer[c] = ((int64_t(multiply[c]) * ((col.c[c] * fringe.c[c]) >> 8)) >> 8) + fringeAdd[c];
    }
    return {Pack(inner), Pack(outer)};
}

// A fill whose texture gives the colour.
VertexColours TexturedColours(const Channels& draw, const Channels& fringe, const int32_t* multiply,
                              const int32_t* add, const int32_t* fringeAdd) {
    int64_t inner[4], outer[4];
    for (int c = 0; c < 4; ++c) {
        // One product fewer than in SolidColours, as there is no fill colour: a draw value of 255
        // with a multiplier of 255 gives 254.
        inner[c] = ((int64_t(draw.c[c]) * multiply[c]) >> 8) + add[c];
        outer[c] = ((int64_t(fringe.c[c]) * multiply[c]) >> 8) + fringeAdd[c];
    }
    return {Pack(inner), Pack(outer)};
}

// (m00 x + m10 y + m30, m01 x + m11 y + m31).
inline void Map(const float* m, float x, float y, float* ox, float* oy) {
    *ox = m[0] * x + m[4] * y + m[12];
    *oy = m[1] * x + m[5] * y + m[13];
}

// The scratch point buffers, made once and kept.
struct Scratch {
    // Two floats per point, x then y. The buffers never grow, so each caller must keep its point
    // count within VECTOR_MAX_MESH_POINTS.
    std::vector<float> points = std::vector<float>(VECTOR_MAX_MESH_POINTS * 2);
    std::vector<float> fringe = std::vector<float>(VECTOR_MAX_MESH_POINTS * 2);
};
// Fills, strokes and the point test all share this one pair of buffers. The contents last only
// until the next TransformPoints or FringePoints, so they must be copied into the batch before
// another mesh part is transformed.
Scratch& PointBuffers() {
    static Scratch scratch;
    return scratch;
}

// Neither buffer is checked here: the input needs two floats for each of the count points, and the
// output needs the same room.
void TransformPoints(const float* m, const std::vector<float>& in, uint32_t count, float* out) {
    for (uint32_t i = 0; i < count; ++i) Map(m, in[2 * i], in[2 * i + 1], &out[2 * i], &out[2 * i + 1]);
}

// Fringe point i: point i plus its offset times the scale, turned by the
// matrix without its translation.
void FringePoints(const float* m, const float* points, const std::vector<float>& offsets, uint32_t count, float scale,
                  float* out) {
    // The points passed in are already transformed while the offsets are still local, so only the
    // offset goes through the matrix. With m[0] = 0.05 and a scale of 2, an offset of (1, 0) moves
    // the point 0.1 along x.
    for (uint32_t i = 0; i < count; ++i) {
        const float dx = offsets[2 * i] * scale, dy = offsets[2 * i + 1] * scale;
        out[2 * i] = points[2 * i] + m[0] * dx + m[4] * dy;
        out[2 * i + 1] = points[2 * i + 1] + m[1] * dx + m[5] * dy;
    }
}

// How one mesh part's triangles reach the batch: untextured (texture null)
// or textured with the mesh-local points mapped by the UV matrix.
struct Emitter {
    const GR_DeviceTexture* texture = nullptr;
    // Read only for textured vertices, as are local and offsets, so solid fills can ignore all
    // three and strokes leave them null.
    const float* uv = nullptr;
    const std::vector<float>* local = nullptr;   // mesh-local points
    const std::vector<float>* offsets = nullptr;  // fringe offsets, local
    float fringeScale = 1.0f;
    float z = 0.0f;

    // Writes vertex k of a triangle: point index, outer or inner.
    template <class Vertex>
    void Put(Vertex& v, const float* xy, uint16_t index, bool outer, uint32_t colour) const {
        v.x = xy[2 * index];
        v.y = xy[2 * index + 1];
        v.z = z;
        v.colour = colour;
        // Decided at compile time, so the code touching u and v is built only for the vertex type
        // that carries them.
        if constexpr (std::is_same_v<Vertex, BatchVertex>) {
            float lx = (*local)[2 * index], ly = (*local)[2 * index + 1];
            // The same offset and scale that FringePoints used are added before the UV mapping, so
            // the texture runs on across the fringe without a jump at the outline.
            if (outer) {
                lx += (*offsets)[2 * index] * fringeScale;
                ly += (*offsets)[2 * index + 1] * fringeScale;
            }
            Map(uv, lx, ly, &v.u, &v.v);
        }
    }

    // Triangles of three point indices, in batch requests of at most a third
    // of the batch.
    template <class Vertex>
    void Triangles(const std::vector<uint16_t>& indices, const float* points, uint32_t colour) const {
        // With room for 10 vertices a request takes at most 3 triangles, so 7 triangles go out as
        // 3, 3 and 1. The division also drops an incomplete triple at the end of the index list.
        const size_t total = indices.size() / 3, most = size_t(GR_MaxBatchVertices() / 3);
        for (size_t first = 0; first < total; first += most) {
            const size_t n = std::min(most, total - first);
            auto* out = static_cast<Vertex*>(Alloc<Vertex>(int(n * 3)));
            // A refused request gives up on the rest of this part; triangles written by earlier
            // requests stay in the batch.
            if (!out) return;
            for (size_t k = 0; k < n * 3; ++k) Put(out[k], points, indices[first * 3 + k], false, colour);
        }
    }

    // Two triangles per fringe edge (i, j): (P[i], P[j], F[i]) and (F[i],
    // P[j], F[j]); at most a sixth of the batch per request.
    template <class Vertex>
    void Fringe(const std::vector<uint16_t>& edges, const float* points, const float* fringe,
                VertexColours colours) const {
        // An edge needs six vertices, so the limit is a sixth here; an odd index left at the end
        // of the list is dropped.
        const size_t total = edges.size() / 2, most = size_t(GR_MaxBatchVertices() / 6);
        for (size_t first = 0; first < total; first += most) {
            const size_t n = std::min(most, total - first);
            auto* out = static_cast<Vertex*>(Alloc<Vertex>(int(n * 6)));
            if (!out) return;
            for (size_t e = 0; e < n; ++e) {
                const uint16_t i = edges[(first + e) * 2], j = edges[(first + e) * 2 + 1];
                Vertex* v = out + e * 6;
                // The two triangles share the diagonal from P[j] to F[i]. Inner vertices carry the
                // full colour and outer ones the fringe colour, and the blend between them makes
                // the fade.
                Put(v[0], points, i, false, colours.inner);
                Put(v[1], points, j, false, colours.inner);
                Put(v[2], fringe, i, true, colours.outer);
                Put(v[3], fringe, i, true, colours.outer);
                Put(v[4], points, j, false, colours.inner);
                Put(v[5], fringe, j, true, colours.outer);
            }
        }
    }

    // The vertex type picks the format and the texture together. The untextured branch ignores the
    // texture member and binds the shared white texture.
    template <class Vertex>
    void* Alloc(int count) const {
        if constexpr (std::is_same_v<Vertex, BatchVertex>)
            return GR_AllocVertices(PRIMITIVE_TRIANGLELIST, texture, FVF_TEXTURED_VERTEX, count);
        else
            return GR_AllocVertices(PRIMITIVE_TRIANGLELIST, g_DeviceState.whiteTexture, FVF_COLOUR_VERTEX, count);
    }
};

// The texture and UV matrix of a gradient or bitmap fill; false: skip the
// fill. *stop: the page it names has no texture, so the rest of the
// subshape is not drawn.
struct FillTexture {
    const GR_DeviceTexture* texture = nullptr;
    // Takes mesh-local points, not transformed ones, to texture coordinates, so the picture stays
    // fixed to the shape however it is placed.
    float uv[16];
    uint32_t address = kAddressClamp;
};

// A negative or too large index gives null, which PageTexture accepts and reports as no texture.
const TexturePageEntry* PageEntryAt(const VectorData& data, int32_t index) {
    return index >= 0 && size_t(index) < data.pageEntries.size() ? data.pageEntries[size_t(index)] : nullptr;
}

// The live page texture of an entry with its size, or null.
const GR_DeviceTexture* PageTexture(const TexturePageEntry* entry, float* pageWidth, float* pageHeight) {
    if (!entry) return nullptr;
    const GR_DeviceTexture* texture = GR_Texture_Get(entry->textureId);
    *pageWidth = GR_Texture_GetWidth(entry->textureId);
    *pageHeight = GR_Texture_GetHeight(entry->textureId);
    // The callers divide by both sizes, so a page with a zero size counts as having no texture.
    return texture && *pageWidth > 0 && *pageHeight > 0 ? texture : nullptr;
}

// Map multiplies a row vector, so the translation sits in elements 12 and 13 and x becomes x * sx
// + tx.
void ScaleThenTranslate(float* m, float sx, float sy, float tx, float ty) {
    Matrix_Identity(m);
    m[0] = sx, m[5] = sy, m[12] = tx, m[13] = ty;
}

// The fill matrix takes mesh points into gradient space and G takes that to 0..1. A gradient held
// on a texture page needs a further step from 0..1 to its rectangle within the page.
bool GradientTexture(const VectorData& data, const VectorFill& fill, const float* G, FillTexture* out, bool* stop) {
    float fg[16];
    Matrix_Multiply(fg, fill.matrix, G);
    out->address = kAddressClamp;
    if (fill.pageEntryIndex >= 0) {
        const TexturePageEntry* entry = PageEntryAt(data, fill.pageEntryIndex);
        float pw = 0, ph = 0;
        out->texture = PageTexture(entry, &pw, &ph);
        // Sets *stop and returns false in one expression.
        if (!out->texture) return !(*stop = true);
        float s[16], t[16], st[16];
        // The span is one texel short of the source size, so 0 and 1 land on the first and last
        // texel positions. With a 256 wide source at x 512 on a 1024 wide page, u runs from 0.5 to
        // 767 / 1024, about 0.749.
        ScaleThenTranslate(s, float(entry->sourceWidth - 1) / pw, float(entry->sourceHeight - 1) / ph, 0, 0);
        ScaleThenTranslate(t, 1, 1, float(entry->sourceX) / pw, float(entry->sourceY) / ph);
        Matrix_Multiply(st, s, t);
        Matrix_Multiply(out->uv, fg, st);
        return true;
    }
    // Without a page entry or a texture of its own only this fill is skipped; *stop stays false,
    // so the stroke and later meshes are still drawn.
    if (!fill.texture) return false;
    out->texture = fill.texture;
    std::memcpy(out->uv, fg, sizeof fg);
    return true;
}

bool BitmapTexture(const VectorData& data, const VectorFill& fill, FillTexture* out, bool* stop) {
    // An index outside the item list skips this fill alone, leaving *stop untouched.
    if (fill.bitmapItemIndex < 0 || size_t(fill.bitmapItemIndex) >= data.items.size()) return false;
    const VectorItem& item = data.items[size_t(fill.bitmapItemIndex)];
    // Kinds 0 and 2 repeat the texture; the others hold its edge texels.
    out->address = fill.bitmapKind == 0 || fill.bitmapKind == 2 ? kAddressWrap : kAddressClamp;
    float m[16];
    if (item.pageEntryIndex >= 0) {
        const TexturePageEntry* entry = PageEntryAt(data, item.pageEntryIndex);
        float pw = 0, ph = 0;
        out->texture = PageTexture(entry, &pw, &ph);
        // All four sizes are tested because the source and bounding sizes are divisors below.
        if (!out->texture || entry->sourceWidth <= 0 || entry->sourceHeight <= 0 || entry->boundingWidth <= 0 ||
            entry->boundingHeight <= 0)
            return !(*stop = true);
        const float bw = entry->boundingWidth, bh = entry->boundingHeight;
        const float sw = entry->sourceWidth, sh = entry->sourceHeight;
        float t2[16], s2[16];
        // The source position is first expressed in bounding units, then everything is scaled to
        // the page. With a bounding width of 100, source width 50, source x 200 and page width
        // 1000, x = 100 becomes (100 + 400) * 0.5 / 1000 = 0.25, which is texel 250.
        ScaleThenTranslate(t2, 1, 1, entry->sourceX * bw / sw, entry->sourceY * bh / sh);
        ScaleThenTranslate(s2, sw / bw / pw, sh / bh / ph, 0, 0);
        Matrix_Multiply(m, t2, s2);
    } else {
        if (!item.texture || item.width <= 0 || item.height <= 0) return false;
        out->texture = item.texture;
        // A bitmap with a texture of its own fills it completely, so dividing by the item's size
        // is enough.
        ScaleThenTranslate(m, 1.0f / float(item.width), 1.0f / float(item.height), 0, 0);
    }
    // The fill matrix comes first, taking mesh points to bitmap units; m then turns those into
    // texture coordinates.
    Matrix_Multiply(out->uv, fill.matrix, m);
    return true;
}

// Everything a shape is drawn with besides the shape and its matrix.
struct ShapeStyle {
    float fringeScale = 1.0f;
    bool fringe = false;
    const float* G = nullptr;
    Channels draw, fringeColour;
    // These three point to four values each, owned by the frame object or mask entry being drawn,
    // and must stay valid until the shape is finished.
    const int32_t* multiply = nullptr;
    const int32_t* add = nullptr;
    const int32_t* fringeAdd = nullptr;
};

// Changes the sampler for whatever follows, so the public drawing methods hold a SavedAddress
// around their drawing to put the old modes back.
void SetAddress(uint32_t address) {
    RenderStateManager::SetSamplerState(0, SS_ADDRESSU, address);
    RenderStateManager::SetSamplerState(0, SS_ADDRESSV, address);
}

// Fill of one mesh whose points (and fringe points) are transformed; false
// when the rest of the subshape must not be drawn.
bool DrawFill(const VectorData& data, const VectorSubshape& subshape, const VectorMesh& mesh, const ShapeStyle& style,
              const float* points, const float* fringe, bool withFringe) {
    // A missing fill returns true, not false: there is nothing to fill, but the mesh's stroke is
    // still wanted.
    if (size_t(mesh.fillIndex) >= subshape.fills.size() || !subshape.fills[size_t(mesh.fillIndex)]) return true;
    const VectorFill& fill = *subshape.fills[size_t(mesh.fillIndex)];
    Emitter emit;
    emit.z = g_Transform2D.depth;
    emit.local = &mesh.points;
    emit.offsets = &mesh.fringeOffsets;
    // Must equal the scale given to FringePoints, or the fringe's texture coordinates would not
    // match its positions.
    emit.fringeScale = style.fringeScale;
    const bool drawFringe = withFringe && !mesh.fringeEdges.empty();
    if (fill.kind == VECTOR_FILL_SOLID) {
        const VertexColours colours =
            SolidColours(fill.colour, style.draw, style.fringeColour, style.multiply, style.add, style.fringeAdd);
        // The fringe enters the batch before the body, so the body's triangles come later in
        // drawing order wherever the two overlap.
        if (drawFringe) emit.Fringe<BatchVertexColour>(mesh.fringeEdges, points, fringe, colours);
        emit.Triangles<BatchVertexColour>(mesh.triangles, points, colours.inner);
        return true;
    }
    FillTexture texture;
    bool stop = false;
    bool usable = fill.kind == VECTOR_FILL_GRADIENT ? GradientTexture(data, fill, style.G, &texture, &stop)
                  : fill.kind == VECTOR_FILL_BITMAP ? BitmapTexture(data, fill, &texture, &stop)
                                                    : false;
    // Tested before usable, because both texture functions also return false when they set stop,
    // and the two cases need different results.
    if (stop) return false;
    if (!usable) return true;
    SetAddress(texture.address);
    emit.texture = texture.texture;
    emit.uv = texture.uv;
    const VertexColours colours =
        TexturedColours(style.draw, style.fringeColour, style.multiply, style.add, style.fringeAdd);
    if (drawFringe) emit.Fringe<BatchVertex>(mesh.fringeEdges, points, fringe, colours);
    emit.Triangles<BatchVertex>(mesh.triangles, points, colours.inner);
    return true;
}

void DrawStroke(const VectorSubshape& subshape, const VectorMesh& mesh, const float* m, const ShapeStyle& style) {
    if (mesh.lineIndex < 0 || mesh.lineTriangles.empty() || size_t(mesh.lineIndex) >= subshape.lineColours.size())
        return;
    Scratch& scratch = PointBuffers();
    // Limits the writes to what the scratch buffers hold.
    const uint32_t count = std::min(mesh.LinePointCount(), VECTOR_MAX_MESH_POINTS);
    // This overwrites the fill's transformed points, which is fine because DrawFill has already
    // copied them into the batch.
    TransformPoints(m, mesh.linePoints, count, scratch.points.data());
    const VertexColours colours = SolidColours(subshape.lineColours[size_t(mesh.lineIndex)], style.draw,
                                               style.fringeColour, style.multiply, style.add, style.fringeAdd);
    Emitter emit;
    emit.z = g_Transform2D.depth;
    if (style.fringe && !mesh.lineFringeOffsets.empty() && !mesh.lineFringeEdges.empty()) {
        const uint32_t fringeCount = std::min(uint32_t(mesh.lineFringeOffsets.size() / 2), VECTOR_MAX_MESH_POINTS);
        FringePoints(m, scratch.points.data(), mesh.lineFringeOffsets, fringeCount, style.fringeScale,
                     scratch.fringe.data());
        emit.Fringe<BatchVertexColour>(mesh.lineFringeEdges, scratch.points.data(), scratch.fringe.data(), colours);
    }
    emit.Triangles<BatchVertexColour>(mesh.lineTriangles, scratch.points.data(), colours.inner);
}

// Draws mesh by mesh, each fill followed by its own stroke, so a stroke lies over its fill and a
// later mesh over both. Items of other kinds draw nothing.
void DrawVectorShape(const VectorData& data, const VectorItem& item, const float* m, const ShapeStyle& style) {
    if (item.kind != VECTOR_ITEM_SHAPE) return;
    Scratch& scratch = PointBuffers();
    for (const VectorSubshape& subshape : item.subshapes) {
        for (const VectorMesh& mesh : subshape.meshes) {
            // A mesh may have a fill, a stroke or both; without a fill it goes straight to
            // DrawStroke.
            if (mesh.fillIndex >= 0 && !mesh.triangles.empty()) {
                if (mesh.PointCount() > VECTOR_MAX_MESH_POINTS) {
                    g_ReleaseConsole->Output("SWF subshape has too many verts!!");
                    // Skips the whole mesh, its stroke included.
                    continue;
                }
                TransformPoints(m, mesh.points, mesh.PointCount(), scratch.points.data());
                const bool withFringe = style.fringe && !mesh.fringeOffsets.empty();
                if (withFringe) {
                    const uint32_t fringeCount = uint32_t(mesh.fringeOffsets.size() / 2);
                    if (fringeCount > VECTOR_MAX_MESH_POINTS) {
                        g_ReleaseConsole->Output("SWF subshape has too many aa verts!!");
                        continue;
                    }
                    FringePoints(m, scratch.points.data(), mesh.fringeOffsets, fringeCount, style.fringeScale,
                                 scratch.fringe.data());
                }
                // The break leaves only the mesh loop: this mesh's stroke and the subshape's
                // remaining meshes are dropped, and drawing goes on with the next subshape.
                if (!DrawFill(data, subshape, mesh, style, scratch.points.data(), scratch.fringe.data(), withFringe))
                    break;
            }
            DrawStroke(subshape, mesh, m, style);
        }
    }
}

// The gradient matrix: gradient space (-16384..16384) to 0..1.
const float* GradientMatrix() {
    // Each axis becomes x / 32768 + 0.5, so -16384 gives 0, 0 gives 0.5 and 16384 gives 1.
    static const float G[16] = {1.0f / 32768, 0, 0, 0, 0, 1.0f / 32768, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
    return G;
}

// The fringe scale under matrix m: one offset unit spans about the
// anti-aliasing level in pixels at any zoom.
float FringeScale(const float* m) {
    // Projects the shape's origin and the ends of its unit x and y axes to see how many pixels one
    // shape unit covers, then returns the inverse times the anti-aliasing level.
    float wvp[16], p[16];
    GR_D3D_GetTransform(TRANSFORM_WORLD_VIEW_PROJECTION, wvp);
    Matrix_Multiply(p, m, wvp);
    const float z = g_Transform2D.depth;
    auto project = [&](float x, float y, float* sx, float* sy) {
        const float px = x * p[0] + y * p[4] + z * p[8] + p[12];
        const float py = x * p[1] + y * p[5] + z * p[9] + p[13];
        float w = x * p[3] + y * p[7] + z * p[11] + p[15];
        // Avoids a division by zero for a point that projects to w = 0.
        if (w == 0) w = 1;
        *sx = px / w * float(g_Transform2D.viewportWidth);
        *sy = py / w * float(g_Transform2D.viewportHeight);
    };
    float x0, y0, x1, y1, x2, y2;
    project(0, 0, &x0, &y0);
    project(1, 0, &x1, &y1);
    project(0, 1, &x2, &y2);
    // The longer axis is used, so under uneven scaling the fringe does not exceed the wanted width
    // along the stretched axis.
    const float l = std::max(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0));
    // Projected coordinates span 2 across the viewport, from -1 to 1, so multiplying by its size
    // gives twice the pixels. A unit covering 0.1 of that range in an 800 pixel viewport gives 80,
    // hence 40 pixels and a scale of level / 40.
    const float h = 0.5f * l;
    // A shape scaled to nothing has no length to invert, so the level is used unscaled.
    return (h > 0 ? 1.0f / h : 1.0f) * g_SwfAntiAlias.level;
}

// The six render states a masked drawing changes.
constexpr int kSavedStates[6] = {RS_STENCILREF, RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS, RS_COLORWRITEENABLE,
                                 RS_ZWRITEENABLE};
struct SavedStates {
    // The values follow the order of kSavedStates, and ColourWrite and DepthWrite rely on
    // positions 4 and 5. The defaults, with the stencil off and all writes on, apply when nothing
    // has been saved yet.
    uint32_t value[6] = {0, 0, kCompareAlways, kStencilKeep, kAllColours, 1};
    void Save() {
        for (int i = 0; i < 6; ++i) value[i] = RenderStateManager::GetRenderState(kSavedStates[i]);
    }
    void Restore() const {
        for (int i = 0; i < 6; ++i) RenderStateManager::SetRenderState(kSavedStates[i], value[i]);
    }
    uint32_t ColourWrite() const { return value[4]; }
    uint32_t DepthWrite() const { return value[5]; }
};

// Masks write only the stencil: counting up as one is made, down as it ends.
void MaskWrites(uint32_t pass) {
    // The test passes everywhere, so a mask is counted even where it lies outside the masks
    // already open; the equal test in InsideMasks then sorts out the overlap.
    RenderStateManager::SetRenderState(RS_STENCILFUNC, kCompareAlways);
    RenderStateManager::SetRenderState(RS_STENCILPASS, pass);
    RenderStateManager::SetRenderState(RS_COLORWRITEENABLE, 0);
    RenderStateManager::SetRenderState(RS_ZWRITEENABLE, 0);
}

void BeginMask() {
    // Stays on for as long as a mask is open, since the later count down also needs the stencil
    // enabled.
    RenderStateManager::SetRenderState(RS_STENCILENABLE, 1);
    MaskWrites(kStencilIncrement);
}

// Drawing inside `masks` masks: only where the stencil counts all of them.
void InsideMasks(int masks, const SavedStates& saved) {
    // With two masks open the reference is 2, so a pixel covered by only one of them holds 1 and
    // is rejected.
    RenderStateManager::SetRenderState(RS_STENCILREF, uint32_t(masks));
    RenderStateManager::SetRenderState(RS_STENCILFUNC, kCompareEqual);
    RenderStateManager::SetRenderState(RS_STENCILPASS, kStencilKeep);
    // MaskWrites switched both writes off; the caller's own settings return, not simply full
    // writing.
    RenderStateManager::SetRenderState(RS_COLORWRITEENABLE, saved.ColourWrite());
    RenderStateManager::SetRenderState(RS_ZWRITEENABLE, saved.DepthWrite());
}

struct SavedAddress {
    uint32_t u, v;
    SavedAddress()
        : u(RenderStateManager::GetSamplerState(0, SS_ADDRESSU)),
          v(RenderStateManager::GetSamplerState(0, SS_ADDRESSV)) {}
    // Runs on every way out of the scope, including the early return of DrawShape when the mask
    // stack is full.
    ~SavedAddress() {
        RenderStateManager::SetSamplerState(0, SS_ADDRESSU, u);
        RenderStateManager::SetSamplerState(0, SS_ADDRESSV, v);
    }
};

// Scale, then rotation, then translation.
void PlaceMatrix(float* w, float xscale, float yscale, float angle, float x, float y) {
    float s[16], r[16], t[16], sr[16];
    // VECTOR_UNIT_SCALE turns stored shape units into drawing units, so a script scale of 1 shows
    // the shape at its normal size.
    Matrix_BuildScaling(s, VECTOR_UNIT_SCALE * xscale, VECTOR_UNIT_SCALE * yscale, 1);
    Matrix_BuildRotationZ(r, angle);
    Matrix_BuildTranslation(t, x, y, 0);
    Matrix_Multiply(sr, s, r);
    Matrix_Multiply(w, sr, t);
}

// The draw and fringe colour vectors of a script colour and alpha.
void DrawColours(uint32_t colour, float alpha, Channels* draw, Channels* fringe) {
    *draw = Split(GR_ColorToARGB(colour, alpha));
    *fringe = *draw;
    // Colour stays the same while alpha drops to 0, so the fringe fades out without shifting
    // towards another colour.
    fringe->c[3] = 0;
}

// One entry of draw_shape's mask stack.
struct VectorMaskEntry {
    // The shapes stay while the entry does, even when the sprite goes
    // before the bracket closes.
    std::shared_ptr<const VectorData> data;
    int32_t id, depth, clipDepth;
    // The placement and colours are kept by value because the mask is drawn a second time when it
    // ends. It must cover the same pixels as at first, or the stencil would not return to its
    // former count.
    float matrix[16];
    Channels draw, fringe;
    int32_t multiply[4], add[4], fringeAdd[4];
};

// Entries 0 to count - 1 are the open masks in the order they were started.
struct ShapeBracket {
    VectorMaskEntry masks[kMaskStackSize];
    int count = 0;
    SavedStates saved;
};
// There is one bracket for all sprites, and it lives between draw_shape calls, so masks begun by
// one sprite also clip shapes drawn by another until they end.
ShapeBracket& Bracket() {
    static ShapeBracket bracket;
    return bracket;
}

}  // namespace

// ---- Frames ----

namespace {

void DrawObject(const VectorData& data, const VectorFrameObject& object, const float* w, const Channels& draw,
                const Channels& fringeColour, bool fringe) {
    if (object.visible == 0) return;
    float m[16];
    // The object's own placement within the frame is applied first, then the sprite's placement.
    Matrix_Multiply(m, object.matrix, w);
    ShapeStyle style;
    style.fringe = fringe;
    // Measured with the complete matrix, so the fringe follows the object's own scaling as well as
    // the sprite's.
    style.fringeScale = fringe ? FringeScale(m) : 1.0f;
    style.G = GradientMatrix();
    style.draw = draw;
    style.fringeColour = fringeColour;
    style.multiply = object.multiply;
    style.add = object.add;
    style.fringeAdd = object.fringeAdd;
    DrawVectorShape(data, data.items[size_t(object.itemIndex)], m, style);
}

}  // namespace

void CSprite::DrawVectorFrame(int32_t frame, float originX, float originY, float x, float y, float xscale,
                              float yscale, float angle, uint32_t colour, float alpha) const {
    if (!vector || vector->timeline.frames.empty()) return;
    const VectorData& data = *vector;
    const int32_t count = int32_t(data.timeline.frames.size());
    // The frame number wraps both ways. The remainder keeps the sign, so with 10 frames -3 stays
    // -3 and becomes 7 by the addition, while 23 becomes 3.
    frame %= count;
    if (frame < 0) frame += count;
    const VectorFrame& shown = data.timeline.frames[size_t(frame)];

    SavedAddress address;
    SavedStates saved;
    // Must come before the first state change, as InsideMasks and the final Restore both use these
    // values.
    saved.Save();
    float t[16], placed[16], w[16];
    // The origin is divided by the unit scale because PlaceMatrix multiplies by it again. The
    // shift happens before scaling and rotation, so the sprite turns about its origin and that
    // point lands on (x, y).
    Matrix_BuildTranslation(t, -originX / VECTOR_UNIT_SCALE, -originY / VECTOR_UNIT_SCALE, 0);
    PlaceMatrix(placed, xscale, yscale, angle, x, y);
    Matrix_Multiply(w, t, placed);
    Channels draw, fringe;
    DrawColours(colour, alpha, &draw, &fringe);

    // The frame's own masks: as many as it has objects, at most.
    std::vector<const VectorFrameObject*> masks;
    masks.reserve(shown.objects.size());
    // Masks are redrawn with the same matrix and without a fringe, exactly as they were first
    // drawn, so counting down undoes counting up pixel for pixel.
    auto redraw = [&](const VectorFrameObject* mask) { DrawObject(data, *mask, w, draw, fringe, false); };
    for (const VectorFrameObject& object : shown.objects) {
        for (size_t i = 0; i < masks.size();) {
            // A mask covers objects up to and including its clip depth: with a clip depth of 5 it
            // still clips an object at depth 5 and ends before one at depth 6.
            if (masks[i]->clipDepth >= object.depth) {
                ++i;
                continue;
            }
            MaskWrites(kStencilDecrement);
            redraw(masks[i]);
            // The next mask moves into position i, so i is not advanced after removal.
            masks.erase(masks.begin() + ptrdiff_t(i));
            // Puts colour and depth writes back and lowers the reference to the masks that remain.
            InsideMasks(int(masks.size()), saved);
        }
        const bool isMask = object.clipDepth > 0;
        // A mask whose object is invisible is still counted here though it draws nothing, so what
        // it clips does not appear either.
        if (isMask) {
            masks.push_back(&object);
            BeginMask();
        }
        // A new mask is already in the list at this point, so this cannot switch off the stencil
        // that BeginMask has just enabled.
        if (masks.empty()) RenderStateManager::SetRenderState(RS_STENCILENABLE, 0);
        // Masks get no fringe, which would widen the area they count.
        DrawObject(data, object, w, draw, fringe, g_SwfAntiAlias.enabled && !isMask);
        if (isMask) InsideMasks(int(masks.size()), saved);
    }
    // Masks still open after the last object are counted down as well, leaving the stencil as it
    // was for the next drawing. InsideMasks is not needed because Restore follows.
    if (!masks.empty()) {
        MaskWrites(kStencilDecrement);
        for (const VectorFrameObject* mask : masks) redraw(mask);
    }
    saved.Restore();
}

// ---- draw_shape ----

namespace {

void DrawEntry(const VectorMaskEntry& entry, bool fringe) {
    // The item is looked up in the entry's own data, not the calling sprite's, since a stacked
    // mask may belong to another sprite. An unknown id draws nothing.
    const VectorItem* item = Vector_FindItem(*entry.data, entry.id);
    if (!item) return;
    ShapeStyle style;
    style.fringe = fringe;
    style.fringeScale = fringe ? FringeScale(entry.matrix) : 1.0f;
    style.G = GradientMatrix();
    style.draw = entry.draw;
    style.fringeColour = entry.fringe;
    style.multiply = entry.multiply;
    style.add = entry.add;
    style.fringeAdd = entry.fringeAdd;
    DrawVectorShape(*entry.data, *item, entry.matrix, style);
}

// Ends the stacked masks whose clip depth is below depth (all with
// everything true).
void EndMasks(ShapeBracket& bracket, bool everything, int32_t depth) {
    for (int i = 0; i < bracket.count;) {
        if (!everything && bracket.masks[i].clipDepth >= depth) {
            ++i;
            continue;
        }
        MaskWrites(kStencilDecrement);
        // The mask is drawn while it is still in the stack, because the lines below overwrite its
        // entry.
        DrawEntry(bracket.masks[i], false);
        // Closes the gap and keeps the others in the order they were started.
        std::move(bracket.masks + i + 1, bracket.masks + bracket.count, bracket.masks + i);
        // Resetting the vacated last slot releases its hold on the shapes; otherwise the static
        // stack would keep them alive.
        bracket.masks[--bracket.count] = VectorMaskEntry{};
        // When everything ends, the caller restores the saved states itself.
        if (!everything) InsideMasks(bracket.count, bracket.saved);
    }
}

}  // namespace

void CSprite::DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, uint32_t addColour, float alpha) const {
    if (!vector) return;
    ShapeBracket& bracket = Bracket();
    // Two ids control the bracket instead of drawing: -1 saves the render states and -2 ends all
    // masks and restores them. Any other id is a shape to draw.
    if (id == -1) {
        bracket.saved.Save();
        return;
    }
    if (id == -2) {
        // Has to precede Restore, since redrawing the masks changes the same states.
        EndMasks(bracket, true, 0);
        bracket.saved.Restore();
        return;
    }
    SavedAddress address;
    VectorMaskEntry entry{};
    entry.data = vector;
    entry.id = id;
    entry.depth = depth;
    entry.clipDepth = clipDepth;
    DrawColours(colour, alpha, &entry.draw, &entry.fringe);
    const Channels add = Split(GR_ColorToARGB(addColour, alpha));
    for (int c = 0; c < 4; ++c) {
        // 255 acts as almost one in the divisions by 256: a value of 254 comes out as 253.
        entry.multiply[c] = 255;
        entry.add[c] = add.c[c];
    }
    // The fringe's outer vertices end transparent: no alpha added there.
    entry.fringeAdd[0] = add.c[0], entry.fringeAdd[1] = add.c[1], entry.fringeAdd[2] = add.c[2];
    entry.fringeAdd[3] = 0;
    PlaceMatrix(entry.matrix, xscale, yscale, angle, x, y);
    // Masks that do not reach this depth end before the new shape is added, so the count used
    // below covers only those that clip it.
    EndMasks(bracket, false, depth);
    const bool isMask = clipDepth > 0;
    if (isMask) {
        // A full stack refuses the mask: the shape is not drawn at all.
        if (bracket.count >= kMaskStackSize) return;
        // The entry is copied, so the local one can still be drawn below. Counting it now makes
        // InsideMasks require the new mask too.
        bracket.masks[bracket.count++] = entry;
        BeginMask();
    } else if (bracket.count == 0) {
        RenderStateManager::SetRenderState(RS_STENCILENABLE, 0);
    }
    DrawEntry(entry, !isMask && g_SwfAntiAlias.enabled);
    // Leaves the states ready for the following calls: later shapes that are not masks rely on
    // them and set nothing themselves while a mask is open.
    if (isMask) InsideMasks(bracket.count, bracket.saved);
}

bool CSprite::VectorShapeContainsPoint(int32_t id, float x, float y, float angle, float xscale, float yscale,
                                       float px, float py) const {
    const VectorItem* item = FindVectorItem(id);
    if (!item || item->kind != VECTOR_ITEM_SHAPE) return false;
    float m[16];
    // Uses the same placement as DrawShape, so (px, py) is compared in the space where the shape
    // is drawn.
    PlaceMatrix(m, xscale, yscale, angle, x, y);
    std::vector<float>& points = PointBuffers().points;
    for (const VectorSubshape& subshape : item->subshapes)
        for (const VectorMesh& mesh : subshape.meshes) {
            // Only filled meshes count; a point on a stroke outside the fill is not a hit.
            if (mesh.fillIndex < 0 || mesh.triangles.empty()) continue;
            TransformPoints(m, mesh.points, std::min(mesh.PointCount(), VECTOR_MAX_MESH_POINTS), points.data());
            // The bound stops before an incomplete triple at the end of the list.
            for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
                const uint16_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
                if (PointInTriangle(px, py, points[2 * a], points[2 * a + 1], points[2 * b], points[2 * b + 1],
                                    points[2 * c], points[2 * c + 1]))
                    return true;
            }
        }
    return false;
}
