// A console reporter that also keeps each benchmark's adjusted real time by
// and processor time by name, so a benchmark's main can print its ratio to
// the peer it measured.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// How many benchmarks found their workload had not run; a program whose
// count is not zero exits with 1 so a benchmark that measures nothing fails.
inline int& WorkloadFailures() {
    static int failures = 0;
    return failures;
}

// Reads back what a benchmark's workload counted (events run, items found,
// bytes written) and fails the benchmark, saying why, when it counted
// nothing. The count is kept as the counter "work".
inline void CheckWorkload(benchmark::State& state, double counted, const char* why = "the workload did not run") {
    state.counters["work"] = counted;
    if (counted > 0) return;
    ++WorkloadFailures();
    state.SkipWithError(why);
}

// For work timed outside Google Benchmark (alternating rounds): counts a
// failure, saying which, when the workload did not run; returns ran.
inline bool WorkloadRan(bool ran, const char* what) {
    if (ran) return true;
    fprintf(stderr, "%s: the workload did not run\n", what);
    ++WorkloadFailures();
    return false;
}

// The exit code of a benchmark program: 1 when a workload did not run.
inline int BenchmarkExitCode() {
    if (WorkloadFailures() == 0) return 0;
    fprintf(stderr, "%d benchmark(s) found their workload had not run\n", WorkloadFailures());
    return 1;
}

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
            cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The real time of the first benchmark whose name starts with prefix
    // (names carry what Google Benchmark appends, such as "/iterations:50");
    // 0 when none ran.
    double TimeStartingWith(const std::string& prefix) const {
        for (const auto& [name, time] : times)
            if (name.rfind(prefix, 0) == 0) return time;
        return 0.0;
    }
    std::map<std::string, double> times;
    // Processor time: the fairer figure on a machine other programs share.
    std::map<std::string, double> cpuTimes;
};

// A benchmark program's main: runs the benchmarks the command line picks,
// then report(reporter) prints the ratios to the peers. Returns main's result.
template <class Report>
int RunBenchmarks(int argc, char** argv, Report report) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return BenchmarkExitCode();
}

// Workloads given as types whose operator()(n) does n operations and gives
// back what they counted (a sum, a count of runs); the state they carry
// (a generator, a source value) lives from call to call. The operations a
// benchmark runs between its loop's checks:
constexpr int64_t kOperationsPerBatch = 1024;

// A Google Benchmark of such a workload, timed per operation.
template <class Work>
void BM_Operations(benchmark::State& state) {
    Work work;
    double counted = 0;
    while (state.KeepRunningBatch(kOperationsPerBatch)) counted += work(kOperationsPerBatch);
    CheckWorkload(state, counted);
}
