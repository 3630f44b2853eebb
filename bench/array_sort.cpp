// Array.prototype.sort with the default order on 100k random numbers
// against std::sort of the same numbers' texts, in the same run, in
// alternating rounds.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_ArraySort.h"
#include "code/scriptobject/JS_BuiltinObjects.h"
#include "code/scriptobject/JS_NumberText.h"
#include "code/scriptobject/JS_Object.h"

namespace {

// Length of every script array and of the text list, so the two sides sort equally many items.
// SortedAlike reads index COUNT - 1, so it must be at least 1, and the printed label states 100k
// in words of its own.
constexpr int COUNT = 100000;

// The fixed seed makes the numbers the same in every run. They are built on the first call and
// shared by reference afterwards.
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

// Text i is number i put through JS_NumberToText, the conversion ElementText also uses, so the two
// can be compared character for character.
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
        for (int i = 0; i < COUNT; ++i) JS_Array_StoreElement(store, (uint32_t)i, RValue::Real(Values()[i]));
        state.ResumeTiming();
        RValue result;
        JS_Array_Sort(result, reinterpret_cast<CInstance*>(array.obj), nullptr, 0, nullptr);
        // A minus sign sorts before any digit, so the first element in text order is a negative
        // number. Each pass adds the same one, so the sum cannot cancel to zero.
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
        // The sort works in place, so each pass needs a fresh unsorted copy, made while the clock
        // is stopped.
        std::vector<std::string> texts = Texts();
        state.ResumeTiming();
        std::sort(texts.begin(), texts.end());
        length += texts.front().size();
    }
    CheckWorkload(state, (double)length);
}
BENCHMARK(BM_StdSortTexts)->Unit(benchmark::kMillisecond);

// The unsorted inputs of every round, made before the rounds so that each
// round times the sorts alone: an array of the numbers and a copy of their
// texts a round.
struct RoundInputs {
    std::vector<RValue> arrays;
    std::vector<std::vector<std::string>> texts;

    explicit RoundInputs(int rounds) {
        for (int r = 0; r < rounds; ++r) {
            RValue array;
            ZZObjectBase* store = JS_ElementStore(JS_CreateArray(array, COUNT));
            for (int i = 0; i < COUNT; ++i) JS_Array_StoreElement(store, (uint32_t)i, RValue::Real(Values()[i]));
            arrays.push_back(array);
            texts.push_back(Texts());
        }
    }
    ~RoundInputs() {
        for (RValue& array : arrays) {
            // The element store is reached through the array object, so it must go first.
            FreeObjectBase(JS_ElementStore(array.obj));
            FreeObjectBase(array.obj);
        }
    }
};

// Reads the slot as a real number, which holds for arrays filled from Values(); i must be below
// COUNT.
std::string ElementText(RValue& array, int i) {
    char buffer[64];
    JS_NumberToText(buffer, &JS_ElementStore(array.obj)->slots[i].val, 0, sizeof buffer);
    return buffer;
}

// Whether every round's array came out in the order of its sorted texts
// (first and last element), and the texts are in order.
bool SortedAlike(RoundInputs& inputs) {
    for (size_t r = 0; r < inputs.arrays.size(); ++r) {
        const std::vector<std::string>& texts = inputs.texts[r];
        if (!std::is_sorted(texts.begin(), texts.end())) return false;
        // Compared as texts because the default order is by text: 10 comes before 9, since "1" is
        // less than "9".
        if (ElementText(inputs.arrays[r], 0) != texts.front()) return false;
        if (ElementText(inputs.arrays[r], COUNT - 1) != texts.back()) return false;
    }
    return true;
}

void PrintAlternatedSorts(int rounds) {
    RoundInputs inputs(rounds);
    // Each side advances its own index, so every turn gets an unsorted input. Neither side may be
    // run more than `rounds` times, or the index passes the end of the inputs.
    size_t oursRound = 0, peerRound = 0;
    const Rounds timed = AlternateRounds(
        rounds,
        [&] {
            RValue result;
            JS_Array_Sort(result, reinterpret_cast<CInstance*>(inputs.arrays[oursRound++].obj), nullptr, 0, nullptr);
        },
        [&] {
            std::vector<std::string>& texts = inputs.texts[peerRound++];
            std::sort(texts.begin(), texts.end());
        },
        RoundClock::ThreadProcessor);
    // Checked after the timing, so it adds nothing to a round. A mismatch prints no ratio and
    // makes the program exit with 1.
    if (!SortedAlike(inputs)) {
        fprintf(stderr, "alternated rounds: the array and the texts did not come out sorted alike\n");
        ++WorkloadFailures();
        return;
    }
    PrintRounds("Array sort (default order) / std::sort of the texts, 100k random numbers", timed, "ms", 1e3,
                "<= 2x");
}

}  // namespace

int main(int argc, char** argv) {
    g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
    g_LoadedImage.instanceVariableCount = 0;
    JS_InitBuiltinObjects();
    // Builds both shared lists before any benchmark starts.
    Values();
    Texts();
    // Read before RunBenchmarks, whose benchmark::Initialize removes the flags it recognises from
    // argv.
    const int rounds = IsShortRun(argc, argv) ? 1 : 15;
    return RunBenchmarks(argc, argv, [rounds](RecordingReporter&) { PrintAlternatedSorts(rounds); });
}
