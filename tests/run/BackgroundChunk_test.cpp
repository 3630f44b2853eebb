// Background chunks written by the image writer and read by the chunk walk:
// both layouts, tile sets, entries without a page, damaged tile tables, and
// the table's names.
#include <gtest/gtest.h>

#include "base/ImageReader.h"
#include "run/GameImageFixture.h"
#include "sprite/Background_Main.h"

namespace {

// Writes a small game image in memory, loads it through the fixture, and checks what the global
// background table then answers. Image writes the header first, then the page entry, then the
// backgrounds, because a background record needs the page entry's offset and that is known only
// once its chunk is written. Assertions on a load carry Released(), so an unexpected failure
// prints what the loader reported.
class BackgroundChunk : public ImageLoadTest {
protected:
    void TearDown() override {
        // The table is global, so it is emptied here or the next test would start with these
        // backgrounds.
        Background_Free();
        ImageLoadTest::TearDown();
    }
    // A header of that version, one page entry 20 x 12 in a 24 x 16 frame,
    // then the backgrounds (page offset 1 names that entry).
    std::vector<uint8_t> Image(bool version2, std::vector<BackgroundRecord> backgrounds) {
        ImageWriter w;
        WriteHeader(w, version2);
        TexturePageRecord page;
        page.fields[2] = 20, page.fields[3] = 12;  // source size
        page.fields[6] = 20, page.fields[7] = 12;  // target size
        page.fields[8] = 24, page.fields[9] = 16;  // bounding size
        std::vector<uint32_t> entries = WriteChunk_TPAG(w, {page});
        // The loop changes the by-value copy, so the caller's records keep their marker. Zero is
        // left alone and gives a background without a page.
        for (BackgroundRecord& b : backgrounds)
            if (b.pageEntryOffset) b.pageEntryOffset = entries[0];
        WriteChunk_BGND(w, backgrounds, version2);
        return w.Finish();
    }
    static BackgroundRecord Named(const char* name, bool withPage = true) {
        BackgroundRecord b;
        b.name = name;
        b.transparent = true;
        b.preload = false;
        b.pageEntryOffset = withPage ? 1 : 0;
        return b;
    }
};

TEST_F(BackgroundChunk, OlderLayoutReadsFiveWords) {
    BackgroundRecord empty;
    empty.present = false;
    ASSERT_TRUE(Load(Image(false, {Named("bg_sky"), empty, Named("bg_none", false)}))) << Released();
    EXPECT_EQ(Background_Count(), 3);
    const CBackground* sky = Background_Data(0);
    ASSERT_NE(sky, nullptr);
    // The size is the page entry's bounding size, 24 x 16, not its 20 x 12 source size.
    EXPECT_EQ(sky->GetWidth(), 24);
    EXPECT_EQ(sky->GetHeight(), 16);
    EXPECT_TRUE(sky->GetTransparent());
    EXPECT_FALSE(sky->GetSmooth());
    EXPECT_FALSE(sky->GetPreload());
    EXPECT_TRUE(sky->UsesImagePageEntry());
    // An absent record still takes its index: the count is 3 and the next background stays at 2.
    EXPECT_EQ(Background_Data(1), nullptr);
    EXPECT_STREQ(Background_Name(1), "<undefined>");
    const CBackground* none = Background_Data(2);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetWidth(), 0);
    EXPECT_EQ(none->GetHeight(), 0);
    EXPECT_EQ(none->GetTexture(), -1);
}

TEST_F(BackgroundChunk, Version2TileSetIsRead) {
    BackgroundRecord tiles = Named("ts_ground");
    tiles.tileWidth = 8, tiles.tileHeight = 4, tiles.borderX = 2, tiles.borderY = 1;
    tiles.tileColumns = 3, tiles.framesPerTile = 2, tiles.tileCount = 3;
    tiles.frameTime = 0x0000000500000007ull;
    // Three tiles of two frames each need 3 x 2 = 6 ids.
    tiles.tileIds = {10, 11, 12, 13, 14, 15};
    BackgroundRecord old = Named("ts_old");
    old.tileSetVersion = 1;
    ASSERT_TRUE(Load(Image(true, {tiles, old}))) << Released();
    const CBackground* b = Background_Data(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tileWidth, 8);
    EXPECT_EQ(b->tileHeight, 4);
    EXPECT_EQ(b->borderX, 2);
    EXPECT_EQ(b->borderY, 1);
    EXPECT_EQ(b->tileColumns, 3);
    EXPECT_EQ(b->framesPerTile, 2);
    EXPECT_EQ(b->tileCount, 3);
    EXPECT_EQ(b->frameTime, 0x0000000500000007ull);
    ASSERT_NE(b->tileIds, nullptr);
    // The ids are addressed as bytes, four to an id, so the sixth starts at byte 20 and holds 15.
    EXPECT_EQ(LoadU32(b->tileIds + 5 * 4), 15u);
    EXPECT_EQ(Background_Data(1)->tileCount, 0);  // a tile set before version 2 carries no tiles
}

TEST_F(BackgroundChunk, TileIdsPastTheImageFailTheChunk) {
    BackgroundRecord tiles = Named("ts_broken");
    // The count promises a million tiles while two ids are written, so the table would run past
    // the end of the image.
    tiles.tileCount = 1000000;
    tiles.tileIds = {1, 2};
    EXPECT_FALSE(Load(Image(true, {tiles})));
    EXPECT_NE(Released().find("BGND"), std::string::npos) << Released();
}

TEST_F(BackgroundChunk, FindIsCaseSensitiveAndSkipsDeletedSlots) {
    ASSERT_TRUE(Load(Image(false, {Named("bg_a"), Named("bg_b"), Named("bg_b")}))) << Released();
    // Two backgrounds carry this name and the lowest index wins; once slot 1 is deleted the search
    // reaches slot 2.
    EXPECT_EQ(Background_Find("bg_b"), 1);
    EXPECT_EQ(Background_Find("BG_B"), -1);
    EXPECT_TRUE(Background_Delete(1));
    EXPECT_FALSE(Background_Delete(1));
    EXPECT_EQ(Background_Find("bg_b"), 2);
    EXPECT_EQ(Background_Count(), 3);  // the slot stays
    // A new slot goes on the end, and the deleted slot 1 is not reused. The default name carries
    // the new index.
    EXPECT_EQ(Background_NewSlot(), 3);
    EXPECT_STREQ(Background_Name(3), "__newbackground3");
}

}  // namespace
