// Sprite chunks written by the image writer and read by the chunk walk: both
// layouts, shared and separate masks, and damaged entries.
#include <gtest/gtest.h>

#include <cstring>

#include "run/GameImageFixture.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// Builds images with a header, a TPAG chunk and an SPRT chunk for the loader under test. Loaded
// sprites keep pointers to page entries inside m_image, so Sprite_Init runs before the base class
// tears down.
class SpriteChunk : public ImageLoadTest {
protected:
    void TearDown() override {
        Sprite_Init();
        ImageLoadTest::TearDown();
    }
    // A header of that version, three page entries, then the sprites.
    std::vector<uint8_t> Image(bool version2, std::vector<SpriteRecord> sprites) {
        ImageWriter w;
        WriteHeader(w, version2);
        TexturePageRecord page;
        page.fields[2] = page.fields[3] = 4;
        m_entries = WriteChunk_TPAG(w, {page, page, page});
        // Records name their page entries from 1; TPAG must be written first, since only then are
        // the real offsets known. Zero stays zero.
        for (SpriteRecord& s : sprites)
            for (uint32_t& ref : s.pageEntryOffsets) ref = ref ? m_entries[ref - 1] : 0;
        WriteChunk_SPRT(w, sprites, version2);
        return w.Finish();
    }
    // A 10 x 3 sprite of three frames whose masks are given by rows.
    static SpriteRecord ThreeFrames(bool newer, int masks) {
        SpriteRecord s;
        s.name = "spr_three";
        s.width = 10;
        s.height = 3;
        s.bboxLeft = 1, s.bboxRight = 8, s.bboxTop = 0, s.bboxBottom = 2;
        s.xorigin = 5, s.yorigin = 1;
        s.newerLayout = newer;
        s.speed = 12.5f;
        s.speedType = 1;
        s.pageEntryOffsets = {1, 2, 3};  // replaced by entry offsets
        for (int m = 0; m < masks; ++m) {
            std::vector<uint8_t> bytes(30);
            // Masks hold one byte per pixel, row by row. Mask m sets column m + 1 of row m: for m
            // = 2, byte 23 is column 3 of row 2.
            bytes[(size_t)m * 10 + (size_t)m + 1] = 1;  // one solid pixel per mask
            bytes[29] = 1;
            s.masks.push_back(bytes);
        }
        return s;
    }
    std::vector<uint32_t> m_entries;
};

// masks must be 1 (shared) or 3 (one per frame); the test divides by it.
struct LayoutCase {
    bool version2, newer;
    int masks;
};

class SpriteLayouts : public SpriteChunk, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SpriteLayouts, LoadFramesOriginsBoxesAndMasks) {
    const LayoutCase c = GetParam();
    // The absent record still takes index 0, so spr_three must land at 1.
    ASSERT_TRUE(Load(Image(c.version2, {SpriteRecord{.present = false}, ThreeFrames(c.newer, c.masks)})))
        << Released();
    ASSERT_EQ(Sprite_Count(), 2);
    EXPECT_FALSE(Sprite_Exists(0));
    EXPECT_STREQ(Sprite_Name(0), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_three"), 1);
    const CSprite* s = Sprite_Data(1);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "spr_three");
    EXPECT_EQ(s->frameCount, 3);
    ASSERT_EQ(s->pageEntries.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((const uint8_t*)s->pageEntries[(size_t)i], m_image.data() + m_entries[(size_t)i]);
    EXPECT_EQ(s->width, 10);
    EXPECT_EQ(s->xorigin, 5);
    EXPECT_EQ(s->yorigin, 1);
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxRight, 8);
    EXPECT_EQ(s->bboxBottom, 2);
    EXPECT_EQ(s->cullRadius, 6);  // ceil(sqrt(25 + 4))
    // The stored speed counts only when both the header and the sprite use the newer form;
    // otherwise 30 is expected.
    EXPECT_EQ(s->playbackSpeed, c.newer && c.version2 ? 12.5f : 30.0f);
    // Masks are unpacked by the first test that needs them.
    EXPECT_FALSE(s->masksPresent);
    SpritePlacement at{0, {-5, -1, 4, 1}, 0, 0, 1, 1, 0};
    for (int frame = 0; frame < 3; ++frame) {
        at.frame = frame;
        int mask = frame % c.masks;
        // Pixel (u, mask) lies at (u - 5, mask - 1) because the origin is (5, 1). A shared mask
        // makes every frame test row 0; with three masks, frame 2 tests row 2, where columns 3 and
        // 9 are solid.
        for (int u = 0; u < 10; ++u)
            EXPECT_EQ(s->CollisionPoint(at, u - 5, mask - 1), u == mask + 1 || (mask == 2 && u == 9)) << frame << " " << u;
        EXPECT_TRUE(s->CollisionPoint(at, 4, 1));  // the last pixel of every mask
    }
    EXPECT_EQ(s->separateMasks, c.masks == 3);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpriteLayouts,
                         ::testing::Values(LayoutCase{false, false, 3}, LayoutCase{false, false, 1},
                                           LayoutCase{true, false, 3}, LayoutCase{true, true, 1},
                                           LayoutCase{true, true, 3}));

TEST_F(SpriteChunk, NewerLayoutBeforeVersionTwoHasNoFrames) {
    // The load itself must succeed, yet the three page entries written must not become frames.
    SpriteRecord s = ThreeFrames(true, 0);
    ASSERT_TRUE(Load(Image(false, {s}))) << Released();
    EXPECT_EQ(Sprite_Data(0)->frameCount, 0);
}

TEST_F(SpriteChunk, DamagedEntriesAreRefusedWithTheirReason) {
    std::vector<uint8_t> image = Image(false, {ThreeFrames(false, 3)});
    // Mask count word made huge: the masks would run past the image.
    size_t spriteAt = 0;
    // The tag and the length take 8 bytes, so spriteAt is the sprite count and the first sprite's
    // offset follows 4 bytes later.
    for (size_t i = 8; i + 4 <= image.size(); ++i)
        if (std::memcmp(image.data() + i, "SPRT", 4) == 0) spriteAt = i + 8;
    ASSERT_NE(spriteAt, 0u);
    uint32_t entry;
    std::memcpy(&entry, image.data() + spriteAt + 4, 4);
    // In the older layout the mask count follows 60 bytes of fields and three 4-byte frame
    // offsets. The entry offset counts from the start of the image.
    uint32_t maskCountAt = entry + 60 + 3 * 4;
    uint32_t huge = 0x10000000;
    std::memcpy(image.data() + maskCountAt, &huge, 4);
    EXPECT_FALSE(Load(image));
    EXPECT_NE(Released().find("Failed to load chunk SPRT"), std::string::npos) << Released();
}

TEST_F(SpriteChunk, DeletedSlotsAreNotReused) {
    ASSERT_TRUE(Load(Image(false, {ThreeFrames(false, 1)}))) << Released();
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_FALSE(Sprite_Exists(0));
    EXPECT_EQ(Sprite_Find("spr_three"), -1);
    EXPECT_EQ(Sprite_Count(), 1);
    // The deleted slot still counts, so the new sprite gets index 1 and takes its default name
    // from it.
    EXPECT_EQ(Sprite_CreateEmpty(), 1);
    EXPECT_STREQ(Sprite_Name(1), "__newsprite1");
}

}  // namespace
