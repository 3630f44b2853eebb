// Bytecode workloads against the same programs in embedded Lua 5.4: a mixed
// one (per iteration a comparison with a branch, a global read and write, an
// instance variable read and write and a script call), and one each for a
// script call with two arguments and a return, an instance variable read and
// write, and an array write and read.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "LuaPeer.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <map>
#include <string>


#include "base/RValue.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Script_Main.h"
#include "code/VM_Exec.h"
#include "code/Variable_BuiltIn.h"
#include "imagewriter/Assembler.h"
#include "imagewriter/ImageWriter.h"
#include "world/object/Instance.h"
#include "code/ObjectBase.h"
#include "code/LoadedImage.h"
#include "run/LayerHooks_Install.h"
#include "run/LoadGame.h"

namespace {

constexpr int kIterations = 1000000;
constexpr double kExpected = 999999000000.0;  // the sum of 2i

// Loops 1,000,000 times over the local i (100000) around the body, then
// pushes the result.
std::string CountedLoop(const std::string& start, const std::string& body, const std::string& result) {
    return start + R"(
    pushi 0
    pop.v.i local 100000
loop:
    pushloc 100000
    push.i 1000000
    set.i.v lt
    bf done
)" + body + R"(
    pushloc 100000
    pushi 1
    add.i.v
    pop.v.v local 100000
    b loop
done:
)" + result;
}

// The event: hits = 0; for i below N, count the steps past 500 in a global, add
// scr_step(i) to self.x; then return self.x.
const std::string kEvent = CountedLoop("pushi 0\npop.v.i global hits", R"(
    pushloc 100000
    push.i 500
    set.i.v gt
    bf skip
    pushglb hits
    pushi 1
    add.i.v
    pop.v.v global hits
skip:
    push.v self x
    pushloc 100000
    call.i scr_step 1
    add.v.v
    pop.v.v self x
)", "push.v self x");

// A loaded game holding an event and one script, scr_step (argument0 * 2)
// or scr_add (argument0 + argument1), the instance variables x and a, and
// the global hits.
struct Game {
    std::vector<uint8_t> image;
    CInstance* self = nullptr;

    bool Load(const char* eventText, const char* scriptName = "scr_step") {
        InstallLayerHooks();  // the built-in variables (argument0) register through them
        Variable_BuiltIn_Init();
        const std::string argument0 = "push.v self " + std::to_string(Variable_BuiltIn_Find("argument0"));
        const std::string argument1 = "push.v self " + std::to_string(Variable_BuiltIn_Find("argument1"));
        const bool add = std::string(scriptName) == "scr_add";
        const std::string script =
            add ? argument0 + "\n" + argument1 + "\nadd.v.v\nret.v" : argument0 + "\npushi 2\nmul.i.v\nret.v";
        ImageWriter w;
        HeaderRecord header;
        WriteChunk_GEN8(w, header);
        WriteChunk_SCPT(w, {{true, scriptName, 1}});
        AssembledCode event = Assemble(eventText, &w), step = Assemble(script, &w);
        if (!event.ok() || !step.ok()) {
            fprintf(stderr, "%s%s\n", event.error.c_str(), step.error.c_str());
            return false;
        }
        std::vector<uint32_t> bodies =
            WriteChunk_CODE(w, {{"event", event.words, 3, 0, 0}, {scriptName, step.words, 1, (uint16_t)(add ? 2 : 1), 0}}, true);
        std::map<std::string, std::vector<uint32_t>> refs;
        for (const auto& r : event.variables) refs[r.name].push_back(bodies[0] + r.offset);
        WriteChunk_VARI(w, {1, 2, 3}, {{"x", -1, 0, refs["x"]}, {"a", -1, 1, refs["a"]}, {"hits", -5, 0, refs["hits"]}},
                        true);
        std::vector<uint32_t> calls;
        for (const auto& r : event.functions) calls.push_back(bodies[0] + r.offset);
        WriteChunk_FUNC(w, {{scriptName, calls}}, {}, true);
        image = w.Finish();
        g_NativeMode = false;
        if (!Code_Load(image.data(), image.size()) || !LoadGameChunks(image.data(), image.size()) || !Script_Prepare())
            return false;
        self = new CInstance(0, 0, 100001, -1, false);
        return true;
    }
    ~Game() { delete self; }
};

// Runs the event once with self.x 0; its result.
double RunEventOnce(Game& game, CCode& event) {
    *game.self->GetVarRef(0) = RValue::Real(0);
    RValue out;
    VM_Execute(&event, game.self, game.self, &out, nullptr, 0, nullptr, nullptr);
    return out.val;
}

// Runs the event once per iteration and checks its result.
void RunEvent(benchmark::State& state, const char* eventText, const char* scriptName, double expected) {
    Game game;
    if (!game.Load(eventText, scriptName)) {
        state.SkipWithError("the game did not load");
        return;
    }
    CCode event(0, 0);
    double result = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        result = RunEventOnce(game, event);
        ++runs;
    }
    CheckWorkload(state, result == expected ? (double)runs : 0, "wrong result");
}

void BM_InterpreterMixed(benchmark::State& state) { RunEvent(state, kEvent.c_str(), "scr_step", kExpected); }
BENCHMARK(BM_InterpreterMixed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

const char* const kLuaMixed = R"(
        hits = 0
        function scr_step(a) return a * 2 end
        local self = {x = 0}
        local i = 0
        while i < 1000000 do
            if i > 500 then hits = hits + 1 end
            self.x = self.x + scr_step(i)
            i = i + 1
        end
        return self.x
    )";
void BM_LuaMixed(benchmark::State& state) { RunLuaChunk(state, kLuaMixed, kExpected); }
BENCHMARK(BM_LuaMixed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);


// The three single-feature rows, each in the counted loop.
constexpr double kSumOfI = 499999500000.0;

// x = scr_add(x, i), x a local.
const std::string kCallEvent = CountedLoop("push.d 0\npop.v.d local 100001", R"(
    pushloc 100000
    pushloc 100001
    call.i scr_add 2
    pop.v.v local 100001
)", "pushloc 100001");

// self.x = self.x + i.
const std::string kInstanceEvent = CountedLoop("", R"(
    push.v self x
    pushloc 100000
    add.v.v
    pop.v.v self x
)", "push.v self x");

// 1000 rounds over j below 1000: self.a[j] = j; s = s + self.a[j].
const char* const kArrayEvent = R"(
    push.d 0
    pop.v.d local 100001
    pushi 0
    pop.v.i local 100000
rounds:
    pushloc 100000
    push.i 1000
    set.i.v lt
    bf done
    pushi 0
    pop.v.i local 100002
cells:
    pushloc 100002
    push.i 1000
    set.i.v lt
    bf next
    pushloc 100002
    pushloc 100002
    conv.v.i
    pop.v.v self a []
    pushloc 100001
    pushloc 100002
    conv.v.i
    push.v self a []
    add.v.v
    pop.v.v local 100001
    pushloc 100002
    pushi 1
    add.i.v
    pop.v.v local 100002
    b cells
next:
    pushloc 100000
    pushi 1
    add.i.v
    pop.v.v local 100000
    b rounds
done:
    pushloc 100001
)";
constexpr double kArraySum = 499500000.0;  // 1000 rounds of the sum of j

void BM_InterpreterCall(benchmark::State& state) { RunEvent(state, kCallEvent.c_str(), "scr_add", kSumOfI); }
void BM_InterpreterInstance(benchmark::State& state) { RunEvent(state, kInstanceEvent.c_str(), "scr_step", kSumOfI); }
void BM_InterpreterArray(benchmark::State& state) { RunEvent(state, kArrayEvent, "scr_step", kArraySum); }

const char* const kLuaCall = R"(
        local function scr_add(a, b) return a + b end
        local x = 0.0
        local i = 0
        while i < 1000000 do
            x = scr_add(x, i)
            i = i + 1
        end
        return x
    )";
void BM_LuaCall(benchmark::State& state) { RunLuaChunk(state, kLuaCall, kSumOfI); }
const char* const kLuaInstance = R"(
        local self = {x = 0.0}
        local i = 0
        while i < 1000000 do
            self.x = self.x + i
            i = i + 1
        end
        return self.x
    )";
void BM_LuaInstance(benchmark::State& state) { RunLuaChunk(state, kLuaInstance, kSumOfI); }
const char* const kLuaArray = R"(
        local a = {}
        local s = 0.0
        local r = 0
        while r < 1000 do
            local j = 0
            while j < 1000 do
                a[j] = j
                s = s + a[j]
                j = j + 1
            end
            r = r + 1
        end
        return s
    )";
void BM_LuaArray(benchmark::State& state) { RunLuaChunk(state, kLuaArray, kArraySum); }
BENCHMARK(BM_InterpreterCall)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LuaCall)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_InterpreterInstance)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LuaInstance)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_InterpreterArray)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LuaArray)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One row: its event and the Lua program doing the same, and the number
// both must return.
struct Row {
    const char* name;
    const char* event;
    const char* script;
    const char* lua;
    double expected;
};

// The event and the Lua program in turn, in the thread's processor time.
void PrintRowRounds(const Row& row, int rounds) {
    Game game;
    LuaChunk peer(row.lua);
    char what[64];
    snprintf(what, sizeof what, "interpreter / Lua, %s", row.name);
    if (!WorkloadRan(game.Load(row.event, row.script) && peer.Loaded(), what)) return;
    CCode event(0, 0);
    bool ran = true;
    const Rounds timed = AlternateRounds(
        rounds, [&] { ran = ran && RunEventOnce(game, event) == row.expected; },
        [&] { ran = ran && peer.Run() == row.expected; }, RoundClock::ThreadProcessor);
    if (WorkloadRan(ran, what)) PrintRounds(what, timed, "ms", 1e3, "none set");
}

}  // namespace

int main(int argc, char** argv) {
    // The rows take 10 to 40 ms a run: many rounds.
    const int rounds = IsShortRun(argc, argv) ? 1 : 21;
    return RunBenchmarks(argc, argv, [rounds](RecordingReporter&) {
        printf("\n");
        const Row rows[] = {{"Mixed", kEvent.c_str(), "scr_step", kLuaMixed, kExpected},
                            {"Call", kCallEvent.c_str(), "scr_add", kLuaCall, kSumOfI},
                            {"Instance", kInstanceEvent.c_str(), "scr_step", kLuaInstance, kSumOfI},
                            {"Array", kArrayEvent, "scr_step", kLuaArray, kArraySum}};
        for (const Row& row : rows) PrintRowRounds(row, rounds);
    });
}
