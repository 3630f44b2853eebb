// Round trips: what each chunk writer lays out reads back through the
// runtime's own readers.
#include <cstring>

#include "GameImageFixture.h"
#include "base/ImageReader.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"

// Four header strings give only three pool entries, as the configuration name and the display name
// are equal. "game" is a string the header record brings by itself, and it comes first.
TEST_F(ImageLoadTest, StringPoolReadsBackInPlace) {
    ImageWriter w;
    HeaderRecord h;
    h.configName = "Config";
    h.projectName = "";
    h.displayName = "Config";  // shared with the configuration name
    WriteChunk_GEN8(w, h);
    ASSERT_TRUE(Load(w.Finish()));
    ASSERT_EQ(g_LoadedImage.stringCount, 3u);  // "game", "Config", ""
    const char* texts[] = {"game", "Config", ""};
    for (uint32_t i = 0; i < g_LoadedImage.stringCount; ++i) {
        // The table holds one 4-byte file offset per string, copied out with memcpy so that no
        // alignment is assumed. The text begins 4 bytes into its record, hence record + 4 below.
        uint32_t record;
        memcpy(&record, g_LoadedImage.stringOffsets + 4 * i, 4);
        const char* text = nullptr;
        ASSERT_TRUE(GameImage_ReadString(record + 4, &text));
        EXPECT_STREQ(text, texts[i]);
    }
    EXPECT_STREQ(g_GameHeader.gameName, "");
    EXPECT_STREQ(g_GameHeader.displayName, "Config");
    EXPECT_TRUE(IsWADPointer(g_GameHeader.displayName)) << "the display name is used in place";
}

TEST_F(ImageLoadTest, CodeRecordsPointAtTheirBodies) {
    const std::vector<uint32_t> words = {Instruction(9), 0x1234, 0x0000BEEF};
    for (bool current : {false, true}) {
        ImageWriter w;
        HeaderRecord h;
        h.bytecodeVersion = current ? 15 : 13;
        WriteChunk_GEN8(w, h);
        std::vector<uint32_t> bodies = WriteChunk_CODE(w, {{"kvl_Script_a", words, 3, 1, 4}}, current);
        ASSERT_TRUE(Load(w.Finish()));
        ASSERT_EQ(g_LoadedImage.codeCount, 1);
        uint32_t recordAt;
        memcpy(&recordAt, g_LoadedImage.codeOffsets, 4);
        const uint8_t* record = m_image.data() + recordAt;
        uint32_t length, relative;
        memcpy(&length, record + 4, 4);
        EXPECT_EQ(length, 12u);
        // In the older layout the body follows the 8-byte record head directly. The newer one
        // stores at record + 12 a distance counted from that very field: with the record at 100, a
        // stored 40 puts the body at 152.
        uint32_t bodyAt = recordAt + 8;
        if (current) {
            memcpy(&relative, record + 12, 4);
            bodyAt = recordAt + 12 + relative;
            EXPECT_EQ(record[8], 3);
            EXPECT_EQ(record[10], 1);
        }
        EXPECT_EQ(bodyAt, bodies[0]);
        EXPECT_EQ(WordAt(bodyAt + 4), 0x1234u);
        EXPECT_EQ(WordAt(bodyAt + 8), 0x0000BEEFu);
        // The second layout must load into an empty state.
        LoadGame_Free();
    }
}
