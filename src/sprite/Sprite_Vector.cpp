// Vector sprites: reading the vector payload (items, timeline, masks), the
// textures of gradients and bitmap items, and the sprite fields the payload
// decides.
#include "sprite/VectorSprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "base/Support_Stream.h"
#include "graphics/Graphics_Image.h"
#include "graphics/Graphics_Texture.h"
#include "io/LoadSave.h"
#include "sprite/Sprite_Class.h"

namespace {

// Mask sizes above this many pixels are refused: the runs may describe less
// than the mask, so its size is not bounded by the payload.
constexpr uint64_t kMaxMaskPixels = uint64_t(1) << 26;

// Reads little-endian words front to back; the first read past the end, or
// a count whose elements cannot all be present, fails the whole read.
class VectorReader {
public:
    // Borrows the payload without copying it, so the bytes must outlive the reader and the
    // pointers that Bytes hands out.
    VectorReader(const uint8_t* data, uint32_t length) : m_data(data), m_length(length) {}
    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    // Returns 0 after a failure, so callers can read a run of fields and ask Ok once at the end.
    // The word is copied out because the payload need not be aligned.
    uint32_t U32() {
        if (!Has(4)) return 0;
        uint32_t v;
        std::memcpy(&v, m_data + m_pos, 4);
        m_pos += 4;
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        // An infinity or NaN becomes 0 without failing the read, which keeps it out of the bounds
        // and matrices computed later.
        return std::isfinite(v) ? v : 0.0f;
    }
    // Four bytes red, green, blue, alpha as one ARGB word.
    uint32_t Colour() {
        // The stored bytes 11 22 33 44 (hex) are read as 0x44332211 and returned as 0x44112233.
        uint32_t rgba = U32();
        uint32_t r = rgba & 0xFF, g = rgba >> 8 & 0xFF, b = rgba >> 16 & 0xFF, a = rgba >> 24;
        return a << 24 | r << 16 | g << 8 | b;
    }
    // A count of elements of `bytes` each that the rest of the payload holds.
    uint32_t Count(uint32_t bytes) {
        // The product is made in 64 bits so a huge count cannot wrap. Three elements of 8 bytes
        // with 20 bytes left fail and give 0, before the caller sizes a container by the count.
        uint32_t n = U32();
        if (m_ok && uint64_t(n) * bytes > Remaining()) Fail();
        return m_ok ? n : 0;
    }
    // The next n bytes (n padded to a multiple of 4 is skipped), or null.
    const uint8_t* Bytes(uint64_t n) {
        // Five bytes use up 8, and the padding must be present too. The length is 64 bits wide so
        // that callers can pass a sum of several 32-bit sizes.
        const uint64_t padded = (n + 3) & ~uint64_t(3);
        if (!m_ok || padded > Remaining()) {
            Fail();
            return nullptr;
        }
        const uint8_t* at = m_data + m_pos;
        m_pos += uint32_t(padded);
        return at;
    }
    // Cannot wrap below 0, because the position moves only after a check against this same value.
    uint64_t Remaining() const { return m_length - m_pos; }

private:
    bool Has(uint32_t n) {
        if (m_ok && Remaining() >= n) return true;
        m_ok = false;
        return false;
    }
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_pos = 0;
    // Goes from true to false and is never set back, so a failure anywhere in a nested read
    // reaches the final check.
    bool m_ok = true;
};

// A stored 3 x 3 matrix (a b tx / c d ty / ignored) as 4 x 4, row vectors.
void ReadMatrix(VectorReader& in, float* m) {
    // All nine words are consumed so the next field lines up, though the last three are dropped. A
    // point gets x' = a x + b y + tx: with a 2, b 0 and tx 5, x 3 becomes 11.
    float v[9];
    for (float& f : v) f = in.F32();
    std::fill_n(m, 16, 0.0f);
    m[0] = v[0];   // m00 = a
    m[4] = v[1];   // m10 = b
    m[12] = v[2];  // m30 = tx
    m[1] = v[3];   // m01 = c
    m[5] = v[4];   // m11 = d
    m[13] = v[5];  // m31 = ty
    m[10] = m[15] = 1.0f;
}

void ReadPoints(VectorReader& in, uint32_t count, std::vector<float>& out) {
    // Sizes the array without a check of its own; ReadMesh has compared the counts with the
    // remaining bytes beforehand.
    out.resize(size_t(count) * 2);
    for (float& f : out) f = in.F32();
}

// Index words (the low 16 bits used), each below limit.
void ReadIndices(VectorReader& in, uint32_t count, uint32_t perElement, uint32_t limit, std::vector<uint16_t>& out) {
    out.resize(size_t(count) * perElement);
    for (uint16_t& index : out) {
        // The limit is applied to the masked value, so the word 0x10002 counts as index 2. With a
        // limit of 0 any index fails the read.
        index = uint16_t(in.U32() & 0xFFFF);
        if (index >= limit) in.Fail();
    }
}

// Reads one fill, whose length depends on its kind. The page entry index is stored from version 8
// on; earlier payloads get -1.
std::unique_ptr<VectorFill> ReadFill(VectorReader& in, int32_t version) {
    auto fill = std::make_unique<VectorFill>();
    fill->kind = in.I32();
    switch (fill->kind) {
    case VECTOR_FILL_SOLID:
        fill->colour = in.Colour();
        return fill;
    case VECTOR_FILL_GRADIENT: {
        fill->gradientKind = in.I32();
        fill->pageEntryIndex = version >= 8 ? in.I32() : -1;
        ReadMatrix(in, fill->matrix);
        // A stop takes two words, ratio and colour.
        const uint32_t stops = in.Count(8);
        fill->stops.resize(stops);
        for (VectorGradientStop& stop : fill->stops) {
            stop.ratio = in.U32();
            stop.colour = in.Colour();
        }
        return fill;
    }
    case VECTOR_FILL_BITMAP:
        fill->bitmapKind = in.I32();
        // The id is turned into an item index by ReadItems once the whole shape has been read.
        fill->bitmapId = in.I32();
        ReadMatrix(in, fill->matrix);
        return fill;
    default:
        // An unknown kind consumes nothing beyond its kind word. The null is kept in the list so
        // that the fill indices of the meshes still match.
        return nullptr;
    }
}

bool ReadMesh(VectorReader& in, int32_t version, const VectorSubshape& subshape, VectorMesh& mesh) {
    mesh.reserved = in.I32();
    mesh.fillIndex = in.I32();
    mesh.lineIndex = in.I32();
    uint32_t counts[10] = {};  // P E T LP LT FE FO LFE LFO, in order
    // Older versions store fewer counts; those missing stay 0, which makes their arrays empty and
    // costs no bytes.
    const int present = version >= 6 ? 9 : version >= 5 ? 7 : 5;
    for (int i = 0; i < present; ++i) counts[i] = in.U32();
    const auto [P, E, T, LP, LT, FE, FO, LFE, LFO, unused] = counts;
    (void)unused;
    // Every array's bytes must be there before any is made.
    const uint64_t bytes = uint64_t(P) * 8 + uint64_t(E) * 8 + uint64_t(T) * 12 + uint64_t(LP) * 8 +
                           uint64_t(LT) * 12 + uint64_t(FE) * 8 + uint64_t(FO) * 8 + uint64_t(LFE) * 8 +
                           uint64_t(LFO) * 8;
    // With 4 points, 4 edges and 2 triangles, 32 + 32 + 24 = 88 bytes must remain. FO may not
    // exceed P, because fringe edges use one index for both a point and its offset; the same holds
    // for the line arrays.
    if (!in.Ok() || bytes > in.Remaining() || FO > P || LFO > LP) return false;
    // A negative index passes, while others must name an entry. This is why a subshape's fills and
    // line colours are read before its meshes.
    if (mesh.fillIndex >= 0 && size_t(mesh.fillIndex) >= subshape.fills.size()) return false;
    if (mesh.lineIndex >= 0 && size_t(mesh.lineIndex) >= subshape.lineColours.size()) return false;
    ReadPoints(in, P, mesh.points);
    ReadIndices(in, E, 2, P, mesh.edges);
    ReadIndices(in, T, 3, P, mesh.triangles);
    ReadPoints(in, LP, mesh.linePoints);
    ReadIndices(in, LT, 3, LP, mesh.lineTriangles);
    // A fringe edge joins two points that both have fringe offsets.
    ReadIndices(in, FE, 2, FO, mesh.fringeEdges);
    ReadPoints(in, FO, mesh.fringeOffsets);
    ReadIndices(in, LFE, 2, LFO, mesh.lineFringeEdges);
    ReadPoints(in, LFO, mesh.lineFringeOffsets);
    // Bad indices do not stop the reads above; they are reported here.
    return in.Ok();
}

bool ReadShape(VectorReader& in, int32_t version, VectorItem& item) {
    // Kept in stored units, unlike the frame bounds in ReadTimeline, which are scaled.
    for (float& b : item.bounds) b = in.F32();
    item.subshapes.resize(in.Count(12));
    for (VectorSubshape& subshape : item.subshapes) {
        const uint32_t fills = in.U32(), lines = in.U32(), meshes = in.U32();
        // Tests a lower bound before the lists grow: 4 bytes for a fill or line colour and 20 for
        // a mesh, so 2 fills, 1 line and 3 meshes need 72. The exact sizes are checked as the
        // parts are read.
        if (!in.Ok() || (uint64_t(fills) + lines) * 4 + uint64_t(meshes) * 20 > in.Remaining()) return false;
        for (uint32_t i = 0; i < fills && in.Ok(); ++i) subshape.fills.push_back(ReadFill(in, version));
        subshape.lineColours.resize(lines);
        for (uint32_t& colour : subshape.lineColours) colour = in.Colour();
        subshape.meshes.resize(meshes);
        for (VectorMesh& mesh : subshape.meshes)
            if (!ReadMesh(in, version, subshape, mesh)) return false;
    }
    return in.Ok();
}

// The parts of a bitmap item's image data (payload versions before 8).
struct BitmapData {
    // The pointers lead into the payload and own nothing.
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    const uint8_t* alpha = nullptr;
    uint32_t alphaSize = 0;
    const uint8_t* table = nullptr;
    uint32_t tableSize = 0;
};

// Red, green, blue, alpha bytes as a 0xAARRGGBB word.
uint32_t PixelOfRGBA(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

using PixelDecoder = uint32_t* (*)(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);

// Copies the decoder's pixels into a vector and releases its buffer. The decoder also writes the
// size, which replaces whatever w and h held.
std::vector<uint32_t> Decoded(PixelDecoder decode, const uint8_t* data, uint32_t size, int32_t* w, int32_t* h) {
    std::vector<uint32_t> out;
    uint32_t* pixels = data && size ? decode(data, size, w, h) : nullptr;
    if (pixels && *w > 0 && *h > 0) out.assign(pixels, pixels + size_t(*w) * size_t(*h));
    MEM_FREE(pixels);
    return out;
}

// Kept apart from Decoded because the pixels come as a const pointer and the clean-up goes through
// FreePNGReader; the copy is made before that call.
std::vector<uint32_t> DecodedPNG(const uint8_t* data, uint32_t size, int32_t* w, int32_t* h) {
    std::vector<uint32_t> out;
    const uint32_t* pixels = data && size ? LoadPNGFromMemory(data, size, w, h) : nullptr;
    if (pixels && *w > 0 && *h > 0) out.assign(pixels, pixels + size_t(*w) * size_t(*h));
    FreePNGReader();
    return out;
}

// The JPEG's alpha: zlib data inflated, byte i the alpha of pixel i.
void ApplyInflatedAlpha(std::vector<uint32_t>& pixels, const uint8_t* alpha, uint32_t size) {
    if (!alpha || size == 0 || pixels.empty()) return;
    CStream source(0), inflated(0);
    source.WriteBuffer(alpha, int32_t(size));
    source.SetPosition(0);
    // When the alpha cannot be inflated, the pixels keep the alpha the JPEG decoder gave them.
    if (InflateStream(&source, &inflated) != 0) return;
    // The write position after inflating is the number of alpha bytes, so it must be taken before
    // the rewind. Bytes beyond the last pixel are ignored, and pixels without a byte keep their
    // alpha.
    const size_t count = std::min(pixels.size(), size_t(std::max(inflated.GetPosition(), 0)));
    inflated.SetPosition(0);
    std::vector<uint8_t> bytes(count);
    if (count) inflated.ReadBuffer(bytes.data(), int32_t(count));
    for (size_t i = 0; i < count; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | uint32_t(bytes[i]) << 24;
}

// The 32-bit pixels of a bitmap item of the given format; empty when the
// data does not make an image of the size it claims.
std::vector<uint32_t> DecodeBitmap(uint32_t format, const BitmapData& d, const uint8_t* tables, uint32_t tablesSize,
                                   int32_t* w, int32_t* h) {
    switch (format) {
    case 0: {
        // This format shares tables stored once at the front of the payload, so they are joined
        // ahead of the item's own bytes to give the decoder one stream.
        std::vector<uint8_t> joined(tables, tables + tablesSize);
        joined.insert(joined.end(), d.image, d.image + d.imageSize);
        return Decoded(LoadJPEGFromMemory, joined.data(), uint32_t(joined.size()), w, h);
    }
    case 1: return Decoded(LoadJPEGFromMemory, d.image, d.imageSize, w, h);
    case 2: {
        // The colours must be decoded first, since the alpha is merged into finished pixels.
        std::vector<uint32_t> pixels = Decoded(LoadJPEGFromMemory, d.image, d.imageSize, w, h);
        ApplyInflatedAlpha(pixels, d.alpha, d.alphaSize);
        return pixels;
    }
    case 3: return DecodedPNG(d.image, d.imageSize, w, h);
    case 4: return Decoded(LoadGIFFromMemory, d.image, d.imageSize, w, h);
    case 5:
    case 8: {
        // Rows of indices padded to 4 bytes, colours from the table.
        const uint64_t stride = (uint64_t(*w) + 3) & ~uint64_t(3);
        // Here the size comes from the payload, so it is checked against the data: width 5 gives a
        // stride of 8, and 3 rows need 24 bytes.
        if (*w <= 0 || *h <= 0 || stride * uint64_t(*h) > d.imageSize) return {};
        const uint32_t colours = d.tableSize / 4;
        std::vector<uint32_t> pixels(size_t(*w) * size_t(*h));
        for (int32_t y = 0; y < *h; ++y)
            for (int32_t x = 0; x < *w; ++x) {
                const uint8_t index = d.image[size_t(y) * stride + size_t(x)];
                // An index beyond the table gives a transparent pixel rather than a read past its
                // end.
                pixels[size_t(y) * *w + x] = index < colours ? PixelOfRGBA(d.table + size_t(index) * 4) : 0;
            }
        return pixels;
    }
    case 6:
    case 7:
    case 9: {
        // Dividing the data size rather than multiplying the pixel count by 4 keeps the comparison
        // free of overflow.
        if (*w <= 0 || *h <= 0 || uint64_t(*w) * uint64_t(*h) > d.imageSize / 4) return {};
        std::vector<uint32_t> pixels(size_t(*w) * size_t(*h));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = PixelOfRGBA(d.image + i * 4);
        return pixels;
    }
    default: return {};
    }
}

// With no pixels, id and texture are left as they were, so the caller's -1 continues to mean that
// there is no texture.
void MakeTexture(const std::vector<uint32_t>& pixels, int32_t w, int32_t h, int32_t* id, GR_DeviceTexture** texture) {
    if (pixels.empty()) return;
    *id = GR_Texture_Create(w, h, pixels.data(), uint32_t(pixels.size() * 4));
    *texture = GR_Texture_Get(*id);
}

bool ReadBitmap(VectorReader& in, int32_t version, const uint8_t* tables, uint32_t tablesSize, VectorItem& item) {
    const uint32_t format = in.U32();
    int32_t w = in.I32(), h = in.I32();
    // From version 8 on an item names a page entry and carries no pixels of its own.
    if (version >= 8) {
        item.pageEntryIndex = in.I32();
        return in.Ok();
    }
    BitmapData d;
    d.imageSize = in.U32();
    d.alphaSize = in.U32();
    d.tableSize = in.U32();
    // The three sizes are summed in 64 bits and taken as one padded block: sizes 100, 20 and 12
    // put the alpha at byte 100, the table at 120 and the next item at 132.
    const uint8_t* all = in.Bytes(uint64_t(d.imageSize) + d.alphaSize + d.tableSize);
    if (!all) return false;
    d.image = all;
    d.alpha = all + d.imageSize;
    d.table = d.alpha + d.alphaSize;
    std::vector<uint32_t> pixels = DecodeBitmap(format, d, tables, tablesSize, &w, &h);
    MakeTexture(pixels, w, h, &item.textureId, &item.texture);
    // A picture that cannot be decoded does not fail the payload: its bytes have been skipped, and
    // the item simply stays without texture and size.
    if (item.textureId >= 0) {
        item.width = w;
        item.height = h;
    }
    return true;
}

// The first item before `before` with the id, -1 when none.
int32_t EarlierItemOf(const std::vector<VectorItem>& items, size_t before, int32_t id) {
    // Searching only the items already read means a bitmap fill cannot refer to its own shape or
    // to a later item. The first match wins among duplicate ids.
    for (size_t i = 0; i < before; ++i)
        if (items[i].id == id) return int32_t(i);
    return -1;
}

// Bakes the stops into a lookup picture by asking Gradient_ColourAt for each texel. Other gradient
// kinds than the two below produce no texture.
void CreateGradientTexture(VectorFill& fill) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    if (fill.gradientKind == 0) {
        // A strip in which texel i holds the colour at ratio i.
        w = 256, h = 1;
        for (int32_t i = 0; i < 256; ++i) pixels.push_back(Gradient_ColourAt(fill, i));
    } else if (fill.gradientKind == 1) {
        w = h = 64;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                // Distance from texel 31,31, where 31 texels reach ratio 255. The corner 63,63
                // lies about 45.3 away and asks for 372, which Gradient_ColourAt clamps to 255.
                const double d = std::sqrt(double((x - 31) * (x - 31) + (y - 31) * (y - 31)));
                pixels.push_back(Gradient_ColourAt(fill, int32_t(d / 31.0 * 255.0)));
            }
    }
    fill.textureId = -1;
    fill.texture = nullptr;
    MakeTexture(pixels, w, h, &fill.textureId, &fill.texture);
}

bool ReadItems(VectorReader& in, int32_t version, const uint8_t* tables, uint32_t tablesSize,
               std::vector<VectorItem>& items) {
    // The list gets its full length at once, so references to items stay valid. After a failure it
    // still holds the textures made so far, for the caller to free.
    items.resize(in.Count(8));
    for (size_t i = 0; i < items.size() && in.Ok(); ++i) {
        VectorItem& item = items[i];
        item.kind = in.I32();
        item.id = in.I32();
        if (item.kind == VECTOR_ITEM_SHAPE) {
            if (!ReadShape(in, version, item)) return false;
            for (VectorSubshape& subshape : item.subshapes)
                for (auto& fill : subshape.fills) {
                    // Fills of an unknown kind are null.
                    if (!fill) continue;
                    if (fill->kind == VECTOR_FILL_BITMAP)
                        fill->bitmapItemIndex = EarlierItemOf(items, i, fill->bitmapId);
                    if (fill->kind == VECTOR_FILL_GRADIENT) CreateGradientTexture(*fill);
                }
        } else if (item.kind == VECTOR_ITEM_BITMAP) {
            if (!ReadBitmap(in, version, tables, tablesSize, item)) return false;
        } else {
            // An unknown item is reset, id included, but keeps its place so that the item indices
            // in the frames stay right. Nothing beyond its kind and id is skipped.
            item = VectorItem{};
        }
    }
    return in.Ok();
}

// Stored red, green, blue, alpha words as blue, green, red, alpha.
void ReadChannels(VectorReader& in, int32_t* out) {
    // Read in stored order first, then rearranged: the words 1, 2, 3, 4 are written as 3, 2, 1, 4.
    const int32_t r = in.I32(), g = in.I32(), b = in.I32(), a = in.I32();
    out[0] = b, out[1] = g, out[2] = r, out[3] = a;
}

bool ReadTimeline(VectorReader& in, size_t itemCount, VectorTimeline& timeline, VectorMaskRuns& masks) {
    timeline.firstWord = in.U32();
    const uint32_t frames = in.U32();
    timeline.xmin = in.F32() * VECTOR_UNIT_SCALE;
    timeline.xmax = in.F32() * VECTOR_UNIT_SCALE;
    timeline.ymin = in.F32() * VECTOR_UNIT_SCALE;
    timeline.ymax = in.F32() * VECTOR_UNIT_SCALE;
    const uint32_t maskCount = in.U32();
    masks.width = in.I32();
    masks.height = in.I32();
    // A frame takes at least 20 bytes, its object count and four bounds.
    if (!in.Ok() || uint64_t(frames) * 20 > in.Remaining()) return false;
    timeline.frames.resize(frames);
    for (VectorFrame& frame : timeline.frames) {
        const uint32_t objects = in.U32();
        frame.xmin = in.F32() * VECTOR_UNIT_SCALE;
        frame.xmax = in.F32() * VECTOR_UNIT_SCALE;
        frame.ymin = in.F32() * VECTOR_UNIT_SCALE;
        frame.ymax = in.F32() * VECTOR_UNIT_SCALE;
        // An object is exactly 100 bytes: four words, eight colour channels, four bounds and nine
        // matrix values.
        if (!in.Ok() || uint64_t(objects) * 100 > in.Remaining()) return false;
        frame.objects.resize(objects);
        for (VectorFrameObject& o : frame.objects) {
            o.visible = in.I32();
            o.itemIndex = in.I32();
            // Fail does not leave the loop; the remaining reads yield 0, and the next Ok check
            // rejects the payload.
            if (o.itemIndex < 0 || size_t(o.itemIndex) >= itemCount) in.Fail();
            o.depth = in.I32();
            o.clipDepth = in.I32();
            ReadChannels(in, o.multiply);
            ReadChannels(in, o.add);
            // The fringe's outer vertices end transparent: the add colour
            // with alpha 0 (their multiplied alpha is 0 already).
            o.fringeAdd[0] = o.add[0], o.fringeAdd[1] = o.add[1], o.fringeAdd[2] = o.add[2], o.fringeAdd[3] = 0;
            for (float& b : o.bounds) b = in.F32() * VECTOR_UNIT_SCALE;
            ReadMatrix(in, o.matrix);
        }
    }
    if (!in.Ok() || uint64_t(maskCount) * 4 > in.Remaining()) return false;
    // The size matters only when masks are stored. The limit bounds what Vector_MasksFromRuns will
    // later allocate for one mask.
    if (maskCount > 0 && (masks.width <= 0 || masks.height <= 0 ||
                          uint64_t(masks.width) * uint64_t(masks.height) > kMaxMaskPixels))
        return false;
    for (uint32_t i = 0; i < maskCount; ++i) {
        const uint32_t n = in.U32();
        const uint8_t* runs = in.Bytes(n);
        if (!runs) return false;
        // Keeps a pointer into the payload, not a copy, so the runs must be expanded while the
        // payload is still alive.
        masks.runs.push_back({runs, n});
    }
    return in.Ok();
}

// Frees the textures of every gradient fill and bitmap item.
void FreeTextures(std::vector<VectorItem>& items) {
    for (VectorItem& item : items) {
        if (item.textureId >= 0) GR_Texture_Free(item.textureId);
        // Marking the texture as gone lets this run twice on the same items, as happens when a
        // failed read is followed by the destructor.
        item.textureId = -1;
        for (VectorSubshape& subshape : item.subshapes)
            for (auto& fill : subshape.fills)
                if (fill && fill->textureId >= 0) {
                    GR_Texture_Free(fill->textureId);
                    fill->textureId = -1;
                }
    }
}

}  // namespace

VectorData::~VectorData() { FreeTextures(items); }

// Reads the header, the shared JPEG tables, the items and then the timeline, whose objects are
// checked against the number of items. On failure the textures already made are freed.
bool Vector_ReadPayload(const uint8_t* payload, uint32_t length, VectorData* data, VectorMaskRuns* masks) {
    if (!payload) return false;
    VectorReader in(payload, length);
    uint32_t header = in.U32();
    data->version = 4;
    // The top bit says that a version word follows, and the other bits are the size of the tables:
    // 0x80000010 means 16 bytes of tables. Without it the version stays 4.
    if (header & 0x80000000u) {
        header &= 0x7FFFFFFFu;
        data->version = in.I32();
    }
    const uint32_t tablesSize = header;
    const uint8_t* tables = tablesSize ? in.Bytes(tablesSize) : nullptr;
    if (!in.Ok()) return false;
    if (!ReadItems(in, data->version, tables, tablesSize, data->items)) {
        FreeTextures(data->items);
        return false;
    }
    if (!ReadTimeline(in, data->items.size(), data->timeline, *masks)) {
        FreeTextures(data->items);
        return false;
    }
    return true;
}

uint32_t Gradient_ColourAt(const VectorFill& fill, int32_t ratio) {
    const std::vector<VectorGradientStop>& stops = fill.stops;
    // No stops means fully transparent.
    if (stops.empty()) return 0;
    const int32_t t = std::clamp(ratio, 0, 255);
    // Ratios before the first stop take its colour, and those past the last stop take the last
    // one's.
    if (t < int32_t(stops[0].ratio)) return stops[0].colour;
    size_t k = 1;
    while (k < stops.size() && int32_t(stops[k].ratio) < t) ++k;
    if (k >= stops.size()) return stops.back().colour;
    // Stored ratios may be any word: the differences are made wide.
    const int64_t r0 = int32_t(stops[k - 1].ratio), r1 = int32_t(stops[k].ratio);
    // Two stops at the same ratio would otherwise divide by 0 below.
    if (r1 == r0) return stops[k - 1].colour;
    // The position between the stops in 256ths: ratio 51 between stops at 0 and 255 gives 51.
    const int64_t f = ((t - r0) * 256) / (r1 - r0);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int64_t c1 = stops[k].colour >> shift & 0xFF, c0 = stops[k - 1].colour >> shift & 0xFF;
        // Both shares are rounded down separately: from 100 to 200 at f 51 gives 80 + 39 = 119.
        const int64_t c = ((c1 * f) >> 8) + ((c0 * (256 - f)) >> 8);
        out |= uint32_t(c & 0xFF) << shift;
    }
    return out;
}

std::vector<std::vector<uint8_t>> Vector_MasksFromRuns(const VectorMaskRuns& masks) {
    std::vector<std::vector<uint8_t>> out;
    // Negative sizes count as 0, which yields empty masks rather than a huge size after the
    // conversion.
    const size_t size = size_t(std::max(masks.width, 0)) * size_t(std::max(masks.height, 0));
    for (const auto& [runs, length] : masks.runs) {
        std::vector<uint8_t> mask(size, 0);
        size_t at = 0;
        for (uint32_t i = 0; i < length && at < size; ++i) {
            // The low seven bits hold the length less one and the top bit the value: 0x83 sets 4
            // pixels and 0x05 clears 6. Runs may cross row ends, and the last is cut at the end of
            // the mask.
            const size_t run = std::min<size_t>((runs[i] & 0x7F) + 1, size - at);
            std::fill_n(mask.begin() + ptrdiff_t(at), run, uint8_t(runs[i] >> 7));
            at += run;
        }
        out.push_back(std::move(mask));
    }
    return out;
}

// ---- The sprite's side ----

bool CSprite::LoadVectorData(const uint8_t* payload, uint32_t length, int32_t x, int32_t y,
                             const std::vector<TexturePageEntry*>& entries) {
    if (!payload) return false;
    // The payload is read into a new object, and the sprite changes only once that has succeeded,
    // so a failed load leaves its fields as they were.
    auto data = std::make_shared<VectorData>();
    data->pageEntries = entries;
    VectorMaskRuns masks;
    if (!Vector_ReadPayload(payload, length, data.get(), &masks)) return false;
    vector = data;
    const VectorTimeline& timeline = data->timeline;
    FreeMasks();
    // Stored masks decide the sprite's size; without them it comes from the right and bottom
    // bounds of the timeline.
    if (!masks.runs.empty()) {
        width = masks.width;
        height = masks.height;
        if (!fromImage) precise = true;
        // Runs are expanded here, while the payload is still there, and only for a precise sprite.
        if (precise) {
            this->masks = Vector_MasksFromRuns(masks);
            masksPresent = true;
            separateMasks = this->masks.size() == timeline.frames.size();
        }
    } else {
        width = ImageFloatToInt32(timeline.xmax);
        height = ImageFloatToInt32(timeline.ymax);
        if (!fromImage) precise = false;
    }
    if (!fromImage) {
        bboxMode = BBOX_MODE_AUTOMATIC;
        preload = true;
    }
    // A sprite marked fromImage that is not precise keeps its own box and origin, and x and y are
    // ignored.
    if (!fromImage || precise) {
        bboxLeft = ImageFloatToInt32(timeline.xmin);
        bboxRight = ImageFloatToInt32(timeline.xmax);
        bboxTop = ImageFloatToInt32(timeline.ymin);
        bboxBottom = ImageFloatToInt32(timeline.ymax);
        xorigin = x;
        yorigin = y;
    }
    frameCount = int32_t(timeline.frames.size());
    transparent = true;
    // The largest distance from the origin to a corner of the box.
    double largest = 0;
    // Must come after the box and origin are set. A box from 0,0 to 30,40 with its origin at 0,0
    // gives 50.
    for (int32_t cx : {bboxLeft, bboxRight})
        for (int32_t cy : {bboxTop, bboxBottom})
            largest = std::max(largest, std::hypot(double(cx) - xorigin, double(cy) - yorigin));
    cullRadius = ImageFloatToInt32(largest);
    return true;
}

bool CSprite::LoadVectorFile(const char* path, int32_t x, int32_t y) {
    if (!path) return false;
    int32_t length = 0;
    // The save file is tried first, so it takes the place of a bundled file with the same path.
    uint8_t* bytes = LoadSave_ReadSaveFile(path, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(path, &length);
    if (!bytes) return false;
    // Cleared only once the file has been read: a missing file leaves the sprite untouched,
    // whereas a malformed one leaves it cleared.
    Clear();
    const bool loaded = length > 0 && LoadVectorData(bytes, uint32_t(length), x, y, {});
    if (loaded) type = SPRITE_TYPE_VECTOR;
    // The bytes can go because the items were copied out and the mask runs, which pointed into
    // them, have already been expanded.
    MEM_FREE(bytes);
    return loaded;
}

// Returns the first item with the id, or null. The pointer is into the data's own list and lasts
// no longer than that list.
const VectorItem* Vector_FindItem(const VectorData& data, int32_t id) {
    for (const VectorItem& item : data.items)
        if (item.id == id) return &item;
    return nullptr;
}

// Also null for a sprite without vector data. Loading another payload replaces that data, so the
// result should not be kept across a load.
const VectorItem* CSprite::FindVectorItem(int32_t id) const { return vector ? Vector_FindItem(*vector, id) : nullptr; }
