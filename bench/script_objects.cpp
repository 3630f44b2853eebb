// Named properties of a script object: a million sets (the generic
// [[DefineOwnProperty]] with a data descriptor) and gets ([[GetProperty]])
// on one object of 16 properties, against std::unordered_map<std::string,
// double> doing the same in the same run, in alternating rounds.
#include <benchmark/benchmark.h>

#include "PairedRounds.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "run/LayerHooks_Install.h"
#include "code/scriptobject/JS_Object.h"

namespace {

constexpr int PROPERTIES = 16;
constexpr int OPERATIONS = 1000000;

const char* const kNames[PROPERTIES] = {"x",     "y",      "speed", "direction", "health", "name",
                                        "score", "alpha",  "angle", "colour",    "width",  "height",
                                        "lives", "target", "timer", "visible"};

struct ObjectFixture {
    ZZObjectBase* object;
    ObjectFixture() {
        g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
        g_LoadedImage.instanceVariableCount = 0;
        RValue value;
        JS_NewOrdinaryObject(value, nullptr, nullptr, 0, nullptr);
        object = value.obj;
        for (int i = 0; i < PROPERTIES; ++i) JS_StoreProperty(object, kNames[i], RValue::Real(i), JS_ATTR_ASSIGNED);
    }
    ~ObjectFixture() {
        FreeObjectBase(object);
        g_GameHeader.optionFlags = 0;
    }
};

constexpr int kRounds = 11;

// A million sets and gets on the script object; the sum of what was read.
double ScriptObjectSetGet(ZZObjectBase* object) {
    RValue descriptor = RValue::Real(0);
    RValue out;
    double sum = 0;
    for (int i = 0; i < OPERATIONS; ++i) {
        const char* name = kNames[i & (PROPERTIES - 1)];
        descriptor.val = i;
        descriptor.flags = JS_ATTR_ASSIGNED;
        JS_DefineOwnProperty(object, name, descriptor, false);
        JS_GetProperty(object, out, name);
        sum += out.val;
    }
    return sum;
}

// The same on the map.
double UnorderedMapSetGet(std::unordered_map<std::string, double>& map, const std::string* names) {
    double sum = 0;
    for (int i = 0; i < OPERATIONS; ++i) {
        const std::string& name = names[i & (PROPERTIES - 1)];
        map[name] = i;
        sum += map.find(name)->second;
        benchmark::DoNotOptimize(sum);
    }
    return sum;
}

// Rounds of the script object, then the map; both must read back the same sum.
void BM_SetGetAgainstUnorderedMap(benchmark::State& state) {
    ObjectFixture f;
    std::unordered_map<std::string, double> map;
    std::string names[PROPERTIES];
    for (int i = 0; i < PROPERTIES; ++i) {
        names[i] = kNames[i];
        map[names[i]] = i;
    }
    paired::Round(
        state, "setget", [&] { return ScriptObjectSetGet(f.object); },
        [&] { return UnorderedMapSetGet(map, names); }, true);
}
BENCHMARK(BM_SetGetAgainstUnorderedMap)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter&) {
        paired::PrintRatio("setget", "1M property sets and gets, script object / unordered_map", 2);
    });
}
