// Sequential typed writes and reads through a buffer against a plain typed
// loop over a byte array doing the same per-item work: each item converted
// from or to the value's number (or text) and stored or loaded at its offset.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/IBuffer.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int ITEMS = 1 << 16;

struct Kind {
    const char* name;
    int dataType;
    RValue value;
};

Kind& KindAt(int i) {
    static Kind kinds[] = {
        {"u8", buffer_u8, RValue::Real(200)},
        {"s32", buffer_s32, RValue::Real(-123456)},
        {"f64", buffer_f64, RValue::Real(3.25)},
        {"string", buffer_string, RValue::String("a short text item")},
    };
    return kinds[i];
}

// Bytes that ITEMS items of the kind occupy (alignment 1).
int64_t ItemBytes(const Kind& k) {
    int width = k.dataType == buffer_string ? (int)strlen(ValueStringText(k.value)) + 1 : Buffer_SizeOfType(k.dataType);
    return (int64_t)width * ITEMS;
}

Buffer_Standard& Filled(Kind& k) {
    static Buffer_Standard* buffers[4] = {};
    int i = (int)(&k - &KindAt(0));
    if (!buffers[i]) {
        buffers[i] = new Buffer_Standard((int)ItemBytes(k), buffer_fixed, 1);
        for (int n = 0; n < ITEMS; ++n) buffers[i]->Write(k.dataType, &k.value);
    }
    return *buffers[i];
}

// Each pass gives the bytes it moved, which the benchmark checks.
int64_t WriteItems(Kind& k) {
    Buffer_Standard& b = Filled(k);
    b.Seek(0, 0);
    for (int n = 0; n < ITEMS; ++n) b.Write(k.dataType, &k.value);
    benchmark::DoNotOptimize(b.data);
    return b.position;
}

int64_t ReadItems(Kind& k) {
    Buffer_Standard& b = Filled(k);
    b.Seek(0, 0);
    RValue out;
    for (int n = 0; n < ITEMS; ++n) b.Read(k.dataType, &out);
    benchmark::DoNotOptimize(out.kind);
    return b.position;
}

std::vector<uint8_t>& PlainBytes(const Kind& k) {
    static std::vector<uint8_t> bytes[4];
    std::vector<uint8_t>& b = bytes[&k - &KindAt(0)];
    b.resize((size_t)ItemBytes(k));
    return b;
}

template <typename T>
void StoreAt(uint8_t* at, T v) { memcpy(at, &v, sizeof v); }
template <typename T>
T LoadAt(const uint8_t* at) {
    T v;
    memcpy(&v, at, sizeof v);
    return v;
}

int64_t PlainWriteItems(Kind& k) {
    std::vector<uint8_t>& bytes = PlainBytes(k);
    uint8_t* at = bytes.data();
    const double number = k.value.val;
    for (int n = 0; n < ITEMS; ++n) {
        switch (k.dataType) {
        case buffer_u8: *at++ = (uint8_t)number; break;
        case buffer_s32: StoreAt(at, (int32_t)number); at += 4; break;
        case buffer_f64: StoreAt(at, number); at += 8; break;
        default: {
            const char* text = ValueStringText(k.value);
            while ((*at++ = (uint8_t)*text++) != 0) {}
        }
        }
    }
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
    return at - bytes.data();
}

int64_t PlainReadItems(Kind& k) {
    std::vector<uint8_t>& bytes = PlainBytes(k);
    const uint8_t* at = bytes.data();
    double number = 0;
    std::string text;
    for (int n = 0; n < ITEMS; ++n) {
        switch (k.dataType) {
        case buffer_u8: number = *at++; break;
        case buffer_s32: number = LoadAt<int32_t>(at); at += 4; break;
        case buffer_f64: number = LoadAt<double>(at); at += 8; break;
        default: {
            // The buffer makes a new text value per item; so does the peer.
            size_t length = strlen(reinterpret_cast<const char*>(at));
            text.assign(reinterpret_cast<const char*>(at), length);
            benchmark::DoNotOptimize(text.data());
            at += length + 1;
        }
        }
        benchmark::DoNotOptimize(number);
    }
    return at - bytes.data();
}

template <int64_t (*Work)(Kind&)>
void Run(benchmark::State& state) {
    Kind& k = KindAt((int)state.range(0));
    int64_t moved = 0;
    for (auto _ : state) moved += Work(k);
    CheckWorkload(state, moved == (int64_t)state.iterations() * ItemBytes(k) ? (double)moved : 0);
    state.SetBytesProcessed((int64_t)state.iterations() * ItemBytes(k));
    state.SetLabel(k.name);
}

BENCHMARK(Run<WriteItems>)->Name("BufferWrite")->DenseRange(0, 3);
BENCHMARK(Run<ReadItems>)->Name("BufferRead")->DenseRange(0, 3);
BENCHMARK(Run<PlainWriteItems>)->Name("PlainWrite")->DenseRange(0, 3);
BENCHMARK(Run<PlainReadItems>)->Name("PlainRead")->DenseRange(0, 3);

double MegabytesPerSecond(int64_t (*work)(Kind&), Kind& k) {
    const int passes = 200;
    work(k);
    const std::clock_t start = std::clock();
    for (int i = 0; i < passes; ++i) work(k);
    const double seconds = (double)(std::clock() - start) / CLOCKS_PER_SEC;  // processor time: other load does not count
    return (double)passes * (double)ItemBytes(k) / (1024.0 * 1024.0) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\n%-8s %12s %12s %12s %12s %10s %10s\n", "item", "write MB/s", "plain MB/s", "read MB/s", "plain MB/s",
           "write/plain", "read/plain");
    for (int i = 0; i < 4; ++i) {
        Kind& k = KindAt(i);
        double w = MegabytesPerSecond(WriteItems, k), pw = MegabytesPerSecond(PlainWriteItems, k);
        double r = MegabytesPerSecond(ReadItems, k), pr = MegabytesPerSecond(PlainReadItems, k);
        // Ratios of time: how many times longer the buffer takes than the plain loop.
        printf("%-8s %12.1f %12.1f %12.1f %12.1f %10.2f %10.2f\n", k.name, w, pw, r, pr, pw / w, pr / r);
    }
    return BenchmarkExitCode();
}
