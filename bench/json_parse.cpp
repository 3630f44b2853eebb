// JSON.parse of a 5 MB document into script objects against json_decode of
// the same text into maps and lists, in the same run. Prints the time ratio
// (goal <= 2x json_decode) and the memory the parsed objects hold as a
// multiple of the text's size (no goal: each script object keeps its own
// property map, so a smaller figure would need another object representation).
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "JsonDocument.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>
#include <unordered_set>

#include "base/Json.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_BuiltinObjects.h"
#include "code/scriptobject/JS_JSON.h"
#include "code/scriptobject/JS_Object.h"

namespace {

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The objects a parse made: every registry entry that was not live before.
// The script collector is not running here, so the benchmark frees them.
class NewObjects {
public:
    NewObjects() {
        for (int32_t i = 0; i < g_ObjectRegistry.capacity; ++i)
            if (g_ObjectRegistry.entries[i]) before_.insert(g_ObjectRegistry.entries[i]);
    }
    void Free() const {
        for (int32_t i = 0; i < g_ObjectRegistry.capacity; ++i) {
            ZZObjectBase* object = g_ObjectRegistry.entries[i];
            if (object && !before_.count(object)) FreeObjectBase(object);
        }
    }

private:
    std::unordered_set<ZZObjectBase*> before_;
};

// The length of the parsed document's array "items" (0 when it is missing).
int64_t ItemsParsed(const RValue& parsed) {
    if (parsed.Kind() != VALUE_OBJECT || !parsed.obj) return 0;
    RValue items;
    JS_GetProperty(parsed.obj, items, "items");
    if (items.Kind() != VALUE_OBJECT || !items.obj) return 0;
    const ZZObjectBase* store = JS_ElementStore(items.obj);
    return store ? store->slot_count : 0;
}

// What the parsed objects keep once the parse returns.
size_t g_heldBytes = 0;

// One JSON.parse; returns the items it parsed and frees what it made.
int64_t ParseOnce(benchmark::State* timed, const RValue& text) {
    const NewObjects made;
    RValue argument = text;
    RValue parsed;
    JS_JSON_Parse(parsed, nullptr, nullptr, 1, &argument);
    if (timed) timed->PauseTiming();
    const int64_t items = ItemsParsed(parsed);
    made.Free();
    if (timed) timed->ResumeTiming();
    return items;
}

// The first parse of a fresh heap: it pays the page faults the timed runs
// do not.
void MeasureMemory(const RValue& text) {
    const size_t before = HeapInUse();
    const NewObjects made;
    RValue argument = text;
    RValue parsed;
    JS_JSON_Parse(parsed, nullptr, nullptr, 1, &argument);
    g_heldBytes = HeapInUse() - before;
    made.Free();
}

void BM_JsonParseScriptObjects(benchmark::State& state) {
    RValue text = RValue::String(Document().c_str());
    if (g_heldBytes == 0) MeasureMemory(text);
    int64_t items = 0;
    for (auto _ : state) items += ParseOnce(&state, text);
    CheckWorkload(state, (double)items);
    state.SetBytesProcessed(state.iterations() * (int64_t)Document().size());
    FreeAndClearRValue(text);
}

void BM_JsonDecodeMaps(benchmark::State& state) {
    const std::string& text = Document();
    DestroyDsMap(JsonDecodeText(text.c_str()));
    int64_t items = 0;
    for (auto _ : state) {
        const int32_t map = JsonDecodeText(text.c_str());
        state.PauseTiming();
        items += ItemsDecoded(map);
        DestroyDsMap(map);
        state.ResumeTiming();
    }
    CheckWorkload(state, (double)items);
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

BENCHMARK(BM_JsonParseScriptObjects)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JsonDecodeMaps)->Unit(benchmark::kMillisecond)->Iterations(5);

// JSON.parse and json_decode in turn, in the thread's processor time;
// counting the items and freeing what each made is left out, as in the
// benchmarks above.
void PrintTimeRatio(int rounds) {
    const std::string& document = Document();
    RValue text = RValue::String(document.c_str());
    DestroyDsMap(JsonDecodeText(document.c_str()));
    ParseOnce(nullptr, text);
    std::unique_ptr<NewObjects> made;
    RValue parsed;
    int32_t decoded = -1;
    int64_t parsedItems = 0, decodedItems = 0;
    const Rounds timed = AlternateRounds(
        rounds,
        [&] {
            made = std::make_unique<NewObjects>();
            RValue argument = text;
            JS_JSON_Parse(parsed, nullptr, nullptr, 1, &argument);
        },
        [&] { decoded = JsonDecodeText(document.c_str()); }, RoundClock::ThreadProcessor,
        [&] {
            if (made) {
                parsedItems += ItemsParsed(parsed);
                made->Free();
                made.reset();
                parsed = RValue();
            }
            if (decoded >= 0) {
                decodedItems += ItemsDecoded(decoded);
                DestroyDsMap(decoded);
                decoded = -1;
            }
        });
    FreeAndClearRValue(text);
    if (!WorkloadRan(parsedItems > 0 && parsedItems == decodedItems, "JSON.parse against json_decode")) return;
    char what[96];
    snprintf(what, sizeof what, "JSON.parse into script objects / json_decode, %.1f MB",
             (double)document.size() / (1024.0 * 1024.0));
    PrintRounds(what, timed, "ms", 1e3, "<= 2x");
}

}  // namespace

int main(int argc, char** argv) {
    g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
    g_LoadedImage.instanceVariableCount = 0;
    JS_InitBuiltinObjects();
    Document();
    // Both sides keep a warm heap between runs (see bench/json.cpp).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    const int rounds = IsShortRun(argc, argv) ? 1 : 9;
    return RunBenchmarks(argc, argv, [rounds](RecordingReporter&) {
        printf("\n");
        PrintTimeRatio(rounds);
        const double size = (double)Document().size();
        if (g_heldBytes > 0)
            printf("Memory the parsed objects hold: %.2fx the text's size (%.0f MB; no goal: meeting one would need "
                   "another representation of script objects)\n",
                   (double)g_heldBytes / size, (double)g_heldBytes / (1024.0 * 1024.0));
    });
}
