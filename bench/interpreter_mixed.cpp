// A mixed bytecode workload against the same program in embedded Lua 5.4:
// per iteration a comparison with a branch, a global read and write, an
// instance variable read and write and a script call.
#include <benchmark/benchmark.h>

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
#include "object/Instance.h"
#include "code/ObjectBase.h"
#include "code/LoadedImage.h"
#include "run/LayerHooks_Install.h"
#include "run/LoadGame.h"

namespace {

constexpr int kIterations = 1000000;
constexpr double kExpected = 999999000000.0;  // the sum of 2i

// The event: hits = 0; for i below N, count the steps past 500 in a global, add
// scr_step(i) to self.x; then return self.x.
const char* const kEvent = R"(
    pushi 0
    pop.v.i global hits
    pushi 0
    pop.v.i local 100000
loop:
    pushloc 100000
    push.i 1000000
    set.i.v lt
    bf done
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
    pushloc 100000
    pushi 1
    add.i.v
    pop.v.v local 100000
    b loop
done:
    push.v self x
)";

// A loaded game holding the event and the script.
struct Game {
    std::vector<uint8_t> image;
    CInstance* self = nullptr;

    bool Load() {
        InstallLayerHooks();  // the built-in variables (argument0) register through them
        Variable_BuiltIn_Init();
        const std::string script = "push.v self " + std::to_string(Variable_BuiltIn_Find("argument0")) +
                                   "\npushi 2\nmul.i.v\nret.v";
        ImageWriter w;
        HeaderRecord header;
        WriteChunk_GEN8(w, header);
        WriteChunk_SCPT(w, {{true, "scr_step", 1}});
        AssembledCode event = Assemble(kEvent, &w), step = Assemble(script, &w);
        if (!event.ok() || !step.ok()) {
            fprintf(stderr, "%s%s\n", event.error.c_str(), step.error.c_str());
            return false;
        }
        std::vector<uint32_t> bodies = WriteChunk_CODE(w, {{"event", event.words, 1, 0, 0}, {"scr_step", step.words, 1, 1, 0}}, true);
        std::map<std::string, std::vector<uint32_t>> refs;
        for (const auto& r : event.variables) refs[r.name].push_back(bodies[0] + r.offset);
        WriteChunk_VARI(w, {1, 1, 1}, {{"x", -1, 0, refs["x"]}, {"hits", -5, 0, refs["hits"]}}, true);
        std::vector<uint32_t> calls;
        for (const auto& r : event.functions) calls.push_back(bodies[0] + r.offset);
        WriteChunk_FUNC(w, {{"scr_step", calls}}, {}, true);
        image = w.Finish();
        g_NativeMode = false;
        if (!Code_Load(image.data(), image.size()) || !LoadGameChunks(image.data(), image.size()) || !Script_Prepare())
            return false;
        self = new CInstance(0, 0, 100001, -1, false);
        return true;
    }
    ~Game() { delete self; }
};

void BM_InterpreterMixed(benchmark::State& state) {
    Game game;
    if (!game.Load()) {
        state.SkipWithError("the game did not load");
        return;
    }
    CCode event(0, 0);
    double x = 0;
    for (auto _ : state) {
        *game.self->GetVarRef(0) = RValue::Real(0);
        RValue result;
        VM_Execute(&event, game.self, game.self, &result, nullptr, 0, nullptr, nullptr);
        x = result.val;
    }
    CheckWorkload(state, x == kExpected ? x : 0, "wrong result");
}
BENCHMARK(BM_InterpreterMixed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LuaMixed(benchmark::State& state) {
    RunLuaChunk(state, R"(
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
    )",
                kExpected);
}
BENCHMARK(BM_LuaMixed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        // Medians of five runs in processor time: the machine is shared, wall
        // times scatter.
        const double ours = reporter.cpuTimes["BM_InterpreterMixed/repeats:5_median"];
        const double theirs = reporter.cpuTimes["BM_LuaMixed/repeats:5_median"];
        if (ours > 0 && theirs > 0)
            printf("interpreter / Lua, mixed: %.2fx (%.1f ms vs %.1f ms for %d iterations, processor-time "
                   "medians)\n",
                   ours / theirs, ours, theirs, kIterations);
    });
}
