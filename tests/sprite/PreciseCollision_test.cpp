// The pair test against a forward raster: each solid mask pixel of a sprite
// placed with whole-number scales covers a block of room pixels; two sprites
// collide exactly when their blocks share a room pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "sprite/Sprite_Class.h"

namespace {

constexpr int kRoom = 96;

struct Placed {
    CSprite sprite;
    SpritePlacement at;
    std::vector<uint8_t> covered;  // kRoom x kRoom
};

void Place(Placed& p, std::mt19937& rng) {
    static const float kScales[] = {1, 1, 1, 2, -1, -2, 4};
    CSprite& s = p.sprite;
    s.width = 1 + int(rng() % 8);
    s.height = 1 + int(rng() % 8);
    s.xorigin = int(rng() % s.width);
    s.yorigin = int(rng() % s.height);
    s.frameCount = 2;
    s.masks.assign(2, std::vector<uint8_t>((size_t)s.width * s.height));
    for (auto& mask : s.masks)
        for (auto& b : mask) b = rng() % 3 == 0;
    const bool sameScale = rng() % 2 == 0;
    float sx = kScales[rng() % 7], sy = sameScale ? sx : kScales[rng() % 7];
    int x = 32 + int(rng() % 32), y = 32 + int(rng() % 32);
    // The box is the frame's extent in room pixels.
    int l = x - int(s.xorigin * sx), r = x + int((s.width - s.xorigin) * sx);
    int t = y - int(s.yorigin * sy), b = y + int((s.height - s.yorigin) * sy);
    if (l > r) std::swap(l, r), l += 1, r += 1;
    if (t > b) std::swap(t, b), t += 1, b += 1;
    p.at = SpritePlacement{int(rng() % 5) - 2, {l, t, r - 1, b - 1}, x, y, sx, sy, 0};
    p.covered.assign(kRoom * kRoom, 0);
    const std::vector<uint8_t>& mask = *s.MaskOf(p.at.frame);
    for (int v = 0; v < s.height; ++v)
        for (int u = 0; u < s.width; ++u) {
            if (!mask[(size_t)v * s.width + u]) continue;
            int x0 = x + int((u - s.xorigin) * sx), x1 = x + int((u + 1 - s.xorigin) * sx);
            int y0 = y + int((v - s.yorigin) * sy), y1 = y + int((v + 1 - s.yorigin) * sy);
            if (x0 > x1) std::swap(x0, x1), x0 += 1, x1 += 1;
            if (y0 > y1) std::swap(y0, y1), y0 += 1, y1 += 1;
            for (int py = y0; py < y1; ++py)
                for (int px = x0; px < x1; ++px) p.covered[(size_t)py * kRoom + px] = 1;
        }
}

TEST(PreciseCollision, AgreesWithAForwardRasterOnRandomPairs) {
    std::mt19937 rng(1234);
    int hits = 0;
    for (int pair = 0; pair < 10000; ++pair) {
        Placed a, b;
        Place(a, rng);
        Place(b, rng);
        bool expected = false;
        for (int y = std::max(a.at.box.top, b.at.box.top); y <= std::min(a.at.box.bottom, b.at.box.bottom); ++y)
            for (int x = std::max(a.at.box.left, b.at.box.left); x <= std::min(a.at.box.right, b.at.box.right); ++x)
                expected = expected || (a.covered[(size_t)y * kRoom + x] && b.covered[(size_t)y * kRoom + x]);
        hits += expected;
        ASSERT_EQ(PreciseCollision(&a.sprite, a.at, &b.sprite, b.at), expected)
            << "pair " << pair << " scales " << a.at.xscale << "," << a.at.yscale << " / " << b.at.xscale << ","
            << b.at.yscale;
    }
    EXPECT_GT(hits, 500);  // the pairs overlap often enough to test both answers
}

TEST(PreciseCollision, OneStoredMaskServesEveryFrame) {
    CSprite s;
    s.width = s.height = 2;
    s.frameCount = 5;
    const uint8_t packed[2] = {0x80, 0x40};  // (0, 0) and (1, 1)
    s.storedMaskCount = 1;
    s.storedMaskData = packed;
    for (int frame = 0; frame < 5; ++frame) {
        SpritePlacement at{frame, {0, 0, 1, 1}, 0, 0, 1, 1, 0};
        EXPECT_TRUE(s.CollisionPoint(at, 0, 0));
        EXPECT_FALSE(s.CollisionPoint(at, 1, 0));
        EXPECT_TRUE(s.CollisionPoint(at, 1, 1));
    }
    EXPECT_FALSE(s.separateMasks);
    s.storedMaskData = nullptr;  // the bytes belong to the test
    s.storedMaskCount = 0;
}

// Frames of a run-time sprite: the tolerance decides which pixels are solid,
// and the shape kinds fill the box.
TEST(CollisionMask, KindsAndTolerance) {
    CSprite s;
    s.width = s.height = 10;
    s.frameCount = 1;
    CBitmap32 frame = CBitmap32::Solid(10, 10, 0);
    uint32_t* px = frame.Pixels();
    for (int i = 0; i < 100; ++i) px[i] = (uint32_t)(i % 2 ? 0x01 : 0xC8) << 24;  // alpha 1 or 200
    s.bitmaps.push_back(frame);
    s.BuildCollisionMask(true, BBOX_MODE_FULL, {0, 0, 9, 9}, MASK_KIND_ELLIPSE, 0);
    EXPECT_EQ(s.masks[0][4 * 10 + 0], 1);  // ((-4) / 4.5)^2 < 1
    EXPECT_EQ(s.masks[0][0], 0);
    s.BuildCollisionMask(true, BBOX_MODE_FULL, {0, 0, 9, 9}, MASK_KIND_PRECISE, 0);
    EXPECT_EQ(s.masks[0][1], 1);  // alpha 1 passes tolerance 0
    s.BuildCollisionMask(true, BBOX_MODE_FULL, {0, 0, 9, 9}, MASK_KIND_PRECISE, 100);
    EXPECT_EQ(s.masks[0][1], 0);  // alpha 1 does not pass tolerance 100
    EXPECT_EQ(s.masks[0][0], 1);  // alpha 200 does
    s.BuildCollisionMask(true, BBOX_MODE_AUTOMATIC, {0, 0, 0, 0}, MASK_KIND_RECTANGLE, 250);
    EXPECT_EQ(s.bboxRight, 0);  // nothing passes 250: the box collapses to 0, 0, 0, 0
}

}  // namespace
