// The chunk walk hands the sound chunks to the audio engine when the game's
// options select it, and passes them over otherwise.
#include <gtest/gtest.h>

#include "GameImageFixture.h"
#include "code/Option.h"
#include "imagewriter/WaveWriter.h"
#include "sound/Audio_Group.h"
#include "sound/Audio_Main.h"

namespace {

// Builds a small game image and loads it through the chunk walk. What the walk reads lands in the
// global g_Audio, so its lists are cleared after each test; otherwise the test expecting a count
// of 0 could see an earlier test's sound.
class AudioChunkWalk : public ImageLoadTest {
protected:
    void TearDown() override {
        g_Audio.assets.clear();
        g_Audio.assetNames.clear();
        g_Audio.groups.clear();
        ImageLoadTest::TearDown();
    }

    // The image holds one sound, one group and one wave, so 0 is the only audioIndex that names an
    // existing entry.
    std::vector<uint8_t> Image(uint32_t optionFlags, int32_t audioIndex) {
        ImageWriter w;
        HeaderRecord header;
        header.roomOrder = {};
        WriteChunk_GEN8(w, header);
        OptionsRecord options;
        options.flags = optionFlags;
        WriteChunk_OPTN(w, options);
        SoundRecord sound;
        sound.name = "sndBeep";
        sound.audioIndex = audioIndex;
        WriteChunk_SOND(w, {sound});
        WriteChunk_AGRP(w, {"audiogroup_default"});
        WriteChunk_AUDO(w, {WriteToneWave(440, 0.1)});
        return w.Finish();
    }
};

TEST_F(AudioChunkWalk, TheEngineReadsTheChunksWhenTheOptionsSelectIt) {
    // Option flag 0x4 is what turns newAudio on during the load.
    ASSERT_TRUE(Load(Image(0x4, 0))) << Released();
    ASSERT_TRUE(g_Options.newAudio);
    ASSERT_EQ(Audio_Count(), 1);
    EXPECT_EQ(Audio_Find("sndBeep"), 0);
    EXPECT_STREQ(CAudioGroupTable::GetName(0), "audiogroup_default");
    ASSERT_NE(Audio_GetSound(0)->data, nullptr);
}

TEST_F(AudioChunkWalk, WithoutTheEngineTheChunksArePassedOver) {
    ASSERT_TRUE(Load(Image(0, 0))) << Released();
    EXPECT_EQ(Audio_Count(), 0);
}

TEST_F(AudioChunkWalk, AMalformedSoundChunkFailsTheLoadNamingIt) {
    // Entry 5 of 1 is out of range. The failure is reported under AUDO, the chunk with the waves,
    // not under SOND, which holds the index.
    EXPECT_FALSE(Load(Image(0x4, 5)));
    EXPECT_NE(Released().find("Failed to load chunk AUDO: a sound names audio entry 5 of 1\n"), std::string::npos)
        << Released();
}

}  // namespace
