// A console reporter that also keeps each benchmark's adjusted real time by
// and processor time by name, so a benchmark's main can print its ratio to
// the peer it measured.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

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
    return 0;
}
