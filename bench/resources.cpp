// Cost of running an empty compiled script through script_execute (as
// compiled code calls the built-in: the script index and no arguments)
// against the compiled game's own call of a script by index.
#include <benchmark/benchmark.h>

#include "object/Function_ResourceObject.h"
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

void BM_ScriptExecute(benchmark::State& state) {
    int id = -1;
    Function_Find("script_execute", &id);
    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argc = 0;
    uint8_t flag = 0;
    Function_GetByIndex(id, &name, &routine, &argc, &flag);
    RValue index = RValue::Real(0);
    RValue result;
    g_scriptRuns = 0;
    for (auto _ : state) {
        routine(result, nullptr, nullptr, 1, &index);
        benchmark::DoNotOptimize(result);
    }
    CheckWorkload(state, (double)g_scriptRuns);
}
BENCHMARK(BM_ScriptExecute);

// The peer: the compiled game's direct call of the script.
void BM_ScriptCallByIndex(benchmark::State& state) {
    RValue result;
    g_scriptRuns = 0;
    for (auto _ : state) {
        Script_CallByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
    CheckWorkload(state, (double)g_scriptRuns);
}
BENCHMARK(BM_ScriptCallByIndex);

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
    const double execute = reporter.cpuTimes["BM_ScriptExecute"];
    const double direct = reporter.cpuTimes["BM_ScriptCallByIndex"];
    if (execute > 0 && direct > 0)
        printf("script_execute / Script_CallByIndex: %.2fx (%.2f ns vs %.2f ns; goal at most 1.5x)\n",
               execute / direct, execute, direct);
    Function_Free();
    Script_Free();
    g_LoadedImage.linkRecord = nullptr;
    g_LoadedImage.data = nullptr;
    g_LoadedImage.size = 0;
    benchmark::Shutdown();
    return BenchmarkExitCode();
}
