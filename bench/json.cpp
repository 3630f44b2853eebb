// json_decode of a 5 MB document of nested objects into maps and lists, in
// MB/s, against json-c's bare parse (and release) of the same text in the
// same run. Goal: at least 0.6x the bare parse's throughput.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <json-c/json.h>

#include <cstdio>
#include <string>

#include "base/DS_Map.h"
#include "base/Json.h"

namespace {

const std::string& Document() {
    static const std::string text = [] {
        std::string t = "{\"items\": [";
        for (int i = 0; t.size() < 5 * 1024 * 1024; ++i) {
            if (i) t += ", ";
            t += "{\"id\": " + std::to_string(i) + ", \"name\": \"item number " + std::to_string(i) +
                 "\", \"price\": " + std::to_string(i * 0.25) +
                 ", \"tags\": [\"red\", \"round\", \"light\"], \"pos\": {\"x\": 1.5, \"y\": -2.25, \"z\": 1e3}, "
                 "\"owner\": {\"name\": \"someone\", \"active\": true, \"level\": 7}}";
        }
        t += "]}";
        return t;
    }();
    return text;
}

// Both sides run once before they are timed: the first run of either pays
// for growing the heap (page faults), which would swamp what is measured.
void BM_JsonDecode(benchmark::State& state) {
    const std::string& text = Document();
    DestroyDsMap(JsonDecodeText(text.c_str()));
    for (auto _ : state) {
        int32_t map = JsonDecodeText(text.c_str());
        state.PauseTiming();
        if (map < 0) state.SkipWithError("decode failed");
        DestroyDsMap(map);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

void BM_JsonCParse(benchmark::State& state) {
    const std::string& text = Document();
    json_object_put(json_tokener_parse(text.c_str()));
    for (auto _ : state) {
        json_object* parsed = json_tokener_parse(text.c_str());
        if (!parsed) state.SkipWithError("parse failed");
        json_object_put(parsed);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const double ours = reporter.times["BM_JsonDecode"], bare = reporter.times["BM_JsonCParse"];
        const double mb = (double)Document().size() / (1024.0 * 1024.0);
        if (ours > 0 && bare > 0)
            printf("\njson_decode %.1f MB/s, json-c bare parse %.1f MB/s: %.2fx of the bare parse (goal 0.60x)\n",
                   mb / ours * 1000.0, mb / bare * 1000.0, bare / ours);
    });
}
