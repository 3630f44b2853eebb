// What the engine plays reaches the output: OpenAL Soft's wave-file backend
// records the mix. The library reads its settings once per process, so the
// playing half runs in a child process of this test program.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OggTestFiles.h"
#include "sound/AudioFixture.h"
#include "base/IBuffer.h"
#include "sound/BuiltinTables.h"
#include "support/BuiltinCall.h"
#include "support/WaveSamples.h"

extern char** environ;

namespace {

constexpr const char* kChildVariable = "KORVANE_WAVE_CHILD";
constexpr const char* kOutputVariable = "KORVANE_WAVE_OUTPUT";
constexpr int32_t kRate = 44100;

// The bytes the wave backend has written to the child's output so far.
int64_t OutputBytes() {
    std::error_code error;
    const auto size = std::filesystem::file_size(getenv(kOutputVariable), error);
    return error ? 0 : (int64_t)size;
}

// Runs game frames until the mixer has written the seconds of output (mono,
// 16-bit) past what it had written before: the mixer's own clock, which on
// a busy machine runs late but never drops what it owes.
void RunWhileTheMixerWrites(double seconds) {
    const int64_t target = OutputBytes() + (int64_t)(seconds * kRate) * 2;
    EXPECT_TRUE(patience::Eventually(
        [target] {
            SoundTick();
            return OutputBytes() >= target;
        },
        std::chrono::milliseconds(16)))
        << seconds << " s of output";
}

// Root-mean-square level of each 10 ms window.
std::vector<double> WindowLevels(const std::vector<int16_t>& samples) {
    const size_t window = kRate / 100;
    std::vector<double> levels;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += (double)samples[i] * samples[i];
        levels.push_back(std::sqrt(sum / window));
    }
    return levels;
}

TEST(AudioWaveOutput, ChildPlaysAToneThenStopsEverything) {
    if (!getenv(kChildVariable)) GTEST_SKIP() << "the playing half of WaveFileHoldsTheToneThenSilence";
    g_SoundOff = false;
    g_Options.newAudio = true;
    Sound_StartHardware();
    ASSERT_TRUE(audio::Device().HasContext());
    std::vector<uint8_t> wave = WriteToneWave(440.0, 1.0);
    auto sound = std::make_unique<CAudioAsset>();
    sound->alBuffer = (int32_t)audio::Device().CreateBufferFromWave(wave.data(), (int32_t)wave.size());
    ASSERT_GT(sound->alBuffer, 0);
    g_Audio.assets.push_back(std::move(sound));
    g_Audio.assetNames.emplace_back("tone");

    // Played through the registry, as a game's event calls it.
    Function_Free();
    RegisterTables({SoundLegacyBuiltinRows, SoundBuiltinRows});
    double id = CallBuiltin("audio_play_sound", {R(0), R(1), R(1)}).val;
    ASSERT_EQ(CallBuiltin("audio_is_playing", {R(id)}).val, 1.0);
    RunWhileTheMixerWrites(0.4);
    Audio_StopAll(true);
    EXPECT_EQ(CallBuiltin("audio_is_playing", {R(id)}).val, 0.0);
    RunWhileTheMixerWrites(0.6);
    Sound_End();
}

// Runs one child test with the wave backend writing the mix to a file; the
// samples it wrote (empty, with a failure added, when it did not run).
std::vector<int16_t> ChildOutputSamples(const char* childTest) {
    char folder[] = "/tmp/korvane_wave_XXXXXX";
    if (!mkdtemp(folder)) {
        ADD_FAILURE() << "no temporary folder";
        return {};
    }
    std::string conf = std::string(folder) + "/alsoft.conf";
    std::string output = std::string(folder) + "/out.wav";
    std::ofstream(conf) << "[general]\nchannels = mono\nsample-type = int16\nfrequency = " << kRate
                        << "\n[wave]\nfile = " << output << "\n";

    std::vector<std::string> settings = {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf,
                                         std::string(kChildVariable) + "=1",
                                         std::string(kOutputVariable) + "=" + output};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "ALSOFT_", 7) != 0) env.push_back(*e);
    }
    for (std::string& s : settings) env.push_back(s.data());
    env.push_back(nullptr);
    std::string filter = std::string("--gtest_filter=AudioWaveOutput.") + childTest;
    char* argv[] = {(char*)"/proc/self/exe", filter.data(), nullptr};
    pid_t child = 0;
    int status = 0;
    bool ran = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, env.data()) == 0 &&
               waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::vector<int16_t> samples = ran ? ReadWaveSamples(output) : std::vector<int16_t>();
    EXPECT_EQ(system((std::string("rm -rf '") + folder + "'").c_str()), 0);
    if (!ran) ADD_FAILURE() << childTest << " failed";
    return samples;
}

std::vector<double> ChildOutputLevels(const char* childTest) { return WindowLevels(ChildOutputSamples(childTest)); }

// Between minLoud and maxLoud windows at the level of a tone, then at least
// 0.2 s of silence to the end.
void ExpectToneThenSilence(const std::vector<double>& levels, size_t minLoud, size_t maxLoud) {
    size_t loud = 0, lastLoud = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] > 2000.0) {
            ++loud;
            lastLoud = i;
        }
    }
    EXPECT_GE(loud, minLoud);
    EXPECT_LE(loud, maxLoud);
    ASSERT_LT(lastLoud + 20, levels.size());
    for (size_t i = lastLoud + 3; i < levels.size(); ++i) EXPECT_LT(levels[i], 1.0) << "window " << i;
}

TEST(AudioWaveOutput, WaveFileHoldsTheToneThenSilence) {
    if (getenv(kChildVariable)) GTEST_SKIP();
    std::vector<double> levels = ChildOutputLevels("ChildPlaysAToneThenStopsEverything");
    ASSERT_GT(levels.size(), 50u);
    // About 0.4 s of tone, then silence to the end (0.6 s more).
    ExpectToneThenSilence(levels, 20, levels.size());
}

TEST(AudioWaveOutput, ChildStreamsAnOggFileToItsEnd) {
    if (!getenv(kChildVariable)) GTEST_SKIP() << "the playing half of StreamedOggReachesTheOutputWhole";
    g_SoundOff = false;
    g_Options.newAudio = true;
    Sound_StartHardware();
    ASSERT_TRUE(audio::Device().HasContext());
    auto sound = std::make_unique<CAudioAsset>();
    sound->streamed = 1;
    sound->resolvedPath = std::string(KORVANE_OGG_DIR) + "/" + kOggMono.name;
    sound->length = -1.0f;
    g_Audio.assets.push_back(std::move(sound));
    g_Audio.assetNames.emplace_back("tone");
    int32_t id = Audio_PlaySimpleSound(0, 1, 0);
    ASSERT_TRUE(Audio_IsPlaying(id));
    // Its half second, then silence.
    EXPECT_TRUE(patience::Eventually(
        [id] {
            SoundTick();
            return !Audio_IsPlaying(id);
        },
        std::chrono::milliseconds(16)));
    RunWhileTheMixerWrites(0.7);
    EXPECT_FALSE(Audio_IsPlaying(id));
    Sound_End();
}

TEST(AudioWaveOutput, StreamedOggReachesTheOutputWhole) {
    if (getenv(kChildVariable)) GTEST_SKIP();
    std::vector<double> levels = ChildOutputLevels("ChildStreamsAnOggFileToItsEnd");
    ASSERT_GT(levels.size(), 100u);
    // Half a second of tone without a gap (its level never falls below 0.3
    // of full scale), then silence.
    ExpectToneThenSilence(levels, 47, 51);
}

TEST(AudioWaveOutput, ChildPlaysAQueuedSine) {
    if (!getenv(kChildVariable)) GTEST_SKIP() << "the playing half of AQueuedSineIsHeardAtItsFrequency";
    g_SoundOff = false;
    g_Options.newAudio = true;
    Sound_StartHardware();
    ASSERT_TRUE(audio::Device().HasContext());
    // Half a second of a 1000 Hz sine, 16-bit mono at 16 kHz, in a game buffer.
    int32_t index = BufferManager_Create(16000, buffer_fixed, 1);
    IBuffer* buffer = BufferManager_Get(index);
    for (int32_t i = 0; i < 8000; ++i) {
        int16_t sample = (int16_t)std::lround(16000.0 * std::sin(2 * M_PI * 1000.0 * i / 16000.0));
        memcpy(buffer->data + i * 2, &sample, 2);
    }
    buffer->used = 16000;
    Function_Free();
    RegisterTables({SoundLegacyBuiltinRows, SoundBuiltinRows});
    double queue = CallBuiltin("audio_create_play_queue", {R(buffer_s16), R(16000), R(0)}).val;
    ASSERT_GT(CallBuiltin("audio_queue_sound", {R(queue), R(index), R(0), R(0)}).val, 400000);
    ASSERT_GT(CallBuiltin("audio_play_sound", {R(queue), R(1), R(0)}).val, 400000);
    RunWhileTheMixerWrites(0.8);  // the half second and some silence
    Sound_End();
    BufferManager_Clear();
}

TEST(AudioWaveOutput, AQueuedSineIsHeardAtItsFrequency) {
    if (getenv(kChildVariable)) GTEST_SKIP();
    std::vector<int16_t> samples = ChildOutputSamples("ChildPlaysAQueuedSine");
    // Rising zero crossings over the loud part give the frequency.
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0 && std::abs(samples[i] - samples[i - 1]) > 1000) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    }
    ASSERT_GT(crossings, 400u);
    double frequency = (double)(crossings - 1) * kRate / (double)(last - first);
    EXPECT_NEAR(frequency, 1000.0, 5.0);
    EXPECT_NEAR((double)(last - first) / kRate, 0.5, 0.02);  // the whole buffer, once
}

}  // namespace
