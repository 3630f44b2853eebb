// The interpreter against embedded Lua 5.4 on the same loop: 10,000,000
// iterations of x = x + i * 2 with x and i local, written as the compiler
// writes it (a while loop with a comparison, a branch and an increment).
#include <benchmark/benchmark.h>

#include "LuaPeer.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <string>


#include "base/RValue.h"
#include "code/CodeHooks.h"
#include "code/Code_Main.h"
#include "code/VMBuffer.h"
#include "code/VM_Exec.h"
#include "imagewriter/Assembler.h"
#include "code/ObjectBase.h"

namespace {

constexpr int kIterations = 10000000;

const std::string kLoop = R"(
    push.d 0
    pop.v.d local 100000        ; x = 0
    pushi 0
    pop.v.i local 100001        ; i = 0
loop:
    pushloc 100001
    push.i 10000000
    set.i.v lt
    bf done
    pushloc 100000
    pushloc 100001
    pushi 2
    mul.i.v
    add.v.v
    pop.v.v local 100000        ; x = x + i * 2
    pushloc 100001
    pushi 1
    add.i.v
    pop.v.v local 100001        ; i = i + 1
    b loop
done:
    pushloc 100000
)";

// A code unit holding assembled words, as the loader would make it.
struct Unit {
    std::vector<uint32_t> words;
    CCode code{-1, 0};
    explicit Unit(const std::string& text) {
        AssembledCode assembled = Assemble(text);
        if (!assembled.ok()) fprintf(stderr, "%s\n", assembled.error.c_str());
        words = assembled.words;
        code.code = new VMBuffer();
        code.code->words = words.data();
        code.code->size = (int32_t)(words.size() * 4);
        code.code->localCount = 2;
    }
};

void BM_InterpreterLoop(benchmark::State& state) {
    Unit unit(kLoop);
    double x = 0;
    for (auto _ : state) {
        RValue result;
        VM_Execute(&unit.code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
        x = result.val;
    }
    CheckWorkload(state, x == 99999990000000.0 ? x : 0, "wrong result");
    FreeObjectBasePool();
}
BENCHMARK(BM_InterpreterLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same loop as a game with the debugger link runs it: the debugger hooks
// installed and asked, with nobody attached (the run takes the loop without
// the per-instruction debugger check), or attached with nothing set (every
// instruction is checked, no stop).
void RunWithDebugger(benchmark::State& state, bool attached) {
    const CodeHooks saved = g_CodeHooks;
    static bool s_attached = false;
    s_attached = attached;
    g_CodeHooks.debuggerConnected = [] { return s_attached; };
    g_CodeHooks.debuggerService = [] {};
    BM_InterpreterLoop(state);
    g_CodeHooks = saved;
}
void BM_InterpreterLoopDebuggerIdle(benchmark::State& state) { RunWithDebugger(state, false); }
BENCHMARK(BM_InterpreterLoopDebuggerIdle)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
void BM_InterpreterLoopDebuggerAttached(benchmark::State& state) { RunWithDebugger(state, true); }
BENCHMARK(BM_InterpreterLoopDebuggerAttached)->Unit(benchmark::kMillisecond)->Repetitions(1);

// The same while loop, x a float and i an integer as in the bytecode.
void BM_LuaWhileLoop(benchmark::State& state) {
    RunLuaChunk(state, "local x = 0.0 local i = 0 while i < 10000000 do x = x + i * 2 i = i + 1 end return x",
                99999990000000.0);
}
BENCHMARK(BM_LuaWhileLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Lua's own counted loop, for reference: the fastest form Lua offers.
void BM_LuaForLoop(benchmark::State& state) {
    RunLuaChunk(state, "local x = 0.0 for i = 0, 9999999 do x = x + i * 2 end return x", 99999990000000.0);
}
BENCHMARK(BM_LuaForLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        // Medians of five runs in processor time: the machine is shared, wall
        // times scatter.
        const double ours = reporter.cpuTimes["BM_InterpreterLoop/repeats:5_median"];
        for (const char* peer : {"BM_LuaWhileLoop", "BM_LuaForLoop"}) {
            const double theirs = reporter.cpuTimes[std::string(peer) + "/repeats:5_median"];
            if (ours > 0 && theirs > 0)
                printf("interpreter / %s: %.2fx (%.1f ms vs %.1f ms for %d iterations, processor-time medians)\n",
                       peer + 3, ours / theirs, ours, theirs, kIterations);
        }
        const double idle = reporter.cpuTimes["BM_InterpreterLoopDebuggerIdle/repeats:5_median"];
        if (ours > 0 && idle > 0)
            printf("interpreter with the debugger hooks (none attached) / without: %.3fx (%.1f ms vs %.1f ms)\n",
                   idle / ours, idle, ours);
        const double attached = reporter.cpuTimes["BM_InterpreterLoopDebuggerAttached/repeats:1"];
        if (ours > 0 && attached > 0) printf("interpreter with a debugger attached / without: %.2fx\n", attached / ours);
    });
}
