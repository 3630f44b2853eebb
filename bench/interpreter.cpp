// The interpreter against embedded Lua 5.4 on the same loop: 10,000,000
// iterations of x = x + i * 2 with x and i local, written as the compiler
// writes it (a while loop with a comparison, a branch and an increment).
#include <benchmark/benchmark.h>

#include "Alternation.h"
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

constexpr double kExpected = 99999990000000.0;

// One run of the loop; the x it returns.
double RunLoop(Unit& unit) {
    RValue result;
    VM_Execute(&unit.code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    return result.val;
}

void BM_InterpreterLoop(benchmark::State& state) {
    Unit unit(kLoop);
    double x = 0;
    for (auto _ : state) x = RunLoop(unit);
    CheckWorkload(state, x == kExpected ? x : 0, "wrong result");
    FreeObjectBasePool();
}
BENCHMARK(BM_InterpreterLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same loop as a game with the debugger link runs it: the debugger hooks
// installed and asked, with nobody attached (the run takes the loop without
// the per-instruction debugger check), or attached with nothing set (every
// instruction is checked, no stop). The hooks are put back when it goes.
class DebuggerHooks {
public:
    explicit DebuggerHooks(bool attached) : saved_(g_CodeHooks) {
        s_attached = attached;
        g_CodeHooks.debuggerConnected = [] { return s_attached; };
        g_CodeHooks.debuggerService = [] {};
    }
    ~DebuggerHooks() { g_CodeHooks = saved_; }

private:
    static inline bool s_attached = false;
    const CodeHooks saved_;
};

void RunWithDebugger(benchmark::State& state, bool attached) {
    const DebuggerHooks hooks(attached);
    BM_InterpreterLoop(state);
}
void BM_InterpreterLoopDebuggerIdle(benchmark::State& state) { RunWithDebugger(state, false); }
BENCHMARK(BM_InterpreterLoopDebuggerIdle)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
void BM_InterpreterLoopDebuggerAttached(benchmark::State& state) { RunWithDebugger(state, true); }
BENCHMARK(BM_InterpreterLoopDebuggerAttached)->Unit(benchmark::kMillisecond)->Repetitions(1);

// The same while loop, x a float and i an integer as in the bytecode.
const char* const kLuaWhileLoop =
    "local x = 0.0 local i = 0 while i < 10000000 do x = x + i * 2 i = i + 1 end return x";
// Lua's own counted loop, for reference: the fastest form Lua offers.
const char* const kLuaForLoop = "local x = 0.0 for i = 0, 9999999 do x = x + i * 2 end return x";

void BM_LuaWhileLoop(benchmark::State& state) { RunLuaChunk(state, kLuaWhileLoop, kExpected); }
BENCHMARK(BM_LuaWhileLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
void BM_LuaForLoop(benchmark::State& state) { RunLuaChunk(state, kLuaForLoop, kExpected); }
BENCHMARK(BM_LuaForLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Two runs of the same sum in turn (the loop and a peer, or the loop under
// the debugger hooks and without), in the thread's processor time; both
// sides must come to the expected sum every time.
template <class Ours, class Other>
void PrintSumRounds(const char* what, int rounds, Ours ours, Other other) {
    bool ran = true;
    const Rounds timed = AlternateRounds(
        rounds, [&] { ran = ran && ours() == kExpected; }, [&] { ran = ran && other() == kExpected; },
        RoundClock::ThreadProcessor);
    if (WorkloadRan(ran, what)) PrintRounds(what, timed, "ms", 1e3, "none set");
}

void PrintRatios(int rounds) {
    Unit unit(kLoop), hooked(kLoop);
    auto loop = [&] { return RunLoop(unit); };
    char what[96];
    for (const char* program : {kLuaWhileLoop, kLuaForLoop}) {
        LuaChunk peer(program);
        snprintf(what, sizeof what, "interpreter / %s, %d iterations",
                 program == kLuaWhileLoop ? "LuaWhileLoop" : "LuaForLoop", kIterations);
        if (WorkloadRan(peer.Loaded(), what)) PrintSumRounds(what, rounds, loop, [&] { return peer.Run(); });
    }
    for (const bool attached : {false, true}) {
        auto underHooks = [&] {
            const DebuggerHooks hooks(attached);
            return RunLoop(hooked);
        };
        PrintSumRounds(attached ? "interpreter with a debugger attached / without"
                                : "interpreter with the debugger hooks (none attached) / without",
                       rounds, underHooks, loop);
    }
    FreeObjectBasePool();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = IsShortRun(argc, argv) ? 1 : 11;
    return RunBenchmarks(argc, argv, [rounds](RecordingReporter&) {
        printf("\n");
        PrintRatios(rounds);
    });
}
