// Sequential typed writes and reads through a buffer against memcpy of the
// same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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

void WriteItems(Kind& k) {
    Buffer_Standard& b = Filled(k);
    b.Seek(0, 0);
    for (int n = 0; n < ITEMS; ++n) b.Write(k.dataType, &k.value);
    benchmark::DoNotOptimize(b.data);
}

void ReadItems(Kind& k) {
    Buffer_Standard& b = Filled(k);
    b.Seek(0, 0);
    RValue out;
    for (int n = 0; n < ITEMS; ++n) b.Read(k.dataType, &out);
    benchmark::DoNotOptimize(out.kind);
}

void CopyItems(Kind& k) {
    static std::vector<uint8_t> to;
    Buffer_Standard& b = Filled(k);
    to.resize((size_t)b.size);
    memcpy(to.data(), b.data, (size_t)b.size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
}

template <void (*Work)(Kind&)>
void Run(benchmark::State& state) {
    Kind& k = KindAt((int)state.range(0));
    for (auto _ : state) Work(k);
    state.SetBytesProcessed((int64_t)state.iterations() * ItemBytes(k));
    state.SetLabel(k.name);
}

BENCHMARK(Run<WriteItems>)->Name("BufferWrite")->DenseRange(0, 3);
BENCHMARK(Run<ReadItems>)->Name("BufferRead")->DenseRange(0, 3);
BENCHMARK(Run<CopyItems>)->Name("memcpy")->DenseRange(0, 3);

double MegabytesPerSecond(void (*work)(Kind&), Kind& k) {
    const int passes = 200;
    work(k);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) work(k);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (double)passes * (double)ItemBytes(k) / (1024.0 * 1024.0) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\n%-8s %12s %12s %12s %10s %10s\n", "item", "write MB/s", "read MB/s", "memcpy MB/s", "write/cpy",
           "read/cpy");
    for (int i = 0; i < 4; ++i) {
        Kind& k = KindAt(i);
        double w = MegabytesPerSecond(WriteItems, k), r = MegabytesPerSecond(ReadItems, k);
        double c = MegabytesPerSecond(CopyItems, k);
        printf("%-8s %12.1f %12.1f %12.1f %10.4f %10.4f\n", k.name, w, r, c, w / c, r / c);
    }
    return 0;
}
