// Vector sprite data: shapes stored already triangulated (fills, strokes and
// their anti-aliasing fringes), bitmap items, and a timeline of frames whose
// display objects place items with a matrix and colour transform. Read from
// a vector payload (a ".zzs" file or the kind-1 part of a sprite entry);
// every count, length and index is checked against the bytes and points
// present, so a damaged payload is refused rather than read past.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct GR_DeviceTexture;
struct TexturePageEntry;

// 20 payload units per pixel.
constexpr float VECTOR_UNIT_SCALE = 0.05f;
// Largest point count a mesh may draw; the scratch buffers hold this many.
constexpr uint32_t VECTOR_MAX_MESH_POINTS = 65536;

constexpr int32_t VECTOR_ITEM_SHAPE = 1;
constexpr int32_t VECTOR_ITEM_BITMAP = 2;

constexpr int32_t VECTOR_FILL_SOLID = 1;
constexpr int32_t VECTOR_FILL_GRADIENT = 2;
constexpr int32_t VECTOR_FILL_BITMAP = 3;

struct VectorGradientStop {
    uint32_t ratio;   // 0..255, compared as a signed integer
    uint32_t colour;  // ARGB
};

struct VectorFill {
    int32_t kind = 0;
    uint32_t colour = 0;  // solid
    // Gradient: 0 linear, 1 radial; its texture is made at load.
    int32_t gradientKind = 0;
    int32_t pageEntryIndex = -1;
    float matrix[16] = {};
    std::vector<VectorGradientStop> stops;
    int32_t textureId = -1;
    GR_DeviceTexture* texture = nullptr;
    // Bitmap: kinds 0 and 2 repeat, 1 and 3 clamp; the item is the first
    // earlier item of that id (-1 none).
    int32_t bitmapKind = 0;
    int32_t bitmapId = 0;
    int32_t bitmapItemIndex = -1;
};

// Points are x, y pairs; indices are checked against the points they name.
struct VectorMesh {
    std::vector<float> points;
    std::vector<uint16_t> edges;
    std::vector<uint16_t> triangles;
    std::vector<float> linePoints;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fringeEdges;
    std::vector<float> fringeOffsets;  // one per point
    std::vector<uint16_t> lineFringeEdges;
    std::vector<float> lineFringeOffsets;  // one per line point
    int32_t reserved = 0;
    int32_t fillIndex = -1;  // into the subshape's fills; negative: no fill
    int32_t lineIndex = -1;  // into the subshape's line colours; negative: no stroke
    uint32_t PointCount() const { return uint32_t(points.size() / 2); }
    uint32_t LinePointCount() const { return uint32_t(linePoints.size() / 2); }
};

struct VectorSubshape {
    std::vector<VectorMesh> meshes;
    std::vector<std::unique_ptr<VectorFill>> fills;  // null: a fill kind not known
    std::vector<uint32_t> lineColours;                // ARGB
};

struct VectorItem {
    int32_t kind = 0;  // 0: an empty item (kind not known)
    int32_t id = 0;
    // Shape.
    float bounds[4] = {};
    std::vector<VectorSubshape> subshapes;
    // Bitmap: its texture, made at load for payloads before version 8.
    int32_t textureId = -1;
    GR_DeviceTexture* texture = nullptr;
    int32_t pageEntryIndex = -1;
    int32_t width = 0, height = 0;
};

// Colour vectors are blue, green, red, alpha; 256 is 1.0 in multipliers.
struct VectorFrameObject {
    int32_t visible = 0;
    int32_t itemIndex = 0;  // position in the item list
    int32_t depth = 0;
    int32_t clipDepth = 0;  // above 0: a clip mask up to that depth
    int32_t multiply[4] = {};
    int32_t add[4] = {};
    int32_t fringeAdd[4] = {};
    float bounds[4] = {};
    float matrix[16] = {};
};

struct VectorFrame {
    std::vector<VectorFrameObject> objects;  // in drawing order
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct VectorTimeline {
    std::vector<VectorFrame> frames;
    uint32_t firstWord = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct VectorData {
    int32_t version = 4;
    std::vector<VectorItem> items;
    VectorTimeline timeline;
    // The game image's page entries the bitmaps and gradients name (null for
    // an offset of 0); empty for ".zzs" files.
    std::vector<TexturePageEntry*> pageEntries;
    ~VectorData();
};

// Reads a vector payload into data; false for a payload whose counts,
// lengths or indices do not fit. The masks come back as (data, length)
// runs of the payload with the mask size.
struct VectorMaskRuns {
    std::vector<std::pair<const uint8_t*, uint32_t>> runs;
    int32_t width = 0, height = 0;
};
bool Vector_ReadPayload(const uint8_t* payload, uint32_t length, VectorData* data, VectorMaskRuns* masks);

// The first item of the id, null when none.
const VectorItem* Vector_FindItem(const VectorData& data, int32_t id);
// The colour of a gradient at a ratio 0..255.
uint32_t Gradient_ColourAt(const VectorFill& fill, int32_t ratio);
// Byte masks of width x height from run-length data (bit 7 the value, bits
// 0-6 the run length minus 1), each stopping at width x height bytes.
std::vector<std::vector<uint8_t>> Vector_MasksFromRuns(const VectorMaskRuns& masks);
