// Script maps and lists against their standard peers with the same keys in
// the same run: map insert, find and delete of 100,000 string keys and of
// 100,000 number keys against std::unordered_map; list append and indexed
// read against std::vector<RValue>. The map keeps the script map's fixed 256
// buckets, so its chains lengthen with the key count: the ratio shows it.
// Each side runs once before it is timed, and the C heap keeps what it
// grew, so neither pays for first growing the heap (page faults). The
// ratios come from alternating rounds.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <malloc.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/RValue.h"

namespace {

constexpr int kKeys = 100000;

const std::vector<std::string>& TextKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < kKeys; ++i) k.push_back("key_" + std::to_string(i * 7919));
        return k;
    }();
    return keys;
}

const std::vector<double>& NumberKeys() {
    static const std::vector<double> keys = [] {
        std::vector<double> k;
        for (int i = 0; i < kKeys; ++i) k.push_back(i * 1.5 + 0.25);
        return k;
    }();
    return keys;
}

std::vector<RValue> TextValues() {
    std::vector<RValue> v;
    for (const std::string& k : TextKeys()) v.push_back(RValue::String(k.c_str()));
    return v;
}

std::vector<RValue> NumberValues() {
    std::vector<RValue> v;
    for (double d : NumberKeys()) v.push_back(RValue::Real(d));
    return v;
}

// One insert, find and delete of every key; the keys found (all of them).
int64_t MapPass(const std::vector<RValue>& keys) {
    RValue value = RValue::Real(1);
    CDS_Map map;
    for (const RValue& k : keys) map.Add(k, value);
    int64_t found = 0;
    for (const RValue& k : keys) found += map.Find(k) != nullptr;
    for (const RValue& k : keys) map.Delete(k);
    return found == (int64_t)keys.size() ? found : 0;
}

template <typename K>
int64_t StdPass(const std::vector<K>& keys) {
    RValue value = RValue::Real(1);
    std::unordered_map<K, RValue> map;
    for (const K& k : keys) map.emplace(k, value);
    int64_t found = 0;
    for (const K& k : keys) found += map.find(k) != map.end();
    for (const K& k : keys) map.erase(k);
    return found == (int64_t)keys.size() ? found : 0;
}

// Runs the pass once untimed (the heap grows then), then times it; the
// workload is what the passes return, the same every time.
template <typename Pass>
void Timed(benchmark::State& state, Pass pass, int64_t itemsPerPass) {
    const auto first = pass();
    bool same = true;
    double total = 0;
    for (auto _ : state) {
        const auto counted = pass();
        same &= counted == first;
        total += (double)counted;
        benchmark::DoNotOptimize(counted);
    }
    CheckWorkload(state, same ? total : 0);
    state.SetItemsProcessed(state.iterations() * itemsPerPass);
}

void BM_MapStringKeys(benchmark::State& state) {
    static const std::vector<RValue> keys = TextValues();
    Timed(state, [] { return MapPass(keys); }, kKeys * 3);
}
void BM_UnorderedMapStringKeys(benchmark::State& state) {
    Timed(state, [] { return StdPass(TextKeys()); }, kKeys * 3);
}
void BM_MapNumberKeys(benchmark::State& state) {
    static const std::vector<RValue> keys = NumberValues();
    Timed(state, [] { return MapPass(keys); }, kKeys * 3);
}
void BM_UnorderedMapNumberKeys(benchmark::State& state) {
    Timed(state, [] { return StdPass(NumberKeys()); }, kKeys * 3);
}

double ListPass() {
    CDS_List list;
    for (int i = 0; i < kKeys; ++i) list.Add(RValue::Real(i));
    double sum = 0;
    for (int i = 0; i < kKeys; ++i) sum += list.GetValue(i)->val;
    return sum;
}

double VectorPass() {
    std::vector<RValue> list;
    for (int i = 0; i < kKeys; ++i) list.push_back(RValue::Real(i));
    double sum = 0;
    for (int i = 0; i < kKeys; ++i) sum += list[i].val;
    return sum;
}

void BM_ListAppendRead(benchmark::State& state) { Timed(state, ListPass, kKeys * 2); }
void BM_VectorAppendRead(benchmark::State& state) { Timed(state, VectorPass, kKeys * 2); }

BENCHMARK(BM_MapStringKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapStringKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapNumberKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapNumberKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAppendRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorAppendRead)->Unit(benchmark::kMicrosecond);

// Times passesPerRound passes of each side a round, in alternating rounds,
// after one untimed pass of each (the heap grows then); every pass must
// count what that first one counted.
template <class Ours, class Peer>
void PrintAlternatedPasses(const char* what, int rounds, int passesPerRound, Ours ours, Peer peer) {
    const auto oursFirst = ours(), peerFirst = peer();
    bool same = oursFirst > 0 && peerFirst > 0;
    auto passes = [&](auto pass, auto first) {
        return [&same, passesPerRound, pass, first] {
            for (int n = 0; n < passesPerRound; ++n) same &= pass() == first;
        };
    };
    const Rounds timed =
        AlternateRounds(rounds, passes(ours, oursFirst), passes(peer, peerFirst), RoundClock::ThreadProcessor);
    if (!same) {
        fprintf(stderr, "alternated rounds of %s: a pass did not count what it should\n", what);
        ++WorkloadFailures();
        return;
    }
    PrintRounds(what, timed, "ms", 1e3 / passesPerRound, "none set");
}

void PrintAlternatedContainers(int rounds, int listPassesPerRound) {
    static const std::vector<RValue> textKeys = TextValues(), numberKeys = NumberValues();
    PrintAlternatedPasses(
        "map, 100k string keys / unordered_map", rounds, 1, [] { return MapPass(textKeys); },
        [] { return StdPass(TextKeys()); });
    PrintAlternatedPasses(
        "map, 100k number keys / unordered_map", rounds, 1, [] { return MapPass(numberKeys); },
        [] { return StdPass(NumberKeys()); });
    PrintAlternatedPasses("list append+read / vector<RValue>", rounds, listPassesPerRound, ListPass, VectorPass);
}

}  // namespace

int main(int argc, char** argv) {
    // The peers' containers live in the C heap. Left to itself, glibc gives
    // the heap back after each pass and the peer pays the page faults again
    // every time, which the runtime's own pools do not: both keep theirs.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    const bool shortRun = IsShortRun(argc, argv);
    return RunBenchmarks(argc, argv, [shortRun](RecordingReporter&) {
        printf("\nTime ratios (script container / standard peer), alternating rounds:\n");
        PrintAlternatedContainers(shortRun ? 1 : 11, shortRun ? 1 : 20);
    });
}
