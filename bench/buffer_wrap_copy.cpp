// buffer_copy into a 7-byte wrap buffer, through the built-in table, of 7
// bytes and of 64 MiB of a grow buffer: the copy keeps only the last 7
// bytes, so the large copy should cost about what the small one does. The
// peer is memcpy of the 7 bytes. Each pass checks the bytes the copy left.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/IBuffer.h"
#include "code/Code_Function.h"
#include "io/BuiltinTables.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int kWrapSize = 7;
constexpr int kLargeCopy = 64 << 20;

int BuiltinId(const char* name) {
    int id = -1;
    Function_Find(name, &id);
    return id;
}

double Call(int id, std::initializer_list<RValue> arguments) {
    RValue* pointers[5];
    int argc = 0;
    for (const RValue& argument : arguments) pointers[argc++] = const_cast<RValue*>(&argument);
    RValue result;
    Function_CallByIndex(nullptr, nullptr, result, argc, id, pointers);
    return result.Kind() == VALUE_REAL ? result.val : 0;
}

// The source grow buffer (byte i holds i * 7 + 3) and the wrap buffer.
struct Buffers {
    int copy = BuiltinId("buffer_copy");
    double source = -1, wrap = -1;
    Buffers() {
        const int create = BuiltinId("buffer_create");
        source = Call(create, {RValue::Real(kLargeCopy), RValue::Real(buffer_grow), RValue::Real(1)});
        wrap = Call(create, {RValue::Real(kWrapSize), RValue::Real(buffer_wrap), RValue::Real(1)});
        IBuffer* s = BufferManager_Get((int)source);
        for (int i = 0; i < kLargeCopy; ++i) s->data[i] = uint8_t(i * 7 + 3);
    }
    // Whether the wrap buffer holds the last bytes of a copy of n from 0.
    bool Holds(int n) const {
        const IBuffer* w = BufferManager_Get((int)wrap);
        for (int i = n > kWrapSize ? n - kWrapSize : 0; i < n; ++i)
            if (w->data[i % kWrapSize] != uint8_t(i * 7 + 3)) return false;
        return true;
    }
};
const Buffers& TheBuffers() {
    static const Buffers buffers;
    return buffers;
}

void WrapCopy(benchmark::State& state) {
    const Buffers& b = TheBuffers();
    const int n = (int)state.range(0);
    for (auto _ : state)
        Call(b.copy, {RValue::Real(b.source), RValue::Real(0), RValue::Real(n), RValue::Real(b.wrap), RValue::Real(0)});
    CheckWorkload(state, b.Holds(n) ? (double)state.iterations() : 0, "the wrap buffer does not hold the copy");
}
BENCHMARK(WrapCopy)->Name("WrapCopy")->Arg(kWrapSize)->Arg(kLargeCopy);

void PlainCopy(benchmark::State& state) {
    const Buffers& b = TheBuffers();
    IBuffer* s = BufferManager_Get((int)b.source);
    uint8_t bytes[kWrapSize];
    for (auto _ : state) {
        memcpy(bytes, s->data + kLargeCopy - kWrapSize, kWrapSize);
        benchmark::DoNotOptimize(bytes);
    }
    CheckWorkload(state, bytes[0] == uint8_t((kLargeCopy - kWrapSize) * 7 + 3) ? (double)state.iterations() : 0);
}
BENCHMARK(PlainCopy)->Name("PlainCopy");

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    RegisterBuiltins(BufferBuiltinRows());
    return RunBenchmarks(argc, argv, [](const RecordingReporter& r) {
        const double small = r.TimeStartingWith("WrapCopy/7"), large = r.TimeStartingWith("WrapCopy/67108864");
        const double plain = r.TimeStartingWith("PlainCopy");
        if (small > 0 && large > 0 && plain > 0)
            printf("\n64 MiB copy / 7-byte copy into the wrap buffer: %.2f; 7-byte copy / memcpy: %.1f\n",
                   large / small, small / plain);
    });
}
