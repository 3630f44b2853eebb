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
    std::map<std::string, double> times;
    // Processor time: the fairer figure on a machine other programs share.
    std::map<std::string, double> cpuTimes;
};
