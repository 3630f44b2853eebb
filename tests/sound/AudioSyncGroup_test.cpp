// Sync groups: the software mix, and groups driven through the built-ins on
// OpenAL Soft's null output.
#include <algorithm>
#include <string>

#include "base/Console.h"
#include "sound/BuiltinTables.h"
#include "sound/OggEngineFixture.h"
#include "support/BuiltinCall.h"

namespace {

// One row of the table below. target is both an input and the buffer mixed into, and pcm needs as
// many samples as target, because the length passed to MixPcm comes from pcm.
struct MixCase {
    const char* name;
    std::vector<int16_t> target, pcm;
    float from, to;
    std::vector<int16_t> expected;
};

TEST(MixPcm, SumsScaledSamplesRampsTheGainAndClamps) {
    // The sum is cut toward zero, not rounded down: 10 + 5 * 0.5 = 12.5 gives 12, and 0 - 3 * 0.5
    // = -1.5 gives -1. In the falling ramp, sample 1 of 4 has gain 0.25 * (0 - 1) + 1 = 0.75, so
    // 10 + 750 = 760. The end gain itself is not reached within the call, which is why the rising
    // ramp stops at 750.
    const MixCase cases[] = {
        {"unit gain adds", {100, -200, 0, 5}, {1000, 1000, -3, 7}, 1.0f, 1.0f, {1100, 800, -3, 12}},
        {"half gain truncates toward zero", {0, 0, 10, -10}, {3, -3, 5, -5}, 0.5f, 0.5f, {1, -1, 12, -12}},
        {"clamps at both ends", {32000, -32000, 32767, -32767}, {1000, -1000, 1, -1}, 1.0f, 1.0f,
         {32767, -32767, 32767, -32767}},
        {"-32768 is never written", {-32767, 0}, {-32768, -32768}, 1.0f, 1.0f, {-32767, -32767}},
        // g = i / n * (to - from) + from over n = 4 samples.
        {"ramp from 0 to 1", {0, 0, 0, 0}, {1000, 1000, 1000, 1000}, 0.0f, 1.0f, {0, 250, 500, 750}},
        {"ramp from 1 to 0", {10, 10, 10, 10}, {1000, 1000, 1000, 1000}, 1.0f, 0.0f, {1010, 760, 510, 260}},
        {"zero gain keeps the target", {7, -7}, {30000, -30000}, 0.0f, 0.0f, {7, -7}},
    };
    for (const MixCase& c : cases) {
        std::vector<int16_t> target = c.target;
        // The length is in bytes, hence two for each sample. The mix happens in place, so it works
        // on a copy of the const row.
        MixPcm(target.data(), c.pcm.data(), (int32_t)c.pcm.size() * 2, c.from, c.to);
        EXPECT_EQ(target, c.expected) << c.name;
    }
    // A length of one byte holds no whole 16-bit sample. Mixing the buffer with itself would turn
    // the 5 into 10 if that sample were touched.
    std::vector<int16_t> one = {5};
    MixPcm(one.data(), one.data(), 1, 1.0f, 1.0f);  // under one sample: nothing
    EXPECT_EQ(one[0], 5);
}

TEST(MixPcm, TwoTracksOfAChunkSumLikeTheHandComputedMix) {
    std::vector<int16_t> a(OGG_CHUNK_BYTES / 2), b(OGG_CHUNK_BYTES / 2), mix(OGG_CHUNK_BYTES / 2, 0);
    // The tracks step by different amounts, so their sums vary along the chunk. Track a stays
    // within -10000 ... 9999 and half of b within -10000 ... 9999.5, so the sums here stay clear
    // of the clamp.
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = (int16_t)((int)(i * 37) % 20000 - 10000);
        b[i] = (int16_t)((int)(i * 91) % 40000 - 20000);
    }
    MixPcm(mix.data(), a.data(), OGG_CHUNK_BYTES, 1.0f, 1.0f);
    MixPcm(mix.data(), b.data(), OGG_CHUNK_BYTES, 0.5f, 0.5f);
    for (size_t i = 0; i < mix.size(); ++i) {
        // At unit gain the first pass stores a unchanged, so only the second pass cuts a fraction.
        // For i = 1 that is -9963 + 0.5 * -19909 = -19917.5, stored as -19917.
        int sum = (int)(0.5f * (float)b[i] + (float)a[i]);
        ASSERT_EQ(mix[i], std::clamp(sum, -32767, 32767)) << i;
    }
}

class SyncGroupTest : public OggEngineTest {
protected:
    void SetUp() override {
        OggEngineTest::SetUp();
        // The registry is emptied before the sound rows go in and again in TearDown, so that one
        // test's rows do not carry over to the next.
        Function_Free();
        RegisterTables({SoundLegacyBuiltinRows, SoundBuiltinRows});
        // The global console points at a member of this fixture while a test runs. TearDown has to
        // put the saved pointer back before the fixture object dies, or the global would dangle.
        m_saved = g_ReleaseConsole;
        g_ReleaseConsole = &m_console;
    }
    void TearDown() override {
        g_ReleaseConsole = m_saved;
        Function_Free();
        OggEngineTest::TearDown();
    }
    // Calls a built-in with real arguments and returns its number. The value is copied out before
    // the result is freed.
    static double Number(const char* name, std::vector<double> numbers = {}) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        RValue result = CallBuiltin(name, values);
        double value = result.val;
        FreeRValue(result);
        return value;
    }
    std::string Printed() const { return m_console.Text(); }

    TErrStreamConsole m_console;
    tagIConsole* m_saved = nullptr;
};

TEST_F(SyncGroupTest, ThirtyThirdSoundIsRefusedWithItsMessage) {
    double sound = AddOggSound(kOggMono);
    double group = Number("audio_create_sync_group", {0});
    ASSERT_EQ(group, 0.0);
    // Each accepted sound answers with its track number, 0 to 31, which fills the group. The
    // console is checked before the next call, so the message can only come from the 33rd sound.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(Number("audio_play_in_sync_group", {group, sound}), i);
    EXPECT_EQ(Printed().find("Too many"), std::string::npos);
    EXPECT_EQ(Number("audio_play_in_sync_group", {group, sound}), -1.0);
    EXPECT_NE(Printed().find("Too many sounds added to sync group, not adding this one.\n"), std::string::npos);
    Number("audio_destroy_sync_group", {group});
}

TEST_F(SyncGroupTest, SoundsWithoutSamplesAreRefused) {
    // Static because the asset keeps a bare pointer to these bytes and stays in g_Audio after the
    // test body has returned.
    static const uint8_t kNotOgg[] = "not an ogg stream at all";
    auto broken = std::make_unique<CAudioAsset>();
    broken->fileName = "broken.ogg";
    broken->compressed = 1;
    broken->compressedData = kNotOgg;
    broken->compressedLength = sizeof kNotOgg;
    g_Audio.assets.push_back(std::move(broken));
    g_Audio.assetNames.emplace_back("broken");
    double group = Number("audio_create_sync_group", {1});
    // The broken asset was added last, so its index is the size less one. The message names the
    // sound by its fileName, not by its entry in assetNames.
    EXPECT_EQ(Number("audio_play_in_sync_group", {group, (double)g_Audio.assets.size() - 1}), -1.0);
    EXPECT_NE(Printed().find("Sound broken.ogg has no samples"), std::string::npos);
    // An empty group ignores a start.
    Number("audio_start_sync_group", {group});
    EXPECT_EQ(Number("audio_sync_group_is_playing", {group}), 0.0);
    Number("audio_destroy_sync_group", {group});
}

TEST_F(SyncGroupTest, ShortSoundOfANonLoopingGroupWrapsToTheGroupPosition) {
    double group = Number("audio_create_sync_group", {0});
    Number("audio_play_in_sync_group", {group, (double)AddOggSound(kOggStereo)});
    Number("audio_start_sync_group", {group});
    EXPECT_EQ(Number("audio_sync_group_is_playing", {group}), 1.0);
    // Two and a half times the sound's 0.4 s: without the wrap it would
    // have ended and dropped out of the mix.
    TickUntil([group] {
        return Number("audio_sync_group_is_playing", {group}) == 0.0 ||
               Number("audio_sync_group_get_track_pos", {group}) > 1.0;
    });
    // The wait above also ends when the group stops playing, so a group that ended early fails in
    // these checks instead of using up the whole wait.
    SOggChannel* channel = g_OggAudio.FindChannel(-1, (int32_t)group);
    ASSERT_NE(channel, nullptr);
    // The group was created with 0, yet its channel loops: this is how a 0.4 s sound goes on
    // filling the mix.
    EXPECT_EQ(channel->state, OGG_LOOPING);
    double position = Number("audio_sync_group_get_track_pos", {group});
    // Above 0.5 the position is past the sound's own length, so it must be the group's. The wide
    // upper bound leaves room for a late poll on a busy machine.
    EXPECT_GT(position, 0.5);
    EXPECT_LT(position, 3.0);
    COggSyncGroup* record = g_OggAudio.Group((int32_t)group);
    EXPECT_EQ(record->restarts.load(), 0);

    Number("audio_destroy_sync_group", {group});
    EXPECT_EQ(Number("audio_sync_group_get_track_pos", {group}), -1.0);
    EXPECT_EQ(Number("audio_sync_group_is_playing", {group}), 0.0);
    EXPECT_EQ(Number("audio_create_sync_group", {0}), group);  // the slot is reused
}

// The debug panel's texts, as the overlay would draw them.
std::vector<std::pair<uint32_t, std::string>> s_panelTexts;
int s_panelRects = 0;

TEST_F(SyncGroupTest, TheDebugPanelNamesTheGroupAndItsChannels) {
    g_AudioHooks.overlayText = [](float, float, uint32_t colour, const char* text) {
        s_panelTexts.emplace_back(colour, text);
    };
    g_AudioHooks.overlayRect = [](float, float, float, float, uint32_t) { ++s_panelRects; };
    // Draws one frame and returns its texts. Both records are cleared first, so they describe that
    // frame alone, and the colours stay in s_panelTexts for the checks that follow a call.
    auto panel = [] {
        s_panelTexts.clear();
        s_panelRects = 0;
        g_OggAudio.DrawSyncDebug();
        std::vector<std::string> texts;
        for (const auto& [colour, text] : s_panelTexts) texts.push_back(text);
        return texts;
    };
    Number("audio_sync_group_debug", {-1});
    EXPECT_TRUE(panel().empty());
    Number("audio_sync_group_debug", {3});
    // The count is one past the highest slot ever used (earlier tests may have used some).
    const std::string count = "Audio Sync Count " + std::to_string(g_OggAudio.groups.size());
    EXPECT_EQ(panel(), std::vector<std::string>{count});

    const double group = Number("audio_create_sync_group", {1});
    Number("audio_play_in_sync_group", {group, (double)AddOggSound(kOggStereo)});
    Number("audio_sync_group_debug", {group});
    const std::vector<std::string> before = panel();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0], "Audio Sync Count " + std::to_string(g_OggAudio.groups.size()) + " Debug " +
                             std::to_string(int(group)) + ", 1 channels, 0 fails");
    EXPECT_EQ(before[1], "0 buffers queued");
    EXPECT_EQ(before[2].rfind("Channel 0 : ", 0), 0u) << before[2];
    EXPECT_EQ(s_panelTexts[2].first, 0xFF00FFFFu) << "cyan before the first start";

    Number("audio_start_sync_group", {group});
    // The stream thread queues the first buffers; on a loaded machine it can
    // take a while to be scheduled.
    std::vector<std::string> playing;
    // Stops as well when the panel no longer has three lines, so playing[1] is read only when it
    // exists; the assertion after the loop then reports the wrong count.
    TickUntil([&] {
        playing = panel();
        return playing.size() != 3u || playing[1] != "0 buffers queued";
    });
    ASSERT_EQ(playing.size(), 3u);
    EXPECT_NE(playing[1], "0 buffers queued");
    EXPECT_GT(s_panelRects, 1) << "a box a queued buffer and the play marker";
    EXPECT_EQ(s_panelTexts[2].first, 0xFF00FF00u) << "green while it plays at full gain";

    Number("audio_destroy_sync_group", {group});
    Number("audio_sync_group_debug", {0});
    // The hooks are global, so they are cleared here to keep later draws from adding to this
    // test's records.
    g_AudioHooks.overlayText = nullptr;
    g_AudioHooks.overlayRect = nullptr;
}

// Sources the library still hands out, given back at once.
int32_t FreeSourceCount() {
    std::vector<uint32_t> made;
    // Reading the error also clears it. One left over from an earlier call would otherwise end the
    // loop at the first source and give a count of 0.
    audio::Device().GetError();
    // The cap ends the loop even if the library never refuses a source.
    for (int i = 0; i < 4096; ++i) {
        uint32_t source = 0;
        audio::Device().GenSources(1, &source);
        if (audio::Device().GetError() != audio::kNoError) break;
        made.push_back(source);
    }
    if (!made.empty()) audio::Device().DeleteSources((int32_t)made.size(), made.data());
    return (int32_t)made.size();
}

TEST_F(SyncGroupTest, ThousandCyclesGiveEverySourceBack) {
    double sound = AddOggSound(kOggMono);
    int32_t before = FreeSourceCount();
    ASSERT_GT(before, 0);
    for (int cycle = 0; cycle < 1000; ++cycle) {
        double group = Number("audio_create_sync_group", {1});
        // Getting slot 0 in every cycle shows that the previous destroy released the group as well
        // as its sources.
        ASSERT_EQ(group, 0.0) << cycle;
        Number("audio_play_in_sync_group", {group, sound});
        Number("audio_start_sync_group", {group});
        Number("audio_destroy_sync_group", {group});
    }
    // The counts must be equal, so even a single source lost over the thousand cycles fails the
    // test.
    EXPECT_EQ(FreeSourceCount(), before);
}

}  // namespace
