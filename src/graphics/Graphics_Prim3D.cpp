/*
 * Collects 3D vertices in one shared store and submits them as primitives. Prim3D_Begin resets the
 * store and resolves the texture, the vertex functions append through Add, and Prim3D_End passes
 * the store to the recorder if one is set or else copies it into the vertex batch. The ready-made
 * shapes use the same calls with texture repeat switched on. As there is a single store,
 * primitives cannot be nested: drawing a shape between Begin and End discards the vertices
 * gathered so far.
 */
#include "graphics/Graphics_Prim3D.h"

#include <cmath>
#include <cstring>

#include "base/Error.h"
#include "graphics/DrawColour.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/VertexBatch.h"

namespace {

struct Builder {
    Vertex3D store[PRIM3D_STORE];
    int32_t count = 0;
    int32_t kind = 0;
    // The count at which Add restarts the store. 1000 holds whole points and lines, and 999 is 333
    // whole triangles.
    int32_t limit = 1000;
    int32_t texture = -1;
    // Set when the texture is an area of a larger page; Add then maps coordinates into that area.
    // Null means that they are used as given.
    const TexturePageEntry* entry = nullptr;
    float pageWidth = 1, pageHeight = 1;
    Prim3DRecorder recorder = nullptr;
    void* recorderContext = nullptr;
};
Builder s_builder;

constexpr float PI = 3.14159265358979f;

// Triangle lists restart on a whole triangle.
int32_t LimitOf(int32_t kind) { return kind == PRIMITIVE_TRIANGLELIST ? 999 : 1000; }

// The lowest bit, part of blue, tells the two sources apart: clear for the current draw colour,
// set for a colour given with the vertex. It shifts blue by at most one step in 255.
uint32_t CurrentColour() { return g_DrawColour & ~1u; }
// Alpha is truncated to a byte, so 0.5 becomes 127.
uint32_t GivenColour(int32_t colour, float alpha) {
    return ColorToBatchARGB(uint32_t(colour), AlphaToByte(alpha)) | 1u;
}

// Keeps what the kind needs to go on (strip winding, the fan's centre),
// draws what is there and starts the store again with it.
void Restart() {
    // Reached from Add with a full store, so the indices c - 1 and c - 2 below are valid.
    Builder& b = s_builder;
    Vertex3D kept[3];
    int n = 0;
    const int c = b.count;
    switch (b.kind) {
        case PRIMITIVE_LINESTRIP: kept[n++] = b.store[c - 1]; break;
        case PRIMITIVE_TRIANGLESTRIP:
            // Strip triangles alternate in winding. At 1000 vertices the next triangle starts at
            // index 998, which is even, and two vertices carry on correctly. After an odd count
            // the first is doubled: the empty triangle this makes shifts the alternation by one.
            if (c % 2 == 1) kept[n++] = b.store[c - 2];
            kept[n++] = b.store[c - 2];
            kept[n++] = b.store[c - 1];
            break;
        case PRIMITIVE_TRIANGLEFAN:
            // Each further fan triangle needs the centre and the last rim point.
            kept[n++] = b.store[0];
            kept[n++] = b.store[c - 1];
            break;
        // Lists end on a whole primitive at their limit, so nothing is carried over.
        default: break;
    }
    // Prim3D_End leaves the kind, texture and entry in place, so the rest of the primitive
    // continues with the same settings.
    Prim3D_End();
    std::memcpy(b.store, kept, sizeof(Vertex3D) * size_t(n));
    b.count = n;
}

void Add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v) {
    Builder& b = s_builder;
    // Tested before storing, not after: a primitive of exactly 1000 vertices goes out whole, with
    // no carried-over vertices left to draw.
    if (b.count >= b.limit) Restart();
    if (b.entry) {
        // Maps 0 to 1 across the entry's area of the page. With sourceX 64, targetWidth 32 and a
        // page 256 wide, u = 0 gives 0.25 and u = 1 gives 0.375.
        u = (float(b.entry->sourceX) + float(b.entry->targetWidth) * u) / b.pageWidth;
        v = (float(b.entry->sourceY) + float(b.entry->targetHeight) * v) / b.pageHeight;
    }
    b.store[b.count++] = Vertex3D{x, y, z, nx, ny, nz, colour, u, v};
}

void AddPlain(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Add(x, y, z, nx, ny, nz, CurrentColour(), u, v);
}

// Shapes draw with texture repeat on, set back afterwards.
class RepeatScope {
public:
    RepeatScope() : saved_(GR_GetTextureRepeat()) {
        // What is already batched must be drawn under the old repeat setting, so the flush comes
        // before the change. The destructor flushes for the same reason, before the shape's own
        // setting is undone.
        GraphicsFlush();
        GR_SetTextureRepeat(true);
    }
    ~RepeatScope() {
        GraphicsFlush();
        GR_SetTextureRepeat(saved_);
    }

private:
    bool saved_;
};

struct Ring {
    int steps;
    // Room for 128 steps and the closing point.
    float c[129], s[129];
};

void BuildRing(Ring& ring, int32_t steps) {
    // Clamped to 3, the fewest that enclose an area, and 128, the most the arrays hold. The loop
    // includes i = steps, which repeats the first point so that the seam can have u = 0 on one
    // side and the full hr on the other.
    ring.steps = steps < 3 ? 3 : steps > 128 ? 128 : steps;
    for (int i = 0; i <= ring.steps; ++i) {
        float angle = 2.0f * PI * float(i) / float(ring.steps);
        ring.c[i] = std::cos(angle);
        ring.s[i] = std::sin(angle);
    }
}

// Centre and half sizes of the box: x from 0 to 10 gives cx 5 and rx 5. If x1 is greater than x2,
// rx is negative and the outline is mirrored in x.
struct Extent {
    float cx, cy, rx, ry;
    Extent(float x1, float y1, float x2, float y2)
        : cx((x1 + x2) / 2), cy((y1 + y2) / 2), rx((x2 - x1) / 2), ry((y2 - y1) / 2) {}
};

void BaseFan(const Ring& ring, const Extent& e, float z1, int64_t texture) {
    Prim3D_Begin(PRIMITIVE_TRIANGLEFAN, texture);
    AddPlain(e.cx, e.cy, z1, 0, 0, -1, 0, 0);
    // Runs backwards, against the direction of the upper cap in Prim3D_DrawCylinder, so that the
    // base faces down, as its normal does.
    for (int i = ring.steps; i >= 0; --i) AddPlain(e.cx + ring.c[i] * e.rx, e.cy + ring.s[i] * e.ry, z1, 0, 0, -1, 0, 0);
    Prim3D_End();
}

}  // namespace

void Prim3D_SetRecorder(Prim3DRecorder recorder, void* context) {
    // Takes effect at the next submission, even for a primitive already begun; null goes back to
    // drawing. The recorder receives the shared store itself, so it must copy what it wants to
    // keep.
    s_builder.recorder = recorder;
    s_builder.recorderContext = context;
}

void Prim3D_Begin(int32_t kind, int64_t handle) {
    Builder& b = s_builder;
    // Vertices left from an earlier primitive are dropped. The texture starts as none, so each
    // early return below leaves a usable untextured primitive.
    b.count = 0;
    b.kind = kind;
    b.limit = LimitOf(kind);
    b.texture = -1;
    b.entry = nullptr;
    // Plain texture ids are tried first. The range is checked before the cast, since a handle of
    // 4294967296 would otherwise narrow to 0 and pass for texture 0.
    if (handle >= 0 && handle <= INT32_MAX && GR_Texture_Exists(int32_t(handle))) {
        b.texture = int32_t(handle);
        return;
    }
    if (handle == -1) return;
    // Only entries handed out to scripts are taken; anything else is refused
    // and the primitive drawn untextured.
    const TexturePageEntry* entry = GR_Texture_PageEntryFromHandle(handle);
    if (!entry) {
        ShowRuntimeError("Illegal texture supplied.", false);
        return;
    }
    const GR_DeviceTexture* page = GR_Texture_Get(entry->textureId);
    // A page without its device texture has no size to map with: untextured.
    if (!page || page->width <= 0 || page->height <= 0) return;
    // Set after the size check, so Add does not divide by a page size of zero.
    b.entry = entry;
    b.texture = entry->textureId;
    b.pageWidth = float(page->width);
    b.pageHeight = float(page->height);
}

void Prim3D_End() {
    const Builder& b = s_builder;
    // An unknown kind or an empty store submits nothing. The count is not cleared here; Restart
    // and Prim3D_Begin set it.
    if (b.kind < PRIMITIVE_POINTLIST || b.kind > PRIMITIVE_TRIANGLEFAN || b.count <= 0) return;
    if (b.recorder) {
        b.recorder(b.recorderContext, b.kind, b.count, b.store);
        return;
    }
    void* out = GR_AllocVertices(b.kind, GR_Texture_Get(b.texture), FVF_3D_VERTEX, b.count);
    // With no room given, these vertices are dropped without an error.
    if (out) std::memcpy(out, b.store, sizeof(Vertex3D) * size_t(b.count));
}

// The vertex functions differ in what they leave out: a missing normal or texture coordinate is
// zero, and a missing colour is the draw colour at the moment the vertex is added. With a page
// entry, coordinate 0, 0 is the corner of its area, not of the page.
void Prim3D_Vertex(float x, float y, float z) { AddPlain(x, y, z, 0, 0, 0, 0, 0); }
void Prim3D_VertexColour(float x, float y, float z, int32_t colour, float alpha) {
    Add(x, y, z, 0, 0, 0, GivenColour(colour, alpha), 0, 0);
}
void Prim3D_VertexTexture(float x, float y, float z, float u, float v) { AddPlain(x, y, z, 0, 0, 0, u, v); }
void Prim3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha) {
    Add(x, y, z, 0, 0, 0, GivenColour(colour, alpha), u, v);
}
void Prim3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
    AddPlain(x, y, z, nx, ny, nz, 0, 0);
}
void Prim3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha) {
    Add(x, y, z, nx, ny, nz, GivenColour(colour, alpha), 0, 0);
}
void Prim3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    AddPlain(x, y, z, nx, ny, nz, u, v);
}
void Prim3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                      int32_t colour, float alpha) {
    Add(x, y, z, nx, ny, nz, GivenColour(colour, alpha), u, v);
}

void Prim3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                      float vr) {
    RepeatScope repeat;
    struct Corner {
        float x, y, z, u, v;
    };
    // Corners are not shared between faces, because each face needs its own normal and texture
    // coordinates. They are listed so that, with x1 < x2, y1 < y2 and z1 < z2, the winding agrees
    // with the outward normal; keep that order when editing.
    struct Face {
        float nx, ny, nz;
        Corner p[4];
    };
    const Face faces[6] = {
        {0, 0, -1, {{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, vr}, {x2, y2, z1, hr, vr}, {x2, y1, z1, hr, 0}}},
        {0, 0, 1, {{x1, y1, z2, 0, 0}, {x2, y1, z2, hr, 0}, {x2, y2, z2, hr, vr}, {x1, y2, z2, 0, vr}}},
        {0, 1, 0, {{x1, y2, z1, 0, 0}, {x1, y2, z2, 0, vr}, {x2, y2, z2, hr, vr}, {x2, y2, z1, hr, 0}}},
        {1, 0, 0, {{x2, y2, z1, 0, 0}, {x2, y2, z2, 0, vr}, {x2, y1, z2, hr, vr}, {x2, y1, z1, hr, 0}}},
        {0, -1, 0, {{x2, y1, z1, 0, 0}, {x2, y1, z2, 0, vr}, {x1, y1, z2, hr, vr}, {x1, y1, z1, hr, 0}}},
        {-1, 0, 0, {{x1, y1, z1, 0, 0}, {x1, y1, z2, 0, vr}, {x1, y2, z2, hr, vr}, {x1, y2, z1, hr, 0}}},
    };
    // Two triangles, 0-1-2 and 2-3-0, share a diagonal. Six faces make 36 vertices, well below the
    // restart limit.
    static constexpr int ORDER[6] = {0, 1, 2, 2, 3, 0};
    Prim3D_Begin(PRIMITIVE_TRIANGLELIST, texture);
    for (const Face& f : faces)
        for (int corner : ORDER) {
            const Corner& p = f.p[corner];
            AddPlain(p.x, p.y, p.z, f.nx, f.ny, f.nz, p.u, p.v);
        }
    Prim3D_End();
}

void Prim3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                         float vr, bool closed, int32_t steps) {
    RepeatScope repeat;
    Ring ring;
    BuildRing(ring, steps);
    const Extent e(x1, y1, x2, y2);
    if (closed) {
        Prim3D_Begin(PRIMITIVE_TRIANGLEFAN, texture);
        AddPlain(e.cx, e.cy, z2, 0, 0, 1, 0, vr);
        // Both caps use a single texture coordinate throughout, so each takes one texel's colour
        // rather than a picture.
        for (int i = 0; i <= ring.steps; ++i)
            AddPlain(e.cx + ring.c[i] * e.rx, e.cy + ring.s[i] * e.ry, z2, 0, 0, 1, 0, vr);
        Prim3D_End();
    }
    Prim3D_Begin(PRIMITIVE_TRIANGLESTRIP, texture);
    // Each step adds a top and a bottom point. With 4 steps and hr = 2, u runs 0, 0.5, 1, 1.5, 2.
    // The normals are those of a circle, even if rx and ry differ.
    for (int i = 0; i <= ring.steps; ++i) {
        float x = e.cx + ring.c[i] * e.rx, y = e.cy + ring.s[i] * e.ry, u = float(i) * hr / float(ring.steps);
        AddPlain(x, y, z2, ring.c[i], ring.s[i], 0, u, vr);
        AddPlain(x, y, z1, ring.c[i], ring.s[i], 0, u, 0);
    }
    Prim3D_End();
    if (closed) BaseFan(ring, e, z1, texture);
}

void Prim3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr, float vr,
                     bool closed, int32_t steps) {
    RepeatScope repeat;
    Ring ring;
    BuildRing(ring, steps);
    const Extent e(x1, y1, x2, y2);
    Prim3D_Begin(PRIMITIVE_TRIANGLESTRIP, texture);
    for (int i = 0; i <= ring.steps; ++i) {
        float u = float(i) * hr / float(ring.steps);
        // The tip is repeated at every step so that it can carry that step's u. Every other
        // triangle of the strip therefore has two corners at the tip and no area.
        AddPlain(e.cx, e.cy, z2, 0, 0, 1, u, vr);
        AddPlain(e.cx + ring.c[i] * e.rx, e.cy + ring.s[i] * e.ry, z1, ring.c[i], ring.s[i], 0, u, 0);
    }
    Prim3D_End();
    if (closed) BaseFan(ring, e, z1, texture);
}

void Prim3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                          float vr, int32_t steps) {
    RepeatScope repeat;
    Ring ring;
    BuildRing(ring, steps);
    const Extent e(x1, y1, x2, y2);
    // Half as many bands as steps, rounded up: 24 steps give 12 bands and 5 give 3.
    const int rings = (ring.steps + 1) / 2;
    const float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
    for (int j = 0; j < rings; ++j) {
        // The angle runs from 0 at z2 to PI at z1, so v is 0 at z2 and vr at z1, the reverse of
        // the cylinder.
        float a0 = float(j) * PI / float(rings), a1 = float(j + 1) * PI / float(rings);
        float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        float v0 = float(j) * vr / float(rings), v1 = float(j + 1) * vr / float(rings);
        Prim3D_Begin(PRIMITIVE_TRIANGLESTRIP, texture);
        for (int i = 0; i <= ring.steps; ++i) {
            float c = ring.c[i], s = ring.s[i], u = float(i) * hr / float(ring.steps);
            // The normal is the direction on a unit sphere, not adjusted for unequal radii. Each
            // band repeats the lower row of the one before, since it is a strip of its own.
            AddPlain(e.cx + c * s0 * e.rx, e.cy + s * s0 * e.ry, cz + c0 * rz, c * s0, s * s0, c0, u, v0);
            AddPlain(e.cx + c * s1 * e.rx, e.cy + s * s1 * e.ry, cz + c1 * rz, c * s1, s * s1, c1, u, v1);
        }
        Prim3D_End();
    }
}

namespace {

// One fan of four corners (x, y, z, u, v) sharing a normal.
void FlatQuad(int64_t texture, float nx, float ny, float nz, const float (&corners)[4][5]) {
    // The fan makes triangles 0-1-2 and 0-2-3, so the corners must be given in order round the
    // outline.
    Prim3D_Begin(PRIMITIVE_TRIANGLEFAN, texture);
    for (const auto& c : corners) AddPlain(c[0], c[1], c[2], nx, ny, nz, c[3], c[4]);
    Prim3D_End();
}

}  // namespace

void Prim3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                     float vr) {
    RepeatScope repeat;
    float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A wall without horizontal length has no normal and would divide by zero, so nothing is
    // drawn; repeat is still set back on return.
    if (len == 0) return;
    // The normal is the wall's direction turned a quarter: from (0, 0) to (10, 0) it is (0, -1,
    // 0).
    FlatQuad(texture, (y2 - y1) / len, -(x2 - x1) / len, 0,
             {{x1, y1, z1, 0, 0}, {x2, y2, z1, hr, 0}, {x2, y2, z2, hr, vr}, {x1, y1, z2, 0, vr}});
}

void Prim3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                      float vr) {
    RepeatScope repeat;
    // The floor slopes along x alone, with z1 along the x1 edge and z2 along the x2 edge, so y has
    // no part in the length.
    float len = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (len == 0) return;
    // A level floor with x2 > x1 gets (0, 0, 1); one rising 10 over 10 gets about (-0.71, 0,
    // 0.71).
    FlatQuad(texture, -(z2 - z1) / len, 0, (x2 - x1) / len,
             {{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, vr}, {x2, y2, z2, hr, vr}, {x2, y1, z2, hr, 0}});
}
