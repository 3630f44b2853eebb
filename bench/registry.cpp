// Cost of a built-in call through the registry (argument block, result
// reset, current-entry bookkeeping) against a direct call of the same routine.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>

#include "base/RValue.h"
#include "code/Code_Function.h"
#include "run/LayerHooks_Install.h"

namespace {

void AddTwo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.kind = VALUE_REAL;
    result.val = args[0].val + args[1].val;
}

// Each side makes n calls a call and gives back the first argument, which
// grows with every call, once a call has given a number.
class CallsByIndex {
public:
    CallsByIndex() {
        Function_Free();
        Function_Add("filler", AddTwo, 2, 0);
        Function_Add("add_two", AddTwo, 2, 0);
    }
    ~CallsByIndex() { Function_Free(); }
    double operator()(int64_t n) {
        RValue* args[] = {&m_a, &m_b};
        for (int64_t i = 0; i < n; ++i) {
            Function_CallByIndex(nullptr, nullptr, m_result, 2, 1, args);
            benchmark::DoNotOptimize(m_result.val);
            m_a.val += 1;
        }
        return m_result.kind == VALUE_REAL ? m_a.val : 0;
    }

private:
    RValue m_a = RValue::Real(1), m_b = RValue::Real(2), m_result;
};

// The peer: the same routine through a plain function pointer.
class DirectPointerCalls {
public:
    double operator()(int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            m_routine(m_result, nullptr, nullptr, 2, m_block);
            benchmark::DoNotOptimize(m_result.val);
            m_block[0].val += 1;
        }
        return m_result.kind == VALUE_REAL ? m_block[0].val : 0;
    }

private:
    TRoutine volatile m_routine = AddTwo;
    RValue m_block[2] = {RValue::Real(1), RValue::Real(2)};
    RValue m_result;
};

BENCHMARK_TEMPLATE(BM_Operations, CallsByIndex)->Name("BM_CallByIndex");
BENCHMARK_TEMPLATE(BM_Operations, DirectPointerCalls)->Name("BM_DirectPointerCall");

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    const bool shortRun = IsShortRun(argc, argv);
    const int rounds = shortRun ? 1 : 21;
    const int64_t calls = shortRun ? kOperationsPerBatch : 2000000;
    return RunBenchmarks(argc, argv, [&](RecordingReporter&) {
        PrintAlternatedOperations<CallsByIndex, DirectPointerCalls>("Function_CallByIndex / direct pointer call",
                                                                    rounds, calls, "none set");
    });
}
