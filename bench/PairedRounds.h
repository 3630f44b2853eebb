// Ours against its peer in one program: rounds that each time our workload
// and then the peer's on the same work, back to back, so both meet the same
// load; each round's ratio is kept and the figure printed is the min and
// the median of those ratios. Times are the thread's processor time, the
// fairer figure on a machine other programs share.
#pragma once
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RecordingReporter.h"

namespace paired {

inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// Seconds of processor time the work took; what it counted goes to `counted`.
template <class Work>
double Timed(Work&& work, double& counted) {
    const double start = ThreadSeconds();
    counted = work();
    return ThreadSeconds() - start;
}

struct Spread {
    double min = 0, median = 0;
    size_t rounds = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, n};
}

// Each pair's rounds: our seconds and the peer's, by the pair's name.
struct Samples {
    std::vector<double> ours, peer;
};
inline std::map<std::string, Samples>& AllSamples() {
    static std::map<std::string, Samples> samples;
    return samples;
}

// One benchmark iteration is one round: ours, then the peer. Each workload
// returns what it counted (a sum, a count of runs), which must be above 0
// and, given `same`, equal to the other's; otherwise the benchmark fails.
template <class Ours, class Peer>
void Round(benchmark::State& state, const std::string& name, Ours&& ours, Peer&& peer, bool same = false) {
    Samples& samples = AllSamples()[name];
    double oursCounted = 0, peerCounted = 0, work = 0;
    for (auto _ : state) {
        const double a = Timed(ours, oursCounted);
        const double b = Timed(peer, peerCounted);
        if (!(oursCounted > 0) || !(peerCounted > 0)) break;
        if (same && oursCounted != peerCounted) break;
        samples.ours.push_back(a);
        samples.peer.push_back(b);
        state.SetIterationTime(a);
        work += oursCounted;
    }
    const bool ran = oursCounted > 0 && peerCounted > 0 && (!same || oursCounted == peerCounted);
    CheckWorkload(state, ran ? work : 0, "a workload did not run, or the two did not do the same work");
}

// Prints the pair's line: "<what>: 1.23x median, 1.10x min over 5
// alternating rounds (<ours> vs <peer> ms median; goal <= 2x)".
inline void PrintRatio(const std::string& name, const char* what, double goal, double unitScale = 1e3,
                       const char* unit = "ms") {
    const auto found = AllSamples().find(name);
    if (found == AllSamples().end()) return;
    const Samples& s = found->second;
    std::vector<double> ratios;
    for (size_t k = 0; k < std::min(s.ours.size(), s.peer.size()); ++k)
        if (s.peer[k] > 0) ratios.push_back(s.ours[k] / s.peer[k]);
    const Spread ratio = SpreadOf(ratios);
    if (ratio.rounds == 0) return;
    printf("%s: %.2fx median, %.2fx min over %zu alternating rounds (%.2f vs %.2f %s median; goal <= %gx)\n", what,
           ratio.median, ratio.min, ratio.rounds, SpreadOf(s.ours).median * unitScale,
           SpreadOf(s.peer).median * unitScale, unit, goal);
}

}  // namespace paired
