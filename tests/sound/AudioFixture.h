// The audio engine started for real on OpenAL Soft's null output, with sounds
// made from tones written as RIFF WAVE files in memory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/RunFlags.h"
#include "code/Option.h"
#include "host/audio/AudioDevice.h"
#include "imagewriter/WaveWriter.h"
#include "sound/Audio_Main.h"
#include "sound/SoundHardware.h"
#include "support/Patience.h"

class AudioEngineTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 0);
        g_SoundOff = false;
        g_Options.newAudio = true;
        g_IsVersion2 = false;
        Sound_StartHardware();
        ASSERT_TRUE(audio::Device().HasContext());
    }
    void TearDown() override {
        Sound_End();
        g_AudioHooks = AudioHooks();
        g_Options.newAudio = false;
        g_IsVersion2 = false;
    }

    // Adds an asset playing the tone; its sound id.
    int32_t AddToneSound(const char* name, double frequency = 440.0, double seconds = 0.5) {
        std::vector<uint8_t> wave = WriteToneWave(frequency, seconds);
        auto sound = std::make_unique<CAudioAsset>();
        sound->alBuffer = (int32_t)audio::Device().CreateBufferFromWave(wave.data(), (int32_t)wave.size());
        EXPECT_GT(sound->alBuffer, 0);
        sound->length = -1.0f;
        g_Audio.assets.push_back(std::move(sound));
        g_Audio.assetNames.emplace_back(name);
        return (int32_t)g_Audio.assets.size() - 1;
    }

    // A voice's record by id, soft-stopping or not.
    static CSoundInstance* VoiceRecord(int32_t voiceId) {
        for (auto& voice : g_Audio.voices) {
            if (voice->voiceId == voiceId) return voice.get();
        }
        return nullptr;
    }

    // Runs game frames (an audio tick about every 16 ms) until the condition
    // holds; false when it has not within the tests' patience. OpenAL's mixer
    // and the stream thread are scheduled late on a busy machine, so a test
    // waits for what it checks instead of counting frames.
    static bool TickUntil(const std::function<bool()>& condition) {
        return patience::Eventually(
            [&] {
                SoundTick();
                return condition();
            },
            std::chrono::milliseconds(16));
    }

    static audio::SourceState SourceStateOf(int32_t voiceId) {
        return audio::Device().GetSourceState(Audio_Source(VoiceRecord(voiceId)));
    }
};
