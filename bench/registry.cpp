// Cost of a built-in call through the registry (argument block, result
// reset, current-entry bookkeeping) against a direct call of the same routine.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>
#include <map>
#include <string>

#include "base/RValue.h"
#include "code/Code_Function.h"
#include "run/LayerHooks_Install.h"

namespace {

void AddTwo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.kind = VALUE_REAL;
    result.val = args[0].val + args[1].val;
}

void RegisterFew() {
    Function_Free();
    Function_Add("filler", AddTwo, 2, 0);
    Function_Add("add_two", AddTwo, 2, 0);
}

void BM_CallByIndex(benchmark::State& state) {
    RegisterFew();
    RValue a = RValue::Real(1), b = RValue::Real(2), result;
    RValue* args[] = {&a, &b};
    for (auto _ : state) {
        Function_CallByIndex(nullptr, nullptr, result, 2, 1, args);
        benchmark::DoNotOptimize(result.val);
        a.val += 1;
    }
    CheckWorkload(state, result.val);
    Function_Free();
}
BENCHMARK(BM_CallByIndex);

// The peer: the same routine through a plain function pointer.
void BM_DirectPointerCall(benchmark::State& state) {
    TRoutine volatile routine = AddTwo;
    RValue block[2] = {RValue::Real(1), RValue::Real(2)};
    RValue result;
    for (auto _ : state) {
        routine(result, nullptr, nullptr, 2, block);
        benchmark::DoNotOptimize(result.val);
        block[0].val += 1;
    }
    CheckWorkload(state, result.val);
}
BENCHMARK(BM_DirectPointerCall);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const double registry = reporter.times["BM_CallByIndex"];
        const double direct = reporter.times["BM_DirectPointerCall"];
        if (registry > 0 && direct > 0)
            printf("Function_CallByIndex / direct pointer call: %.2fx (%.2f ns vs %.2f ns)\n", registry / direct,
                   registry, direct);
    });
}
