// Whole-file Ogg Vorbis decoding of a 60-second stereo file: the engine's
// decode against the decoder's own read loop over the same bytes in memory,
// their runs taken in turn so a busy machine slows both alike; the min and
// median of the per-round ratios in processor time. Goal: within 10% of the
// peer.
#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Alternation.h"
#include "OggTestFiles.h"
#include "RecordingReporter.h"
#include "sound/Audio_Ogg.h"

namespace {

std::vector<uint8_t> g_file;

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

size_t Read(void* out, size_t size, size_t count, void* source) {
    auto* reader = static_cast<MemoryReader*>(source);
    size_t n = std::min(size * count, reader->bytes->size() - reader->at);
    memcpy(out, reader->bytes->data() + reader->at, n);
    reader->at += n;
    return n;
}

int Seek(void* source, ogg_int64_t offset, int origin) {
    auto* reader = static_cast<MemoryReader*>(source);
    int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? (int64_t)reader->at : (int64_t)reader->bytes->size();
    int64_t to = base + offset;
    if (to < 0 || to > (int64_t)reader->bytes->size()) return -1;
    reader->at = (size_t)to;
    return 0;
}

long Tell(void* source) { return (long)static_cast<MemoryReader*>(source)->at; }

// The decoder's documented loop: open, size the output from the total, read.
// Returns the PCM bytes it decoded, 0 when the file did not open.
int64_t TremorDecodeOnce() {
    MemoryReader reader{&g_file};
    OggVorbis_File vf;
    ov_callbacks callbacks = {Read, Seek, nullptr, Tell};
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) return 0;
    std::vector<char> pcm((size_t)ov_pcm_total(&vf, -1) * ov_info(&vf, -1)->channels * 2);
    size_t done = 0;
    int bitstream = 0;
    for (long got; done < pcm.size() && (got = ov_read(&vf, pcm.data() + done, (int)(pcm.size() - done), &bitstream)) > 0;) {
        done += (size_t)got;
    }
    ov_clear(&vf);
    benchmark::DoNotOptimize(pcm.data());
    return (int64_t)done;
}

// The engine's whole-file decode; the PCM bytes it made, 0 when it failed.
int64_t EngineDecodeOnce() {
    OggPcm pcm;
    if (!Ogg_DecodeWhole(g_file.data(), (uint32_t)g_file.size(), "minute", &pcm)) return 0;
    benchmark::DoNotOptimize(pcm.bytes.data());
    return (int64_t)pcm.bytes.size();
}

template <int64_t (*DecodeOnce)()>
void Decode(benchmark::State& state) {
    int64_t decoded = 0;
    for (auto _ : state) {
        const int64_t bytes = DecodeOnce();
        if (bytes == 0) {
            state.SkipWithError("cannot decode");
            return;
        }
        decoded += bytes;
    }
    CheckWorkload(state, (double)decoded);
}

}  // namespace

int main(int argc, char** argv) {
    std::ifstream in(std::string(KORVANE_OGG_DIR) + "/" + kOggMinute.name, std::ios::binary);
    g_file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_file.empty()) {
        printf("the Ogg test files are missing\n");
        return 1;
    }
    // The table, for detail: each side alone, eleven runs.
    benchmark::RegisterBenchmark("OggTremorLoop60s", Decode<TremorDecodeOnce>)
        ->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("OggEngineDecode60s", Decode<EngineDecodeOnce>)
        ->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);
    const int rounds = IsShortRun(argc, argv) ? 1 : 15;
    return RunBenchmarks(argc, argv, [rounds](RecordingReporter&) {
        int64_t ours = 0, peer = 0;
        const Rounds timed = AlternateRounds(
            rounds, [&] { ours += EngineDecodeOnce(); }, [&] { peer += TremorDecodeOnce(); },
            RoundClock::ThreadProcessor);
        // Both decode the same file: the same PCM bytes each round.
        if (!WorkloadRan(ours > 0 && ours == peer, "the engine's decode against the decoder's own loop")) return;
        const double seconds = (double)kOggMinute.frames / kOggMinute.rate;
        printf("\n");
        PrintRounds("per second of audio, engine / decoder's own loop", timed, "ms", 1e3 / seconds, "<= 1.10");
    });
}
