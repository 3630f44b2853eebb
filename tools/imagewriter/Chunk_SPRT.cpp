/*
 * Lays out sprite entries behind a table of offsets, where an absent sprite keeps a zero slot. An
 * entry starts with a fixed header, then branches on layout and type: vector and skeleton sprites
 * carry their own payload and end early, while bitmap sprites go on to frame offsets and packed
 * masks. Padding is measured on the absolute position in the image.
 */
#include "ImageWriter.h"
#include "../../src/sprite/skeleton/SkeletonScramble.h"

namespace {

// Each row starts on a fresh byte, leftmost pixel in the top bit. At width 10 a row takes (10 + 7)
// / 8 = 2 bytes, and pixel 9 sets 0x80 >> 1 = 0x40 in the second. Pixels past the width or past
// the end of a short mask stay 0.
void WriteMask(ImageWriter& w, const SpriteRecord& s, const std::vector<uint8_t>& mask) {
    const int32_t rowBytes = (s.width + 7) / 8;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t b = 0; b < rowBytes; ++b) {
            uint8_t packed = 0;
            for (int32_t bit = 0; bit < 8; ++bit) {
                size_t at = (size_t)y * s.width + (size_t)(b * 8 + bit);
                if (b * 8 + bit < s.width && at < mask.size() && mask[at]) packed |= uint8_t(0x80 >> bit);
            }
            w.U8(packed);
        }
}

// The text is taken by value because scrambling works in place and must not change the sprite
// record.
void WriteScrambled(ImageWriter& w, std::string text) {
    skel::ScrambleText(reinterpret_cast<uint8_t*>(text.data()), text.size());
    for (char c : text) w.U8((uint8_t)c);
}

void WriteSkeleton(ImageWriter& w, const SpriteRecord& s) {
    w.U32(1);
    w.U32((uint32_t)s.skeletonJson.size());
    w.U32((uint32_t)s.skeletonAtlas.size());
    w.U32((uint32_t)s.skeletonImage.size());
    w.I32(s.skeletonImageWidth);
    w.I32(s.skeletonImageHeight);
    WriteScrambled(w, s.skeletonJson);
    WriteScrambled(w, s.skeletonAtlas);
    for (uint8_t b : s.skeletonImage) w.U8(b);
    while (w.Position() % 4) w.U8(0);
}

void WriteSprite(ImageWriter& w, const SpriteRecord& s, bool version2) {
    w.StringRef(s.name);
    for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop}) w.I32(v);
    for (bool flag : {s.transparent, s.smooth, s.preload}) w.U32(flag ? 1 : 0);
    w.I32(s.bboxMode);
    w.U32(s.precise ? 1 : 0);
    w.I32(s.xorigin);
    w.I32(s.yorigin);
    const int32_t frames = (int32_t)s.pageEntryOffsets.size();
    if (s.newerLayout) {
        // -1 stands where the older layout has its frame count, which tells the two layouts apart.
        w.I32(-1);
        w.U32(1);
        w.I32(s.type);
        if (version2) {
            w.F32(s.speed);
            w.I32(s.speedType);
        }
        if (s.type == 1) {
            w.U32(s.vectorFormat);
            if (s.vectorFormat >= 8) {
                w.U32((uint32_t)s.vectorPageEntryOffsets.size());
                for (uint32_t offset : s.vectorPageEntryOffsets) w.U32(offset);
            }
            w.Bytes(s.vectorPayload.data(), s.vectorPayload.size());
            return;
        }
        if (s.type == 2) WriteSkeleton(w, s);
        // Types other than 0 end here, without frame offsets or masks.
        if (s.type != 0) return;
        // Without version-2 data the newer layout carries no frames.
        if (!version2) {
            w.U32(0);
            return;
        }
        w.I32(frames);
    } else {
        w.I32(frames);
    }
    for (uint32_t offset : s.pageEntryOffsets) w.U32(offset);
    w.U32((uint32_t)s.masks.size());
    for (const std::vector<uint8_t>& mask : s.masks) WriteMask(w, s, mask);
    while (w.Position() % 4) w.U8(0);
}

}  // namespace

void WriteChunk_SPRT(ImageWriter& w, const std::vector<SpriteRecord>& sprites, bool version2) {
    w.BeginChunk("SPRT");
    w.U32((uint32_t)sprites.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < sprites.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (!sprites[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        WriteSprite(w, sprites[i], version2);
    }
    w.EndChunk();
}
