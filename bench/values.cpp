// Cost of copying and releasing values, and of reading arguments through
// the getters, each beside the plain operation it stands in for: numbers
// against a plain struct copy, counted values against a struct that counts
// references to its referent the same way.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>

#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "run/LayerHooks_Install.h"

namespace {

// Times small loops over values, pairing each value-layer operation with a plain peer. A workload
// is a function object that holds its input as a member, so its loop covers only the operation,
// and returns a double built from what the loop saw, which keeps the work from being discarded.
// Every workload is used twice: registered with Google Benchmark for its own timing, and named in
// main as one side of a ratio. The hooks are installed in main before either use.
struct PlainValue {
    double payload;
    uint32_t flags;
    uint32_t kind;
};

// A 16-byte value whose copy adds a reference to its referent and whose
// destruction drops it, freeing the referent at zero.
struct CountedReferent {
    int32_t refcount = 1;
};
// A kind of 1 marks ref as counted. The count is a plain integer, so all copies of one value must
// stay on one thread.
struct PlainCountedValue {
    CountedReferent* ref;
    uint32_t flags;
    uint32_t kind;

    // Takes over the reference the referent is born with (refcount = 1) and so adds none.
    explicit PlainCountedValue(CountedReferent* r) : ref(r), flags(0), kind(1) {}
    PlainCountedValue(const PlainCountedValue& other) : ref(other.ref), flags(other.flags), kind(other.kind) {
        if (kind == 1) ++ref->refcount;
    }
    // With assignment deleted, the count changes only in the copy constructor and the destructor,
    // which keeps the two in balance.
    PlainCountedValue& operator=(const PlainCountedValue&) = delete;
    ~PlainCountedValue() {
        // The kind is tested first, so ref is neither counted down nor followed for any other
        // kind.
        if (kind == 1 && --ref->refcount == 0) delete ref;
    }
};

RValue MakeArray() {
    RValue a;
    // Stores 0 to 7 at indexes 0 to 7, so the copied value is an array with contents and not an
    // empty one.
    for (int i = 0; i < 8; ++i) AssignArrayValue(a, RValue::Real(i), i);
    return a;
}

// Each workload does n operations a call and gives back what they counted.
struct PlainStructCopy {
    PlainValue source{1.5, 0, 0};
    double operator()(int64_t n) {
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            // Handing out the address makes the compiler assume source may have changed, so it is
            // loaded again on each pass. Without this the loop could be folded into one
            // multiplication.
            benchmark::DoNotOptimize(&source);
            PlainValue copy = source;
            // Each pass adds 1.5, so a call with n = 4 returns 6.
            sum += copy.payload;
            benchmark::DoNotOptimize(copy);
        }
        return sum;
    }
};

struct PlainCountedCopyFree {
    // Holds the first reference for the life of the workload, so releasing a copy in the loop
    // brings the count from 2 back to 1 and never frees the referent.
    PlainCountedValue source{new CountedReferent};
    double operator()(int64_t n) {
        int64_t counted = 0;
        for (int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(&source);
            PlainCountedValue copy(source);
            // Letting the copy's address escape keeps the increment and the matching decrement
            // from cancelling out.
            benchmark::DoNotOptimize(&copy);
            // Counted while the copy is alive, when source and copy make exactly 2 references. The
            // call therefore returns n.
            counted += copy.ref->refcount == 2;
        }
        return (double)counted;
    }
};

// Make is a template argument, so numbers, strings and arrays share one loop yet remain separate
// workload types. It runs once per object, outside the loop.
template <RValue (*Make)()>
struct ValueCopyFree {
    RValue source = Make();
    double operator()(int64_t n) {
        int64_t copied = 0;
        for (int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(&source);
            RValue copy(source);
            benchmark::DoNotOptimize(&copy);
            // The comparison needs the copy alive, so it comes before the end of the pass. If
            // every copy keeps its source's kind, the call returns n.
            copied += copy.Kind() == source.Kind();
        }  // the copy's destructor releases it
        return (double)copied;
    }
};

// The same 1.5 as in PlainStructCopy, its peer in the ratios.
RValue MakeNumber() { return RValue::Real(1.5); }
RValue MakeString() { return RValue::String("a string of moderate length"); }

struct DirectFieldRead {
    RValue args[1] = {RValue::Real(3.25)};
    double operator()(int64_t n) {
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(args);
            // Reads the number with no look at the value's kind, which is valid because args[0] is
            // built by RValue::Real.
            double d = args[0].val;
            sum += d;
            benchmark::DoNotOptimize(d);
        }
        return sum;
    }
};

struct GetReal {
    // Holds the same 3.25 as DirectFieldRead, so the pair differs in the getter call and not in
    // the data.
    RValue args[1] = {RValue::Real(3.25)};
    double operator()(int64_t n) {
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(args);
            const double d = ZZGetReal(args, 0);
            sum += d;
            benchmark::DoNotOptimize(d);
        }
        return sum;
    }
};

struct GetInt32 {
    RValue args[1] = {RValue::Real(3.25)};
    double operator()(int64_t n) {
        // Summed as an integer and converted once at the end, so the loop has no int-to-double
        // conversion of its own. 64 bits leave room for over four billion int32 results of any
        // size.
        int64_t sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(args);
            const int32_t got = ZZGetInt32(args, 0);
            sum += got;
            benchmark::DoNotOptimize(got);
        }
        return (double)sum;
    }
};

struct GetString {
    RValue args[1] = {RValue::String("text")};
    double operator()(int64_t n) {
        int64_t read = 0;
        for (int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(args);
            const char* text = ZZGetString(args, 0);
            // Reading the first character makes the loop follow the returned pointer and not
            // merely receive it.
            read += text[0] == 't';
            benchmark::DoNotOptimize(text);
        }
        return (double)read;
    }
};

struct DirectStringRead {
    RValue args[1] = {RValue::String("text")};
    double operator()(int64_t n) {
        int64_t read = 0;
        for (int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(args);
            // Goes straight through str to the characters without a kind check. This relies on
            // args[0] being built by RValue::String.
            const char* text = args[0].str->text;
            read += text[0] == 't';
            benchmark::DoNotOptimize(text);
        }
        return (double)read;
    }
};

// Name replaces the default BM_Operations<...> label in the output, and is also what a benchmark
// filter matches.
BENCHMARK_TEMPLATE(BM_Operations, PlainStructCopy)->Name("BM_PlainStructCopy");
BENCHMARK_TEMPLATE(BM_Operations, PlainCountedCopyFree)->Name("BM_PlainCountedCopyFree");
BENCHMARK_TEMPLATE(BM_Operations, ValueCopyFree<MakeNumber>)->Name("BM_ValueCopyFree<MakeNumber>");
BENCHMARK_TEMPLATE(BM_Operations, ValueCopyFree<MakeString>)->Name("BM_ValueCopyFree<MakeString>");
BENCHMARK_TEMPLATE(BM_Operations, ValueCopyFree<MakeArray>)->Name("BM_ValueCopyFree<MakeArray>");
BENCHMARK_TEMPLATE(BM_Operations, DirectFieldRead)->Name("BM_DirectFieldRead");
BENCHMARK_TEMPLATE(BM_Operations, GetReal)->Name("BM_GetReal");
BENCHMARK_TEMPLATE(BM_Operations, GetInt32)->Name("BM_GetInt32");
BENCHMARK_TEMPLATE(BM_Operations, DirectStringRead)->Name("BM_DirectStringRead");
BENCHMARK_TEMPLATE(BM_Operations, GetString)->Name("BM_GetString");

}  // namespace

int main(int argc, char** argv) {
    // Comes before any workload is built, since their members already create values.
    InstallLayerHooks();
    const bool shortRun = IsShortRun(argc, argv);
    // A short run makes one round of a single batch; a full run makes 21 rounds of 2,000,000
    // operations for each side.
    const int rounds = shortRun ? 1 : 21;
    const int64_t operations = shortRun ? kOperationsPerBatch : 2000000;
    // The reporter goes unused because the ratios come from their own alternating measurements,
    // not from the registered benchmarks' results.
    return RunBenchmarks(argc, argv, [&](RecordingReporter&) {
        printf("\nRatios (value layer / plain peer):\n");
        PrintAlternatedOperations<ValueCopyFree<MakeNumber>, PlainStructCopy>("number copy+free / struct copy", rounds,
                                                                              operations, "none set");
        // Strings and arrays share the counted peer, so their two ratios can be compared with each
        // other.
        PrintAlternatedOperations<ValueCopyFree<MakeString>, PlainCountedCopyFree>(
            "string copy+free / counted copy+free", rounds, operations, "none set");
        PrintAlternatedOperations<ValueCopyFree<MakeArray>, PlainCountedCopyFree>(
            "array copy+free / counted copy+free", rounds, operations, "none set");
        // ZZGetReal and ZZGetInt32 share one peer that reads a double, so the second ratio also
        // includes turning 3.25 into an integer.
        PrintAlternatedOperations<GetReal, DirectFieldRead>("ZZGetReal / field read", rounds, operations, "none set");
        PrintAlternatedOperations<GetInt32, DirectFieldRead>("ZZGetInt32 / field read", rounds, operations,
                                                             "none set");
        PrintAlternatedOperations<GetString, DirectStringRead>("ZZGetString / field read", rounds, operations,
                                                               "none set");
    });
}
