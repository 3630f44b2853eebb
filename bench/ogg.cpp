// Whole-file Ogg Vorbis decoding of a 60-second stereo file: the engine's
// decode against the decoder's own read loop over the same bytes in memory,
// their runs interleaved so a busy machine slows both alike; medians of
// eleven runs of processor time, and the fastest runs. Goal: within 10% of the peer.
#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
// Each run reads back the PCM bytes it decoded.
void TremorLoop(benchmark::State& state) {
    int64_t decoded = 0;
    for (auto _ : state) {
        MemoryReader reader{&g_file};
        OggVorbis_File vf;
        ov_callbacks callbacks = {Read, Seek, nullptr, Tell};
        if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("cannot open");
            return;
        }
        std::vector<char> pcm((size_t)ov_pcm_total(&vf, -1) * ov_info(&vf, -1)->channels * 2);
        size_t done = 0;
        int bitstream = 0;
        for (long got; done < pcm.size() && (got = ov_read(&vf, pcm.data() + done, (int)(pcm.size() - done), &bitstream)) > 0;) {
            done += (size_t)got;
        }
        ov_clear(&vf);
        benchmark::DoNotOptimize(pcm.data());
        decoded += (int64_t)done;
    }
    CheckWorkload(state, (double)decoded);
}

void EngineDecode(benchmark::State& state) {
    int64_t decoded = 0;
    for (auto _ : state) {
        OggPcm pcm;
        if (!Ogg_DecodeWhole(g_file.data(), (uint32_t)g_file.size(), "minute", &pcm)) {
            state.SkipWithError("cannot decode");
            return;
        }
        benchmark::DoNotOptimize(pcm.bytes.data());
        decoded += (int64_t)pcm.bytes.size();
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
    for (const char* name : {"OggTremorLoop60s", "OggEngineDecode60s"}) {
        auto* bench = benchmark::RegisterBenchmark(name, name[3] == 'T' ? TremorLoop : EngineDecode);
        bench->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);
        // The fastest run: what the code costs when the machine lets it run.
        bench->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    }
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = (int)arguments.size();
    benchmark::Initialize(&count, arguments.data());
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double seconds = (double)kOggMinute.frames / kOggMinute.rate;
    printf("\n");
    for (const char* statistic : {"median", "min"}) {
        double peer = reporter.cpuTimes[std::string("OggTremorLoop60s/repeats:11_") + statistic];
        double ours = reporter.cpuTimes[std::string("OggEngineDecode60s/repeats:11_") + statistic];
        if (peer <= 0) return BenchmarkExitCode();
        printf("%s per second of audio: engine %.3f ms, decoder's own loop %.3f ms; engine / loop %.3f (goal <= 1.10)\n",
               statistic, ours / seconds, peer / seconds, ours / peer);
    }
    return BenchmarkExitCode();
}
