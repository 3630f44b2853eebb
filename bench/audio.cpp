// 64 voices mixed through OpenAL Soft's loopback output for 10 seconds of
// audio, with and without the engine's per-frame tick, taken in turn for
// fifteen rounds since the mix shares the machine; and the tick alone.
// The peer is the library's own mix: the ratio says what the engine adds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Alternation.h"
#include "RecordingReporter.h"
#include "base/RunFlags.h"
#include "code/Option.h"
#include "host/audio/openal/OpenALDevice.h"
#include "imagewriter/WaveWriter.h"
#include "sound/Audio_Main.h"
#include "sound/SoundHardware.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kFramesPerSecond = 60;
constexpr int32_t kSeconds = 10;
constexpr int32_t kVoices = 64;
constexpr int32_t kChunk = kRate / kFramesPerSecond;  // samples mixed per game frame

audio::OpenALLoopbackDevice g_loopback(kRate, 2);
std::vector<int16_t> g_mix(kChunk * 2);
std::vector<int32_t> g_voices;

bool StartEngine() {
    audio::SetDevice(&g_loopback);
    g_Options.newAudio = true;
    Sound_StartHardware();
    if (!audio::Device().HasContext()) return false;
    std::vector<uint8_t> wave = WriteToneWave(330.0, 1.0, kRate, 8000);
    auto sound = std::make_unique<CAudioAsset>();
    sound->alBuffer = (int32_t)audio::Device().CreateBufferFromWave(wave.data(), (int32_t)wave.size());
    g_Audio.assets.push_back(std::move(sound));
    g_Audio.assetNames.emplace_back("tone");
    for (int32_t i = 0; i < kVoices; ++i) {
        int32_t id = Audio_PlaySimpleSound(0, 1, 1);
        Audio_SoundPitch(id, 0.5 + i / 64.0);  // every voice resamples
        g_voices.push_back(id);
    }
    return true;
}

// Starts a fade on every voice lasting the whole 10 seconds (30 frames per
// second without a room), so each tick changes every gain.
void FadeEveryVoice() {
    static bool down = true;
    for (int32_t id : g_voices) Audio_SoundGain(id, down ? 0.1 : 0.9, 20000);
    down = !down;
}

// What a run reads back: the voices still playing, and whether the last
// chunk mixed held sound.
double PlayingVoices() {
    double playing = 0;
    for (int32_t id : g_voices) playing += Audio_IsPlaying(id);
    return playing;
}
double SoundMixed() {
    for (int16_t sample : g_mix)
        if (sample != 0) return 1;
    return 0;
}

// 10 seconds of the library's mix, with the engine's tick before each
// chunk or not.
template <bool Ticked>
void MixSeconds() {
    for (int32_t frame = 0; frame < kSeconds * kFramesPerSecond; ++frame) {
        if (Ticked) SoundTick();
        g_loopback.Render(g_mix.data(), kChunk);
    }
    benchmark::DoNotOptimize(g_mix.data());
}

// Steady voices: gains change only now and then.
template <bool Fading>
void Tick(benchmark::State& state) {
    for (auto _ : state) {
        if (Fading) FadeEveryVoice();
        for (int32_t frame = 0; frame < kSeconds * kFramesPerSecond; ++frame) SoundTick();
    }
    CheckWorkload(state, PlayingVoices());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = IsShortRun(argc, argv) ? 1 : 15;
    if (!StartEngine()) {
        printf("OpenAL Soft's loopback output is not available\n");
        return 1;
    }
    benchmark::RegisterBenchmark("AudioTick64Voices10s", Tick<false>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AudioTickFading64Voices10s", Tick<true>)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double tick = reporter.TimeStartingWith("AudioTick64Voices10s");
    const double tickFading = reporter.TimeStartingWith("AudioTickFading64Voices10s");
    // Steady voices first, then every voice fading (a gain write per voice
    // per tick), each against the mix alone.
    const Rounds steady = AlternateRounds(rounds, MixSeconds<true>, MixSeconds<false>);
    const bool steadyRan = SoundMixed() * PlayingVoices() > 0;
    const Rounds fading = AlternateRounds(
        rounds,
        [] {
            FadeEveryVoice();
            MixSeconds<true>();
        },
        MixSeconds<false>);
    const bool fadingRan = SoundMixed() * PlayingVoices() > 0;
    Sound_End();
    audio::SetDevice(nullptr);
    if (!steadyRan || !fadingRan) {
        fprintf(stderr, "the voices did not sound through the rounds\n");
        ++WorkloadFailures();
        return BenchmarkExitCode();
    }
    const double mix = steady.Peer().median;
    printf("\nper second of audio: mix %.3f ms, tick alone %.3f ms steady, %.3f ms fading\n", mix * 1e3 / kSeconds,
           tick / kSeconds, tickFading / kSeconds);
    PrintRounds("steady voices, (mix+tick) / mix per 10 s", steady, "ms", 1e3, "<= 1.05x");
    PrintRounds("every voice fading, (mix+tick) / mix per 10 s", fading, "ms", 1e3, "none set");
    return BenchmarkExitCode();
}
