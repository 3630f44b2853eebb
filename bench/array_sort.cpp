// Array.prototype.sort with the default order on 100k random numbers
// against std::sort of the same numbers' texts, in the same run.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "scriptobject/JS_Array.h"
#include "scriptobject/JS_ArrayObject.h"
#include "scriptobject/JS_ArraySort.h"
#include "scriptobject/JS_BuiltinObjects.h"
#include "scriptobject/JS_NumberText.h"
#include "scriptobject/JS_Object.h"

namespace {

constexpr int COUNT = 100000;

const std::vector<double>& Values() {
    static std::vector<double> values = [] {
        std::mt19937_64 random(99);
        std::uniform_real_distribution<double> number(-1e6, 1e6);
        std::vector<double> v;
        while ((int)v.size() < COUNT) v.push_back(number(random));
        return v;
    }();
    return values;
}

const std::vector<std::string>& Texts() {
    static std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        char buffer[64];
        for (double d : Values()) {
            JS_NumberToText(buffer, &d, 0, sizeof buffer);
            t.emplace_back(buffer);
        }
        return t;
    }();
    return texts;
}

void BM_ArraySortDefault(benchmark::State& state) {
    double first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RValue array;
        ZZObjectBase* store = JS_ElementStore(JS_CreateArray(array, COUNT));
        for (int i = 0; i < COUNT; ++i) store->slots[i] = RValue::Real(Values()[i]);
        state.ResumeTiming();
        RValue result;
        JS_Array_Sort(result, reinterpret_cast<CInstance*>(array.obj), nullptr, 0, nullptr);
        first += store->slots[0].val;
        state.PauseTiming();
        FreeObjectBase(store);
        FreeObjectBase(array.obj);
        state.ResumeTiming();
    }
    CheckWorkload(state, first != 0 ? 1 : 0);
}
BENCHMARK(BM_ArraySortDefault)->Unit(benchmark::kMillisecond);

void BM_StdSortTexts(benchmark::State& state) {
    size_t length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> texts = Texts();
        state.ResumeTiming();
        std::sort(texts.begin(), texts.end());
        length += texts.front().size();
    }
    CheckWorkload(state, (double)length);
}
BENCHMARK(BM_StdSortTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
    g_LoadedImage.instanceVariableCount = 0;
    JS_InitBuiltinObjects();
    Values();
    Texts();
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const double measured = reporter.cpuTimes["BM_ArraySortDefault"];
        const double peer = reporter.cpuTimes["BM_StdSortTexts"];
        if (measured > 0 && peer > 0)
            printf("Array sort (default order) / std::sort of the texts, 100k random numbers: %.2fx "
                   "(%.2f ms vs %.2f ms CPU, goal <= 2x)\n",
                   measured / peer, measured, peer);
    });
}
