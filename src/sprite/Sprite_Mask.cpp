// The pixel tests of sprite collision masks. Every room pixel a test looks
// at is mapped back into the frame through the placement's position, origin,
// scales and angle; a pixel counts when it lands inside the frame on a set
// mask byte.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/Profiler.h"
#include "graphics/Graphics_Texture.h"
#include "sprite/Sprite_Class.h"

namespace {

// Answers whether a point, rectangle, ellipse, line or second sprite meets the solid pixels of a
// placed sprite, and builds the masks those tests read. A mask holds one byte per frame pixel, row
// after row, and is filled from packed stored bits, from the bitmaps' alpha or from a shape drawn
// in the bounding box. The tests first call LoadMasksFromChunk, which unpacks stored masks on
// demand, then choose one with MaskOf. Without masks the single-shape tests report a hit at once,
// while the pair test takes the whole frame as solid.
constexpr float PI_SINGLE = 3.1415927f;
constexpr float FLAT_ANGLE = 0.0001f;

// A frame coordinate as a whole pixel. Values beyond the int range, and NaN
// from a zero scale, land outside every frame.
int32_t WholePixel(float value) {
    // Written as a negated range check because NaN fails both comparisons and so takes the -1
    // path; a plain out-of-range test would let it reach the cast, which is undefined for such
    // values.
    if (!(value > -2147483648.0f && value < 2147483520.0f)) return -1;
    return (int32_t)value;
}
// Rounds down, so -0.3 becomes -1 and stays outside the frame, where a bare cast would pull it to
// pixel 0.
int32_t FloorPixel(float value) { return WholePixel(std::floor(value)); }
int32_t NarrowPixel(int64_t value) { return value < 0 || value > INT32_MAX ? -1 : (int32_t)value; }

// Room pixel to frame pixel for a rotated (or scaled) placement.
struct RotatedMap {
    RotatedMap(const SpritePlacement& at, const CSprite& sprite) {
        // Degrees to radians, negated to undo the placement's rotation. At 90 degrees s is -1 and
        // c about 0, so the room pixel at dx 0, dy -5 reads the frame pixel 5 to the right of the
        // origin at scale 1.
        float a = -at.angle * PI_SINGLE / 180.0f;
        s = std::sin(a);
        c = std::cos(a);
        x = (float)at.x;
        y = (float)at.y;
        xscale = at.xscale;
        yscale = at.yscale;
        ox = (float)sprite.xorigin;
        oy = (float)sprite.yorigin;
    }
    // The single tests divide by the scales and take the floor.
    float U(float dx, float dy) const { return (dy * s + dx * c) / xscale + ox; }
    float V(float dx, float dy) const { return (dy * c - dx * s) / yscale + oy; }
    float s, c, x, y, xscale, yscale, ox, oy;
};

bool Flat(float angle) { return std::fabs(angle) < FLAT_ANGLE; }

// Walks the pixels of the box and the rectangle they share; `counts` says
// which of them the shape covers.
template <typename Covers>
bool AnySolidIn(const CSprite& sprite, const SpritePlacement& at, PixelBox rect, Covers counts) {
    // MaskOf gives null when there are no masks, so callers must have returned on that case before
    // coming here.
    const std::vector<uint8_t>& mask = *sprite.MaskOf(at.frame);
    // Both boxes include their edges: 10..20 against 15..40 leaves 15..20. When they do not meet,
    // left exceeds right or top exceeds bottom, the loops visit nothing and the answer is false.
    int32_t left = std::max(at.box.left, rect.left), right = std::min(at.box.right, rect.right);
    int32_t top = std::max(at.box.top, rect.top), bottom = std::min(at.box.bottom, rect.bottom);
    // An unscaled, unrotated placement is mapped in whole numbers, which stays exact where a float
    // would lose single pixels beyond 2^24.
    const bool unit = at.xscale == 1 && at.yscale == 1 && Flat(at.angle);
    RotatedMap map(at, sprite);
    // The counters are 64 bits wide because an edge may be INT32_MAX, which a 32-bit counter could
    // not step past to end the loop.
    for (int64_t py = top; py <= bottom; ++py) {
        for (int64_t px = left; px <= right; ++px) {
            if (!counts((int32_t)px, (int32_t)py)) continue;
            int64_t dx = px - at.x, dy = py - at.y;
            int32_t u, v;
            if (unit) {
                u = NarrowPixel(sprite.xorigin + dx);
                v = NarrowPixel(sprite.yorigin + dy);
            } else {
                u = FloorPixel(map.U((float)dx, (float)dy));
                v = FloorPixel(map.V((float)dx, (float)dy));
            }
            if (sprite.MaskSolid(mask, u, v)) return true;
        }
    }
    return false;
}

bool AlwaysCovers(int32_t, int32_t) { return true; }

}  // namespace

const std::vector<uint8_t>* CSprite::MaskOf(int32_t frame) const {
    if (masks.empty()) return nullptr;
    int32_t count = (int32_t)masks.size();
    // Frame numbers wrap in both directions: with 4 masks frame 5 uses mask 1, and frame -1 gives
    // remainder -1, then 3. A single mask serves whatever frame is asked for.
    int32_t index = frame % count;
    if (index < 0) index += count;
    return &masks[(size_t)index];
}

// Maps one room pixel into the frame and reads the mask there. The placement's box is not
// consulted.
bool CSprite::CollisionPoint(const SpritePlacement& at, int32_t px, int32_t py) const {
    LoadMasksFromChunk();
    if (masks.empty()) return true;
    if (frameCount <= 0) return false;
    // The difference is taken in 64 bits before it becomes a float, so far-apart coordinates
    // cannot overflow and nearby ones keep their exact distance.
    float dx = (float)((int64_t)px - at.x), dy = (float)((int64_t)py - at.y);
    int32_t u, v;
    if (Flat(at.angle)) {
        // With origin 8 and scale 2, a pixel 5 to the right gives 2.5 + 8 = 10.5, so column 10. A
        // zero scale gives infinity or NaN, which WholePixel turns into -1.
        u = FloorPixel(dx / at.xscale + (float)xorigin);
        v = FloorPixel(dy / at.yscale + (float)yorigin);
    } else {
        RotatedMap map(at, *this);
        u = FloorPixel(map.U(dx, dy));
        v = FloorPixel(map.V(dx, dy));
    }
    return MaskSolid(*MaskOf(at.frame), u, v);
}

bool CSprite::CollisionRectangle(const SpritePlacement& at, PixelBox rect) const {
    LoadMasksFromChunk();
    if (masks.empty()) return true;
    if (frameCount <= 0) return false;
    return AnySolidIn(*this, at, rect, AlwaysCovers);
}

bool CSprite::CollisionEllipse(const SpritePlacement& at, PixelBox rect) const {
    LoadMasksFromChunk();
    if (masks.empty()) return true;
    if (frameCount <= 0) return false;
    // Centre and radii are halved as whole numbers: a rectangle from 0 to 9 has centre 4 and
    // radius 4, so on the middle row columns 0 to 8 are covered. The sums are made in 64 bits to
    // keep large coordinates from overflowing.
    const float cx = (float)(((int64_t)rect.left + rect.right) / 2);
    const float cy = (float)(((int64_t)rect.top + rect.bottom) / 2);
    const float rx = (float)(((int64_t)rect.right - rect.left) / 2);
    const float ry = (float)(((int64_t)rect.bottom - rect.top) / 2);
    return AnySolidIn(*this, at, rect, [&](int32_t px, int32_t py) {
        // A radius of 0 makes the division yield NaN or infinity, the comparison fails, and such a
        // thin ellipse covers no pixel.
        float ex = ((float)px - cx) / rx, ey = ((float)py - cy) / ry;
        return ex * ex + ey * ey <= 1.0f;
    });
}

bool CSprite::CollisionLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    LoadMasksFromChunk();
    if (masks.empty()) return true;
    if (frameCount <= 0) return false;
    if (x1 == x2 || y1 == y2) return CollisionRectangle(at, PixelBox{x1, std::min(y1, y2), x2, std::max(y1, y2)});
    const std::vector<uint8_t>& mask = *MaskOf(at.frame);
    RotatedMap map(at, *this);
    // Takes float room coordinates since the point on the line usually falls between pixels on one
    // axis; the floor comes after mapping, in frame space.
    auto solidAt = [&](float px, float py) {
        float dx = px - map.x, dy = py - map.y;
        return MaskSolid(mask, FloorPixel(map.U(dx, dy)), FloorPixel(map.V(dx, dy)));
    };
    // The walk follows the axis with the larger extent, so the other coordinate moves by at most
    // one pixel per step and the line has no gaps. Equal extents walk along x.
    const bool steep = std::llabs((int64_t)x2 - x1) < std::llabs((int64_t)y2 - y1);
    if (steep) {
        // Both coordinates are swapped together, which keeps the same line while letting the loop
        // count upwards.
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // The divisor cannot be 0, because lines along an axis have returned above. From (0,0) to
        // (2,8) the slope is 0.25, so row 6 is tested at x 1.5.
        const float slope = (float)((int64_t)x2 - x1) / (float)((int64_t)y2 - y1);
        // Only the walked axis is clipped to the box; the other coordinate is left to the mask
        // test.
        for (int64_t y = std::max(at.box.top, y1); y <= std::min(at.box.bottom, y2); ++y)
            if (solidAt((float)(y - y1) * slope + (float)x1, (float)y)) return true;
    } else {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = (float)((int64_t)y2 - y1) / (float)((int64_t)x2 - x1);
        for (int64_t x = std::max(at.box.left, x1); x <= std::min(at.box.right, x2); ++x)
            if (solidAt((float)x, (float)(x - x1) * slope + (float)y1)) return true;
    }
    return false;
}

namespace {

// Room pixel to frame pixel for the pair test: the reciprocal scales are
// taken once and the results truncated.
struct PairMap {
    PairMap(const SpritePlacement& at, const CSprite& sprite, bool rotated) : rotated(rotated) {
        float a = -at.angle * PI_SINGLE / 180.0f;
        s = std::sin(a);
        c = std::cos(a);
        // A zero scale gives an infinite reciprocal; the products are then infinite or NaN and end
        // as -1. Multiplying by a rounded reciprocal can differ in the last bit from the division
        // in RotatedMap.
        ixs = 1.0f / at.xscale;
        iys = 1.0f / at.yscale;
        ox = (float)sprite.xorigin;
        oy = (float)sprite.yorigin;
        x = at.x;
        y = at.y;
    }
    // Truncation pulls values between -1 and 0 to pixel 0: at scale 2 and origin 0 a pixel at dx
    // -1 gives -0.5 and reads column 0, where the single tests floor it to -1.
    void Map(int64_t px, int64_t py, int32_t* u, int32_t* v) const {
        float dx = (float)(px - x), dy = (float)(py - y);
        if (rotated) {
            *u = WholePixel((dy * s + dx * c) * ixs + ox);
            *v = WholePixel((dy * c - dx * s) * iys + oy);
        } else {
            *u = WholePixel(dx * ixs + ox);
            *v = WholePixel(dy * iys + oy);
        }
    }
    bool rotated;
    float s, c, ixs, iys, ox, oy;
    int32_t x, y;
};

}  // namespace

// Scans the overlap of the two boxes for a room pixel that is solid in both sprites and stops at
// the first. A missing sprite or one without frames never collides.
bool PreciseCollision(const CSprite* sprite1, const SpritePlacement& at1, const CSprite* sprite2,
                      const SpritePlacement& at2) {
    ProfileScope section(PROFILE_PRECISE_COLLISION);
    if (!sprite1 || !sprite2 || sprite1->frameCount <= 0 || sprite2->frameCount <= 0) return false;
    sprite1->LoadMasksFromChunk();
    sprite2->LoadMasksFromChunk();
    // Taken after both loads, because filling the mask list would invalidate a pointer into it.
    // Null here means the sprite has no masks.
    const std::vector<uint8_t>* mask1 = sprite1->MaskOf(at1.frame);
    const std::vector<uint8_t>* mask2 = sprite2->MaskOf(at2.frame);

    int32_t left = std::max(at1.box.left, at2.box.left), right = std::min(at1.box.right, at2.box.right);
    int32_t top = std::max(at1.box.top, at2.box.top), bottom = std::min(at1.box.bottom, at2.box.bottom);
    if (left > right) return false;

    // Compared with exactly 0, not through Flat. One turned sprite puts both maps on the rotated
    // path.
    const bool flat = at1.angle == 0 && at2.angle == 0;
    const bool unit = flat && at1.xscale == 1 && at1.yscale == 1 && at2.xscale == 1 && at2.yscale == 1;
    PairMap map1(at1, *sprite1, !flat), map2(at2, *sprite2, !flat);
    for (int64_t px = left; px <= right; ++px) {
        for (int64_t py = top; py <= bottom; ++py) {
            int32_t u1, v1, u2, v2;
            if (unit) {
                u1 = NarrowPixel(px - at1.x + sprite1->xorigin);
                v1 = NarrowPixel(py - at1.y + sprite1->yorigin);
                u2 = NarrowPixel(px - at2.x + sprite2->xorigin);
                v2 = NarrowPixel(py - at2.y + sprite2->yorigin);
            } else {
                map1.Map(px, py, &u1, &v1);
                map2.Map(px, py, &u2, &v2);
            }
            // The frame bounds are tested here because a sprite without a mask has nothing else to
            // limit it; inside them its pixels all count as solid.
            if (u1 < 0 || v1 < 0 || u1 >= sprite1->width || v1 >= sprite1->height) continue;
            if (mask1 && !sprite1->MaskSolid(*mask1, u1, v1)) continue;
            if (u2 < 0 || v2 < 0 || u2 >= sprite2->width || v2 >= sprite2->height) continue;
            if (!mask2 || sprite2->MaskSolid(*mask2, u2, v2)) return true;
        }
    }
    return false;
}

// --- Building masks ---

namespace {

// Whether a pixel counts as solid for a tolerance 0..255: its alpha must
// exceed it (tolerance 0: any pixel that is not fully transparent).
bool PassesTolerance(uint32_t pixel, int32_t tolerance) { return (int32_t)(pixel >> 24) > tolerance; }

}  // namespace

// Clearing masksPresent also lets the next test unpack the stored masks again, if the sprite has
// any. Pointers obtained from MaskOf are dead afterwards.
void CSprite::FreeMasks() const {
    masks.clear();
    masksPresent = false;
}

// Does nothing once masks are present, so each test can call it first. It changes the sprite's
// cached masks although it is const, and reads storedMaskData in place.
void CSprite::LoadMasksFromChunk() const {
    if (masksPresent || storedMaskCount <= 0 || !storedMaskData || width <= 0 || height <= 0) return;
    // Stored rows hold one bit per pixel and are padded to whole bytes: width 10 takes 2 bytes.
    const size_t rowBytes = ((size_t)width + 7) / 8;
    const uint8_t* row = storedMaskData;
    separateMasks = storedMaskCount == frameCount;
    masks.assign((size_t)storedMaskCount, std::vector<uint8_t>((size_t)width * (size_t)height));
    for (std::vector<uint8_t>& mask : masks) {
        // The row pointer runs on from one mask into the next, as they are stored back to back.
        // The highest bit is the leftmost pixel: x 10 is bit 5 of the row's second byte.
        for (int32_t y = 0; y < height; ++y, row += rowBytes)
            for (int32_t x = 0; x < width; ++x)
                mask[(size_t)y * (size_t)width + (size_t)x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    masksPresent = true;
}

// Builds one mask per bitmap, marking pixels whose alpha is not 0. When a condition below fails,
// the old masks are already gone.
void CSprite::CreateMasksFromAlpha() {
    FreeMasks();
    if (!precise || !transparent || frameCount <= 0 || type != SPRITE_TYPE_BITMAP || UsesImagePageEntries()) return;
    for (const CBitmap32& frame : bitmaps) {
        std::vector<uint8_t> mask((size_t)width * (size_t)height);
        const uint32_t* pixels = frame.GetPixelData(nullptr);
        // A bitmap may differ in size from the sprite: what exceeds the sprite is dropped, and
        // what the bitmap lacks stays 0.
        int32_t w = std::min(width, frame.GetWidth()), h = std::min(height, frame.GetHeight());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                mask[(size_t)y * (size_t)width + (size_t)x] = (pixels[(size_t)y * frame.GetWidth() + x] >> 24) != 0;
        masks.push_back(std::move(mask));
    }
    masksPresent = true;
}

void CSprite::CreateFrameMask(const std::vector<uint8_t>* previous, std::vector<uint8_t>& mask,
                              const CBitmap32& frame, int32_t mode, int32_t kind, int32_t tolerance) const {
    (void)mode;
    mask.assign((size_t)width * (size_t)height, 0);
    if (kind == MASK_KIND_PRECISE) {
        const uint32_t* pixels = frame.GetPixelData(nullptr);
        int32_t w = std::min(width, frame.GetWidth()), h = std::min(height, frame.GetHeight());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                mask[(size_t)y * (size_t)width + (size_t)x] =
                    PassesTolerance(pixels[(size_t)y * frame.GetWidth() + x], tolerance);
    } else {
        // For a box from 0 to 9, cx is 4 and rx 4.5, so column 0 gives -0.89 and lies inside. The
        // added half also keeps the radius above 0 for a box one pixel wide.
        const int32_t cx = (bboxLeft + bboxRight) / 2, cy = (bboxTop + bboxBottom) / 2;
        const float rx = (float)(cx - bboxLeft) + 0.5f, ry = (float)(cy - bboxTop) + 0.5f;
        for (int32_t y = std::max(bboxTop, 0); y <= std::min(bboxBottom, height - 1); ++y)
            for (int32_t x = std::max(bboxLeft, 0); x <= std::min(bboxRight, width - 1); ++x) {
                // Kinds other than precise, ellipse and diamond keep this value and fill the whole
                // box.
                bool solid = true;
                float ex = (float)(x - cx) / rx, ey = (float)(y - cy) / ry;
                if (kind == MASK_KIND_ELLIPSE) solid = rx > 0 && ry > 0 && ex * ex + ey * ey < 1.0f;
                if (kind == MASK_KIND_DIAMOND) solid = rx > 0 && ry > 0 && std::fabs(ex) + std::fabs(ey) < 1.0f;
                mask[(size_t)y * (size_t)width + (size_t)x] = solid;
            }
    }
    if (previous)
        for (size_t i = 0; i < mask.size() && i < previous->size(); ++i) mask[i] |= (*previous)[i];
}

// Sets the bounding box first and the masks after it, since the shape kinds are drawn from the box
// fields.
void CSprite::BuildCollisionMask(bool separate, int32_t mode, PixelBox box, int32_t kind, int32_t tolerance) {
    if (type != SPRITE_TYPE_BITMAP) return;
    FreeMasks();
    if (UsesImagePageEntries() || width <= 0 || height <= 0) return;
    if (mode == BBOX_MODE_MANUAL) {
        // The clamps need an upper limit of at least 0, which the size check above ensures.
        bboxLeft = std::clamp(box.left, 0, width - 1);
        bboxRight = std::clamp(box.right, 0, width - 1);
        bboxTop = std::clamp(box.top, 0, height - 1);
        bboxBottom = std::clamp(box.bottom, 0, height - 1);
    } else if (mode == BBOX_MODE_FULL) {
        bboxLeft = bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
    } else {
        // One box is gathered over all frames. The start values are reversed so that the first
        // passing pixel sets all four edges.
        int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
        for (const CBitmap32& frame : bitmaps) {
            const uint32_t* pixels = frame.GetPixelData(nullptr);
            for (int32_t y = 0; y < frame.GetHeight(); ++y)
                for (int32_t x = 0; x < frame.GetWidth(); ++x)
                    if (PassesTolerance(pixels[(size_t)y * frame.GetWidth() + x], tolerance)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
        }
        // No pixel passed in any frame, so the box shrinks to the single pixel 0,0 instead of
        // keeping INT32_MAX.
        if (right < 0) left = top = right = bottom = 0;
        bboxLeft = left;
        bboxTop = top;
        bboxRight = right;
        bboxBottom = bottom;
        if (ownsPageEntries) TrimPageEntries();
    }
    separateMasks = separate;
    // Sized before the loop, so the pointer to the first mask stays valid while the others are
    // made.
    masks.resize(bitmaps.size());
    for (size_t i = 0; i < bitmaps.size(); ++i)
        CreateFrameMask(separate || i == 0 ? nullptr : &masks[0], masks[i], bitmaps[i], mode, kind, tolerance);
    masksPresent = true;
}

// Narrows each entry to the frame's visible pixels. The source position is moved relative to its
// present value, so the entry must still describe the untrimmed frame.
void CSprite::TrimPageEntries() {
    for (size_t i = 0; i < bitmaps.size() && i < ownedEntries.size(); ++i) {
        const CBitmap32& frame = bitmaps[i];
        TexturePageEntry& e = ownedEntries[i];
        const uint32_t* pixels = frame.GetPixelData(nullptr);
        int32_t mx = INT32_MAX, my = INT32_MAX, Mx = -1, My = -1;
        for (int32_t y = 0; y < frame.GetHeight(); ++y)
            for (int32_t x = 0; x < frame.GetWidth(); ++x)
                if (pixels[(size_t)y * frame.GetWidth() + x] >> 24) {
                    mx = std::min(mx, x);
                    Mx = std::max(Mx, x);
                    my = std::min(my, y);
                    My = std::max(My, y);
                }
        // A fully transparent frame keeps its source rectangle and gets a 1 x 1 target.
        if (Mx < 0) {
            e.targetX = e.targetY = 0;
            e.targetWidth = e.targetHeight = 1;
            continue;
        }
        // With visible columns 4 to 19 the source moves right by 4, the target starts at 4 and
        // both widths become 16, so the picture stays in place within the frame.
        e.sourceX = (int16_t)(e.sourceX + mx);
        e.sourceY = (int16_t)(e.sourceY + my);
        e.targetX = (int16_t)mx;
        e.targetY = (int16_t)my;
        e.sourceWidth = e.targetWidth = (int16_t)(Mx - mx + 1);
        e.sourceHeight = e.targetHeight = (int16_t)(My - my + 1);
    }
}
