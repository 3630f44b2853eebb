// Sequential typed writes and reads through a buffer, as a game makes them:
// calls of the built-ins buffer_write and buffer_read (and buffer_seek)
// through the built-in table, with the arguments compiled code passes,
// against a plain typed loop over a byte array doing the same per-item work:
// each item converted from or to the value's number (or text) and stored or
// loaded at its offset.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <ctime>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/IBuffer.h"
#include "code/Code_Function.h"
#include "io/BuiltinTables.h"
#include "io/Function_Buffer.h"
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

// A built-in's id in the table.
int BuiltinId(const char* name) {
    int id = -1;
    Function_Find(name, &id);
    return id;
}

// Calls a built-in with the arguments, as compiled code does; its result.
double Call(int id, std::initializer_list<RValue> arguments, RValue& result) {
    RValue* pointers[4];
    int argc = 0;
    for (const RValue& argument : arguments) pointers[argc++] = const_cast<RValue*>(&argument);
    Function_CallByIndex(nullptr, nullptr, result, argc, id, pointers);
    return result.Kind() == VALUE_REAL ? result.val : 0;
}

struct BufferBuiltins {
    int create = BuiltinId("buffer_create"), write = BuiltinId("buffer_write"), read = BuiltinId("buffer_read");
    int seek = BuiltinId("buffer_seek"), tell = BuiltinId("buffer_tell");
};
const BufferBuiltins& Builtins() {
    static const BufferBuiltins builtins;
    return builtins;
}

// The id of the kind's buffer, made by buffer_create and filled once.
RValue BufferOf(Kind& k) {
    static double ids[4] = {-1, -1, -1, -1};
    const int i = (int)(&k - &KindAt(0));
    const BufferBuiltins& b = Builtins();
    RValue result;
    if (ids[i] < 0) {
        ids[i] = Call(b.create, {RValue::Real((double)ItemBytes(k)), RValue::Real(buffer_fixed), RValue::Real(1)}, result);
        const RValue id = RValue::Real(ids[i]), type = RValue::Real(k.dataType);
        for (int n = 0; n < ITEMS; ++n) Call(b.write, {id, type, k.value}, result);
    }
    FreeRValue(result);
    return RValue::Real(ids[i]);
}

// Seeks the buffer to its start (buffer_seek_start).
void Rewind(const RValue& id, RValue& result) {
    Call(Builtins().seek, {id, RValue::Real(0), RValue::Real(0)}, result);
}

// Each pass gives the bytes it moved (buffer_tell at its end), which the
// benchmark checks.
int64_t WriteItems(Kind& k) {
    const BufferBuiltins& b = Builtins();
    const RValue id = BufferOf(k), type = RValue::Real(k.dataType);
    RValue result;
    Rewind(id, result);
    for (int n = 0; n < ITEMS; ++n) Call(b.write, {id, type, k.value}, result);
    const int64_t moved = (int64_t)Call(b.tell, {id}, result);
    FreeRValue(result);
    return moved;
}

int64_t ReadItems(Kind& k) {
    const BufferBuiltins& b = Builtins();
    const RValue id = BufferOf(k), type = RValue::Real(k.dataType);
    RValue result;
    Rewind(id, result);
    for (int n = 0; n < ITEMS; ++n) Call(b.read, {id, type}, result);
    benchmark::DoNotOptimize(result.kind);
    const int64_t moved = (int64_t)Call(b.tell, {id}, result);
    FreeRValue(result);
    return moved;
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
    RegisterBuiltins(BufferBuiltinRows());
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
