// Named properties of a script object: a million sets (the generic
// [[DefineOwnProperty]] with a data descriptor) and gets ([[GetProperty]])
// on one object of 16 properties, against std::unordered_map<std::string,
// double> doing the same in the same run.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "run/LayerHooks_Install.h"
#include "scriptobject/JS_Object.h"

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

void BM_ScriptObjectSetGet(benchmark::State& state) {
    ObjectFixture f;
    RValue descriptor = RValue::Real(0);
    RValue out;
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < OPERATIONS; ++i) {
            const char* name = kNames[i & (PROPERTIES - 1)];
            descriptor.val = i;
            descriptor.flags = JS_ATTR_ASSIGNED;
            JS_DefineOwnProperty(f.object, name, descriptor, false);
            JS_GetProperty(f.object, out, name);
            sum += out.val;
        }
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_ScriptObjectSetGet)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapSetGet(benchmark::State& state) {
    std::unordered_map<std::string, double> map;
    std::string names[PROPERTIES];
    for (int i = 0; i < PROPERTIES; ++i) {
        names[i] = kNames[i];
        map[names[i]] = i;
    }
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < OPERATIONS; ++i) {
            const std::string& name = names[i & (PROPERTIES - 1)];
            map[name] = i;
            sum += map.find(name)->second;
            benchmark::DoNotOptimize(sum);
        }
    }
    CheckWorkload(state, sum);
}
BENCHMARK(BM_UnorderedMapSetGet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        // Processor time: the fairer figure on a shared machine.
        const double measured = reporter.cpuTimes["BM_ScriptObjectSetGet"];
        const double peer = reporter.cpuTimes["BM_UnorderedMapSetGet"];
        if (measured > 0 && peer > 0)
            printf("1M property sets and gets, script object / unordered_map: %.2fx (%.2f ms vs %.2f ms CPU, goal <= 2x)\n",
                   measured / peer, measured, peer);
    });
}
