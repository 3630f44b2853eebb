// The sound group of the built-in registry, called by name as compiled code
// and the interpreter call it, over the engine on OpenAL Soft's null output.
#include <sstream>
#include <string>

#include "base/Console.h"
#include "base/DS_Map.h"
#include "code/BytecodeFixture.h"
#include "debug/DebugOverlay.h"
#include "run/Builtin_Order.h"
#include "sound/AudioFixture.h"
#include "sound/Audio_Emitter.h"
#include "support/BuiltinCall.h"

namespace {

// Every row as "name argc flag", in registration order.
constexpr const char* kRows = R"(
sound_play 1 0, sound_loop 1 0, sound_stop 1 0, sound_stop_all 0 0, sound_isplaying 1 0, sound_volume 2 0,
sound_fade 3 0, sound_pan 2 0, sound_background_tempo 1 0, sound_global_volume 1 0,
sound_set_search_directory 1 0, sound_effect_set 2 1, sound_effect_chorus 8 1, sound_effect_compressor 7 1,
sound_effect_echo 6 1, sound_effect_flanger 8 1, sound_effect_gargle 3 1, sound_effect_equalizer 4 1,
sound_effect_reverb 5 1, sound_3d_set_sound_position 4 1, sound_3d_set_sound_velocity 4 1,
sound_3d_set_sound_distance 3 1, sound_3d_set_sound_cone 7 1, cd_init 0 1, cd_present 0 1, cd_number 0 1,
cd_playing 0 1, cd_paused 0 1, cd_track 0 1, cd_length 0 1, cd_track_length 1 1, cd_position 0 1,
cd_track_position 0 1, cd_play 2 1, cd_stop 0 1, cd_pause 0 1, cd_resume 0 1, cd_set_position 1 1,
cd_set_track_position 1 1, cd_open_door 0 1, cd_close_door 0 1, MCI_command 1 1,
audio_listener_position 3 1, audio_listener_velocity 3 1, audio_listener_orientation 6 1,
audio_emitter_position 4 1, audio_emitter_velocity 4 1, audio_system 0 1, audio_emitter_create 0 1,
audio_emitter_free 1 1, audio_play_sound 3 1, audio_play_sound_on 4 1, audio_play_sound_at 9 1,
audio_falloff_set_model 1 1, audio_stop_sound 1 1, audio_pause_sound 1 1, audio_resume_sound 1 1,
audio_pause_all 0 1, audio_resume_all 0 1, audio_is_playing 1 1, audio_is_paused 1 1, audio_exists 1 1,
audio_master_gain 1 1, audio_emitter_exists 1 1, audio_get_type 1 1, audio_emitter_gain 2 1,
audio_emitter_pitch 2 1, audio_emitter_falloff 4 1, audio_channel_num 1 1, audio_play_music 2 0,
audio_stop_music 0 1, audio_pause_music 0 1, audio_resume_music 0 1, audio_music_is_playing 0 1,
audio_music_gain 2 1, audio_sound_gain 3 1, audio_sound_pitch 2 1, audio_stop_all 0 1, audio_sound_length 1 1,
audio_emitter_get_gain 1 1, audio_emitter_get_pitch 1 1, audio_emitter_get_x 1 1, audio_emitter_get_y 1 1,
audio_emitter_get_z 1 1, audio_emitter_get_vx 1 1, audio_emitter_get_vy 1 1, audio_emitter_get_vz 1 1,
audio_listener_set_position 4 1, audio_listener_set_velocity 4 1, audio_listener_set_orientation 7 1,
audio_listener_get_data 1 1, audio_set_master_gain 2 1, audio_get_master_gain 1 1, audio_sound_get_gain 1 1,
audio_sound_get_pitch 1 1, audio_get_name 1 1, audio_sound_set_track_position 2 1,
audio_sound_get_track_position 1 1, audio_group_load 1 0, audio_group_unload 1 0, audio_group_is_loaded 1 0,
audio_group_load_progress 1 0, audio_group_name 1 0, audio_group_stop_all 1 0, audio_group_set_gain 3 0,
audio_create_buffer_sound 6 0, audio_free_buffer_sound 1 0, audio_create_play_queue 3 0,
audio_free_play_queue 1 0, audio_queue_sound 4 0, audio_start_recording 1 0, audio_stop_recording 1 0,
audio_get_recorder_count 0 0, audio_get_recorder_info 1 0, audio_sound_get_listener_mask 1 1,
audio_sound_set_listener_mask 2 1, audio_emitter_get_listener_mask 1 1, audio_emitter_set_listener_mask 2 1,
audio_get_listener_mask 0 1, audio_set_listener_mask 1 1, audio_get_listener_info 1 1,
audio_get_listener_count 0 1, audio_create_sync_group 1 0, audio_destroy_sync_group 1 0,
audio_play_in_sync_group 4 0, audio_start_sync_group 1 0, audio_pause_sync_group 1 0,
audio_resume_sync_group 1 0, audio_stop_sync_group 1 0, audio_sync_group_get_track_pos 1 0,
audio_sync_group_debug 1 0, audio_sync_group_is_playing 1 0, audio_create_stream 1 0,
audio_destroy_stream 1 0, audio_debug 1 0)";

// Fixture for the registry tests. It registers the sound group alone in an emptied function table
// and swaps the release console for its own, so a test can look up a row by its index and search
// the text a built-in printed. Most calls go by name through Number, which wants a number back, or
// Call, which drops the result.
class AudioBuiltins : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        // The table is emptied first so that the group's rows start at index 0. The registry test
        // compares positions and the total, and rows left from elsewhere would shift both.
        Function_Free();
        RegisterBuiltinGroup("Sound..");
        // The pointer is kept and put back in TearDown, because m_console dies with the fixture
        // and the global must not go on pointing at it.
        m_saved = g_ReleaseConsole;
        g_ReleaseConsole = &m_console;
    }
    void TearDown() override {
        g_ReleaseConsole = m_saved;
        Function_Free();
        // The mask test changes this default, and new emitters and voices copy it. Without the
        // reset, a later test expecting mask 1 would depend on the order in which tests run.
        g_Audio.defaultListenerMask = 1;
        g_DebugOverlayFlags = 0;
        AudioEngineTest::TearDown();
        // Emitters live for the program's life; each test starts without.
        g_Audio.emitters.clear();
    }

    // Wraps the numbers as real values, calls the row by name and returns the number. A result of
    // another kind is reported under the built-in's name, but the check is not fatal, so the test
    // goes on with whatever val holds.
    static double Number(const char* name, std::vector<double> numbers = {}) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        RValue result = CallBuiltin(name, values);
        EXPECT_EQ(result.Kind(), (uint32_t)VALUE_REAL) << name;
        return result.val;
    }
    // For calls whose result does not matter. Its kind is not checked, and it is freed because it
    // may hold something other than a plain number.
    static void Call(const char* name, std::vector<double> numbers = {}) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        RValue result = CallBuiltin(name, values);
        FreeRValue(result);
    }
    // A map entry's number, or its text in `text`.
    static double MapNumber(int32_t map, const char* key, std::string* text = nullptr) {
        // A map id that finds no map and a key that is not in the map end in the same failure,
        // which returns 0 and lets the test carry on.
        CDS_Map* found = DsMap_Get(map);
        RValue k = RValue::String(key);
        DsMapElement* element = found ? found->Find(k) : nullptr;
        // The key was made for this lookup and is freed before the early return below, so both
        // paths release it. The element found belongs to the map and is not freed here.
        FreeRValue(k);
        if (!element) {
            ADD_FAILURE() << "no entry " << key;
            return 0;
        }
        // The text is written only for a string entry. If the entry is a number, the caller's
        // string stays as it was, so a comparison with the expected name fails.
        if (text && element->value.Kind() == VALUE_STRING) *text = element->value.str->text;
        return element->value.val;
    }

    TErrStreamConsole m_console;
    tagIConsole* m_saved = nullptr;
};

TEST_F(AudioBuiltins, RegistryListsEveryRowInOrder) {
    // Reading a number stops at the comma, as in "sound_play 1 0,", so the comma has to be skipped
    // or it would become the next name. The last row has none: reading its flag reaches the end of
    // the text, eof is set and the skip is left out. The next read then fails and ends the loop.
    std::istringstream rows(kRows);
    std::string name;
    int argc = 0, flag = 0, index = 0;
    while (rows >> name >> argc >> flag) {
        if (!rows.eof()) rows.ignore(1);  // the comma
        // This check is fatal because the next lines index the table. A registry shorter than the
        // list stops here instead of being read past its count.
        ASSERT_LT(index, g_Functions.count);
        EXPECT_STREQ(g_Functions.entries[index].name, name.c_str()) << "row " << index + 1;
        EXPECT_EQ(g_Functions.entries[index].argc, argc) << name;
        EXPECT_EQ(g_Functions.entries[index].flag, flag) << name;
        ++index;
    }
    // Guards the list itself: a row that does not parse ends the loop early without a failure, and
    // then index falls short of 135. The count check after it catches rows registered beyond the
    // listed ones.
    EXPECT_EQ(index, 135);
    EXPECT_EQ(g_Functions.count, 135);
}

TEST_F(AudioBuiltins, FreedEmitterSlotIsReusedWithItsSettingsAndTheTableGrowsByEight) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Number("audio_emitter_create"), i);
    Call("audio_emitter_position", {2, 10, 20, 30});
    // Freeing makes the emitter stop existing but leaves its slot's values alone. The next create
    // hands out index 2 again, and the position 10, 20, 30 set before the free is still there.
    Call("audio_emitter_free", {2});
    EXPECT_EQ(Number("audio_emitter_exists", {2}), 0.0);
    EXPECT_EQ(Number("audio_emitter_create"), 2.0);
    EXPECT_EQ(Number("audio_emitter_get_x", {2}), 10.0);
    EXPECT_EQ(Number("audio_emitter_get_z", {2}), 30.0);
    // With 0, 1 and 2 in use, these five take 3 to 7 and fill the eight slots. The ninth emitter,
    // index 8, makes the table grow to 16.
    for (int i = 3; i < 8; ++i) EXPECT_EQ(Number("audio_emitter_create"), i);
    EXPECT_EQ(g_Audio.emitters.size(), 8u);
    EXPECT_EQ(Number("audio_emitter_create"), 8.0);
    EXPECT_EQ(g_Audio.emitters.size(), 16u);
    // Indices 9 and 15 lie inside the grown table but no emitter was created there, so existing
    // means more than being below the table's size.
    EXPECT_EQ(Number("audio_emitter_exists", {9}), 0.0);
    EXPECT_EQ(Number("audio_emitter_exists", {15}), 0.0);
    // Getters of an index without emitter give the defaults.
    EXPECT_EQ(Number("audio_emitter_get_gain", {40}), 0.0);
    // Index 40 is past the 16 slots. Pitch and mask fall back to 1, while gain falls back to 0.
    EXPECT_EQ(Number("audio_emitter_get_pitch", {40}), 1.0);
    EXPECT_EQ(Number("audio_emitter_get_listener_mask", {40}), 1.0);
}

TEST_F(AudioBuiltins, EmitterGainAndPitchReachTheVoices) {
    int32_t sound = AddToneSound("tone");
    // The sound's own pitch differs from 1 so that the check below can tell a product from a plain
    // copy: 1.5 from the sound times 2 from the emitter gives 3.
    g_Audio.assets[sound]->pitch = 1.5f;
    double emitter = Number("audio_emitter_create");
    Call("audio_emitter_gain", {emitter, 0.5});
    // A negative emitter gain is ignored and the earlier 0.5 stays. The master gain behaves
    // differently: there -1 becomes 0.
    Call("audio_emitter_gain", {emitter, -1});
    EXPECT_EQ(Number("audio_emitter_get_gain", {emitter}), 0.5);
    double voice = Number("audio_play_sound_on", {emitter, (double)sound, 1, 1});
    // Voice ids start above the sound ids, at AUDIO_VOICE_BASE, so a smaller result means that no
    // voice started and there is no record to look up below.
    ASSERT_GE(voice, AUDIO_VOICE_BASE);
    Call("audio_emitter_pitch", {emitter, 2});
    EXPECT_FLOAT_EQ(audio::Device().GetSourceFloat(Audio_Source(VoiceRecord((int32_t)voice)), audio::SourceFloat::Pitch),
                    3.0f);
    // The voice is already playing, so this shows that a change to the emitter reaches its source
    // at once: reference distance 50, maximum 500 and rolloff 2, in argument order.
    Call("audio_emitter_falloff", {emitter, 50, 500, 2});
    uint32_t source = Audio_Source(VoiceRecord((int32_t)voice));
    EXPECT_EQ(audio::Device().GetSourceFloat(source, audio::SourceFloat::ReferenceDistance), 50.0f);
    EXPECT_EQ(audio::Device().GetSourceFloat(source, audio::SourceFloat::MaxDistance), 500.0f);
    EXPECT_EQ(audio::Device().GetSourceFloat(source, audio::SourceFloat::RolloffFactor), 2.0f);
}

TEST_F(AudioBuiltins, FalloffModelOutsideTheTableIsRefusedWithItsMessage) {
    // These models must pass without a message. Checking that before 7 is tried makes sure the
    // message found afterwards comes from 7.
    for (double model : {0, 3, 6}) Call("audio_falloff_set_model", {model});
    EXPECT_EQ(std::string(m_console.Text()).find("unknown model"), std::string::npos);
    Call("audio_falloff_set_model", {7});
    EXPECT_NE(std::string(m_console.Text()).find("Attempting to set audio falloff to unknown model\n"),
              std::string::npos);
}

TEST_F(AudioBuiltins, ListenerMasksRoundTripAsUnsignedNumbers) {
    // 2147483648 is bit 31 alone. Read as a signed 32-bit number it would come back negative, and
    // 4294967295 further down would come back as -1.
    Call("audio_set_listener_mask", {2147483648.0});
    EXPECT_EQ(Number("audio_get_listener_mask"), 2147483648.0);
    // Emitters made later take the new default; voices of plain plays too.
    double emitter = Number("audio_emitter_create");
    EXPECT_EQ(Number("audio_emitter_get_listener_mask", {emitter}), 2147483648.0);
    double voice = Number("audio_play_sound", {(double)AddToneSound("tone"), 1, 1});
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {voice}), 2147483648.0);
    Call("audio_sound_set_listener_mask", {voice, 4294967295.0});
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {voice}), 4294967295.0);
    // The answer is a fixed 1, not the current default mask, which is still 2147483648 at this
    // point.
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {0}), 1.0);  // a sound id, not a voice
}

TEST_F(AudioBuiltins, ListenerGainAndReports) {
    // Setting listener 1 must leave listener 0 at its gain of 1.
    Call("audio_set_master_gain", {1, 0.5});
    EXPECT_EQ(Number("audio_get_master_gain", {0}), 1.0);
    Call("audio_master_gain", {-1});
    EXPECT_EQ(Number("audio_get_master_gain", {0}), 0.0);
    EXPECT_EQ(Number("audio_get_master_gain", {1}), 0.0);

    std::string name;
    // The built-in returns the id of a new map as a number. For a listener index that does not
    // exist it returns -1 instead, as checked below for index 1.
    int32_t info = (int32_t)Number("audio_get_listener_info", {0});
    MapNumber(info, "name", &name);
    EXPECT_EQ(name, "default");
    EXPECT_EQ(MapNumber(info, "mask"), 1.0);
    EXPECT_EQ(MapNumber(info, "index"), 0.0);
    EXPECT_EQ(Number("audio_get_listener_info", {1}), -1.0);
    EXPECT_EQ(Number("audio_get_listener_count"), 1.0);

    // The first three numbers are the look-at vector and the last three the up vector, so lookat_z
    // and up_y are both -1 in the map read below.
    Call("audio_listener_orientation", {0, 0, -1, 0, -1, 0});
    Call("audio_listener_set_position", {0, 5, 6, 7});
    // A position for listener 1 must not land on listener 0, whose x and z are expected to stay 5
    // and 7.
    Call("audio_listener_set_position", {1, 50, 60, 70});
    int32_t data = (int32_t)Number("audio_listener_get_data", {0});
    EXPECT_EQ(MapNumber(data, "x"), 5.0);
    EXPECT_EQ(MapNumber(data, "z"), 7.0);
    EXPECT_EQ(MapNumber(data, "lookat_z"), -1.0);
    EXPECT_EQ(MapNumber(data, "up_y"), -1.0);
    EXPECT_EQ(Number("audio_listener_get_data", {1}), -1.0);
}

TEST_F(AudioBuiltins, PlaySoundThroughTheRegistryAndIsPlayingFollowsIt) {
    double sound = AddToneSound("tone", 440.0, 0.2);
    double voice = Number("audio_play_sound", {sound, 1, 0});
    ASSERT_GE(voice, AUDIO_VOICE_BASE + 1);
    EXPECT_EQ(Number("audio_is_playing", {voice}), 1.0);
    // The query takes a sound id as well as a voice id, and a sound counts as playing while a
    // voice of it plays.
    EXPECT_EQ(Number("audio_is_playing", {sound}), 1.0);
    Call("audio_pause_sound", {voice});
    EXPECT_EQ(Number("audio_is_paused", {voice}), 1.0);
    Call("audio_resume_sound", {voice});
    Call("audio_stop_sound", {voice});
    // The engine gets four ticks after the stop before the voice is expected to be gone.
    for (int frame = 0; frame < 4; ++frame) SoundTick();
    EXPECT_EQ(Number("audio_is_playing", {voice}), 0.0);
    EXPECT_EQ(Number("audio_system"), 1.0);
}

TEST_F(AudioBuiltins, SoundOffLeavesTheResultAloneButStopRecordingStillAnswers) {
    double sound = AddToneSound("tone");
    g_SoundOff = true;
    int id = -1;
    ASSERT_TRUE(Function_Find("audio_play_sound", &id));
    // 123 is a marker: finding it unchanged shows that the routine wrote no result at all, not
    // even 0.
    RValue result = RValue::Real(123);
    RValue args[] = {RValue::Real(sound), RValue::Real(1), RValue::Real(0)};
    // The routine itself, so nothing of the call path touches the result.
    g_Functions.entries[id].routine(result, nullptr, nullptr, 3, args);
    EXPECT_EQ(result.Kind(), (uint32_t)VALUE_REAL);
    EXPECT_EQ(result.val, 123.0);
    EXPECT_EQ(Number("audio_stop_recording", {3}), -1.0);
    EXPECT_NE(std::string(m_console.Text()).find("audio_stop_recording : recorder 3 is not currently recording\n"),
              std::string::npos);
    // The flag is global, so it is cleared before the fixture shuts down and other tests start.
    g_SoundOff = false;
}

TEST_F(AudioBuiltins, DebugRowsSetTheWholeOverlayWord) {
    // A flag is set beforehand so that the rows have something to overwrite. The word is then
    // compared as a whole: 16 after audio_debug with 1, and 0 after the sync group row with -1.
    g_DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
    Call("audio_debug", {1});
    EXPECT_EQ(g_DebugOverlayFlags, 16);
    Call("audio_sync_group_debug", {-1});
    EXPECT_EQ(g_DebugOverlayFlags, 0);
    RValue result = CallBuiltin("audio_music_is_playing", {});
    EXPECT_EQ(result.val, 0.0);
    EXPECT_NE(std::string(m_console.Text()).find("audio_music_is_playing :: deprecated function\n"), std::string::npos);
}

// A bytecode unit calls the built-in as a game's event does.
class AudioBytecode : public BytecodeTest {
protected:
    // The engine starts once the image is loaded, as at a game's start.
    void StartAudio() {
        // The last argument 0 keeps a driver already chosen in the environment. The variable has
        // to be set before the hardware starts, since OpenAL Soft reads it while initialising.
        setenv("ALSOFT_DRIVERS", "null", 0);
        g_SoundOff = false;
        g_Options.newAudio = true;
        Sound_StartHardware();
    }
    void TearDown() override {
        Sound_End();
        g_Options.newAudio = false;
        BytecodeTest::TearDown();
    }
};

TEST_F(AudioBytecode, EventCallingAudioPlaySoundStartsAVoice) {
    RegisterBuiltinGroup("Sound..");
    // The pushes are 0, 5, 0 in either direction, and the middle one is the priority checked at
    // the end. The sound id is 0, so the asset added below must be the first in the list.
    ASSERT_TRUE(Build({{"push.d 0\nconv.d.v\npush.d 5\nconv.d.v\npush.d 0\nconv.d.v\ncall.i audio_play_sound 3"}}));
    StartAudio();
    std::vector<uint8_t> wave = WriteToneWave(440.0, 0.5);
    auto sound = std::make_unique<CAudioAsset>();
    sound->alBuffer = (int32_t)audio::Device().CreateBufferFromWave(wave.data(), (int32_t)wave.size());
    // Ownership passes to the engine's list. The name goes in right after it because the two lists
    // share their index.
    g_Audio.assets.push_back(std::move(sound));
    g_Audio.assetNames.emplace_back("tone");
    RValue voice = Run(0);
    ASSERT_GE(voice.val, AUDIO_VOICE_BASE + 1);
    EXPECT_TRUE(Audio_IsPlaying((int32_t)voice.val));
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(Audio_FindInstance((int32_t)voice.val), nullptr);
    EXPECT_EQ(Audio_FindInstance((int32_t)voice.val)->priority, 5.0f);
}

}  // namespace
