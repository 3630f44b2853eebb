// The sync-group mix: one second of 32 tracks of 16-bit PCM mixed chunk by
// chunk with MixPcm (full gain, and a gain of 0.75) against a plain loop adding the same
// samples with clamping, in the same run. Goal: at most 1.3 times the loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Alternation.h"
#include "RecordingReporter.h"
#include "sound/Audio_Ogg.h"

namespace {

constexpr int kTracks = 32;
constexpr int kSamples = 2 * 44100;  // one second of stereo
constexpr int kChunkSamples = OGG_CHUNK_BYTES / 2;

std::vector<std::vector<int16_t>> g_tracks;

void MakeTracks() {
    g_tracks.assign(kTracks, std::vector<int16_t>(kSamples));
    for (int t = 0; t < kTracks; ++t) {
        for (int i = 0; i < kSamples; ++i) g_tracks[t][i] = (int16_t)(1000 * std::sin(0.01 * (t + 1) * i));
    }
}

// Sums one mixed second; the checksum shows the mix ran.
template <class MixTrack>
int64_t MixSecond(std::vector<int16_t>& chunk, MixTrack mixTrack) {
    int64_t checksum = 0;
    for (int at = 0; at < kSamples; at += kChunkSamples) {
        int count = std::min(kChunkSamples, kSamples - at);
        std::fill(chunk.begin(), chunk.end(), 0);
        for (int t = 0; t < kTracks; ++t) mixTrack(chunk.data(), g_tracks[t].data() + at, count);
        checksum += chunk[0] + chunk[count - 1] + 1;
    }
    return checksum;
}

// The peer: adds each track with clamping.
void PlainMix(int16_t* target, const int16_t* pcm, int count) {
    for (int i = 0; i < count; ++i) target[i] = (int16_t)std::clamp(target[i] + pcm[i], -32767, 32767);
}

// The group mix with every track at the given gain.
auto GroupMixAt(float gain) {
    return [gain](int16_t* target, const int16_t* pcm, int count) { MixPcm(target, pcm, count * 2, gain, gain); };
}

void PlainLoop(benchmark::State& state) {
    std::vector<int16_t> chunk(kChunkSamples);
    int64_t work = 0;
    for (auto _ : state) {
        work += MixSecond(chunk, PlainMix);
        benchmark::DoNotOptimize(chunk.data());
    }
    CheckWorkload(state, (double)work);
}

// Range 0: every track at full gain; range 1: at 0.75 (the floating-point path).
float GainOf(int64_t range) { return range == 0 ? 1.0f : 0.75f; }

void GroupMix(benchmark::State& state) {
    std::vector<int16_t> chunk(kChunkSamples);
    int64_t work = 0;
    for (auto _ : state) {
        work += MixSecond(chunk, GroupMixAt(GainOf(state.range(0))));
        benchmark::DoNotOptimize(chunk.data());
    }
    CheckWorkload(state, (double)work);
}

// MixPcm at the gain and the plain loop in turn, in the thread's processor
// time; a mixed second takes under a millisecond, so a round mixes several.
void PrintRatio(float gain, int rounds, int secondsPerRound) {
    std::vector<int16_t> chunk(kChunkSamples);
    int64_t ours = 0, peer = 0;
    const Rounds timed = AlternateRounds(
        rounds,
        [&] {
            for (int k = 0; k < secondsPerRound; ++k) ours += MixSecond(chunk, GroupMixAt(gain));
            benchmark::DoNotOptimize(chunk.data());
        },
        [&] {
            for (int k = 0; k < secondsPerRound; ++k) peer += MixSecond(chunk, PlainMix);
            benchmark::DoNotOptimize(chunk.data());
        },
        RoundClock::ThreadProcessor);
    if (!WorkloadRan(ours > 0 && peer > 0, "the sync-group mix against the plain loop")) return;
    char what[96];
    snprintf(what, sizeof what, "one second of 32 tracks at gain %s, MixPcm / plain loop", gain == 1.0f ? "1.0" : "0.75");
    PrintRounds(what, timed, "us", 1e6 / secondsPerRound, "<= 1.3");
}

}  // namespace

int main(int argc, char** argv) {
    MakeTracks();
    benchmark::RegisterBenchmark("SyncMixPlainLoop32", PlainLoop)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SyncMixGroup32", GroupMix)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
    const bool shortRun = IsShortRun(argc, argv);
    return RunBenchmarks(argc, argv, [shortRun](RecordingReporter&) {
        printf("\n");
        for (const int64_t range : {0, 1}) PrintRatio(GainOf(range), shortRun ? 1 : 21, shortRun ? 1 : 20);
    });
}
