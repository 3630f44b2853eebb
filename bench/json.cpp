// json_decode of a 5 MB document of nested objects into maps and lists, in
// MB/s, against json-c's bare parse (and release) of the same text in the
// same run. Goal: at least 0.8x the bare parse's throughput.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "JsonDocument.h"
#include "RecordingReporter.h"

#include <json-c/json.h>

#include <cstdio>
#include <malloc.h>
#include <string>
#include <vector>

#include "base/Json.h"

namespace {

// One json-c parse and release, as the peer's loop makes it; the items it
// found.
int64_t JsonCParseOnce(const std::string& text) {
    json_object* parsed = json_tokener_parse(text.c_str());
    if (!parsed) return 0;
    json_object* list = nullptr;
    int64_t items = 0;
    if (json_object_object_get_ex(parsed, "items", &list)) items = (int64_t)json_object_array_length(list);
    json_object_put(parsed);
    return items;
}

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
    JsonCParseOnce(text);
    int64_t items = 0;
    for (auto _ : state) items += JsonCParseOnce(text);
    CheckWorkload(state, (double)items);
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCParse)->Unit(benchmark::kMillisecond);

// json_decode and json-c's parse in turn, in the thread's processor time;
// freeing the decoded maps is left out, as in BM_JsonDecode. The ratio is
// of throughput: the bare parse's time over ours.
void PrintRatio(int rounds) {
    const std::string& text = Document();
    DestroyDsMap(JsonDecodeText(text.c_str()));
    JsonCParseOnce(text);
    int32_t decoded = -1;
    int64_t ourItems = 0, peerItems = 0;
    bool ran = true;
    const Rounds timed = AlternateRounds(
        rounds, [&] { decoded = JsonDecodeText(text.c_str()); },
        [&] {
            const int64_t items = JsonCParseOnce(text);
            ran = ran && items > 0;
            peerItems += items;
        },
        RoundClock::ThreadProcessor,
        [&] {
            if (decoded < 0) return;
            const int64_t items = ItemsDecoded(decoded);
            ran = ran && items > 0;
            ourItems += items;
            DestroyDsMap(decoded);
            decoded = -1;
        });
    if (!WorkloadRan(ran && ourItems == peerItems && ourItems > 0, "json_decode against json-c")) return;
    std::vector<double> throughput;
    for (size_t k = 0; k < timed.ours.size(); ++k) throughput.push_back(timed.peer[k] / timed.ours[k]);
    const Spread ratio = SpreadOf(throughput);
    const double mb = (double)text.size() / (1024.0 * 1024.0);
    printf("\njson_decode %.1f MB/s (best %.1f), json-c bare parse %.1f MB/s (best %.1f); "
           "throughput ratio to the bare parse min %.2fx, median %.2fx over %zu rounds (goal 0.80x)\n",
           mb / timed.Ours().median, mb / timed.Ours().min, mb / timed.Peer().median, mb / timed.Peer().min, ratio.min,
           ratio.median, timed.ratio.size());
}

}  // namespace

int main(int argc, char** argv) {
    // json-c's tree lives in the C heap. Left to itself, glibc gives the
    // heap back after each parse and the peer pays the page faults again
    // every time (four times slower), which would flatter the ratio.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    const int rounds = IsShortRun(argc, argv) ? 1 : 15;
    return RunBenchmarks(argc, argv, [rounds](RecordingReporter&) { PrintRatio(rounds); });
}
