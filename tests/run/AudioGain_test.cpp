/*
 * Checks how gains and fades of a sound and its voices reach the OpenAL source. A fade's
 * milliseconds become a number of frames when it is set, and each SoundTick then moves the gain by
 * one step. The source ends up with the voice's gain times the sound's gain. The fixture fixes the
 * game speed at 60 frames per second, because the frame counts depend on it.
 */
#include <gtest/gtest.h>

#include "base/Timing.h"
#include "world/room/Room_Main.h"
#include "sound/AudioFixture.h"

namespace {

class AudioGain : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        g_IsVersion2 = true;
        // The game speed is global, so it is saved here and restored in TearDown.
        savedSpeed = g_FrameTiming.gameSpeed;
        g_FrameTiming.gameSpeed.SetFPS(60.0);
        sound = AddToneSound("loop");
        id = Audio_PlaySimpleSound(sound, 1, 1);
    }
    void TearDown() override {
        g_FrameTiming.gameSpeed = savedSpeed;
        AudioEngineTest::TearDown();
    }
    float SourceGain() {
        return audio::Device().GetSourceFloat(Audio_Source(VoiceRecord(id)), audio::SourceFloat::Gain);
    }
    int32_t sound = 0;
    int32_t id = 0;
    GameSpeedTimer savedSpeed;
};

TEST_F(AudioGain, FadesCountFramesAtSixtyFramesPerSecond) {
    struct {
        int32_t milliseconds;
        // A frame is 1000 / 60 cut to 16 ms, so 1000 ms gives 62 frames and 33 ms gives 2. Results
        // below one, as for 1 or -5, become 1.
        int32_t frames;  // 16 ms per frame, at least one
    } cases[] = {{1, 1}, {16, 1}, {33, 2}, {1000, 62}, {-5, 1}};
    for (auto c : cases) {
        // An immediate gain of 0 gives each case the same start, so the step is 0.5 divided by the
        // frames.
        Audio_SoundGain(id, 0.0, 0);
        Audio_SoundGain(id, 0.5, c.milliseconds);
        CSoundInstance* voice = VoiceRecord(id);
        EXPECT_EQ(voice->fadeFrames, c.frames) << c.milliseconds;
        EXPECT_FLOAT_EQ(voice->gainStep, 0.5f / c.frames);
        for (int i = 0; i < c.frames; ++i) SoundTick();
        EXPECT_NEAR(Audio_SoundGetGain(id), 0.5f, 1e-5);
        EXPECT_NEAR(SourceGain(), 0.5f, 1e-5);
        EXPECT_EQ(voice->fadeFrames, 0);
    }
}

TEST_F(AudioGain, OlderDataFadesAtTheRoomSpeedOrThirty) {
    g_IsVersion2 = false;
    ASSERT_EQ(g_pCurrentRoom, nullptr);
    // With no current room the speed is 30, and 1000 / 33 gives 30 frames.
    Audio_SoundGain(id, 0.0, 1000);
    EXPECT_EQ(VoiceRecord(id)->fadeFrames, 30);  // 33 ms per frame
}

TEST_F(AudioGain, FadesClampButImmediateGainsDoNot) {
    Audio_SoundGain(id, 1.5, 16);
    SoundTick();
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(id), 1.0f);
    Audio_SoundGain(id, 1.5, 0);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(id), 1.5f);
    EXPECT_FLOAT_EQ(SourceGain(), 1.5f);
    // Immediate gains have no upper limit here, but a negative one still becomes 0.
    Audio_SoundGain(id, -1.0, 0);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(id), 0.0f);
}

TEST_F(AudioGain, SoundGainScalesItsVoicesAndFadesWithTheTick) {
    Audio_SoundGain(id, 0.5, 0);
    Audio_SoundGain(sound, 0.5, 0);
    EXPECT_FLOAT_EQ(SourceGain(), 0.25f);
    // 33 ms is two frames, so the sound's gain goes 0.5, 0.25, 0. With the voice at 0.5 the source
    // gets 0.125, then 0.
    Audio_SoundGain(sound, 0.0, 33);
    SoundTick();
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(sound), 0.25f);
    EXPECT_FLOAT_EQ(SourceGain(), 0.125f);
    SoundTick();
    EXPECT_FLOAT_EQ(SourceGain(), 0.0f);
}

TEST_F(AudioGain, SettingTheSameGainWritesNothing) {
    // The source's gain is changed behind the engine's back; an unchanged
    // gain with no fade does not write it again.
    audio::Device().SetSourceFloat(Audio_Source(VoiceRecord(id)), audio::SourceFloat::Gain, 0.3f);
    // The voice's gain is already 1, so the 0.3 written directly survives.
    Audio_SoundGain(id, 1.0, 0);
    EXPECT_FLOAT_EQ(SourceGain(), 0.3f);
    Audio_SoundGain(id, 0.8, 0);
    EXPECT_FLOAT_EQ(SourceGain(), 0.8f);
}

TEST_F(AudioGain, QueriesOfMissingSoundsGiveTheDefaults) {
    EXPECT_EQ(Audio_SoundGetGain(999), 0.0f);
    EXPECT_EQ(Audio_SoundGetPitch(499999), 1.0f);
    // A voice id has no type of its own and gives -1.
    EXPECT_EQ(Audio_GetType(id), -1);
    EXPECT_EQ(Audio_GetType(sound), 0);
    EXPECT_TRUE(Audio_Exists(sound));
    EXPECT_FALSE(Audio_Exists(100000));
}

}  // namespace
