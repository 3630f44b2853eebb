// A sprite resource: the fields the runtime reads of it, and the collision
// masks with the pixel tests that refine a bounding-box hit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Speed type 1: frames per game frame; any other: frames per second.
constexpr int32_t SPRITE_SPEED_PER_GAME_FRAME = 1;

// Sprite types.
constexpr int32_t SPRITE_TYPE_BITMAP = 0;
constexpr int32_t SPRITE_TYPE_VECTOR = 1;
constexpr int32_t SPRITE_TYPE_SKELETON = 2;

// A box of whole pixels, inclusive on all four sides.
struct PixelBox {
    int32_t left, top, right, bottom;
};

// Where a sprite frame stands in the room: the instance's box, its position
// in whole pixels, its scales and its angle in degrees.
struct SpritePlacement {
    int32_t frame;
    PixelBox box;
    int32_t x, y;
    float xscale, yscale;
    float angle;
};

class CSprite {
public:
    int32_t bboxMode = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 0, height = 0;
    int32_t xorigin = 0, yorigin = 0;
    bool precise = true;
    bool masksPresent = false;
    bool separateMasks = true;
    // One byte per pixel (1 solid), width x height, row-major. A frame uses
    // mask (frame modulo mask count).
    std::vector<std::vector<uint8_t>> masks;
    float playbackSpeed = 1;
    int32_t playbackSpeedType = SPRITE_SPEED_PER_GAME_FRAME;
    int32_t type = SPRITE_TYPE_BITMAP;

    // The mask tests: whether a shape in room pixels meets a solid pixel of
    // the frame placed as given. A sprite without masks is solid wherever
    // the box already matched.
    bool CollisionPoint(const SpritePlacement& at, int32_t px, int32_t py) const;
    bool CollisionRectangle(const SpritePlacement& at, PixelBox rect) const;
    bool CollisionEllipse(const SpritePlacement& at, PixelBox rect) const;
    // The caller orders the end points so that x1 <= x2.
    bool CollisionLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

    // The mask a frame uses, null when the sprite has none.
    const std::vector<uint8_t>* MaskOf(int32_t frame) const;
    // Whether the frame pixel (u, v) is inside the frame and set in the mask;
    // a mask shorter than the frame reads as empty beyond its end.
    bool MaskSolid(const std::vector<uint8_t>& mask, int32_t u, int32_t v) const {
        if (u < 0 || v < 0 || u >= width || v >= height) return false;
        size_t at = (size_t)v * (size_t)width + (size_t)u;
        return at < mask.size() && mask[at] != 0;
    }
};

// The pixel test of two placed sprites over the overlap of their boxes.
bool PreciseCollision(const CSprite* sprite1, const SpritePlacement& at1, const CSprite* sprite2,
                      const SpritePlacement& at2);
