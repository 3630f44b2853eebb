// Cost of reading and writing an instance variable through its slot and by
// id through Variable_GetValue / Variable_SetValue, against a plain array of
// values.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>
#include <map>
#include <string>

#include "base/RValue.h"
#include "code/Variable_Access.h"
#include "code/Variable_BuiltIn.h"
#include "object/Instance.h"
#include "code/ObjectBase.h"
#include "run/LoadGame.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr int32_t SLOTS = 8;
constexpr int32_t SLOT_MASK = SLOTS - 1;

// An instance whose variables all hold numbers, none of them 0.
struct Fixture {
    CInstance* instance;
    Fixture() {
        g_LoadedImage.instanceVariableCount = SLOTS;
        instance = new CInstance(0, 0, 100001, -1, false);
        for (int32_t i = 0; i < SLOTS; ++i) *instance->GetVarRef(i) = RValue::Real(i + 1);
    }
    ~Fixture() {
        delete instance;
        g_LoadedImage.instanceVariableCount = 0;
    }
};

void BM_SlotRead(benchmark::State& state) {
    Fixture f;
    RValue out;
    int32_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        GetArrayValue(out, *f.instance->GetVarRef(i++ & SLOT_MASK), ARRAY_INDEX_WHOLE);
        sum += out.val;
        benchmark::DoNotOptimize(out.val);
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_SlotRead);

void BM_SlotWrite(benchmark::State& state) {
    Fixture f;
    RValue value = RValue::Real(1);
    int32_t i = 0;
    for (auto _ : state) {
        AssignArrayValue(*f.instance->GetVarRef(i++ & SLOT_MASK), value, ARRAY_INDEX_WHOLE);
        value.val += 1;
    }
    CheckWorkload(state, f.instance->GetVarRef(0)->val);
    benchmark::DoNotOptimize(f.instance->GetVarRef(0)->val);
}
BENCHMARK(BM_SlotWrite);

void BM_GetValueById(benchmark::State& state) {
    Fixture f;
    RValue out;
    int32_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        Variable_GetValue(f.instance, 100000 + (i++ & SLOT_MASK), ARRAY_INDEX_WHOLE, out);
        sum += out.val;
        benchmark::DoNotOptimize(out.val);
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_GetValueById);

void BM_SetValueById(benchmark::State& state) {
    Fixture f;
    RValue value = RValue::Real(1);
    int32_t i = 0;
    for (auto _ : state) {
        Variable_SetValue(f.instance, 100000 + (i++ & SLOT_MASK), ARRAY_INDEX_WHOLE, value);
        value.val += 1;
    }
    CheckWorkload(state, f.instance->GetVarRef(0)->val);
    benchmark::DoNotOptimize(f.instance->GetVarRef(0)->val);
}
BENCHMARK(BM_SetValueById);

// x and y of an instance through the built-in registry, alternating, and
// their peer: the same float fields read and written directly.
struct BuiltinFixture {
    CInstance instance{1, 2, 100001, -1, false};
    int32_t ids[2];
    BuiltinFixture() {
        Variable_BuiltIn_Init();
        ids[0] = Variable_BuiltIn_Find("x");
        ids[1] = Variable_BuiltIn_Find("y");
    }
    ~BuiltinFixture() { Variable_Free(); }
};

void BM_BuiltinXYRead(benchmark::State& state) {
    BuiltinFixture f;
    RValue out;
    int32_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        Variable_GetValue(&f.instance, f.ids[i++ & 1], ARRAY_INDEX_WHOLE, out);
        sum += out.val;
        benchmark::DoNotOptimize(out.val);
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_BuiltinXYRead);

void BM_BuiltinXYWrite(benchmark::State& state) {
    BuiltinFixture f;
    RValue value = RValue::Real(1);
    int32_t i = 0;
    for (auto _ : state) {
        Variable_SetValue(&f.instance, f.ids[i++ & 1], ARRAY_INDEX_WHOLE, value);
        value.val += 1;
    }
    CheckWorkload(state, f.instance.x);
    benchmark::DoNotOptimize(f.instance.x);
}
BENCHMARK(BM_BuiltinXYWrite);

void BM_FieldXYRead(benchmark::State& state) {
    CInstance instance(1, 2, 100001, -1, false);
    float CInstance::*fields[2] = {&CInstance::x, &CInstance::y};
    RValue out;
    int32_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fields);
        out = RValue::Real(instance.*fields[i++ & 1]);
        sum += out.val;
        benchmark::DoNotOptimize(out.val);
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_FieldXYRead);

void BM_FieldXYWrite(benchmark::State& state) {
    CInstance instance(0, 0, 100001, -1, false);
    float CInstance::*fields[2] = {&CInstance::x, &CInstance::y};
    RValue value = RValue::Real(1);
    int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fields);
        instance.*fields[i++ & 1] = (float)value.val;
        value.val += 1;
        benchmark::ClobberMemory();
    }
    CheckWorkload(state, instance.x);
    benchmark::DoNotOptimize(instance.x);
}
BENCHMARK(BM_FieldXYWrite);

// The peers: a plain array of values read and written by index.
void BM_PlainArrayRead(benchmark::State& state) {
    RValue values[SLOTS];
    for (int32_t k = 0; k < SLOTS; ++k) values[k] = RValue::Real(k + 1);
    RValue out;
    int32_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values);
        out = values[i++ & SLOT_MASK];
        sum += out.val;
        benchmark::DoNotOptimize(out.val);
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_PlainArrayRead);

void BM_PlainArrayWrite(benchmark::State& state) {
    RValue values[SLOTS];
    RValue value = RValue::Real(1);
    int32_t i = 0;
    for (auto _ : state) {
        values[i++ & SLOT_MASK] = value;
        value.val += 1;
        benchmark::ClobberMemory();
    }
    CheckWorkload(state, values[0].val);
    benchmark::DoNotOptimize(values[0].val);
}
BENCHMARK(BM_PlainArrayWrite);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const struct {
            const char* label;
            const char* measured;
            const char* peer;
        } pairs[] = {
            {"read by slot / plain array read", "BM_SlotRead", "BM_PlainArrayRead"},
            {"read by id (Variable_GetValue) / plain array read", "BM_GetValueById", "BM_PlainArrayRead"},
            {"write by slot / plain array write", "BM_SlotWrite", "BM_PlainArrayWrite"},
            {"write by id (Variable_SetValue) / plain array write", "BM_SetValueById", "BM_PlainArrayWrite"},
            {"built-in x, y read (registry) / field read", "BM_BuiltinXYRead", "BM_FieldXYRead"},
            {"built-in x, y write (registry) / field write", "BM_BuiltinXYWrite", "BM_FieldXYWrite"},
        };
        for (const auto& p : pairs) {
            const double measured = reporter.times[p.measured];
            const double peer = reporter.times[p.peer];
            if (measured > 0 && peer > 0)
                printf("%s: %.2fx (%.2f ns vs %.2f ns per access)\n", p.label, measured / peer, measured, peer);
        }
    });
}
