// Cost of running an empty compiled script through script_execute (as
// compiled code calls the built-in: the script index and no arguments)
// against the compiled game's own call of a script by index, in
// alternating rounds.
#include <benchmark/benchmark.h>

#include "world/object/Function_ResourceObject.h"
#include "PairedRounds.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <vector>

#include "base/RValue.h"
#include "code/Code_Function.h"
#include "code/LinkRecord.h"
#include "code/LoadedImage.h"
#include "code/Script_Main.h"
#include "imagewriter/ImageWriter.h"
#include "run/Builtin_Order.h"
#include "run/LayerHooks_Install.h"

namespace {

// Counts its runs so each benchmark can check the script ran.
int64_t g_scriptRuns = 0;
RValue& EmptyScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    ++g_scriptRuns;
    return result;
}

NativeEntry g_scripts[] = {
    {"kvl_Script_scr_empty", reinterpret_cast<TNativeRoutine>(reinterpret_cast<void (*)()>(EmptyScript))},
};

GameLinkRecord g_record{};
std::vector<uint8_t> g_image;

// A game of one script whose routine does nothing, and the resource rows.
bool LoadEmptyScript() {
    g_record.codeTable = g_scripts;
    g_record.codeCount = 1;
    g_LoadedImage.linkRecord = &g_record;
    g_LoadedImage.codeCount = 1;
    g_NativeMode = true;
    ImageWriter w;
    WriteChunk_SCPT(w, {{true, "scr_empty", 0}});
    g_image = w.Finish();
    g_LoadedImage.data = g_image.data();
    g_LoadedImage.size = g_image.size();
    uint32_t offset = 0, length = 0;
    if (!w.ChunkPayload("SCPT", &offset, &length)) return false;
    if (!Script_Load(g_image.data() + offset, length) || !Script_Prepare()) return false;
    Function_Free();
    RegisterBuiltinGroup("Resource..");
    return true;
}

constexpr int kRounds = 11;
constexpr int kCalls = 10000000;

// kCalls runs of the script through script_execute; the runs counted.
double ThroughScriptExecute() {
    int id = -1;
    Function_Find("script_execute", &id);
    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argc = 0;
    uint8_t flag = 0;
    Function_GetByIndex(id, &name, &routine, &argc, &flag);
    if (!routine) return 0;
    RValue index = RValue::Real(0);
    RValue result;
    g_scriptRuns = 0;
    for (int i = 0; i < kCalls; ++i) {
        routine(result, nullptr, nullptr, 1, &index);
        benchmark::DoNotOptimize(result);
    }
    return (double)g_scriptRuns;
}

// The peer: the compiled game's direct call of the script.
double ByIndex() {
    RValue result;
    g_scriptRuns = 0;
    for (int i = 0; i < kCalls; ++i) {
        Script_CallByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
    return (double)g_scriptRuns;
}

void BM_ScriptExecuteAgainstCallByIndex(benchmark::State& state) {
    paired::Round(state, "execute", ThroughScriptExecute, ByIndex, true);
}
BENCHMARK(BM_ScriptExecuteAgainstCallByIndex)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    if (!LoadEmptyScript()) {
        fprintf(stderr, "the benchmark's script could not be loaded\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    paired::PrintRatio("execute", "script_execute / Script_CallByIndex", 1.5, 1e9 / kCalls, "ns a call");
    Function_Free();
    Script_Free();
    g_LoadedImage.linkRecord = nullptr;
    g_LoadedImage.data = nullptr;
    g_LoadedImage.size = 0;
    benchmark::Shutdown();
    return BenchmarkExitCode();
}
