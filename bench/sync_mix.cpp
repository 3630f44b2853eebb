// The sync-group mix: one second of 32 tracks of 16-bit PCM mixed chunk by
// chunk with MixPcm (full gain, and a gain of 0.75) against a plain loop adding the same
// samples with clamping, in the same run. Goal: at most 1.3 times the loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

void PlainLoop(benchmark::State& state) {
    std::vector<int16_t> chunk(kChunkSamples);
    int64_t work = 0;
    for (auto _ : state) {
        work += MixSecond(chunk, [](int16_t* target, const int16_t* pcm, int count) {
            for (int i = 0; i < count; ++i) target[i] = (int16_t)std::clamp(target[i] + pcm[i], -32767, 32767);
        });
        benchmark::DoNotOptimize(chunk.data());
    }
    CheckWorkload(state, (double)work);
}

// Range 0: every track at full gain; range 1: at 0.75 (the floating-point path).
void GroupMix(benchmark::State& state) {
    std::vector<int16_t> chunk(kChunkSamples);
    const float gain = state.range(0) == 0 ? 1.0f : 0.75f;
    int64_t work = 0;
    for (auto _ : state) {
        work += MixSecond(chunk, [gain](int16_t* target, const int16_t* pcm, int count) {
            MixPcm(target, pcm, count * 2, gain, gain);
        });
        benchmark::DoNotOptimize(chunk.data());
    }
    CheckWorkload(state, (double)work);
}

}  // namespace

int main(int argc, char** argv) {
    MakeTracks();
    benchmark::RegisterBenchmark("SyncMixPlainLoop32", PlainLoop)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SyncMixGroup32", GroupMix)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        double peer = reporter.cpuTimes["SyncMixPlainLoop32"];
        if (peer <= 0) return;
        for (const char* gain : {"0", "1"}) {
            double ours = reporter.cpuTimes[std::string("SyncMixGroup32/") + gain];
            printf("\none second of 32 tracks at gain %s: MixPcm %.1f us, plain loop %.1f us; ratio %.3f (goal <= 1.3)",
                   gain[0] == '0' ? "1.0" : "0.75", ours, peer, ours / peer);
        }
        printf("\n");
    });
}
