// The images built into the program, drawn at first use: the fourteen
// particle shapes as white 64 x 64 "RAW " blocks whose alpha holds the shape
// (particles tint them with their colour), then the debug font sheet and the
// splash. Entry 0 is unused and empty.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/Graphics_Image.h"

namespace {

constexpr int kSide = BUILTIN_IMAGE_SHAPE_SIDE;
// The directory in front of the images ends well below this: entry 16, the splash, takes bytes 132
// to 139.
constexpr uint32_t kFirstImageOffset = 256;

// A repeatable value noise in 0..1 over the shape's pixels.
float Hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps by definition, so large products and negative coordinates still
    // give the same value on every run.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Dividing the low 16 bits by 65535 rather than 65536 lets the result reach 1 exactly.
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Blends the hashes of the four surrounding whole-number points, first along x and then along y,
// so neighbouring pixels change gradually. Callers divide the pixel position to set the grain: x /
// 6 puts a fresh random value every six pixels.
float SmoothNoise(float x, float y, int seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float tx = x - float(x0), ty = y - float(y0);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    return lerp(lerp(Hash(x0, y0, seed), Hash(x0 + 1, y0, seed), tx),
                lerp(Hash(x0, y0 + 1, seed), Hash(x0 + 1, y0 + 1, seed), tx), ty);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float vx = bx - ax, vy = by - ay;
    // The projection onto the line is clamped to 0..1 so that points beyond an end measure to that
    // end. The division needs a and b to differ.
    float t = Clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
    return std::hypot(px - (ax + vx * t), py - (ay + vy * t));
}

// Whether p lies inside the five-pointed star of outer radius 1.
bool InsideStar(float x, float y) {
    float angle = std::atan2(x, -y);  // 0 at the top point
    float sector = 2.0f * float(M_PI) / 5.0f;
    // atan2 can be negative and fmod keeps the sign, so a full turn is added first. The result is
    // the signed angle from the middle of a fifth of the circle.
    float a = std::fmod(angle + 2.0f * float(M_PI), sector) - sector / 2;
    float r = std::hypot(x, y);
    // Edge of the star between a point (radius 1) and an inner corner (0.4).
    float t = std::fabs(a) / (sector / 2);
    // The reciprocal of the radius grows evenly with t, which makes the edge a straight line in
    // polar form: t = 0 gives 1, t = 1 gives 1 / 2.5 = 0.4.
    float edge = 1.0f / (1.0f + t * (1.0f / 0.4f - 1.0f));
    return r <= edge;
}

// Alpha (0..1) of shape s (0 pixel .. 13 snow) at pixel (x, y).
float ShapeAlpha(int shape, int x, int y) {
    // Pixel centres map to -1..1 with the origin between the middle pixels: on a side of 64, x = 0
    // gives -0.984 and x = 32 gives 0.016. In the corners r exceeds 1, so the falloffs below are
    // clamped.
    float dx = (float(x) + 0.5f - kSide / 2.0f) / (kSide / 2.0f);
    float dy = (float(y) + 0.5f - kSide / 2.0f) / (kSide / 2.0f);
    float r = std::hypot(dx, dy);
    float px = 1.0f / (kSide / 2.0f);  // one pixel in these units
    switch (shape) {
        // Centres lie at half pixels, so 0.5 and 1.5 on either side pass: a 4 x 4 block.
        case 0: return std::fabs(dx) < 2 * px && std::fabs(dy) < 2 * px ? 1.0f : 0.0f;  // pixel
        // Dividing by a width in pixels sets the softness of an edge; here alpha falls from 1 to 0
        // over the last two pixels of the radius.
        case 1: return Clamp01((1.0f - r) / (2 * px));                                  // disk
        // The outermost centres, 31.5 pixels out, fail the test, which leaves a clear border one
        // pixel wide.
        case 2: return std::fabs(dx) < 1 - px && std::fabs(dy) < 1 - px ? 1.0f : 0.0f;  // square
        case 3: return Clamp01((4 * px - std::fabs(dy)) / px) * Clamp01((1.0f - std::fabs(dx)) / (8 * px));
        case 4: return InsideStar(dx, dy) ? 1.0f : 0.0f;                                // star
        case 5: return Clamp01((3 * px - std::fabs(r - 0.9f)) / px);                   // circle
        // Peaks at radius 0.7 and reaches 0 at 0.45 and 0.95.
        case 6: return Clamp01(1.0f - std::fabs(r - 0.7f) / 0.25f);                     // ring
        case 7: return Clamp01(1.0f - r);                                               // sphere
        case 8: {                                                                       // flare
            float core = std::pow(Clamp01(1.0f - r), 3.0f);
            float rays = Clamp01(1.0f - std::min(std::fabs(dx), std::fabs(dy)) / (2 * px)) * Clamp01(1.0f - r);
            return Clamp01(core + rays);
        }
        case 9: {                                                                       // spark
            float along = Clamp01(1.0f - r);
            float thin = std::min(std::fabs(dx), std::fabs(dy));
            float diag = std::min(std::fabs(dx - dy), std::fabs(dx + dy)) / std::sqrt(2.0f);
            return Clamp01(along * (Clamp01(1.0f - thin / (3 * px)) + 0.6f * Clamp01(1.0f - diag / (2 * px))));
        }
        case 10: {                                                                      // explosion
            float n = SmoothNoise(float(x) / 6, float(y) / 6, 10);
            return Clamp01((1.0f - r) * (0.6f + 0.8f * n));
        }
        case 11: {                                                                      // cloud
            // The weights add up to 1, so n stays within 0..1 before it is doubled; the final
            // clamp flattens the dense middle to full alpha.
            float n = 0.6f * SmoothNoise(float(x) / 10, float(y) / 10, 11) +
                      0.4f * SmoothNoise(float(x) / 5, float(y) / 5, 12);
            return Clamp01((1.0f - r) * 2.0f * n);
        }
        case 12: {                                                                      // smoke
            float n = SmoothNoise(float(x) / 12, float(y) / 12, 13);
            return Clamp01((1.0f - r) * (0.3f + 0.7f * n) * 0.8f);
        }
        case 13: {                                                                      // snow
            float best = 1e9f;
            for (int arm = 0; arm < 6; ++arm) {
                float a = float(arm) * float(M_PI) / 3.0f;
                float ex = 0.9f * std::cos(a), ey = 0.9f * std::sin(a);
                // The nearest of all arms and branches decides the alpha, so overlapping strokes
                // do not add up.
                best = std::min(best, SegmentDistance(dx, dy, 0, 0, ex, ey));
                // Two short branches on each arm.
                float bx = 0.55f * std::cos(a), by = 0.55f * std::sin(a);
                for (float turn : {0.6f, -0.6f})
                    best = std::min(best, SegmentDistance(dx, dy, bx, by, bx + 0.25f * std::cos(a + turn),
                                                          by + 0.25f * std::sin(a + turn)));
            }
            // Solid up to 1.5 pixels from a stroke, clear from 2.5 on.
            return Clamp01((2.5f * px - best) / px);
        }
        default: return 0.0f;
    }
}

// Stores v low byte first over existing bytes; the vector must already reach at + 4.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// Writes a 16-byte header and four bytes per pixel at out, which must have room for shapeBytes as
// BuildTable computes it.
void WriteShape(uint8_t* out, int shape) {
    std::memcpy(out, "RAW ", 4);
    uint8_t* header = out + 4;
    for (uint32_t word : {uint32_t(kSide), uint32_t(kSide), 0u})  // 0: red, green, blue, alpha bytes
        for (int i = 0; i < 4; ++i) *header++ = uint8_t(word >> (8 * i));
    uint8_t* pixel = out + 16;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x, pixel += 4) {
            // Clear pixels are white too, so filtering across an edge brings in no dark colour.
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = uint8_t(std::lround(ShapeAlpha(shape, x, y) * 255.0f));
        }
}

// Lays out the image count, then a size and an offset for each index, then the image data. Offsets
// count from the start of the table, so they stay valid when the vector grows.
std::vector<uint8_t> BuildTable() {
    const uint32_t shapeBytes = 16 + kSide * kSide * 4;
    const std::vector<uint8_t> font = GR_DrawBuiltinFontSheet(), splash = GR_DrawBuiltinSplash();
    std::vector<uint8_t> table(kFirstImageOffset + size_t(BUILTIN_IMAGE_SHAPE_COUNT) * shapeBytes, 0);
    PutU32(table, 0, BUILTIN_IMAGE_COUNT);
    PutU32(table, 4, 0);  // image 0: none
    PutU32(table, 8, kFirstImageOffset);
    auto place = [&](int32_t index, uint32_t offset, uint32_t size) {
        // Index 1 has its size at byte 12 and its offset at byte 16.
        PutU32(table, 4 + 8 * size_t(index), size);
        PutU32(table, 8 + 8 * size_t(index), offset);
    };
    for (int shape = 0; shape < BUILTIN_IMAGE_SHAPE_COUNT; ++shape) {
        uint32_t offset = kFirstImageOffset + uint32_t(shape) * shapeBytes;
        place(BUILTIN_IMAGE_SHAPE_FIRST + shape, offset, shapeBytes);
        WriteShape(&table[offset], shape);
    }
    for (auto [index, image] : {std::pair{BUILTIN_IMAGE_FONT, &font}, std::pair{BUILTIN_IMAGE_SPLASH, &splash}}) {
        // The offset is the table's length before the append, so it must be recorded first. An
        // image that could not be encoded is empty and gets size 0.
        place(index, uint32_t(table.size()), uint32_t(image->size()));
        table.insert(table.end(), image->begin(), image->end());
    }
    return table;
}

}  // namespace

// The table is built once, on the first call, and stays at the same address until the program
// exits; the caller must not free it.
const uint8_t* GR_BuiltinImageTable() {
    static const std::vector<uint8_t> table = BuildTable();
    return table.data();
}
