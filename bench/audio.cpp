// 64 voices mixed through OpenAL Soft's loopback output for 10 seconds of
// audio, with and without the engine's per-frame tick, and the tick alone;
// medians of seven runs, since the mix shares the machine.
// The peer is the library's own mix: the ratio says what the engine adds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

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

void Mix(benchmark::State& state) {
    for (auto _ : state) {
        for (int32_t frame = 0; frame < kSeconds * kFramesPerSecond; ++frame) g_loopback.Render(g_mix.data(), kChunk);
        benchmark::DoNotOptimize(g_mix.data());
    }
    CheckWorkload(state, SoundMixed());
}

void MixAndTick(benchmark::State& state) {
    for (auto _ : state) {
        for (int32_t frame = 0; frame < kSeconds * kFramesPerSecond; ++frame) {
            SoundTick();
            g_loopback.Render(g_mix.data(), kChunk);
        }
        benchmark::DoNotOptimize(g_mix.data());
    }
    CheckWorkload(state, SoundMixed() * PlayingVoices());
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

// Every voice fading: a gain write per voice per tick.
void MixAndTickFading(benchmark::State& state) {
    for (auto _ : state) {
        FadeEveryVoice();
        for (int32_t frame = 0; frame < kSeconds * kFramesPerSecond; ++frame) {
            SoundTick();
            g_loopback.Render(g_mix.data(), kChunk);
        }
        benchmark::DoNotOptimize(g_mix.data());
    }
    CheckWorkload(state, SoundMixed() * PlayingVoices());
}

}  // namespace

int main(int argc, char** argv) {
    if (!StartEngine()) {
        printf("OpenAL Soft's loopback output is not available\n");
        return 1;
    }
    benchmark::RegisterBenchmark("AudioMix64Voices10s", Mix)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("AudioMixAndTick64Voices10s", MixAndTick)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("AudioTick64Voices10s", Tick<false>)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("AudioMixAndTickFading64Voices10s", MixAndTickFading)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("AudioTickFading64Voices10s", Tick<true>)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double mix = reporter.times["AudioMix64Voices10s/repeats:7_median"];
    double both = reporter.times["AudioMixAndTick64Voices10s/repeats:7_median"];
    double tick = reporter.times["AudioTick64Voices10s/repeats:7_median"];
    double bothFading = reporter.times["AudioMixAndTickFading64Voices10s/repeats:7_median"];
    double tickFading = reporter.times["AudioTickFading64Voices10s/repeats:7_median"];
    Sound_End();
    audio::SetDevice(nullptr);
    if (mix <= 0) return BenchmarkExitCode();
    printf("\nper second of audio: mix %.3f ms, mix+tick %.3f ms, tick alone %.3f ms\n", mix / kSeconds,
           both / kSeconds, tick / kSeconds);
    printf("steady voices: engine tick / mix %.4f, (mix+tick) / mix %.4f (goal <= 1.05)\n", tick / mix, both / mix);
    printf("every voice fading: tick alone %.3f ms per second, tick / mix %.4f, (mix+tick) / mix %.4f\n",
           tickFading / kSeconds, tickFading / mix, bothFading / mix);
    return BenchmarkExitCode();
}
