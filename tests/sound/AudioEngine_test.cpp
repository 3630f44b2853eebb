/*
 * Checks how the engine hands out, refuses, steals, mutes, pauses and releases voices, and how the
 * hardware starts and ends. The tests share the engine global g_Audio, which the fixture starts
 * before each test and ends after it. A sound goes in as an asset whose index is its sound id; a
 * play returns a voice id, which leads to a voice record and through that to an output source.
 * Many tests compare both ends, the record and the source. Some calls only ask for a change that
 * SoundTick carries out, so the number and place of the ticks are part of what is tested.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "sound/Audio_Emitter.h"
#include "sound/Sound_Main.h"
#include "sound/AudioFixture.h"
#include "support/ConsoleCapture.h"

namespace {

// Fills the pool with looping voices of the given priorities (one per source).
std::vector<int32_t> FillPool(int32_t sound, const std::vector<float>& priorities) {
    // In a fresh pool the ids come back in slot order, so ids[n] is the voice on source n; the
    // stealing tests index by that. Looping keeps a voice from ending by itself and freeing its
    // slot in the middle of a test.
    std::vector<int32_t> ids;
    for (float priority : priorities) ids.push_back(Audio_PlaySimpleSound(sound, priority, 1));
    return ids;
}

using AudioVoices = AudioEngineTest;

TEST_F(AudioVoices, StartUpMakesTheDefaultPoolAndListener) {
    EXPECT_EQ(g_Audio.sourceCount, 128);
    EXPECT_EQ(g_Audio.voiceLimit, 128);
    EXPECT_EQ(g_Audio.sources.size(), 128u);
    ASSERT_TRUE(g_Audio.listener);
    // The default listener looks along +z with +y up.
    EXPECT_EQ(g_Audio.listener->lookAtZ, 1.0f);
    EXPECT_EQ(g_Audio.listener->upY, 1.0f);
    EXPECT_STRNE(Audio_GetOutputDeviceName(), "");
}

TEST_F(AudioVoices, IdsRiseFromTheBaseAlsoWhenAStartFails) {
    int32_t sound = AddToneSound("snd");
    auto silent = std::make_unique<CAudioAsset>();  // no buffer: its start fails
    g_Audio.assets.push_back(std::move(silent));
    g_Audio.assetNames.emplace_back("silent");
    // A sound id is the index into assets, so the asset and its name are pushed together to keep
    // the two lists in step.
    int32_t silentSound = (int32_t)g_Audio.assets.size() - 1;

    // Ids are never reused in a process: they go on from where earlier tests
    // left them, from 400001 at the start.
    int32_t base = g_Audio.nextVoiceId;
    EXPECT_GE(base, 400001);
    int32_t first = Audio_PlaySimpleSound(sound, 1, 0);
    // The id is spent before the start is tried. With a base of 400001 the three plays get 400001,
    // 400002 (failed) and 400003.
    int32_t failed = Audio_PlaySimpleSound(silentSound, 1, 0);
    int32_t third = Audio_PlaySimpleSound(sound, 1, 0);
    EXPECT_EQ(first, base);
    EXPECT_EQ(failed, base + 1);
    EXPECT_EQ(third, base + 2);
    EXPECT_FALSE(Audio_IsPlaying(failed));
    EXPECT_TRUE(Audio_IsPlaying(third));

    // Capturing begins here so that the compared text holds nothing from the plays above.
    ReleaseConsoleCapture console;
    EXPECT_EQ(Audio_PlaySimpleSound(999, 1, 0), 0);  // no such sound: no id is spent
    EXPECT_EQ(console.Text(), "Error: no sound exists for soundid 999\n");
    // The refused sound id 999 left the counter alone, so this play gets the id right after the
    // third one.
    EXPECT_EQ(Audio_PlaySimpleSound(sound, 1, 0), base + 3);
}

// One filled pool and its outcome. Slots not listed in lowered keep priority 5, and a case's slot
// numbers must stay below 128 because they index the priority list directly.
struct StealCase {
    const char* name;
    float newPriority;
    std::vector<std::pair<int, float>> lowered;  // slot, priority
    int expectedSlot;                            // -1: the play is refused
};

class AudioStealing : public AudioEngineTest, public testing::WithParamInterface<StealCase> {};

// Fills all 128 slots, plays one more sound and checks which voice gave way, or that none did.
TEST_P(AudioStealing, The129thSoundTakesTheLowestStrictlyLowerPriority) {
    const StealCase& c = GetParam();
    int32_t sound = AddToneSound("loop");
    std::vector<float> priorities(128, 5.0f);
    for (auto [slot, priority] : c.lowered) priorities[slot] = priority;
    std::vector<int32_t> ids = FillPool(sound, priorities);
    // Everything below indexes ids by slot, so the test stops here if the pool is not exactly
    // full.
    ASSERT_EQ(g_Audio.voices.size(), 128u);

    int32_t id = Audio_PlaySimpleSound(sound, c.newPriority, 1);
    if (c.expectedSlot < 0) {
        EXPECT_EQ(id, -1);
    } else {
        // Ids start at 400001 and filling the pool spent 128 of them, at the earliest 400001 to
        // 400128, so a new id must lie above that.
        ASSERT_GT(id, 400128);
        EXPECT_EQ(Audio_FindInstance(id)->sourceIndex, c.expectedSlot);
        // The voice that lost its slot no longer answers to its old id, although the slot itself
        // is playing again.
        EXPECT_FALSE(Audio_IsPlaying(ids[c.expectedSlot]));
    }
    // For a refused play expectedSlot is -1, which matches no slot, so all 128 old voices must
    // still be playing.
    for (int slot = 0; slot < 128; ++slot) {
        if (slot != c.expectedSlot) {
            EXPECT_TRUE(Audio_IsPlaying(ids[slot])) << "slot " << slot;
        }
    }
    // Stealing replaces a voice and does not add one, so the count holds whether the play was
    // taken or refused.
    EXPECT_EQ(g_Audio.voices.size(), 128u);
}

// A new sound needs a priority strictly above the lowest one in the pool: 5 against 5 is refused,
// and so is 4 against 4.5. Between two voices at 1 the slot number decides, so slot 7 wins
// although 40 is listed first. The value -1000000000 is what a soft stop leaves on a voice, which
// puts it ahead of a live voice at priority 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioStealing,
    testing::Values(StealCase{"EqualPrioritiesAreNeverTaken", 5.0f, {}, -1},
                    StealCase{"LowerNewPriorityIsRefused", 4.0f, {{10, 4.5f}}, -1},
                    StealCase{"LowestWins", 6.0f, {{10, 3.0f}, {20, 1.0f}, {30, 2.0f}}, 20},
                    StealCase{"EarlierSlotWinsBetweenEquals", 6.0f, {{40, 1.0f}, {7, 1.0f}}, 7},
                    StealCase{"SoftStoppedVoiceGoesFirst", 0.5f, {{50, 0.0f}, {60, -1000000000.0f}}, 60}),
    [](const testing::TestParamInfo<StealCase>& info) { return std::string(info.param.name); });

TEST_F(AudioVoices, SoftStopSilencesAtOnceAndStopsTwoTicksLater) {
    int32_t sound = AddToneSound("loop");
    int32_t id = Audio_PlaySimpleSound(sound, 3, 1);
    // The record is fetched before the stop because the checks below follow it after the id has
    // ceased to answer.
    CSoundInstance* voice = VoiceRecord(id);
    Audio_StopSound(id);
    EXPECT_FALSE(Audio_IsPlaying(id));  // the id no longer answers
    EXPECT_EQ(voice->priority, -1000000000.0f);
    // The gain is zero both in the record and on the source, while the source itself goes on
    // playing silently until the ticks stop it.
    EXPECT_EQ(voice->gain, 0.0f);
    EXPECT_EQ(audio::Device().GetSourceFloat(Audio_Source(voice), audio::SourceFloat::Gain), 0.0f);
    EXPECT_EQ(SourceStateOf(id), audio::SourceState::Playing);

    // The first tick leaves the voice active and the second one stops the source. A single tick
    // here would find it still held.
    SoundTick();
    EXPECT_TRUE(voice->active);
    SoundTick();
    EXPECT_FALSE(voice->active);
    EXPECT_EQ(SourceStateOf(id), audio::SourceState::Stopped);
}

TEST_F(AudioVoices, StopAllImmediateStopsEverySource) {
    int32_t sound = AddToneSound("loop");
    std::vector<int32_t> ids = FillPool(sound, std::vector<float>(5, 1.0f));
    // With true the sources stop within the call, so no tick is needed. The records stay in the
    // table with active off, which is why VoiceRecord still finds them.
    Audio_StopAll(true);
    for (int32_t id : ids) {
        EXPECT_FALSE(VoiceRecord(id)->active);
        EXPECT_EQ(SourceStateOf(id), audio::SourceState::Stopped);
    }
}

TEST_F(AudioVoices, APausedVoiceIsBothPlayingAndPaused) {
    int32_t sound = AddToneSound("loop");
    int32_t id = Audio_PlaySimpleSound(sound, 1, 1);
    // Pausing by sound id reaches the voices playing that sound, and the paused state can then be
    // asked for by voice id or by sound id.
    Audio_PauseSound(sound);
    EXPECT_TRUE(Audio_IsPlaying(id));
    EXPECT_TRUE(Audio_IsPaused(id));
    EXPECT_TRUE(Audio_IsPaused(sound));
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(id));
    EXPECT_EQ(SourceStateOf(id), audio::SourceState::Playing);
}

TEST_F(AudioVoices, AnEndedSoundKeepsItsVoiceUntilTheVoiceIsNeeded) {
    int32_t sound = AddToneSound("short", 440, 0.02);
    int32_t id = Audio_PlaySimpleSound(sound, 1, 0);
    // The output plays in real time, so the test waits for the source to stop. The wait runs no
    // SoundTick, so no tick can release the voice before the checks.
    patience::Eventually([id] {
        audio::Device().GetError();
        return SourceStateOf(id) == audio::SourceState::Stopped;
    });
    ASSERT_EQ(SourceStateOf(id), audio::SourceState::Stopped);
    // The record and the source disagree here: nothing has released the voice yet, but its source
    // has run out.
    EXPECT_TRUE(VoiceRecord(id)->active);
    EXPECT_FALSE(Audio_Exists(id));  // the stopped source answers
    // This play needs a voice, so the ended one is released and its slot 0 is handed out again.
    int32_t next = Audio_PlaySimpleSound(sound, 1, 0);
    EXPECT_EQ(Audio_FindInstance(next)->sourceIndex, 0);  // the released slot is reused
}

TEST_F(AudioVoices, PitchIsClampedAndReachesTheSource) {
    int32_t sound = AddToneSound("loop");
    int32_t id = Audio_PlaySimpleSound(sound, 1, 1);
    // The bounds are 0.0039 and 256: asking 0 gives 0.0039, asking 1000 gives 256, and 1.5 passes
    // unchanged. The float comparison is tight enough to tell 0.0039 from 1/256, which is
    // 0.00390625.
    struct {
        double asked;
        float stored;
    } cases[] = {{0.0, 0.0039f}, {1000.0, 256.0f}, {1.5, 1.5f}};
    for (auto c : cases) {
        Audio_SoundPitch(id, c.asked);
        EXPECT_FLOAT_EQ(Audio_SoundGetPitch(id), c.stored);
        EXPECT_FLOAT_EQ(audio::Device().GetSourceFloat(Audio_Source(VoiceRecord(id)), audio::SourceFloat::Pitch),
                        c.stored);
    }
    // A sound id takes a pitch too, and reads it back under that same id.
    Audio_SoundPitch(sound, 2.0);
    EXPECT_FLOAT_EQ(Audio_SoundGetPitch(sound), 2.0f);
    // A new voice in a reused slot starts at its own pitch 1.
    Audio_StopAll(true);
    // The getter reports the voice's own pitch, so it gives 1 although 2 was set on the sound
    // above.
    int32_t next = Audio_PlaySimpleSound(sound, 1, 1);
    EXPECT_FLOAT_EQ(Audio_SoundGetPitch(next), 1.0f);
}

TEST_F(AudioVoices, OutputErrorsArePrintedAtTheirCheckpoint) {
    SoundTick();  // the listener reaches the output; later ticks write nothing of it
    ReleaseConsoleCapture console;
    // An unknown source name raises OpenAL's invalid name error, 40961 or 0xA001, which stays
    // pending until somebody reads it.
    audio::Device().SetSourceFloat(0xdead, audio::SourceFloat::Gain, 1.0f);  // no such source
    SoundTick();
    // Reading an OpenAL error clears it. Had the tick not read it first, this label would show up
    // in the text compared below.
    Audio_CheckError("after the tick");  // the tick's check cleared it
    audio::Device().SetSourceFloat(0xdead, audio::SourceFloat::Gain, 1.0f);
    // A null label leaves out the part in brackets, which gives the second, shorter line.
    Audio_CheckError(nullptr);
    EXPECT_EQ(console.Text(), "OpenAL error: 40961 (Audio_Tick Start)\nOpenAL error: 40961\n");
}

TEST_F(AudioVoices, TrackPositionsOfVoicesAndSounds) {
    int32_t sound = AddToneSound("loop", 440, 1.0);
    int32_t id = Audio_PlaySimpleSound(sound, 1, 1);
    Audio_SetTrackPos(id, 0.5);
    // A playing voice reports where the output is, hence the wide tolerance. The sound's own
    // position below does not move and can be compared exactly.
    EXPECT_NEAR(Audio_GetTrackPos(id), 0.5f, 0.1f);  // the output moves on meanwhile
    Audio_SetTrackPos(sound, -1.0);                    // a negative time is the start
    EXPECT_EQ(Audio_GetTrackPos(sound), 0.0f);
    Audio_SetTrackPos(sound, 0.75);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(sound), 0.75f);
    int32_t next = Audio_PlaySimpleSound(sound, 1, 1);  // later plays start there
    // The play begins at 0.75; the bound sits slightly lower to leave room for rounding to the
    // output's blocks.
    EXPECT_GE(Audio_GetTrackPos(next), 0.7f);
    ReleaseConsoleCapture console;
    Audio_SetTrackPos(200000, 1.0);
    EXPECT_EQ(console.Text(), "Error: audio_sound_set_track_position not supported on sound queues.\n");
}

TEST_F(AudioVoices, PlayingAtAPointUsesTheGivenFalloff) {
    int32_t sound = AddToneSound("loop");
    // After the point come the reference distance 50, the maximum distance 500 and the falloff
    // factor 2, checked on the source below.
    int32_t id = Audio_PlaySoundAt(sound, 10, 0, 0, 50, 500, 2, 1, 1);
    ASSERT_TRUE(Audio_IsPlaying(id));
    uint32_t source = Audio_Source(VoiceRecord(id));
    EXPECT_EQ(audio::Device().GetSourceFloat(source, audio::SourceFloat::ReferenceDistance), 50.0f);
    EXPECT_EQ(audio::Device().GetSourceFloat(source, audio::SourceFloat::MaxDistance), 500.0f);
    EXPECT_EQ(audio::Device().GetSourceFloat(source, audio::SourceFloat::RolloffFactor), 2.0f);
    EXPECT_TRUE(VoiceRecord(id)->loop);
}

TEST_F(AudioVoices, EmitterVoicesFollowTheEmitterAndLeaveItWhenTheyEnd) {
    int32_t sound = AddToneSound("loop");
    // The emitter table lives as long as the program.
    EXPECT_EQ(Audio_PlaySound((int32_t)g_Audio.emitters.size(), sound, 1, 1), -1);
    int32_t emitter = Audio_CreateEmitter();
    ASSERT_GE(emitter, 0);
    Audio_EmitterPosition(emitter, 10, 20, 0);
    int32_t id = Audio_PlaySound(emitter, sound, 1, 1);
    CSoundInstance* voice = VoiceRecord(id);
    ASSERT_TRUE(voice);
    // The voice points at its emitter as soon as the play returns, while the emitter's own list is
    // checked after a tick.
    EXPECT_EQ(voice->emitter, g_Audio.emitters[emitter].get());
    SoundTick();
    EXPECT_EQ(g_Audio.emitters[emitter]->voices[0], voice);

    Audio_FreeEmitter(emitter);
    {
        ReleaseConsoleCapture console;
        EXPECT_EQ(Audio_PlaySound(emitter, sound, 1, 1), -1);
        EXPECT_EQ(console.Text(),
                  "Audio_PlaySound Attempting to play sound on inactive emitter " + std::to_string(emitter) + "\n");
    }
    // Freeing the emitter does not cut its voice off at once. As with a soft stop, the voice is
    // gone after two ticks, and its link to the emitter is cleared with it.
    SoundTick();
    SoundTick();
    EXPECT_FALSE(voice->active);
    EXPECT_EQ(voice->emitter, nullptr);
}

TEST_F(AudioVoices, SoundOffStartsNothingAndRefusesEveryPlay) {
    // The fixture has already started the hardware, so it is ended first; the flags are read by
    // the next start.
    Sound_End();
    g_SoundOff = true;
    g_Options.newAudio = true;
    Sound_StartHardware();
    EXPECT_FALSE(audio::Device().HasContext());
    // The start itself turns the option off when sound is off, so later code sees the engine as
    // absent.
    EXPECT_FALSE(g_Options.newAudio);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
    SoundTick();
    EXPECT_TRUE(g_Audio.sources.empty());
    // The fixture's TearDown does not reset this flag, so the test puts it back itself.
    g_SoundOff = false;
}

TEST_F(AudioVoices, AGameWithoutTheEngineStillGetsTheOutput) {
    Sound_End();
    g_Options.newAudio = false;
    Sound_StartHardware();
    EXPECT_TRUE(audio::Device().HasContext());
    // The output and the voice pool are separate: a context exists here without a single source,
    // and plays are refused with -1.
    EXPECT_TRUE(g_Audio.sources.empty());
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
    SoundTick();
}

// The output begun while start-up goes on is the one the hardware starts;
// one that no start takes is closed when the sound ends.
TEST_F(AudioVoices, AnOutputOpenedAheadIsTakenByTheStartOrClosedAtTheEnd) {
    Sound_End();
    Sound_StartOpeningOutput();
    Sound_StartHardware();
    EXPECT_TRUE(audio::Device().HasContext());
    EXPECT_STRNE(audio::Device().OutputDeviceName(), "");
    Sound_End();
    EXPECT_FALSE(audio::Device().HasContext());

    Sound_StartOpeningOutput();
    Sound_End();
    EXPECT_FALSE(audio::Device().HasContext());
    Sound_StartHardware();  // the fixture's end closes it again
    EXPECT_TRUE(audio::Device().HasContext());
}

// A requested channel count and the number of sources it must yield.
struct ChannelCase {
    int32_t asked;
    int32_t made;
};

class AudioChannels : public AudioEngineTest, public testing::WithParamInterface<ChannelCase> {};

TEST_P(AudioChannels, CountsMapToSourceCounts) {
    int32_t sound = AddToneSound("loop");
    int32_t emitter = Audio_CreateEmitter();
    // A voice on an emitter gives the old table something to lose, and the emitter a link that
    // must not outlive it.
    Audio_PlaySound(emitter, sound, 1, 1);
    ReleaseConsoleCapture console;
    Audio_SetChannelCount(GetParam().asked);
    EXPECT_EQ(g_Audio.sourceCount, GetParam().made);
    EXPECT_EQ(g_Audio.sources.size(), (size_t)GetParam().made);
    // Asking for the 128 already in force keeps the running voice. Any other count here rebuilds
    // the pool and drops it.
    if (GetParam().made == 128) {
        EXPECT_EQ(console.Text(), "");  // the current count changes nothing
        EXPECT_EQ(g_Audio.voices.size(), 1u);
    } else {
        EXPECT_EQ(console.Text(), "Audio setting channel count to " + std::to_string(GetParam().made) + "\n");
        EXPECT_TRUE(g_Audio.voices.empty());
    }
    SoundTick();  // the emitter holds no voice of the old table
    int32_t id = Audio_PlaySimpleSound(sound, 1, 1);
    EXPECT_TRUE(Audio_IsPlaying(id));
}

// The mapping does not simply rise: 3 makes 6 but 4 makes 4, and 7 makes 10 but 8 makes 8. Each
// small count therefore has its own row.
INSTANTIATE_TEST_SUITE_P(Table, AudioChannels,
                         testing::Values(ChannelCase{1, 4}, ChannelCase{2, 4}, ChannelCase{3, 6}, ChannelCase{4, 4},
                                         ChannelCase{5, 6}, ChannelCase{6, 8}, ChannelCase{7, 10},
                                         ChannelCase{8, 8}, ChannelCase{128, 128}),
                         [](const testing::TestParamInfo<ChannelCase>& info) {
                             return "Asked" + std::to_string(info.param.asked) + "Made" +
                                    std::to_string(info.param.made);
                         });

TEST_F(AudioVoices, VoiceLimitOfASmallPoolSteals) {
    int32_t sound = AddToneSound("loop");
    Audio_SetChannelCount(4);
    std::vector<int32_t> ids = FillPool(sound, {2, 1, 2, 2});
    // The lowest priority in the pool is 1, and an equal priority does not steal, so the play is
    // refused. At priority 3 the next play takes slot 1, the one voice at 1.
    EXPECT_EQ(Audio_PlaySimpleSound(sound, 1, 1), -1);
    int32_t id = Audio_PlaySimpleSound(sound, 3, 1);
    EXPECT_EQ(Audio_FindInstance(id)->sourceIndex, 1);
}

}  // namespace
