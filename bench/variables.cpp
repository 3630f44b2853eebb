// Cost of reading and writing an instance variable through its slot and by
// id through Variable_GetValue / Variable_SetValue, against a plain array of
// values.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>

#include "base/RValue.h"
#include "code/Variable_Access.h"
#include "code/Variable_BuiltIn.h"
#include "world/object/Instance.h"
#include "code/ObjectBase.h"
#include "run/LoadGame.h"
#include "run/LayerHooks_Install.h"

namespace {

// Times access to an instance's variables by slot, by id and through the built-in registry, with
// plain value arrays and direct float fields as peers. Each workload owns its data and a cursor i
// that carries on from call to call, so successive calls keep cycling through the same few
// variables. The fixtures also set up global state, the loaded image's variable count or the
// built-in registry, and undo it when destroyed. In main's pairs only one side has such a fixture,
// so the two sides do not disturb each other's setup.
constexpr int32_t SLOTS = 8;
// Wraps a growing cursor without a division: 9 & 7 is 1. SLOTS must stay a power of two; with 6
// the mask would be 5 and reach only slots 0, 1, 4 and 5.
constexpr int32_t SLOT_MASK = SLOTS - 1;

// An instance whose variables all hold numbers, none of them 0.
struct Fixture {
    // Owned by the fixture through a raw pointer, so a Fixture must not be copied: both copies
    // would delete the same instance.
    CInstance* instance;
    Fixture() {
        // The count is in place before the instance is built and its slots are fetched, and is
        // cleared only after the instance is gone.
        g_LoadedImage.instanceVariableCount = SLOTS;
        instance = new CInstance(0, 0, 100001, -1, false);
        // The slots hold 1 to 8, so one full cycle of reads sums to 36.
        for (int32_t i = 0; i < SLOTS; ++i) *instance->GetVarRef(i) = RValue::Real(i + 1);
    }
    ~Fixture() {
        delete instance;
        g_LoadedImage.instanceVariableCount = 0;
    }
};

// Each workload does n accesses a call and gives back what they counted
// (a sum read, or the first slot once written). A written value is read
// before DoNotOptimize, whose read-write form can change a floating value in
// place.
struct SlotRead {
    Fixture f;
    // Reused for every pass, so apart from the first read each result overwrites a number left by
    // the one before.
    RValue out;
    int32_t i = 0;
    double operator()(int64_t n) {
        double sum = 0;
        for (int64_t k = 0; k < n; ++k) {
            // The variable holds a plain number, so ARRAY_INDEX_WHOLE is passed in place of an
            // element index. The cursor advances after use: 7 reads slot 7, then 8 wraps to slot
            // 0.
            GetArrayValue(out, *f.instance->GetVarRef(i++ & SLOT_MASK), ARRAY_INDEX_WHOLE);
            sum += out.val;
            benchmark::DoNotOptimize(out.val);
        }
        return sum;
    }
};

struct SlotWrite {
    Fixture f;
    RValue value = RValue::Real(1);
    int32_t i = 0;
    double operator()(int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            AssignArrayValue(*f.instance->GetVarRef(i++ & SLOT_MASK), value, ARRAY_INDEX_WHOLE);
            // Changes the value on each pass so that no two writes in a row store the same number.
            // From a fresh start with n = 16, slot 0 receives 1 and then 9, and the call returns
            // 9.
            value.val += 1;
        }
        const double first = f.instance->GetVarRef(0)->val;
        benchmark::DoNotOptimize(first);
        return first;
    }
};

struct GetValueById {
    Fixture f;
    RValue out;
    int32_t i = 0;
    double operator()(int64_t n) {
        double sum = 0;
        for (int64_t k = 0; k < n; ++k) {
            // Uses ids 100000 to 100007 in the same cycle as SlotRead, so the two workloads differ
            // in how the variable is reached.
            Variable_GetValue(f.instance, 100000 + (i++ & SLOT_MASK), ARRAY_INDEX_WHOLE, out);
            sum += out.val;
            benchmark::DoNotOptimize(out.val);
        }
        return sum;
    }
};

struct SetValueById {
    Fixture f;
    RValue value = RValue::Real(1);
    int32_t i = 0;
    double operator()(int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            Variable_SetValue(f.instance, 100000 + (i++ & SLOT_MASK), ARRAY_INDEX_WHOLE, value);
            value.val += 1;
        }
        // Read back through the slot and not by id, so the result shows that writes to id 100000
        // arrive in slot 0.
        const double first = f.instance->GetVarRef(0)->val;
        benchmark::DoNotOptimize(first);
        return first;
    }
};

// x and y of an instance through the built-in registry, alternating, and
// their peer: the same float fields read and written directly.
struct BuiltinFixture {
    CInstance instance{1, 2, 100001, -1, false};
    int32_t ids[2];
    BuiltinFixture() {
        // The registry has to be filled before the names can be found in it.
        Variable_BuiltIn_Init();
        // The names are looked up once here, so the loops measure access by id without the search
        // by name.
        ids[0] = Variable_BuiltIn_Find("x");
        ids[1] = Variable_BuiltIn_Find("y");
    }
    // The destructor body runs before the members are destroyed, so the registry is released while
    // the instance still exists.
    ~BuiltinFixture() { Variable_Free(); }
};

struct BuiltinXYRead {
    BuiltinFixture f;
    RValue out;
    int32_t i = 0;
    double operator()(int64_t n) {
        double sum = 0;
        for (int64_t k = 0; k < n; ++k) {
            // The lowest bit of the cursor picks the variable: x on even passes, y on odd ones.
            Variable_GetValue(&f.instance, f.ids[i++ & 1], ARRAY_INDEX_WHOLE, out);
            sum += out.val;
            benchmark::DoNotOptimize(out.val);
        }
        return sum;
    }
};

struct BuiltinXYWrite {
    BuiltinFixture f;
    RValue value = RValue::Real(1);
    int32_t i = 0;
    double operator()(int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            Variable_SetValue(&f.instance, f.ids[i++ & 1], ARRAY_INDEX_WHOLE, value);
            value.val += 1;
        }
        // Only even passes write x. From a fresh start with n = 4, x receives 1 and 3, y receives
        // 2 and 4, and the call returns 3.
        const double x = f.instance.x;
        benchmark::DoNotOptimize(x);
        return x;
    }
};

struct FieldXYRead {
    // Built with the same arguments as BuiltinFixture's instance, so both sides read the same
    // starting values.
    CInstance instance{1, 2, 100001, -1, false};
    // Member pointers picked by index mirror the ids array of the registry workloads, so the peer
    // also chooses its field at run time.
    float CInstance::*fields[2] = {&CInstance::x, &CInstance::y};
    RValue out;
    int32_t i = 0;
    double operator()(int64_t n) {
        double sum = 0;
        for (int64_t k = 0; k < n; ++k) {
            // Hides the table's contents from the compiler, which could otherwise turn the indexed
            // choice into two fixed field reads.
            benchmark::DoNotOptimize(fields);
            // Wraps the float in an RValue because the registry read also delivers one; the peer
            // then pays for producing the same kind of result.
            out = RValue::Real(instance.*fields[i++ & 1]);
            sum += out.val;
            benchmark::DoNotOptimize(out.val);
        }
        return sum;
    }
};

struct FieldXYWrite {
    CInstance instance{0, 0, 100001, -1, false};
    float CInstance::*fields[2] = {&CInstance::x, &CInstance::y};
    RValue value = RValue::Real(1);
    int32_t i = 0;
    double operator()(int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            benchmark::DoNotOptimize(fields);
            // Narrows to the field's float type. Whole numbers are exact there only up to
            // 16,777,216, so late in a long run the stored value can be a rounded one.
            instance.*fields[i++ & 1] = (float)value.val;
            value.val += 1;
            // Makes the compiler treat memory as used at this point. Without it the stores of
            // earlier passes could be dropped in favour of the last one to each field.
            benchmark::ClobberMemory();
        }
        const double x = instance.x;
        benchmark::DoNotOptimize(x);
        return x;
    }
};

// The peers: a plain array of values read and written by index.
struct PlainArrayRead {
    RValue values[SLOTS];
    RValue out;
    int32_t i = 0;
    PlainArrayRead() {
        // The same 1 to 8 as in Fixture, so both sides of a read ratio add up the same numbers.
        for (int32_t k = 0; k < SLOTS; ++k) values[k] = RValue::Real(k + 1);
    }
    double operator()(int64_t n) {
        double sum = 0;
        for (int64_t k = 0; k < n; ++k) {
            benchmark::DoNotOptimize(values);
            // Assigns the whole RValue and not just its number, so the peer includes the cost of
            // copying a value.
            out = values[i++ & SLOT_MASK];
            sum += out.val;
            benchmark::DoNotOptimize(out.val);
        }
        return sum;
    }
};

struct PlainArrayWrite {
    RValue values[SLOTS];
    RValue value = RValue::Real(1);
    int32_t i = 0;
    double operator()(int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            // The cursor starts at 0, so the first pass already fills the slot that is returned at
            // the end.
            values[i++ & SLOT_MASK] = value;
            value.val += 1;
            benchmark::ClobberMemory();
        }
        const double first = values[0].val;
        benchmark::DoNotOptimize(first);
        return first;
    }
};

BENCHMARK_TEMPLATE(BM_Operations, SlotRead)->Name("BM_SlotRead");
BENCHMARK_TEMPLATE(BM_Operations, SlotWrite)->Name("BM_SlotWrite");
BENCHMARK_TEMPLATE(BM_Operations, GetValueById)->Name("BM_GetValueById");
BENCHMARK_TEMPLATE(BM_Operations, SetValueById)->Name("BM_SetValueById");
BENCHMARK_TEMPLATE(BM_Operations, BuiltinXYRead)->Name("BM_BuiltinXYRead");
BENCHMARK_TEMPLATE(BM_Operations, BuiltinXYWrite)->Name("BM_BuiltinXYWrite");
BENCHMARK_TEMPLATE(BM_Operations, FieldXYRead)->Name("BM_FieldXYRead");
BENCHMARK_TEMPLATE(BM_Operations, FieldXYWrite)->Name("BM_FieldXYWrite");
BENCHMARK_TEMPLATE(BM_Operations, PlainArrayRead)->Name("BM_PlainArrayRead");
BENCHMARK_TEMPLATE(BM_Operations, PlainArrayWrite)->Name("BM_PlainArrayWrite");

}  // namespace

int main(int argc, char** argv) {
    // Runs before any fixture creates an instance or a value.
    InstallLayerHooks();
    const bool shortRun = IsShortRun(argc, argv);
    const int rounds = shortRun ? 1 : 21;
    const int64_t accesses = shortRun ? kOperationsPerBatch : 2000000;
    // In each pair the measured access comes first and its plain peer second, matching the order
    // in the label.
    return RunBenchmarks(argc, argv, [&](RecordingReporter&) {
        // Slot and id reads share one peer, as do slot and id writes below, so their ratios show
        // what going by id adds.
        PrintAlternatedOperations<SlotRead, PlainArrayRead>("read by slot / plain array read", rounds, accesses,
                                                            "none set");
        PrintAlternatedOperations<GetValueById, PlainArrayRead>("read by id (Variable_GetValue) / plain array read",
                                                                rounds, accesses, "none set");
        PrintAlternatedOperations<SlotWrite, PlainArrayWrite>("write by slot / plain array write", rounds, accesses,
                                                              "none set");
        PrintAlternatedOperations<SetValueById, PlainArrayWrite>(
            "write by id (Variable_SetValue) / plain array write", rounds, accesses, "none set");
        // The built-ins are compared with float fields and not with the value array, because x and
        // y are float members of the instance.
        PrintAlternatedOperations<BuiltinXYRead, FieldXYRead>("built-in x, y read (registry) / field read", rounds,
                                                              accesses, "none set");
        PrintAlternatedOperations<BuiltinXYWrite, FieldXYWrite>("built-in x, y write (registry) / field write",
                                                                rounds, accesses, "none set");
    });
}
