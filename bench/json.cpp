// json_decode of a 5 MB document of nested objects into maps and lists, in
// MB/s, against json-c's bare parse (and release) of the same text in the
// same run. Goal: at least 0.8x the bare parse's throughput.
#include <benchmark/benchmark.h>

#include "JsonDocument.h"
#include "RecordingReporter.h"

#include <json-c/json.h>

#include <cstdio>
#include <malloc.h>
#include <string>

#include "base/Json.h"

namespace {

// Both sides run once before they are timed: the first run of either pays
// for growing the heap (page faults), which would swamp what is measured.
void BM_JsonDecode(benchmark::State& state) {
    const std::string& text = Document();
    DestroyDsMap(JsonDecodeText(text.c_str()));
    int64_t items = 0;
    for (auto _ : state) {
        int32_t map = JsonDecodeText(text.c_str());
        state.PauseTiming();
        if (map < 0) state.SkipWithError("decode failed");
        items += ItemsDecoded(map);
        DestroyDsMap(map);
        state.ResumeTiming();
    }
    CheckWorkload(state, (double)items);
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

void BM_JsonCParse(benchmark::State& state) {
    const std::string& text = Document();
    json_object_put(json_tokener_parse(text.c_str()));
    int64_t items = 0;
    for (auto _ : state) {
        json_object* parsed = json_tokener_parse(text.c_str());
        if (!parsed) state.SkipWithError("parse failed");
        json_object* list = nullptr;
        if (json_object_object_get_ex(parsed, "items", &list)) items += (int64_t)json_object_array_length(list);
        json_object_put(parsed);
    }
    CheckWorkload(state, (double)items);
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // json-c's tree lives in the C heap. Left to itself, glibc gives the
    // heap back after each parse and the peer pays the page faults again
    // every time (four times slower), which would flatter the ratio.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const double ours = reporter.times["BM_JsonDecode"], bare = reporter.times["BM_JsonCParse"];
        const double mb = (double)Document().size() / (1024.0 * 1024.0);
        if (ours > 0 && bare > 0)
            printf("\njson_decode %.1f MB/s, json-c bare parse %.1f MB/s: %.2fx of the bare parse (goal 0.80x)\n",
                   mb / ours * 1000.0, mb / bare * 1000.0, bare / ours);
    });
}
